/*
 * Runs the download and unpack worker against a real HTTP server on the loopback address. Each
 * test fills in a task, hands it to the worker thread running Down, waits for isReady and then
 * checks the task's counters, the files on disk and the captured log. The worker sets isReady on
 * failure as well, so success has to be checked separately. The server records the Range header of
 * requests for "/file", which shows whether a download resumed or started over. Stop must come
 * before the worker is joined, since Down keeps waiting for tasks until then.
 */
#include "foundation/DownThread.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "UtilsTestSupport.h"
#include "engine/net/HttpClient.h"
#include "foundation/CommonUtil.h"

using Zentho::util::CommonUtil;
using Zentho::util::DownThread;

namespace {

// Repeatable content: the same n gives the same bytes, so a test can compute the checksum on its
// own. The i / 13 term shifts the letters as the position grows, so data joined at the wrong
// offset changes the checksum. Position 13, for instance, gives (91 + 1) % 26 = 14, an 'o'.
std::string Payload(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return s;
}

// A loopback HTTP server on a free port, stopped when the fixture ends.
class DownThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        payload = Payload(300000);
        server.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // Handlers run on the server's threads while the test reads ranges from its own,
                // so both sides take seenLock.
                std::lock_guard g(seenLock);
                ranges.push_back(req.has_header("Range") ? req.get_header_value("Range") : "");
            }
            // The handler passes the whole payload; httplib cuts out the requested range itself
            // and answers 206.
            res.set_content(payload, "application/octet-stream");
        });
        // A server without range support: a ranged request gets 200 and the whole file.
        server.Get("/norange", [this](const httplib::Request& req, httplib::Response& res) {
            if (!req.has_header("Range")) {
                res.set_content(payload, "application/octet-stream");
                return;
            }
            // In HTTP, status 200 in answer to a ranged request means that the body starts at byte
            // 0. A client that appended it to its partial file would corrupt that file.
            res.status = 200;
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 // The provider ignores the offset and sends
                                                 // everything in one go. done() ends the chunked
                                                 // body, and without it httplib would ask for more.
                                                 sink.write(payload.data(), payload.size());
                                                 sink.done();
                                                 return true;
                                             });
        });
        // A body of no announced length that never ends.
        server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, 'e');
                // write returns false once the client has gone, which ends the otherwise endless
                // body and lets the server stop.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        // Binding comes before the server thread starts, so the port is known and Url can be used
        // as soon as SetUp ends.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        worker = std::thread([this] { down.Down(); });
    }
    void TearDown() override {
        // The worker is stopped while the server still runs, so a request in progress can finish.
        // Both threads must be joined, because destroying a joinable std::thread terminates the
        // program.
        down.Stop();
        worker.join();
        server.stop();
        serverThread.join();
    }
    std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
    // Works for download and extract tasks alike, as both have isReady. A failed ASSERT here
    // leaves only this helper, and the test goes on to its own checks.
    template <class Task>
    void WaitReady(const std::shared_ptr<Task>& t) {
        // A generous cap only guards against a hang; the test's outcome does not depend on timing.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!t->isReady && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(t->isReady);
    }
    std::shared_ptr<DownThread::DownTask> Task(const std::string& name, const std::string& url,
                                               const std::string& checksum) {
        auto t = std::make_shared<DownThread::DownTask>();
        t->name = name;
        t->url = url;
        t->checksum = checksum;
        return t;
    }
    // Returns a copy made under the lock, so the caller can read it while the server is still
    // adding entries.
    std::vector<std::string> Ranges() {
        std::lock_guard g(seenLock);
        return ranges;
    }

    utils_test::TempDir dir;
    utils_test::LogCapture log;
    std::string payload;
    httplib::Server server;
    int port = 0;
    std::thread serverThread;
    DownThread down;
    std::thread worker;
    std::mutex seenLock;
    std::vector<std::string> ranges;
};

}  // namespace

