// Crash consistency of a hot update: a child process runs the update steps against a loopback CDN and is
// killed with SIGKILL at seeded random instants. After each kill every LOCAL entry's file matches its
// checksum, the version files hold whole records, and the version info is whole; a final run completes
// and fetches only what the killed runs had not installed.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <random>
#include <set>

#include "StartupTestSupport.h"
#include "app/devserver/DevServer.h"
#include "startup/ResUpdateMgr.h"

extern char** environ;

namespace startup_test {
namespace {

using Zentho::Sys::ResUpdateMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;

// The child: one update run, steps 1, 2, 5, 6, 7 and 9, on the real clock.
TEST(UpdateKillChild, RunsOneUpdate) {
    const char* root = std::getenv("ZENTHO_UPDKILL_ROOT");
    const char* pkg = std::getenv("ZENTHO_UPDKILL_PKG");
    const char* cdn = std::getenv("ZENTHO_UPDKILL_CDN");
    if (!root || !pkg || !cdn) GTEST_SKIP() << "started by UpdateKillTest";
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(root);
    Engine::Application::SetStreamingAssetsPath(pkg);
    Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
    Zentho::Sys::LocalConfig::cdnUrl = cdn;
    Zentho::Sys::LocalConfig::cdnNum = 1;
    Engine::Player player;
    std::vector<ObjectArray> results;
    CSEventTool::Add("RESUPDATE_RESULT", [&](const ObjectArray& a) { results.push_back(a); });
    auto* m = ResUpdateMgr::Instance();
    m->OnInit();
    auto run = [&](int step, std::set<int> answers) {
        results.clear();
        CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{step});
        for (int i = 0; i < 200000; ++i) {
            for (const auto& a : results) {
                const int type = std::any_cast<std::int32_t>(a[0]);
                if (!answers.count(type)) continue;
                if (!std::any_cast<bool>(a[1])) std::_Exit(3);
                return a;
            }
            player.Step(1.0 / 30);
            CSEventTool::OnUpdate();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::_Exit(4);
    };
    run(1, {1, 3});
    run(2, {2});
    const auto hot = run(5, {5});
    if (std::any_cast<bool>(hot[3])) {
        run(6, {6});
        run(7, {7});
    }
    CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{9});
    std::_Exit(0);
}

// The child: steps 1, 2 and 5, ending the process right after the n-th file step 5 writes (exit 0), or with
// exit 5 when step 5 answers before.
TEST(UpdateKillChild, StopsAfterACheckSave) {
    const char* root = std::getenv("ZENTHO_UPDKILL_ROOT");
    const char* pkg = std::getenv("ZENTHO_UPDKILL_PKG");
    const char* cdn = std::getenv("ZENTHO_UPDKILL_CDN");
    const char* stop = std::getenv("ZENTHO_UPDKILL_STOP_AT");
    if (!root || !pkg || !cdn || !stop) GTEST_SKIP() << "started by UpdateKillTest";
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(root);
    Engine::Application::SetStreamingAssetsPath(pkg);
    Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
    Zentho::Sys::LocalConfig::cdnUrl = cdn;
    Zentho::Sys::LocalConfig::cdnNum = 1;
    Engine::Player player;
    std::vector<ObjectArray> results;
    CSEventTool::Add("RESUPDATE_RESULT", [&](const ObjectArray& a) { results.push_back(a); });
    auto* m = ResUpdateMgr::Instance();
    m->OnInit();
    auto run = [&](int step, int answer) {
        results.clear();
        CSEventTool::Send("REQUIRE_RESUPDATE", ObjectArray{step});
        for (int i = 0; i < 100000; ++i) {
            for (const auto& a : results)
                if (std::any_cast<std::int32_t>(a[0]) == answer) return;
            player.Step(1.0 / 30);
            CSEventTool::OnUpdate();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::_Exit(4);
    };
    run(1, 3);
    run(2, 2);
    const int at = std::atoi(stop);
    int saves = 0;
    ResUpdateMgr::afterSave = [&](const std::string&) {
        if (++saves == at) std::_Exit(0);
    };
    run(5, 5);
    std::_Exit(5);
}

class UpdateKillTest : public StartupTest {
  protected:
    pid_t Spawn(const std::string& filter = "UpdateKillChild.RunsOneUpdate",
                std::vector<std::string> extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("ZENTHO_UPDKILL_ROOT=" + root_.string());
        env.push_back("ZENTHO_UPDKILL_PKG=" + package_.string());
        env.push_back("ZENTHO_UPDKILL_CDN=http://127.0.0.1:" + std::to_string(peer_.port()) + "/cdn");
        for (auto& x : extra) env.push_back(std::move(x));
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filterArg = "--gtest_filter=" + filter;
        char* argv[] = {self.data(), filterArg.data(), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        return pid;
    }
    // Every LOCAL entry's file is in place with its checksum; returns their ids.
    std::set<std::string> CheckStore() {
        std::set<std::string> local;
        for (const char* f : {"ver.ini", "vertemp.ini"})
            if (fs::exists(root_ / f)) {
                EXPECT_EQ(fs::file_size(root_ / f) % VerData::DATA_LEN, 0u) << f;
            }
        if (fs::exists(root_ / "ver_data.info")) {
            const std::string info = Read(root_ / "ver_data.info");
            EXPECT_TRUE(info == Read(package_ / "ver_data.info") || info == cdnInfo_) << info;
        }
        VerMgr::Dispose();
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        for (const auto& [id, e] : vm->GetVerDataList()) {
            if (e->pos != VerData::ResPos::LOCAL) continue;
            const auto path = root_ / e->StoredName();
            EXPECT_TRUE(fs::exists(path)) << id;
            EXPECT_EQ(Md5(Read(path)), e->ck) << id;
            local.insert(id);
        }
        VerMgr::Dispose();
        return local;
    }

    Zentho::devserver::HttpPeer peer_{""};
    std::string cdnInfo_;
};

TEST_F(UpdateKillTest, KilledAtRandomInstantsTheStoreStaysWholeAndTheNextRunResumes) {
    const fs::path cdn = base_ / "cdn";
    // Package: one script; CDN: that script changed and 80 new files.
    const std::string script = Id("script");
    Write(package_ / script.substr(0, 1) / script, "v1");
    const std::string pkgList = Deflate(script + "," + Md5("v1") + ",2,2");
    Write(package_ / "ver_data.dat", pkgList);
    Write(package_ / "ver_data.info", Md5(pkgList) + ",v-00000001-k");
    std::string list = script + "," + Md5("v2") + ",2,2";
    Write(cdn / script.substr(0, 1) / script, "v2");
    std::vector<std::string> ids{script};
    for (int i = 0; i < 80; ++i) {
        const std::string id = Id("file" + std::to_string(i));
        const std::string bytes(20000 + i * 97, static_cast<char>('a' + i % 26));
        Write(cdn / id.substr(0, 1) / id, bytes);
        list += "|" + id + "," + Md5(bytes) + "," + std::to_string(bytes.size()) + ",1";
        ids.push_back(id);
    }
    const std::string dat = Deflate(list);
    Write(cdn / "ver_data.dat", dat);
    cdnInfo_ = Md5(dat) + ",v-00000002-k";
    Write(cdn / "ver_data.info", cdnInfo_);
    peer_.ServeCdn(cdn.string(), 1);
    ASSERT_NE(peer_.Listen(0), 0);

    std::mt19937 rng(20261227);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t pid = Spawn();
        // A seeded instant somewhere inside the run (registration, check, download or commit).
        std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 250));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        CheckStore();
    }
    const std::set<std::string> before = CheckStore();
    std::map<std::string, size_t> requests;
    for (const auto& id : ids) requests[id] = peer_.CdnRequests(id.substr(0, 1) + "/" + id);

