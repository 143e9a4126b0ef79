/*
 * Runs the pack screen against a loopback HTTP server and checks which requests it sends, what
 * ends up on disk and where it stops. SetUp builds a real zip, serves its bytes and its MD5 text,
 * and starts the screen. A test then seeds files or flips a server switch and usually calls Run,
 * which plays the URL-list answer and pumps frames until the screen is Ready or Stopped. The
 * handlers run on the server's threads, so the request log and the MD5 text each have a mutex and
 * the switches are atomic.
 */
#include "startup/QQPCResDownloadUI.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ZipTestSupport.h"
#include "engine/platform/Application.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"

using namespace zip_test;
using Zentho::Sys::LocalConfig;
using Zentho::Sys::QQPCResDownloadUI;
using Zentho::util::FileUtilNew;
namespace fs = std::filesystem;
using Step = QQPCResDownloadUI::Step;

namespace {

// A loopback pack server: "/pack.txt" the MD5 text, "/pack.zip" the pack (HEAD and Range), with switches
// for a server that ignores Range and one whose HEAD carries no length.
class PackTest : public ::testing::Test {
  protected:
    // The order matters: both roots are set and the pack and its MD5 text are ready before the
    // server thread starts, since the handlers read them from there. The screen starts last, with
    // its callbacks in place.
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        Engine::Application::SetStreamingAssetsPath(package.path().string());
        FileUtilNew::ResetForTests();
        FileUtilNew::SetDataRootOverride(root.path().string());
        std::vector<std::string> entries{"res/", "res/a.txt=alpha", "lua/main.lua=print(1)"};
        entries.push_back("big.bin=" + std::string(20000, 'b'));
        MakeZip(package.path().string(), root / "made.zip", entries);
        pack = ReadFile(root / "made.zip");
        fs::remove(root / "made.zip");
        WriteFile(root / "p.bin", pack);
        // Python's hashlib gives the expected digest, so it does not depend on the C++ MD5 code.
        md5 = Python(
            root.path().string(),
            "import hashlib, sys\nprint(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest(), end='')\n",
            {root / "p.bin"});
        fs::remove(root / "p.bin");
        // The blanks around the digest are deliberate: the first-start test expects the bare
        // digest in qqpcMd5.txt, so the reader has to trim the field before the comma.
        SetMd5Text(" " + md5 + " , 4\n");
        server.Get("/pack.txt", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard g(textLock);
            res.set_content(md5Text, "text/plain");
        });
        // httplib sends HEAD requests to Get handlers too, so this one handler sees and records
        // both methods.
        server.Get("/pack.zip", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard g(seenLock);
                // An entry is the method, a blank and the Range value. Without a Range the blank
                // stays, so a plain request is "GET " and a resumed one looks like "GET
                // bytes=512-".
                seen.push_back(req.method + " " +
                               (req.has_header("Range") ? req.get_header_value("Range") : ""));
            }
            seenChanged.notify_all();
            // Only a GET without a Range stalls. The client's follow-up carries one, so it falls
            // through to the normal answer below.
            if (stallFirst && req.method == "GET" && !req.has_header("Range")) {
                // The first part, then nothing until the client has given up on this request and asked anew.
                res.set_content_provider(
                    pack.size(), "application/zip", [this](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset == 0) {
                            // Reads 16384 bytes from the start of the pack, so the pack must stay
                            // at least that long. The amount is above the 4096-byte budget that
                            // the splitting test sets.
                            sink.write(pack.data(), 16384);
                            return true;
                        }
                        std::unique_lock g(seenLock);
                        // More than two entries means HEAD, GET and the next HEAD have arrived, so
                        // the client has left this request. The ten seconds keep a server thread
                        // from waiting forever if it never does.
                        seenChanged.wait_for(g, std::chrono::seconds(10), [this] { return seen.size() > 2; });
                        // Returning false breaks the transfer off, so the client never gets the
                        // full length that was announced.
                        return false;
                    });
                return;
            }
            // A chunked answer has no Content-Length, which serves both switches: a HEAD that
            // tells no size, and a Range request answered with the whole body and status 200
            // instead of 206.
            if ((req.method == "HEAD" && noLength) || (req.has_header("Range") && ignoreRange)) {
                res.status = 200;
                res.set_chunked_content_provider("application/zip", [this](size_t, httplib::DataSink& sink) {
                    sink.write(pack.data(), pack.size());
                    sink.done();
                    return true;
                });
                return;
            }
            // httplib cuts a requested Range out of this content itself, and for HEAD it sends the
            // length without the body.
            res.set_content(pack, "application/zip");
        });
        // One request per connection: the client's idle connections never hold the server's stop.
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // The loop after this waits until the server is really serving, so neither the screen's
        // first request nor an early stop comes before it.
        serverThread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
        // The base has no extension; the requests must arrive at /pack.txt and /pack.zip.
        LocalConfig::downloadResUrl = "http://127.0.0.1:" + std::to_string(port) + "/pack";
        ui.requestUrlList = [this] { ++urlRequests; };
        // Path, size and loop flag are folded into one string, so a single comparison checks the
        // whole call.
        ui.playVideo = [this](const std::string& path, const std::string&, int w, int h, bool loop) {
            played = path + " " + std::to_string(w) + "x" + std::to_string(h) + (loop ? " loop" : "");
        };
        ui.OnReady = [this] { ++ready; };
        ui.Start();
    }
    // The client goes first, while its server still answers. The join must come before the members
    // are destroyed, because the handlers use them through this.
    void TearDown() override {
        ui.OnDestroy();
        server.stop();
        serverThread.join();
        LocalConfig::downloadResUrl.clear();
        FileUtilNew::ResetForTests();
    }
    // URL list answered, then frames until the screen is ready or stopped (bounded).
    Step Run() {
        // requestUrlList only counts in this fixture, so the answer has to be sent by hand. Run
        // may be called again after Stopped: StartDownload has to leave the old end step, or the
        // loop would break at once with the earlier result.
        ui.StartDownload();
        CSEventTool::Send("GET_ALL_URL_COMPLETE", {true});
        // Runs until the screen ends; the deadline only guards against a hang, however slow the machine.
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < guard) {
            if (ui.step() == Step::Ready || ui.step() == Step::Stopped) break;
            ui.Update();
            CSEventTool::OnUpdate();
            std::this_thread::yield();
        }
        // After a time-out this is whatever step the screen hangs in, so the caller's comparison
        // fails instead of the test hanging.
        return ui.step();
    }
    // The server's threads read what they serve under the lock: a socket is no ordering a race checker
    // sees, and an unordered 3 MB text costs it minutes to report.
    void SetMd5Text(std::string text) {
        std::lock_guard g(textLock);
        md5Text = std::move(text);
    }
    std::vector<std::string> Seen() {
        std::lock_guard g(seenLock);
        return seen;
    }
    // Expects exactly one OnReady since the fixture was built, so it fits a test that reaches
    // Ready once.
    void Unpacked() {
        EXPECT_EQ(ReadFile(package / "res/a.txt"), "alpha");
        EXPECT_EQ(ReadFile(package / "big.bin"), std::string(20000, 'b'));
        EXPECT_FALSE(fs::exists(package / "pack.zip"));
        EXPECT_EQ(ready, 1);
    }

    LogCapture logs;
    TempDir package, root;
    std::string pack, md5;
    std::mutex textLock;
    std::string md5Text;  // under textLock
    httplib::Server server;
    int port = 0;
    std::thread serverThread;
    // Guards seen, and is the mutex that the stalled answer waits on with seenChanged.
    std::mutex seenLock;
    std::vector<std::string> seen;
    std::condition_variable seenChanged;
    std::atomic<bool> ignoreRange = false, noLength = false, stallFirst = false;
    QQPCResDownloadUI ui;
    int urlRequests = 0, ready = 0;
    std::string played;
};

}  // namespace