TEST_F(DownThreadTest, DownloadsAndVerifiesTheChecksum) {
    auto t = Task(dir / "out/file.bin", Url("/file"), CommonUtil::Md5Sum(Payload(300000)));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_TRUE(t->success);
    EXPECT_EQ(t->contentLen, 300000);
    EXPECT_EQ(utils_test::ReadFile(dir / "out/file.bin"), payload);
}

TEST_F(DownThreadTest, ABadChecksumFailsAndRemovesTheFile) {
    // The checksum has the length of an MD5 digest, so it is the comparison after the download
    // that fails, not a check of its form.
    auto t = Task(dir / "bad.bin", Url("/file"), std::string(32, '0'));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_FALSE(t->success);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bin"));
}

TEST_F(DownThreadTest, AnEmptyChecksumIsNeverSuccess) {
    auto t = Task(dir / "nock.bin", Url("/file"), "");
    down.AddTask(t);
    WaitReady(t);
    EXPECT_FALSE(t->success);
    EXPECT_EQ(log.Count("no valid checksum"), 1u);
}

TEST_F(DownThreadTest, APartialFileResumesWithARangeRequest) {
    // A true prefix of the payload: the checksum covers the whole file, so a resume works only if
    // the bytes already there are right.
    utils_test::WriteFile(dir / "part.bin", payload.substr(0, 120000));
    auto t = Task(dir / "part.bin", Url("/file"), CommonUtil::Md5Sum(payload));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_TRUE(t->success);
    EXPECT_EQ(t->startPos, 120000);
    // downloaded counts the bytes of this run only, 180,000 here; the 120,000 already on disk are
    // in startPos.
    EXPECT_EQ(t->downloaded, 300000 - 120000);
    EXPECT_EQ(utils_test::ReadFile(dir / "part.bin"), payload);  // no full copy appended
    const auto seen = Ranges();
    ASSERT_FALSE(seen.empty());
    // The last request is the one that matters, as others may come before it. The range starts at
    // the first missing byte, and no end is given.
    EXPECT_EQ(seen.back(), "bytes=120000-");
}

TEST_F(DownThreadTest, AResumeAnsweredWithTheWholeFileReplacesThePartialOne) {
    utils_test::WriteFile(dir / "part.bin", payload.substr(0, 120000));
    auto t = Task(dir / "part.bin", Url("/norange"), CommonUtil::Md5Sum(payload));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_TRUE(t->success);
    // startPos goes back to 0 because the answer held the whole file and the partial copy was
    // dropped.
    EXPECT_EQ(t->startPos, 0);
    EXPECT_EQ(utils_test::ReadFile(dir / "part.bin"), payload);
}

TEST_F(DownThreadTest, ALocalFileLongerThanTheServersStartsAfresh) {
    // At 300,005 bytes the local file is past the end of the server's 300,000, so there is nothing
    // to resume and its content has to be replaced.
    utils_test::WriteFile(dir / "long.bin", payload + "extra");
    auto t = Task(dir / "long.bin", Url("/file"), CommonUtil::Md5Sum(payload));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_TRUE(t->success);
    EXPECT_EQ(utils_test::ReadFile(dir / "long.bin"), payload);
}

TEST_F(DownThreadTest, ACompleteLocalFileIsOnlyChecked) {
    utils_test::WriteFile(dir / "done.bin", payload);
    auto t = Task(dir / "done.bin", Url("/file"), CommonUtil::Md5Sum(payload));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_TRUE(t->success);
    // Zero bytes are fetched when the local size already matches; success then rests on the
    // checksum of the existing file.
    EXPECT_EQ(t->downloaded, 0);
}

