// The header cap of every HTTP road (the polled WebRequest, the blocking HttpClient and the error-report
// post) against a loopback peer sending oversized reply heads.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "foundation/LoggerHelper.h"
#include "tests/engine/HostileHttpPeer.h"

namespace {

using testpeer::HostileHttpPeer;
using testpeer::Reply;

// What the peer adds after the scripted head: it counts toward the cap.
constexpr std::size_t kPeerTail = sizeof("Connection: close\r\n\r\n") - 1;

// A head of exactly `total` header bytes in lines of `line` bytes (name, value and CRLF), body "ok".
Reply HeadOf(std::size_t total, std::size_t line) {
    Reply r = testpeer::Ok("ok");
    std::size_t left = total - r.head.size() - kPeerTail;
    for (int i = 0; left > 0; ++i) {
        const std::string name = "X-" + std::to_string(i) + ": ";
        const std::size_t n = std::min(line, left);
        const std::size_t value = n > name.size() + 2 ? n - name.size() - 2 : 0;
        r.head += name + std::string(value, 'v') + "\r\n";
        left -= name.size() + value + 2;
    }
    return r;
}

struct Road {
    const char* name;
    std::function<std::string(const std::string& url)> fetch;  // body, or "error: ..." on failure
};

std::vector<Road> Roads() {
    return {
        {"polled request",
         [](const std::string& url) {
             auto req = Engine::WebRequest::Get(url, Engine::WebRequest::Limits::Text());
             while (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
             return req->error().empty() ? req->text() : "error: " + req->error();
         }},
        {"blocking request",
         [](const std::string& url) {
             Engine::HttpRequest req;
             req.url = url;
             req.maxBodyBytes = 1 << 20;
             req.totalTimeoutMs = 20000;
             std::string body;
             auto r = Engine::HttpClient::Perform(req, [&](const char* p, std::size_t n) {
                 body.append(p, n);
                 return true;
             });
             // A head past its cap is no body past the file's record.
             return r.ok ? body : "error: " + r.error + (r.overCap ? " (body cap)" : "");
         }},
        {"error-report post",
         [](const std::string& url) {
             const std::string reply = Zentho::util::LoggerHelper::PostWebRequest(url, "a=b");
             // This road tells only by an empty reply.
             return reply.empty()
                        ? "error: " + Engine::HeaderOverCapError(Engine::HttpClientSettings::maxHeaderBytes())
                        : reply;
         }},
    };
}

TEST(HeaderCap, EveryRoadRefusesAReplyHeadPastTheCap) {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    const std::int64_t cap = Engine::HttpClientSettings::maxHeaderBytes();
    ASSERT_EQ(cap, 64 * 1024);
    const auto capBytes = static_cast<std::size_t>(cap);
    const std::string over = "error: headers over " + std::to_string(cap) + " bytes";
    // Short lines: 20000 of them, far fewer bytes each than the cap allows in total.
    Reply shortLines = testpeer::Ok("ok");
    for (int i = 0; i < 20000; ++i) shortLines.head += "A: 1\r\n";
    // One line longer than the cap, still under libcurl's own line limit.
    Reply hugeLine = testpeer::Ok("ok");
    hugeLine.head += "X-Huge: " + std::string(capBytes + 1024, 'h') + "\r\n";
    struct Row {
        const char* name;
        Reply reply;
        std::string result;
    };
    const std::vector<Row> rows = {
        {"exactly the cap", HeadOf(capBytes, 1000), "ok"},
        {"one byte over", HeadOf(capBytes + 1, 1000), over},
        {"many short lines", shortLines, over},
        {"one huge line", hugeLine, over},
    };
    for (const Road& road : Roads()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(road.name) + ": " + row.name);
            HostileHttpPeer peer([&](const std::string&) { return row.reply; });
            EXPECT_EQ(road.fetch(peer.Url("/x")), row.result);
        }
    }
}

}  // namespace
