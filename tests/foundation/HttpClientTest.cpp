// The blocking HTTP client under the file worker, against a loopback server.
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>

namespace {

// Runs a real server on a thread of its own for each test, so requests pass through actual sockets
// without leaving the machine.
class HttpClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        // One handler serves three uses: httplib also answers HEAD requests from a GET route and
        // cuts the content itself when a Range header arrives.
        server.Get("/data", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'd'), "application/octet-stream");
        });
        // Echoes the decoded fields with "|" between them, so one reply shows whether both
        // survived encoding.
        server.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("a") + "|" + req.get_param_value("b"), "text/plain");
        });
        // Binding comes before the thread starts, so the port chosen by the system is known here
        // and Url can use it.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        // listen_after_bind blocks until stop is called, hence the thread. The loop below then
        // holds the test back until the server is accepting.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    // Stop must precede join, since the thread ends only when listening does.
    void TearDown() override {
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& p) { return "http://127.0.0.1:" + std::to_string(port) + p; }

    httplib::Server server;
    int port = 0;
    std::thread thread;
};

}  // namespace

// The body may arrive in several pieces, so the callback appends. The status and length come
// through the second callback, separately from the returned result.
TEST_F(HttpClientTest, GetStreamsTheBodyAndReportsTheLength) {
    std::string body;
    long seenStatus = 0;
    int64_t seenLength = 0;
    Engine::HttpRequest req;
    req.url = Url("/data");
    auto res = Engine::HttpClient::Perform(
        req,
        [&](const char* p, size_t n) {
            body.append(p, n);
            return true;
        },
        [&](long s, int64_t len) {
            seenStatus = s;
            seenLength = len;
        });
    EXPECT_TRUE(res.ok) << res.error;
    EXPECT_EQ(seenStatus, 200);
    EXPECT_EQ(seenLength, 100000);
    EXPECT_EQ(body, std::string(100000, 'd'));
}

TEST_F(HttpClientTest, RangeAndHeadAndFormPost) {
    std::string body;
    Engine::HttpRequest req;
    req.url = Url("/data");
    // Bytes count from zero, so starting at 99990 of 100000 leaves the last 10. Status 206 shows
    // that the server honoured the range and did not send the full body.
    req.rangeFrom = 99990;
    auto res = Engine::HttpClient::Perform(req, [&](const char* p, size_t n) {
        body.append(p, n);
        return true;
    });
    EXPECT_EQ(res.status, 206);
    EXPECT_EQ(body, std::string(10, 'd'));

    // The length here comes from the reply's headers, as a HEAD reply carries no body to count.
    auto head = Engine::HttpClient::Head(Url("/data"), 5000);
    EXPECT_TRUE(head.ok);
    EXPECT_EQ(head.contentLength, 100000);

    Engine::HttpRequest post;
    post.url = Url("/form");
    post.method = Engine::HttpRequest::Method::PostForm;
    // The values hold characters that form encoding must escape. A bare "&" would end field a at
    // "x y", and the three high bytes are one UTF-8 character that must return intact.
    post.form = {{"a", "x y&z"}, {"b", "\xE4\xB8\xAD"}};
    std::string reply;
    auto pr = Engine::HttpClient::Perform(post, [&](const char* p, size_t n) {
        reply.append(p, n);
        return true;
    });
    EXPECT_TRUE(pr.ok);
    EXPECT_EQ(reply, "x y&z|\xE4\xB8\xAD");
}

// Four ways to fail: an HTTP error status, a flag, a callback's refusal and a connection that
// never opens. Both deliberate stops also set aborted, so a caller can tell them from a broken
// transfer.
TEST_F(HttpClientTest, FailuresAndAbortsAreReported) {
    auto missing = Engine::HttpClient::Head(Url("/none"), 5000);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "HTTP 404");

    // Already true before the request starts, so the outcome does not depend on timing. The
    // request holds a pointer to it, and the flag must therefore outlive the call.
    std::atomic<bool> abort{true};
    Engine::HttpRequest req;
    req.url = Url("/data");
    req.abortFlag = &abort;
    auto stopped = Engine::HttpClient::Perform(req, [](const char*, size_t) { return true; });
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.aborted);

    Engine::HttpRequest byCallback;
    byCallback.url = Url("/data");
    // Returning false on received data ends the transfer, even though the server itself replied
    // properly.
    auto cut = Engine::HttpClient::Perform(byCallback, [](const char*, size_t) { return false; });
    EXPECT_FALSE(cut.ok);
    EXPECT_TRUE(cut.aborted);

    // Nothing listens on loopback port 1: the connection is refused.
    Engine::HttpRequest refused;
    refused.url = "http://127.0.0.1:1/x";
    // Made without callbacks, which are optional. The check asks for some error text and leaves
    // its wording open.
    auto r = Engine::HttpClient::Perform(refused);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}