// A link planted at the name, even to the right bytes, is not a complete local file: it is replaced by the
// file itself, and what it pointed to stays untouched.
TEST_F(DownThreadTest, ALinkAtTheNameIsNotACompleteFile) {
    struct Case {
        const char* what;
        std::string target;  // what the link points to
    } cases[] = {{"the right bytes", payload}, {"a partial copy", payload.substr(0, 1000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        utils_test::WriteFile(dir / "outside.bin", c.target);
        // The first pass leaves a regular file under this name, and create_symlink fails if the
        // name is taken. On a link, remove deletes the link and not its target.
        std::filesystem::remove(dir / "linked.bin");
        std::filesystem::create_symlink(dir / "outside.bin", dir / "linked.bin");
        auto t = Task(dir / "linked.bin", Url("/file"), CommonUtil::Md5Sum(payload));
        down.AddTask(t);
        WaitReady(t);
        EXPECT_TRUE(t->success);
        // The full size shows that neither link was counted as local data, although the first one
        // leads to the correct bytes.
        EXPECT_EQ(t->downloaded, static_cast<int64_t>(payload.size()));
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "linked.bin"));
        EXPECT_EQ(utils_test::ReadFile(dir / "linked.bin"), payload);
        EXPECT_EQ(utils_test::ReadFile(dir / "outside.bin"), c.target);
    }
}

TEST_F(DownThreadTest, ANetworkErrorIsLoggedAndEndsTheTask) {
    // The server has no handler for this path and answers 404. The task must still become ready,
    // or whoever waits for it would hang.
    auto t = Task(dir / "missing.bin", Url("/nothing-here"), std::string(32, 'a'));
    down.AddTask(t);
    WaitReady(t);
    EXPECT_FALSE(t->success);
    EXPECT_EQ(log.Count("download file :"), 1u);
    EXPECT_EQ(log.Count(",status:404,url:" + Url("/nothing-here")), 1u);
}

// A body without a length stops at the cap for one and fails the task, naming the bound.
TEST_F(DownThreadTest, ABodyOfNoAnnouncedLengthStopsAtItsCap) {
    // Lowers the static cap to 1 MiB so that the endless body ends quickly. It is set before the
    // task is queued, so the worker sees it from the start, and put back to 0 once the task is
    // ready.
    DownThread::unannouncedMaxBytesForTests = 1 << 20;
    auto t = Task(dir / "endless.bin", Url("/endless"), std::string(32, 'a'));
    down.AddTask(t);
    WaitReady(t);
    DownThread::unannouncedMaxBytesForTests = 0;
    EXPECT_FALSE(t->success);
    // The cap is inclusive: downloaded may reach 1,048,576 but not pass it.
    EXPECT_LE(t->downloaded.load(), std::int64_t{1} << 20);
    EXPECT_EQ(log.Count(Engine::OverCapError(1 << 20)), 1u);
}

TEST_F(DownThreadTest, UnpacksAnArchiveAndRefusesEntriesThatLeaveTheFolder) {
    // The archive is written by python's zipfile, which stores the names exactly as given.
    const std::string zip = dir / "pack.zip";
    // Python writes the archive because the test needs names such as "../evil.txt" stored
    // unchanged.
    const std::string script = dir / "mk.py";
    utils_test::WriteFile(script,
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    z.writestr('ok/a.txt', 'A' * 5000)\n"
                          "    z.writestr('ok/sub/', '')\n"
                          "    z.writestr('../evil.txt', 'evil')\n"
                          "    z.writestr('/abs.txt', 'abs')\n"
                          "    z.writestr('ok/../../evil2.txt', 'evil')\n"
                          "    z.writestr('\\u4e2d.txt', 'utf8 name')\n");
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + zip + "'").c_str()), 0);
    auto t = std::make_shared<DownThread::ExtractTask>();
    t->name = zip;
    t->unpackDir = dir / "unpacked";
    down.AddExtractTask(t);
    WaitReady(t);
    EXPECT_EQ(t->unpackTotal, 6);
    // Progress counts refused entries too, so it reaches the total of 6 even though three of them
    // wrote nothing.
    EXPECT_EQ(t->unpackDone, 6);
    // The three are "../evil.txt", "/abs.txt" and "ok/../../evil2.txt". In the last, the first
    // ".." only cancels "ok" and the second climbs out of the folder.
    EXPECT_EQ(t->rejected, 3);
    EXPECT_FALSE(t->success);  // refused entries count as failures
    EXPECT_EQ(utils_test::ReadFile(dir / "unpacked/ok/a.txt"), std::string(5000, 'A'));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "unpacked/ok/sub"));
    // The archive name is the character U+4E2D, and these three bytes are its UTF-8 form on disk.
    EXPECT_EQ(utils_test::ReadFile(dir / "unpacked/\xE4\xB8\xAD.txt"), "utf8 name");
    // This is where the entry would land: one level above "unpacked" is the test's own folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "evil2.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
    EXPECT_EQ(log.Count("entry leaves the target folder"), 3u);
}

