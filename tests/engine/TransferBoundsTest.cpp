// Byte caps, whole-transfer deadlines and redirects of both HTTP paths (the polled WebRequest and the
// blocking HttpClient) against a hostile loopback peer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/net/CurlTransfer.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/HostileHttpPeer.h"

namespace {

using testpeer::HostileHttpPeer;
using testpeer::Reply;

constexpr std::int64_t kCap = 64 * 1024;

// One row of the table that the polled and the blocking test both run, so the two HTTP paths are
// held to the same limits and the same error texts.
struct Case {
    const char* name;
    Reply reply;
    std::int64_t maxBytes;
    long deadlineMs;
    std::string error;  // expected error text, empty for success
    std::string body;   // expected body on success
};

// Adds the header and nothing else. The bytes really sent are set apart from it, through filler or
// endless, so a reply can announce one length and send another.
Reply WithLength(std::int64_t length, Reply r = {}) {
    r.head += "Content-Length: " + std::to_string(length) + "\r\n";
    return r;
}

std::vector<Case> Cases() {
    Reply oversized = WithLength(4 * kCap);
    oversized.filler = 4 * kCap;
    Reply unannounced;
    unannounced.filler = 4 * kCap;
    // The edge, without a length to refuse up front: only the count of bytes received can tell.
    Reply capUnannounced;
    // The filler arrives as 'x' bytes, which is what the matching row expects as its body.
    capUnannounced.filler = kCap;
    Reply oneOverUnannounced;
    oneOverUnannounced.filler = kCap + 1;
    Reply oneOverAnnounced = WithLength(kCap + 1);
    oneOverAnnounced.filler = kCap + 1;
    Reply endless;
    endless.endless = true;
    // Announces too much, then drips: only a refusal on the announced length ends this before the deadline.
    Reply announcedDrip = WithLength(std::int64_t{1} << 30);
    announcedDrip.endless = true;
    // At one byte every 200 ms about 100 bytes arrive within the 20 s deadline, far below the cap
    // of 65,536, so counting received bytes could not give the over-cap error here.
    announcedDrip.dripBytes = 1;
    announcedDrip.dripEveryMs = 200;
    Reply drip;
    drip.endless = true;
    // Data keeps trickling in, so this transfer is never idle for long; its row allows 300 ms in
    // total, and that limit has to end it.
    drip.dripBytes = 2;
    drip.dripEveryMs = 1000;
    Reply redirect;
    // The table is built outside the fixture and cannot know the second peer's address, so the
    // head carries the word REDIRECT until Resolve replaces it.
    redirect.head = "HTTP/1.1 302 Found\r\nLocation: REDIRECT\r\nContent-Length: 0\r\n";
    return {
        {"honest reply within the cap", testpeer::Ok("hello"), kCap, 20000, "", "hello"},
        {"exactly the cap", testpeer::Ok(std::string(kCap, 'a')), kCap, 20000, "", std::string(kCap, 'a')},
        {"oversized with Content-Length", oversized, kCap, 20000, Engine::OverCapError(kCap), ""},
        {"oversized without Content-Length", unannounced, kCap, 20000, Engine::OverCapError(kCap), ""},
        {"exactly the cap without Content-Length", capUnannounced, kCap, 20000, "", std::string(kCap, 'x')},
        {"one byte over without Content-Length", oneOverUnannounced, kCap, 20000, Engine::OverCapError(kCap),
         ""},
        {"one byte over with Content-Length", oneOverAnnounced, kCap, 20000, Engine::OverCapError(kCap), ""},
        {"endless body", endless, kCap, 20000, Engine::OverCapError(kCap), ""},
        {"announced length over the cap", announcedDrip, kCap, 20000, Engine::OverCapError(kCap), ""},
        {"two bytes a second", drip, kCap, 300, Engine::DeadlineError(300), ""},
        {"redirect elsewhere", redirect, kCap, 20000, "HTTP 302", ""},
    };
}

class TransferBoundsTest : public ::testing::Test {
  protected:
    // Keeps loopback requests away from a proxy set in the environment. Both spellings are set
    // because programs differ in which one they read.
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
    // Where a redirect points: it must never be asked.
    HostileHttpPeer elsewhere{[](const std::string&) { return testpeer::Ok("elsewhere"); }};

    // Works on a copy, so the table row keeps its marker. The 8 is the length of REDIRECT; a head
    // without the marker passes through unchanged.
    Reply Resolve(Reply r) {
        if (auto at = r.head.find("REDIRECT"); at != std::string::npos)
            r.head.replace(at, 8, elsewhere.Url("/file"));
        return r;
    }
};

// Polls each request until it is done. Failing rows expect an empty text, so a request that broke
// off must not show the part it had already received.
TEST_F(TransferBoundsTest, PolledRequestsStopAtTheirCapDeadlineAndRedirect) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        HostileHttpPeer peer([&](const std::string&) { return Resolve(c.reply); });
        auto req = Engine::WebRequest::Get(peer.Url("/x"), {c.maxBytes, c.deadlineMs});
        while (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(req->error(), c.error);
        EXPECT_EQ(req->text(), c.body);
        EXPECT_LE(static_cast<std::int64_t>(req->text().size()), c.maxBytes);
    }
    // Checked after the whole table: the 302 was reported as an error and not followed.
    EXPECT_EQ(elsewhere.requests(), 0);
}