TEST_F(PackTest, FirstStartDownloadsChecksAndUnpacks) {
    EXPECT_EQ(Run(), Step::Ready);
    Unpacked();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"HEAD ", "GET "}));
    EXPECT_EQ(ReadFile(root / "config/qqpcMd5.txt"), md5);
    EXPECT_EQ(played, package / "openCG.mp4" + std::string(" 1920x1080 loop"));
}

TEST_F(PackTest, ALaterUrlListAnswerStartsNothingOnceThePackIsIn) {
    // The version check that follows asks for the URL list too, while this screen may still be alive.
    ASSERT_EQ(Run(), Step::Ready);
    // Emptied so that a video started by the second answer would show up below.
    played.clear();
    CSEventTool::Send("GET_ALL_URL_COMPLETE", {true});
    // Ten frames give a wrongly restarted download the chance to show itself.
    for (int i = 0; i < 10; ++i) ui.Update();
    EXPECT_EQ(ui.step(), Step::Ready);
    EXPECT_EQ(played, "");
    EXPECT_FALSE(fs::exists(package / "pack.zip"));
    EXPECT_EQ(Seen(), (std::vector<std::string>{"HEAD ", "GET "}));
    EXPECT_EQ(ready, 1);
}

// The done-marker is written while the pack is still there, and a marker that cannot be written keeps the
// pack (the next start unpacks it again instead of fetching it whole).
TEST_F(PackTest, TheDoneMarkerComesBeforeThePackGoesAndAFailedOneKeepsIt) {
    // The failing round comes first and leaves its pack on disk, so the second round starts with a
    // complete pack and has to reach the marker from there.
    for (bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "the marker is written" : "the marker cannot be written");
        bool packThere = false;
        int marks = 0;
        ui.MarkDone = [&] {
            ++marks;
            // Looked up inside the callback because the order is the point: after Run the pack is
            // already gone in the good case.
            packThere = fs::exists(package / "pack.zip");
            return writes;
        };
        ready = 0;
        EXPECT_EQ(Run(), writes ? Step::Ready : Step::Stopped);
        EXPECT_EQ(marks, 1);
        EXPECT_TRUE(packThere);
        EXPECT_EQ(fs::exists(package / "pack.zip"), !writes);
        EXPECT_EQ(ready, writes ? 1 : 0);
    }
}