TEST_F(DownThreadTest, UnpackingFollowsNoFolderLinkAndTakesLongNames) {
    const std::string zip = dir / "links.zip";
    const std::string script = dir / "mk.py";
    utils_test::WriteFile(script,
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    z.writestr('n' * 250, 'long')\n"
                          "    z.writestr('symdir/x', 'planted')\n"
                          "    z.writestr('symdir/sub/', '')\n");
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + zip + "'").c_str()), 0);
    std::filesystem::create_directories(dir / "outside");
    std::filesystem::create_directories(dir / "unpacked");
    // The link lies inside the target folder, so "symdir/x" looks harmless as text. Only a check
    // of the folders on disk can tell that it leads outside.
    std::filesystem::create_directory_symlink(dir / "outside", dir / "unpacked/symdir");
    auto t = std::make_shared<DownThread::ExtractTask>();
    t->name = zip;
    t->unpackDir = dir / "unpacked";
    down.AddExtractTask(t);
    WaitReady(t);
    EXPECT_FALSE(t->success);
    // With the leading dot and ".unpack" used for temporaries elsewhere, this name would need 1 +
    // 250 + 7 = 258 bytes, over the usual limit of 255 for a file name. Long names therefore need
    // a shorter temporary.
    EXPECT_EQ(utils_test::ReadFile(dir / ("unpacked/" + std::string(250, 'n'))), "long");
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
    // Two entries pass through symdir, yet the log has a single line about the link.
    EXPECT_EQ(log.Count("is a link"), 1u);
}

TEST_F(DownThreadTest, ABrokenArchiveIsLogged) {
    utils_test::WriteFile(dir / "broken.zip", "not a zip");
    auto t = std::make_shared<DownThread::ExtractTask>();
    t->name = dir / "broken.zip";
    t->unpackDir = dir / "u";
    down.AddExtractTask(t);
    WaitReady(t);
    EXPECT_FALSE(t->success);
    EXPECT_EQ(log.Count("unpack file error:"), 1u);
}

TEST_F(DownThreadTest, ANewerTaskReplacesTheWaitingOne) {
    // The fixture's own worker is already running and could take the first task at once, so this
    // test needs an instance without one.
    DownThread idle;  // no worker yet: both tasks wait in the single slot
    auto first = Task(dir / "first.bin", Url("/file"), CommonUtil::Md5Sum(payload));
    auto second = Task(dir / "second.bin", Url("/file"), CommonUtil::Md5Sum(payload));
    idle.AddTask(first);
    idle.AddTask(second);
    std::thread runner([&] { idle.Down(); });
    // Waits before Stop, so that the worker has finished the second task when it is told to end.
    WaitReady(second);
    idle.Stop();
    runner.join();
    EXPECT_TRUE(second->success);
    // A replaced task is dropped without being marked ready, so code that waits on isReady alone
    // would wait forever for it.
    EXPECT_FALSE(first->isReady);
    EXPECT_FALSE(std::filesystem::exists(dir / "first.bin"));
}
