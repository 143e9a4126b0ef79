// The error-report sender against a loopback HTTP server. Nothing in the client starts it; the test does.

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "LoggerTestSupport.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"
#include "foundation/LoggerHelper.h"
#include "tests/engine/HostileHttpPeer.h"

namespace {

using Zentho::util::LoggerHelper;

class LoggerReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        zentho_logger_test::ResetLogger();
        server.Post("/int_error_inside.php", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bodies.push_back(req.body);
            types.push_back(req.get_header_value("Content-Type"));
            cv.notify_all();
            res.set_content("ok", "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server.listen_after_bind(); });
        saved = {LoggerHelper::reportUrl, LoggerHelper::ContextInfo, LoggerHelper::ptid,
                 LoggerHelper::userid};
        LoggerHelper::reportUrl = "http://127.0.0.1:" + std::to_string(port) + "/int_error_inside.php";
        savedOn = LoggerHelper::errorReportsOn;
        LoggerHelper::errorReportsOn = true;
    }
    void TearDown() override {
        LoggerHelper::Dispose();
        server.stop();
        serverThread.join();
        LoggerHelper::reportUrl = saved[0];
        LoggerHelper::errorReportsOn = savedOn;
        LoggerHelper::ContextInfo = saved[1];
        LoggerHelper::ptid = saved[2];
        LoggerHelper::userid = saved[3];
        zentho_logger_test::ResetLogger();
    }
    // Waits for the n-th report; bounded so a broken sender fails instead of hanging.
    bool WaitFor(std::size_t n) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return bodies.size() >= n; });
    }

    httplib::Server server;
    int port = 0;
    std::thread serverThread;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> bodies, types;
    std::vector<std::string> saved;
    bool savedOn = false;
};

TEST_F(LoggerReportTest, SenderStaysOffUntilSwitchedOn) {
    Engine::LogCapture console;
    LoggerHelper::errorReportsOn = false;
    LoggerHelper::StartPostError();
    LoggerHelper::Error("while off", false);
    // Had the first call started a sender, its queue would hold "while off" ahead of the next line.
    LoggerHelper::errorReportsOn = true;
    LoggerHelper::StartPostError();
    LoggerHelper::Error("while on", false);
    ASSERT_TRUE(WaitFor(1));
    LoggerHelper::Dispose();
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("while+on"), std::string::npos) << bodies[0];
}

TEST_F(LoggerReportTest, ErrorLinesArePostedAsFormsOnceTheSenderRuns) {
    Engine::LogCapture console;
    LoggerHelper::ContextInfo = "ctx";
    LoggerHelper::ptid = "7";
    LoggerHelper::userid = "u1";
    LoggerHelper::Error("queued before start", false);
    LoggerHelper::StartPostError();
    LoggerHelper::Error("boom one", false);
    ASSERT_TRUE(WaitFor(1));
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 1u) << "lines from before the queue existed are not reported";
    const std::string& b = bodies[0];
    // Escaped texts from python3's urllib.parse.quote_plus.
    EXPECT_EQ(b.rfind("ptid=7&msg=ctx%0A", 0), 0u) << b;
    EXPECT_NE(b.find("+%5BERROR%5D%3A+boom+one%0A&tp=0&appVer=1.0.1&device="), std::string::npos) << b;
    EXPECT_NE(b.find(";o:"), std::string::npos);
    EXPECT_EQ(b.substr(b.size() - 10), "&userid=u1");
    EXPECT_EQ(types[0], "application/x-www-form-urlencoded");
}

TEST_F(LoggerReportTest, EngineErrorsAreQueuedAndDisposeStopsTheSender) {
    Engine::LogCapture console;
    LoggerHelper::StartPostError();
    Engine::Log::Error("engine trouble");
    ASSERT_TRUE(WaitFor(1));
    {
        std::lock_guard lock(mutex);
        EXPECT_NE(bodies[0].find("%5BSYS_ERROR%5D%3A+engine+trouble"), std::string::npos) << bodies[0];
    }
    LoggerHelper::Dispose();
    LoggerHelper::Error("after dispose", false);
    LoggerHelper::StartPostReportData();
    LoggerHelper::reportData("bi line");  // consumed and dropped: report data goes nowhere
    std::lock_guard lock(mutex);
    EXPECT_EQ(bodies.size(), 1u);
}

TEST(LoggerPostTest, FailedRequestAnswersTheEmptyText) {
    // Port 1 on loopback: nothing listens, the connection is refused at once.
    EXPECT_EQ(LoggerHelper::PostWebRequest("http://127.0.0.1:1/x", "a=b"), "");
}

// The error report's reply is kept under the same cap as every other HTTP reply: a server that sends more
// (or announces more) gets no reply kept, however long it goes on.
TEST(LoggerPostTest, TheReplyStopsAtTheHttpReplyCap) {
    auto& cap = Engine::HttpClientSettings::maxReplyBytes();
    const std::int64_t saved = cap;
    cap = 64 * 1024;
    testpeer::Reply endless;
    endless.endless = true;
    testpeer::Reply announced;
    announced.head += "Content-Length: " + std::to_string(cap + 1) + "\r\n";
    announced.filler = cap + 1;
    struct Row {
        const char* name;
        testpeer::Reply reply;
        std::string kept;
    };
    const std::vector<Row> rows = {
        {"exactly the cap", testpeer::Ok(std::string(static_cast<std::size_t>(cap), 'a')),
         std::string(static_cast<std::size_t>(cap), 'a')},
        {"endless body", endless, ""},
        {"announced one byte over", announced, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        testpeer::HostileHttpPeer peer([&](const std::string&) { return r.reply; });
        EXPECT_EQ(LoggerHelper::PostWebRequest(peer.Url("/report"), "a=b"), r.kept);
    }
    cap = saved;
}

}  // namespace