TEST_F(PackTest, ASecondStartAsksForTheRest) {
    // Half the pack plus the matching saved digest make a resumable state. With 21000 bytes the
    // request would be "GET bytes=10500-".
    const size_t half = pack.size() / 2;
    WriteFile(package / "pack.zip", pack.substr(0, half));
    WriteFile(root / "config/qqpcMd5.txt", md5);
    EXPECT_EQ(Run(), Step::Ready);
    Unpacked();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"HEAD ", "GET bytes=" + std::to_string(half) + "-"}));
}

TEST_F(PackTest, ACompletePackSkipsTheDownload) {
    WriteFile(package / "pack.zip", pack);
    WriteFile(root / "config/qqpcMd5.txt", md5);
    EXPECT_EQ(Run(), Step::Ready);
    Unpacked();
    // HEAD tells the full length, the file on disk already has it, and so no GET follows.
    EXPECT_EQ(Seen(), std::vector<std::string>{"HEAD "});
}

TEST_F(PackTest, ASmallRequestBudgetSplitsTheDownload) {
    ui.loadedBytes = 4096;
    stallFirst = true;
    EXPECT_EQ(Run(), Step::Ready);
    Unpacked();
    const auto s = Seen();
    ASSERT_EQ(s.size(), 4u) << ::testing::PrintToString(s);
    EXPECT_EQ(s[0], "HEAD ");
    EXPECT_EQ(s[1], "GET ");
    EXPECT_EQ(s[2], "HEAD ");
    // The second request asks for what the first one wrote.
    const size_t firstPart = std::stoul(s[3].substr(10));
    // Only a lower bound is sure: the client may have read more than its 4096 bytes before it
    // stopped. The number itself starts at index 10, after "GET bytes=".
    EXPECT_GE(firstPart, 4096u);
    EXPECT_EQ(s[3], "GET bytes=" + std::to_string(firstPart) + "-");
}

TEST_F(PackTest, AChangedMd5TextDeletesThePartialPack) {
    WriteFile(package / "pack.zip", "stale bytes of an older pack");
    // A well-formed digest that differs, so it is the comparison and not a syntax check that drops
    // the old pack. The plain GET below shows that nothing was resumed.
    WriteFile(root / "config/qqpcMd5.txt", "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(Run(), Step::Ready);
    Unpacked();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"HEAD ", "GET "}));
    EXPECT_EQ(ReadFile(root / "config/qqpcMd5.txt"), md5);
}