    const pid_t pid = Spawn();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::set<std::string> after = CheckStore();
    for (const auto& id : ids) {
        EXPECT_TRUE(after.count(id)) << id;
        const std::string c = Read(cdn / id.substr(0, 1) / id);
        if (before.count(id) && Md5(Read(root_ / id.substr(0, 1) / id)) == Md5(c)) {
            EXPECT_EQ(peer_.CdnRequests(id.substr(0, 1) + "/" + id), requests[id]) << "fetched again: " << id;
        }
    }
    EXPECT_EQ(Read(root_ / "ver_data.info"), cdnInfo_);
}

// The CDN check ended right after each file it writes: marks never stand without the pending marker.
TEST_F(UpdateKillTest, TheCheckEndedAfterAnyOfItsSavesLeavesNoMarksWithoutTheMarker) {
    const fs::path cdn = base_ / "cdn";
    const std::string script = Id("script");
    Write(package_ / script.substr(0, 1) / script, "v1");
    const std::string pkgList = Deflate(script + "," + Md5("v1") + ",2,2");
    Write(package_ / "ver_data.dat", pkgList);
    Write(package_ / "ver_data.info", Md5(pkgList) + ",v-00000001-k");
    std::string list = script + "," + Md5("v2") + ",2,2";
    for (int i = 0; i < 20; ++i) list += "|" + Id("new" + std::to_string(i)) + "," + Md5("n") + ",1,1";
    const std::string dat = Deflate(list);
    Write(cdn / "ver_data.dat", dat);
    Write(cdn / "ver_data.info", Md5(dat) + ",v-00000002-k");
    peer_.ServeCdn(cdn.string(), 1);
    ASSERT_NE(peer_.Listen(0), 0);
    for (int at = 1;; ++at) {
        SCOPED_TRACE(at);
        ASSERT_LT(at, 10);
        fs::remove_all(root_);
        fs::create_directories(root_);
        const pid_t pid =
            Spawn("UpdateKillChild.StopsAfterACheckSave", {"ZENTHO_UPDKILL_STOP_AT=" + std::to_string(at)});
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        ASSERT_TRUE(code == 0 || code == 5) << code;
        VerMgr::Dispose();
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        std::size_t remote = 0;
        for (const auto& [id, e] : vm->GetVerDataList())
            remote += e->pos == VerData::ResPos::REMOTE_DATA || e->pos == VerData::ResPos::REMOTE_RES;
        VerMgr::Dispose();
        if (remote > 0) {
            EXPECT_EQ(Read(root_ / "cdn" / "cdn.txt"), "1");
        }
        if (code == 5) {
            EXPECT_GT(at, 3);  // the marker, the marks, the list copy
            EXPECT_GT(remote, 0u);
            break;
        }
    }
}

}  // namespace
}  // namespace startup_test