TEST_F(TransferBoundsTest, BlockingRequestsStopAtTheirCapDeadlineAndRedirect) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        HostileHttpPeer peer([&](const std::string&) { return Resolve(c.reply); });
        Engine::HttpRequest req;
        req.url = peer.Url("/x");
        req.maxBodyBytes = c.maxBytes;
        req.totalTimeoutMs = c.deadlineMs;
        std::string body;
        // Collects what the caller is handed during the transfer, which may include bytes that
        // arrived before a limit was hit.
        auto r = Engine::HttpClient::Perform(req, [&](const char* p, std::size_t n) {
            body.append(p, n);
            return true;
        });
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok, c.error.empty());
        // The flags are checked against the expected text, so exactly the over-cap rows must set
        // overCap and the 300 ms row must set timedOut.
        EXPECT_EQ(r.overCap, c.error == Engine::OverCapError(kCap));
        EXPECT_EQ(r.timedOut, c.error == Engine::DeadlineError(300));
        // On failure the content is left open, since a partial body may already have gone to the
        // callback; its size must still stay within the cap.
        if (c.error.empty()) {
            EXPECT_EQ(body, c.body);
        }
        EXPECT_LE(static_cast<std::int64_t>(body.size()), c.maxBytes);
    }
    EXPECT_EQ(elsewhere.requests(), 0);
}

// The one cap rule both write callbacks call, chunk by chunk: the count runs across chunks, a cap of 0 is
// none.
TEST(BodyCapRule, StopsOnlyPastTheCapOrItsAnnouncedLength) {
    struct Row {
        const char* name;
        std::int64_t cap;
        std::int64_t announced;
        std::vector<std::size_t> chunks;
        // Zero-based index of the chunk that is refused. In "one byte over in pieces" the total
        // goes 65,535, then 65,536, then 65,537, so the third chunk, index 2, is the first past
        // the cap.
        int stopsAtChunk;  // -1: never
    };
    const std::vector<Row> rows = {
        {"no cap", 0, -1, {kCap, kCap, kCap}, -1},
        {"no cap, huge announced length", 0, 100 * kCap, {1}, -1},
        {"exactly the cap in pieces", kCap, -1, {kCap - 1, 1}, -1},
        {"exactly the cap announced", kCap, kCap, {kCap}, -1},
        {"one byte over in pieces", kCap, -1, {kCap - 1, 1, 1}, 2},
        {"one byte over announced", kCap, kCap + 1, {1}, 0},
        {"an empty chunk past an announced length", kCap, kCap + 1, {0}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Lives outside the loop because the rule carries its total from chunk to chunk; starting
        // again at 0 would let the split oversized body through.
        std::int64_t counted = 0;
        int stoppedAt = -1;
        for (std::size_t i = 0; i < r.chunks.size() && stoppedAt < 0; ++i)
            if (Engine::detail::PassesBodyCap(r.cap, r.announced, counted, r.chunks[i]))
                stoppedAt = static_cast<int>(i);
        EXPECT_EQ(stoppedAt, r.stopsAtChunk);
    }
}

TEST_F(TransferBoundsTest, AFileDownloadStopsAtItsCap) {
    // An endless body, and an endless error body (never written, still bounded).
    for (const char* status : {"200 OK", "500 Oops"}) {
        SCOPED_TRACE(status);
        HostileHttpPeer peer([status](const std::string&) {
            Reply r;
            r.head = std::string("HTTP/1.1 ") + status + "\r\n";
            r.endless = true;
            return r;
        });
        // This is GoogleTest's TempDir function, not the class of that name, so nothing removes
        // the file but the two calls here. The first one keeps an older download from being
        // measured.
        const std::string path = ::testing::TempDir() + "/transfer_bounds_file.bin";
        std::remove(path.c_str());
        auto req = Engine::WebRequest::GetToFile(peer.Url("/f"), path, 0, {kCap, 20000});
        while (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(req->error(), Engine::OverCapError(kCap));
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // The file must exist after both refusals, even for the 500 reply whose body is not
        // written. Its end position is its size.
        ASSERT_NE(f, nullptr);
        std::fseek(f, 0, SEEK_END);
        EXPECT_LE(std::ftell(f), kCap);
        std::fclose(f);
        std::remove(path.c_str());
    }
}

TEST_F(TransferBoundsTest, AFileDownloadNeverAppendsThroughALink) {
    const std::string dir = ::testing::TempDir() + "/transfer_bounds_link";
    // A link left by an earlier run would make create_symlink throw.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    { std::ofstream(dir + "/victim") << "outside"; }
    // The download target is a link to a file that already has content. The request must fail
    // rather than write through it, and the check below proves that the content behind the link is
    // unchanged.
    std::filesystem::create_symlink(dir + "/victim", dir + "/pack.zip");
    HostileHttpPeer peer([](const std::string&) { return testpeer::Ok("body"); });
    auto req = Engine::WebRequest::GetToFile(peer.Url("/f"), dir + "/pack.zip", 0, {kCap, 20000});
    while (!req->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(req->error().find("cannot write"), std::string::npos) << req->error();
    std::ifstream in(dir + "/victim");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "outside");
    std::filesystem::remove_all(dir);
}

TEST_F(TransferBoundsTest, TextRepliesTakeTheReplySettings) {
    const auto limits = Engine::WebRequest::Limits::Text();
    // 4 << 20 is 4,194,304 bytes, or 4 MiB.
    EXPECT_EQ(limits.maxBytes, std::int64_t{4} << 20);
    EXPECT_EQ(limits.totalTimeoutMs, 30000);
}

}  // namespace
