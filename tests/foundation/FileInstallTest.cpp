// The shared install step: what counts as a file whole in place, and a batch that records a file only
// once it is in place under its final name.

#include "foundation/FileInstall.h"

#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "UtilsTestSupport.h"
#include "foundation/CommonUtil.h"

namespace {

namespace fs = std::filesystem;
using Zentho::util::CommonUtil;
using Zentho::util::InstallBatch;
using Zentho::util::StagedFile;

TEST(FileInstallTest, WholeInPlaceIsARegularFileOfItsOwnWithTheRightBytes) {
    utils_test::TempDir dir;
    const std::string bytes = "resource bytes";
    const std::string md5 = CommonUtil::Md5Sum(bytes);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool whole;
    } cases[] = {
        {"the file itself", [&](const fs::path& p) { utils_test::WriteFile(p, bytes); }, true},
        {"one byte short", [&](const fs::path& p) { utils_test::WriteFile(p, bytes.substr(1)); }, false},
        {"other bytes", [&](const fs::path& p) { utils_test::WriteFile(p, std::string(bytes.size(), 'x')); },
         false},
        {"missing", [](const fs::path&) {}, false},
        {"a link to the right bytes",
         [&](const fs::path& p) {
             utils_test::WriteFile(dir / "elsewhere", bytes);
             fs::create_symlink(dir / "elsewhere", p);
         },
         false},
        {"a second name of a file elsewhere",
         [&](const fs::path& p) {
             utils_test::WriteFile(dir / "other-name", bytes);
             fs::create_hard_link(dir / "other-name", p);
         },
         false},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, false},
    };
    std::vector<std::uint8_t> buffer;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path p = dir / ("res" + std::to_string(n++));
        c.make(p);
        EXPECT_EQ(Zentho::util::WholeInPlace(p, static_cast<std::int64_t>(bytes.size()), md5, buffer),
                  c.whole);
    }
}

TEST(FileInstallTest, ABatchRecordsAFileOnlyOnceItIsInPlace) {
    utils_test::TempDir dir;
    std::vector<std::string> recorded;
    std::vector<std::string> failed;
    InstallBatch batch(3, std::chrono::hours(1));
    auto stage = [&](const std::string& name, const std::string& bytes) {
        StagedFile s;
        std::string error;
        EXPECT_TRUE(s.Create(dir / name, dir.path(), &error)) << error;
        EXPECT_TRUE(s.file().Write(bytes, &error)) << error;
        batch.Add(
            std::move(s),
            [&, name, bytes] {
                // In place, whole, when recorded.
                EXPECT_EQ(utils_test::ReadFile(dir / name), bytes);
                recorded.push_back(name);
            },
            [&, name](const std::string&) { failed.push_back(name); });
    };
    stage("a", "first");
    stage("b", "second");
    EXPECT_TRUE(recorded.empty());  // waiting for the batch's sync
    EXPECT_FALSE(fs::exists(dir / "a"));
    stage("c", "third");  // the third fills the batch
    EXPECT_EQ(recorded, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(batch.flushes(), 1u);
    // A name a folder holds is refused before anything is fetched for it; the next file goes on.
    fs::create_directories(dir.path() / "d" / "inside");
    StagedFile blocked;
    std::string error;
    EXPECT_FALSE(blocked.Create(dir / "d", dir.path(), &error));
    stage("e", "fifth");
    batch.Flush();
    EXPECT_EQ(recorded.back(), "e");
    EXPECT_TRUE(failed.empty());
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), "") << entry.path();  // no temporary left behind
}

}  // namespace