TEST_F(PackTest, APackThatIsNotTheNamedOneIsDeletedUnpacked) {
    // Well-formed but wrong: the text passes, the download runs, and only the check of the
    // finished file can stop it.
    SetMd5Text("ffffffffffffffffffffffffffffffff,4");
    EXPECT_EQ(Run(), Step::Stopped);
    EXPECT_EQ(ready, 0);
    EXPECT_FALSE(fs::exists(package / "pack.zip"));
    EXPECT_FALSE(fs::exists(package / "res/a.txt"));
    EXPECT_FALSE(ui.tip().empty());
}

TEST_F(PackTest, AWholeBodyAnswerToARangeStartsFromZero) {
    ignoreRange = true;
    // The filler is wrong on purpose. Were the whole body appended to it, the MD5 would not match
    // and Ready could not be reached.
    WriteFile(package / "pack.zip", std::string(pack.size() / 2, 'x'));
    WriteFile(root / "config/qqpcMd5.txt", md5);
    EXPECT_EQ(Run(), Step::Ready);
    Unpacked();
}

TEST_F(PackTest, BadTextsAndHeadersGiveTips) {
    struct Case {
        std::string text;
        bool noLength;
        std::string tip;
    } cases[] = {
        {"no comma here", false, "下载md5文件错误"},
        {"abc,4", false, "下载md5文件错误"},
        {std::string(32, 'a') + ",four", false, "下载md5文件错误"},
        {std::string(32, 'a') + ",4", true, "获取不到资源文件"},
    };
    for (const auto& c : cases) {
        SetMd5Text(c.text);
        noLength = c.noLength;
        EXPECT_EQ(Run(), Step::Stopped) << c.text;
        EXPECT_EQ(ui.tip(), c.tip) << c.text;
        EXPECT_EQ(ready, 0);
    }
}

TEST_F(PackTest, HostileAnswersStopWithinTheirBounds) {
    struct Case {
        const char* what;
        std::string text;
        std::int64_t bound;  // the client's pack bound
        const char* reason;  // the line that says why it stopped (not a time-out)
    } cases[] = {
        {"a 3 MB malformed md5 text", std::string(3 << 20, 'z') + "\nforged [ERROR] line", 0,
         "pack md5 text is malformed"},
        {"a pack past the client's bound", "", 1000, "passes the bound of 1000 bytes; not downloaded"},
    };
    const std::int64_t oldBound = QQPCResDownloadUI::maxPackBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetMd5Text(c.text.empty() ? md5 + ",4" : c.text);
        if (c.bound > 0) QQPCResDownloadUI::maxPackBytes() = c.bound;
        // The log keeps growing over the cases, so only entries from this index on belong to this
        // one.
        const std::size_t before = Seen().size();
        const Step end = Run();
        // The bound is shared by the whole process, so it is put back before any check runs.
        QQPCResDownloadUI::maxPackBytes() = oldBound;
        EXPECT_EQ(end, Step::Stopped);
        EXPECT_EQ(ready, 0);
        for (std::size_t i = before; i < Seen().size(); ++i) EXPECT_NE(Seen()[i].rfind("GET", 0), 0u);
        EXPECT_FALSE(fs::exists(package / "pack.zip") && fs::file_size(package / "pack.zip") > 0);
        bool said = false;
        for (const auto& line : logs.Lines()) {
            // The 3 MB text may not be echoed whole, and its embedded newline may not produce a
            // log line of its own.
            EXPECT_LT(line.size(), 2048u);
            EXPECT_EQ(line.find("forged [ERROR]"), std::string::npos);
            said = said || line.find(c.reason) != std::string::npos;
        }
        EXPECT_TRUE(said) << "stopped, but not for its reason";
    }
}

TEST_F(PackTest, TheUrlListIsAskedFourTimesAtMost) {
    ui.StartDownload();
    // StartDownload asks once and the first three failures ask again, which makes four. The fourth
    // failure gives up, shows the tip and sets the counter back to 0.
    for (int i = 0; i < 4; ++i) CSEventTool::Send("GET_ALL_URL_COMPLETE", {false});
    EXPECT_EQ(urlRequests, 4);
    EXPECT_EQ(ui.tip(), "获取网络配置失败");
    EXPECT_EQ(ui.getAllUrlFailCount, 0);
}
