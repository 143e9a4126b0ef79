// Crash consistency of a hot update: the client updates from a loopback CDN and is killed with SIGKILL at
// seeded random points. After each kill every LOCAL entry's file matches its checksum, the version files
// hold whole records and the version info is whole; no later run asks again for a file that was whole in
// place, and a final run completes. A child that ends the CDN check after each of its saves never leaves
// remote marks without the pending marker, neither when ended after a save nor when killed inside one. The
// background road, killed during a bulk download, also never fetches a file whole in place again.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <random>
#include <set>

#include "StartupTestSupport.h"
#include "app/devserver/DevServer.h"
#include "runtime/TimerManager2.h"
#include "startup/ResUpdateMgr.h"
#include "startup/SilentDownloadMgr.h"
#include "tests/TestChild.h"

extern char** environ;

namespace startup_test {
namespace {

using Zentho::Sys::ResUpdateMgr;
using Zentho::Sys::VerData;
using Zentho::Sys::VerMgr;

// The child: steps 1, 2 and 5, ending the process right after the n-th file step 5 writes (exit 0), or with
// exit 5 when step 5 answers before.
ZENTHO_TEST_CHILD(UpdateKillChild) {
    const char* root = std::getenv("ZENTHO_UPDKILL_ROOT");
    const char* pkg = std::getenv("ZENTHO_UPDKILL_PKG");
    const char* cdn = std::getenv("ZENTHO_UPDKILL_CDN");
    const char* stop = std::getenv("ZENTHO_UPDKILL_STOP_AT");
    if (!root || !pkg || !cdn || !stop) return 2;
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
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // a hang guard only
        while (std::chrono::steady_clock::now() < guard) {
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
    const int at = std::atoi(stop);  // 0: never (the child may be killed from outside instead)
    int saves = 0;
    ResUpdateMgr::afterSave = [&](const std::string&) {
        if (++saves == at) std::_Exit(0);
    };
    run(5, 5);
    std::_Exit(5);
}

// The child of the background road: loads the store, fetches every remote bundle in bulk, exit 0 when done.
ZENTHO_TEST_CHILD(UpdateKillBackgroundChild) {
    const char* root = std::getenv("ZENTHO_UPDKILL_ROOT");
    const char* cdn = std::getenv("ZENTHO_UPDKILL_CDN");
    if (!root || !cdn) return 2;
    Zentho::util::FileUtilNew::ResetForTests();
    Zentho::util::FileUtilNew::SetDataRootOverride(root);
    Zentho::util::LoggerHelper::CurrentLogLevels = static_cast<Zentho::util::LogLevel>(0);
    Zentho::Sys::LocalConfig::cdnUrl = cdn;
    Zentho::Sys::LocalConfig::cdnNum = 1;
    VerMgr::Instance()->PrepareDb2();
    auto keep = Zentho::Sys::SilentDownloadMgr::SharedInstance();
    keep->Init();
    CSEventTool::Send("SET_CAN_DOWNLOAD_ALL", ObjectArray{});
    keep->Start();
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // a hang guard only
    while (std::chrono::steady_clock::now() < guard && Zentho::Sys::SilentDownloadMgr::HasInstance()) {
        Zentho::util::TimerManager2::Tick();
        CSEventTool::OnUpdate();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::_Exit(Zentho::Sys::SilentDownloadMgr::HasInstance() ? 4 : 0);
}

class UpdateKillTest : public StartupTest {
  protected:
    pid_t Spawn(const std::string& filter, std::vector<std::string> extra = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("ZENTHO_UPDKILL_ROOT=" + root_.string());
        env.push_back("ZENTHO_UPDKILL_PKG=" + package_.string());
        env.push_back("ZENTHO_UPDKILL_CDN=http://127.0.0.1:" + std::to_string(peer_.port()) + "/cdn");
        for (const auto& x : extra) {
            // An extra entry replaces the inherited one of its name (getenv reads the first).
            const std::string key = x.substr(0, x.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.rfind(key, 0) == 0; });
            env.push_back(x);
        }
        std::vector<char*> envp;
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filterArg = "--gtest_filter=" + filter;
        std::vector<std::string> args{self, filterArg};
        for (const auto& x : extra)
            if (x.rfind("ZENTHO_UPDKILL_STRACE=", 0) == 0) {
                // "<call>:<n>": the n-th such call of the child is killed before it runs.
                const std::string spec = x.substr(x.find('=') + 1);
                const std::string call = spec.substr(0, spec.find(':'));
                const std::string n = spec.substr(spec.find(':') + 1);
                args = {"/usr/bin/strace",
                        "-f",
                        "-qq",
                        "-o",
                        "/dev/null",
                        "-e",
                        "trace=" + call,
                        "-e",
                        "inject=" + call + ":signal=SIGKILL:when=" + n,
                        self,
                        filterArg};
            }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
        return pid;
    }
    // zentho-client on the package and data root, its output discarded.
    pid_t SpawnClient() {
        std::string bin = ZENTHO_CLIENT_BIN;
        std::vector<std::string> args{
            bin, "--data-root", root_.string(), "--package", package_.string(), "--seconds", "120"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, bin.c_str(), &quiet, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&quiet);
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

// A real client updating from the loopback CDN, killed at seeded random points of its download: every file
// whole in place before a run (journaled or not) is never requested again, and the last run completes.
TEST_F(UpdateKillTest, AClientKilledDuringTheDownloadNeverFetchesAFileWholeInPlace) {
    const fs::path cdn = base_ / "cdn";
    // The package: the shipped builtin texts with updates on, its UI bundles and one script, all listed.
    fs::copy(fs::path(ZENTHO_SOURCE_DIR) / "package" / "builtin", package_ / "builtin",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::string app = Read(package_ / "builtin" / "AppConfig.txt");
    app.replace(app.find("noUpdate true"), 13, "noUpdate false");
    Write(package_ / "builtin" / "AppConfig.txt", app);
    LayOutShippedBundles();
    std::string common;
    for (const char* name : {"ui", "prefab/versioncheck.vexa3d", "prefab/main/touchcontrol.vexa3d"}) {
        const std::string id = Md5(std::string("ui/") + name);
        const std::string bytes = Read(package_ / id.substr(0, 1) / id);
        common += id + "," + Md5(bytes) + "," + std::to_string(bytes.size()) + ",3|";
    }
    const std::string script = Id("script");
    Write(package_ / script.substr(0, 1) / script, "v1");
    const std::string pkgList = Deflate(common + script + "," + Md5("v1") + ",2,2");
    Write(package_ / "ver_data.dat", pkgList);
    Write(package_ / "ver_data.info", Md5(pkgList) + ",v-00000001-k");
    // The CDN: the script changed and 1,000 new files of 1-4 KiB.
    std::mt19937 rng(20261228);
    std::string list = common + script + "," + Md5("v2") + ",2,2";
    Write(cdn / script.substr(0, 1) / script, "v2");
    std::map<std::string, std::string> want{{script, Md5("v2")}};
    for (int i = 0; i < 1000; ++i) {
        const std::string id = Id("file" + std::to_string(i));
        std::string bytes(1024 + rng() % 3072, static_cast<char>('a' + i % 26));
        bytes.replace(0, 16, Md5(id).substr(0, 16));
        Write(cdn / id.substr(0, 1) / id, bytes);
        list += "|" + id + "," + Md5(bytes) + "," + std::to_string(bytes.size()) + ",1";
        want[id] = Md5(bytes);
    }
    const std::string dat = Deflate(list);
    Write(cdn / "ver_data.dat", dat);
    cdnInfo_ = Md5(dat) + ",v-00000002-k";
    Write(cdn / "ver_data.info", cdnInfo_);
    peer_.ServeCdn(cdn.string(), 1);
    ASSERT_NE(peer_.Listen(0), 0);
    Write(package_ / "builtin" / "config.json",
          R"({"baseUrl":"http://127.0.0.1:)" + std::to_string(peer_.port()) + R"(/serverlist"})");
    auto path = [](const std::string& id) { return id.substr(0, 1) + "/" + id; };
    // The files whole in place under their final names, and how often each was asked for so far.
    auto wholeInPlace = [&] {
        std::map<std::string, size_t> out;
        for (const auto& [id, md5] : want)
            if (fs::exists(root_ / path(id)) && Md5(Read(root_ / path(id))) == md5)
                out[id] = peer_.CdnRequests(path(id));
        return out;
    };
    auto expectNoneAskedAgain = [&](const std::map<std::string, size_t>& whole) {
        size_t again = 0;
        for (const auto& [id, n] : whole) again += peer_.CdnRequests(path(id)) != n;
        EXPECT_EQ(again, 0u) << "of " << whole.size() << " files whole in place";
    };

    constexpr int kKills = 5;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        const auto whole = wholeInPlace();
        const size_t start = peer_.CdnRequests();
        const size_t left = want.size() - whole.size();
        // A seeded point of the download: after this many more file requests.
        const size_t at = start + 1 + rng() % std::max<size_t>(1, left * 3 / 4);
        const pid_t pid = SpawnClient();
        for (int i = 0; i < 120000 && peer_.CdnRequests() < at; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        expectNoneAskedAgain(whole);
        CheckStore();
    }
    const auto whole = wholeInPlace();
    const pid_t pid = SpawnClient();
    for (int i = 0; i < 1200 && Read(root_ / "ver_data.info") != cdnInfo_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    expectNoneAskedAgain(whole);
    EXPECT_EQ(Read(root_ / "ver_data.info"), cdnInfo_);
    const std::set<std::string> local = CheckStore();
    for (const auto& [id, md5] : want) {
        EXPECT_TRUE(local.count(id)) << id;
        EXPECT_EQ(Md5(Read(root_ / path(id))), md5) << id;
    }
}

// The background road killed at seeded random points of a bulk download: every LOCAL entry's file is
// whole, no file whole in place is asked for again, and a last run fetches the rest.
TEST_F(UpdateKillTest, TheBackgroundDownloadKilledNeverFetchesAFileWholeInPlace) {
    const fs::path cdn = base_ / "cdn";
    std::mt19937 rng(20261229);
    std::map<std::string, std::string> want;
    {
        auto vm = VerMgr::Instance();
        vm->PrepareDb2();
        for (int i = 0; i < 600; ++i) {
            auto e = std::make_shared<VerData>();
            e->id = Md5("ui/bg" + std::to_string(i));
            std::string bytes(1024 + rng() % 7168, static_cast<char>('a' + i % 26));
            bytes.replace(0, 16, e->id.substr(0, 16));
            e->ck = Md5(bytes);
            e->len = static_cast<int>(bytes.size());
            e->tp = VerData::ResType::UI_DOWM;
            e->pos = VerData::ResPos::REMOTE_DATA;
            vm->UpdateVerDb(e);
            Write(cdn / e->id.substr(0, 1) / e->id, bytes);
            want[e->id] = e->ck;
        }
        vm->Save();
        VerMgr::Dispose();
    }
    peer_.ServeCdn(cdn.string(), 1);
    ASSERT_NE(peer_.Listen(0), 0);
    auto path = [](const std::string& id) { return id.substr(0, 1) + "/" + id; };
    auto wholeInPlace = [&] {
        std::map<std::string, size_t> out;
        for (const auto& [id, md5] : want)
            if (fs::exists(root_ / path(id)) && Md5(Read(root_ / path(id))) == md5)
                out[id] = peer_.CdnRequests(path(id));
        return out;
    };
    auto expectNoneAskedAgain = [&](const std::map<std::string, size_t>& whole) {
        size_t again = 0;
        for (const auto& [id, n] : whole) again += peer_.CdnRequests(path(id)) != n;
        EXPECT_EQ(again, 0u) << "of " << whole.size() << " files whole in place";
    };
    const std::vector<std::string> env = {std::string(testchild::kVariable) + "=UpdateKillBackgroundChild",
                                          "ZENTHO_UPDKILL_PKG=" + package_.string(),
                                          "ZENTHO_UPDKILL_STOP_AT=0"};
    for (int kill = 0; kill < 5; ++kill) {
        SCOPED_TRACE(kill);
        const auto whole = wholeInPlace();
        const size_t left = want.size() - whole.size();
        const size_t at = peer_.CdnRequests() + 1 + rng() % std::max<size_t>(1, left * 3 / 4);
        const pid_t pid = Spawn("UpdateKillChild.FetchesInTheBackground", env);
        for (int i = 0; i < 120000 && peer_.CdnRequests() < at; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        expectNoneAskedAgain(whole);
        CheckStore();
    }
    const auto whole = wholeInPlace();
    const pid_t pid = Spawn("UpdateKillChild.FetchesInTheBackground", env);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectNoneAskedAgain(whole);
    const std::set<std::string> local = CheckStore();
    for (const auto& [id, md5] : want) EXPECT_TRUE(local.count(id)) << id;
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
        const pid_t pid = Spawn("UpdateKillChild.StopsAfterACheckSave",
                                {"ZENTHO_UPDKILL_STOP_AT=" + std::to_string(at),
                                 std::string(testchild::kVariable) + "=UpdateKillChild"});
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

// The same check killed inside its saves: at every record write, cut, rename and removal of steps 1, 2
// and 5 in turn (strace injects the SIGKILL before the call). The store loads after each kill, its files
// hold whole records and no record twice, and marks never stand without the pending marker.
TEST_F(UpdateKillTest, TheCheckKilledInsideAnyOfItsWritesLeavesAStoreThatLoads) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace (scripts/install-deps) is missing";
    const fs::path cdn = base_ / "cdn";
    const std::string script = Id("script");
    Write(package_ / script.substr(0, 1) / script, "v1");
    std::string pkg = script + "," + Md5("v1") + ",2,2";
    // Entries the CDN list drops: the removal save moves records between slots.
    for (int i = 0; i < 6; ++i) pkg += "|" + Id("old" + std::to_string(i)) + "," + Md5("o") + ",1,2";
    const std::string pkgList = Deflate(pkg);
    Write(package_ / "ver_data.dat", pkgList);
    Write(package_ / "ver_data.info", Md5(pkgList) + ",v-00000001-k");
    std::string list = script + "," + Md5("v2") + ",2,2";
    for (int i = 0; i < 8; ++i) list += "|" + Id("new" + std::to_string(i)) + "," + Md5("n") + ",1,1";
    const std::string dat = Deflate(list);
    Write(cdn / "ver_data.dat", dat);
    Write(cdn / "ver_data.info", Md5(dat) + ",v-00000002-k");
    peer_.ServeCdn(cdn.string(), 1);
    ASSERT_NE(peer_.Listen(0), 0);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    int kills = 0;
    int duplicated = 0;  // kills that left one record twice in "ver.ini"
    for (const char* call : {"pwrite64", "ftruncate", "rename", "unlink"}) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(call) + " #" + std::to_string(at));
            ASSERT_LT(at, 200);
            fs::remove_all(root_);
            fs::create_directories(root_);
            const pid_t pid =
                Spawn("UpdateKillChild.StopsAfterACheckSave",
                      {"ZENTHO_UPDKILL_STOP_AT=0", std::string(testchild::kVariable) + "=UpdateKillChild",
                       // LeakSanitizer cannot run under a tracer.
                       "ASAN_OPTIONS=detect_leaks=0",
                       "ZENTHO_UPDKILL_STRACE=" + std::string(call) + ":" + std::to_string(at)});
            int status = 0;
            ::waitpid(pid, &status, 0);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 5)) << status;
            for (const char* f : {"ver.ini", "vertemp.ini"}) {
                if (!fs::exists(root_ / f)) continue;
                const std::string bytes = Read(root_ / f);
                EXPECT_EQ(bytes.size() % VerData::DATA_LEN, 0u) << f;
                if (std::string(f) != "ver.ini") continue;
                std::set<std::string> ids;  // a record's id is its first 32 bytes
                bool twice = false;
                for (std::size_t at = 0; at + VerData::DATA_LEN <= bytes.size(); at += VerData::DATA_LEN)
                    twice = !ids.insert(bytes.substr(at, 32)).second || twice;
                duplicated += twice;
            }
            std::size_t remote = 0;
            {
                VerMgr::Dispose();
                auto vm = VerMgr::Instance();
                EXPECT_NO_THROW(vm->PrepareDb2());
                for (const auto& [id, e] : vm->GetVerDataList())
                    remote += e->pos == VerData::ResPos::REMOTE_DATA || e->pos == VerData::ResPos::REMOTE_RES;
                VerMgr::Dispose();
            }
            if (remote > 0) {
                EXPECT_EQ(Read(root_ / "cdn" / "cdn.txt"), "1");
            }
            if (!killed) break;  // the call has no later instance: the check ran to its answer
            ++kills;
        }
    }
    EXPECT_GT(kills, 8) << kills;
    EXPECT_EQ(duplicated, 0) << duplicated << " of " << kills << " kills left a record twice in ver.ini";
}

}  // namespace
}  // namespace startup_test