namespace {

// A verified file is put in place within its batch's age bound while the worker waits for the next file,
// not only when that one arrives: the server holds the second body back until the first is in place
// (bounded, so a batch that waits fails the test instead of hanging it).
TEST(FileInstallTest, ABatchIsPutInPlaceWhileTheNextFileIsStillComing) {
    utils_test::TempDir dir;
    httplib::Server server;
    std::mutex lock;
    std::condition_variable changed;
    bool firstInPlace = false, done = false;
    server.Get("/one", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("first", "text/plain");
    });
    server.Get("/two", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock g(lock);
        changed.wait_for(g, std::chrono::seconds(60), [&] { return firstInPlace || done; });
        res.set_content(firstInPlace ? "second" : "too late", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    auto url = [&](const char* p) { return "http://127.0.0.1:" + std::to_string(port) + p; };

    InstallBatch batch(32, std::chrono::milliseconds(1));
    std::vector<std::string> recorded;
    auto fetch = [&](const std::string& name, const char* path) {
        StagedFile s;
        std::string error;
        EXPECT_TRUE(s.Create(dir / name, dir.path(), &error)) << error;
        Engine::HttpRequest req;
        req.url = url(path);
        auto r = s.Fetch(req, {}, &batch);
        EXPECT_TRUE(r.http.ok) << r.http.error;
        batch.Add(std::move(s), [&, name] {
            recorded.push_back(name);
            std::lock_guard g(lock);
            if (name == "a") firstInPlace = true;
            changed.notify_all();
        });
    };
    fetch("a", "/one");
    fetch("b", "/two");
    {
        std::lock_guard g(lock);
        done = true;
        changed.notify_all();
    }
    batch.Flush();
    server.stop();
    serving.join();
    EXPECT_TRUE(firstInPlace) << "the first file waited for the second";
    EXPECT_EQ(recorded, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(utils_test::ReadFile(dir / "b"), "second");
}

}  // namespace

namespace {

// A batch whose file sync or folder sync fails records nothing it could not make durable, and says why.
namespace failsync {
bool failFolder = false;
int Sync(int, bool folder) {
    if (folder != failFolder) return 0;
    errno = EIO;
    return -1;
}
}  // namespace failsync

TEST(FileInstallTest, ABatchWhoseSyncFailsRecordsNothing) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "the folder's fsync fails" : "the file's fdatasync fails");
        utils_test::TempDir dir;
        std::vector<std::string> recorded, failed;
        failsync::failFolder = folder;
        Zentho::util::SetBatchSyncForTest(&failsync::Sync);
        {
            InstallBatch batch(2, std::chrono::hours(1));
            for (const char* name : {"a", "b"}) {
                StagedFile s;
                std::string error;
                ASSERT_TRUE(s.Create(dir / name, dir.path(), &error)) << error;
                ASSERT_TRUE(s.file().Write("bytes", &error)) << error;
                batch.Add(
                    std::move(s), [&, name] { recorded.push_back(name); },
                    [&](const std::string& why) { failed.push_back(why); });
            }
        }
        Zentho::util::SetBatchSyncForTest(nullptr);
        EXPECT_TRUE(recorded.empty()) << "a file not known durable was recorded";
        ASSERT_EQ(failed.size(), 2u);
        EXPECT_NE(failed[0].find(folder ? "folder" : "sync"), std::string::npos) << failed[0];
        // A file whose bytes did not sync is never put under its name.
        if (!folder) {
            EXPECT_FALSE(fs::exists(dir / "a"));
        }
    }
}

}  // namespace

namespace {

// Install temporaries of killed roads go at the next start; a live road's, and what is no temporary, stay.
TEST(FileInstallTest, InstallTemporariesOfDeadRoadsAreSwept) {
    utils_test::TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    auto tmp = [](const char* name, long pid) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s.tmp.%lx-7", name, static_cast<unsigned long>(pid));
        return std::string(buf);
    };
    const std::string dead1 = "a/" + tmp("a1b2", child), dead2 = "app/" + tmp("c3", child),
                      live = "b/" + tmp("b9", ::getpid()), kept = "a/a1b2", other = "logs/" + tmp("x", child);
    for (const auto& f : {dead1, dead2, live, kept, other}) utils_test::WriteFile(dir / f, "x");
    EXPECT_EQ(Zentho::util::SweepInstallTemporaries(dir.path()), 2u);
    EXPECT_FALSE(fs::exists(dir / dead1));
    EXPECT_FALSE(fs::exists(dir / dead2));
    for (const auto& f : {live, kept, other}) EXPECT_TRUE(fs::exists(dir / f)) << f;
}

}  // namespace
