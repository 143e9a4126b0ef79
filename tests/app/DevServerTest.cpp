/*
 * Checks the devserver's parts inside the test process, talking to the live ones over loopback.
 * The frame stream is fed byte runs directly, with no socket. The game peer gets raw TCP clients
 * that send a short preamble and then hand-built frames, and is judged by its own counters, by the
 * process's open descriptors and by whether it hangs up. The HTTP peer is asked through httplib
 * for a pack made by python, then through the engine's own client to count connections. Work done
 * on the peers' threads is waited for with a time bound, not assumed finished.
 */
#include "app/devserver/DevServer.h"
#include "engine/net/HttpClient.h"

#include "tests/startup/ZipTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Zentho::devserver::ClientStream;
using Zentho::devserver::GamePeer;

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Client frame: 4-byte little-endian header (length | 0x80000000), byParam, byCmd, body.
std::vector<uint8_t> ClientFrameBytes(uint8_t cmd, uint8_t param, size_t bodySize, uint32_t len = 0) {
    // The length counts byParam, byCmd and the body but not the header itself: a body of 3 gives
    // 5, so the header goes out as 05 00 00 80 and the frame is 9 bytes long. A nonzero `len` puts
    // a false length in the header while the bytes that follow stay the same, which is how the
    // tests build bad frames.
    if (len == 0) len = static_cast<uint32_t>(bodySize + 2);
    const uint32_t header = len | 0x80000000u;
    std::vector<uint8_t> out = {
        uint8_t(header), uint8_t(header >> 8), uint8_t(header >> 16), uint8_t(header >> 24), param, cmd};
    out.resize(6 + bodySize, 0x33);
    return out;
}

// Answers a connected blocking socket that the caller must close, or -1 with nothing left open.
int Connect(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The assertion ends only this helper, so a caller goes on after a failed send. MSG_NOSIGNAL turns
// a write to a closed peer into an error instead of a SIGPIPE that would kill the test program.
void SendAll(int fd, const std::vector<uint8_t>& b) {
    ASSERT_EQ(::send(fd, b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
}

// The listing's own descriptor is counted too. It is there on each call, so two counts can still
// be compared.
size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// The condition is tested before the clock, so one that already holds returns without sleeping,
// and one that comes true during the last sleep still counts.
bool WaitFor(const std::function<bool()>& done, int boundMs = 60000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ClientStream, CutsThePreambleAndFramesHoweverTheBytesArrive) {
    std::vector<uint8_t> all = Bytes("tgw_l7_forward\r\nHost:127.0.0.1:1\r\n\r\n");
    // A body of 0 is the shortest valid frame, and one of 300 makes the length 302 (0x12E), which
    // needs the header's second byte.
    for (auto f : {ClientFrameBytes(1, 1, 3), ClientFrameBytes(7, 9, 0), ClientFrameBytes(2, 5, 300)})
        all.insert(all.end(), f.begin(), f.end());
    // One piece holds everything at once; steps of 1, 2 and 7 split the preamble's end and the
    // frame headers across calls.
    for (size_t step : {all.size(), size_t(1), size_t(2), size_t(7)}) {
        SCOPED_TRACE(step);
        ClientStream s;
        std::optional<std::string> pre;
        std::vector<Zentho::devserver::ClientFrame> frames;
        for (size_t i = 0; i < all.size(); i += step) {
            ASSERT_TRUE(s.Feed(all.data() + i, std::min(step, all.size() - i)));
            // Both are drained after each piece, so the results build up over the whole run and a
            // later empty answer does not wipe the preamble.
            if (auto p = s.TakePreamble()) pre = p;
            for (auto& f : s.TakeFrames()) frames.push_back(f);
        }
        EXPECT_EQ(pre, "tgw_l7_forward\r\nHost:127.0.0.1:1\r\n\r\n");
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[1].byCmd, 7);
        EXPECT_EQ(frames[1].byParam, 9);
        EXPECT_EQ(frames[2].body.size(), 300u);
    }
}

TEST(ClientStream, BreaksOnAnOverlongPreambleOrABadFrameLength) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t framesBefore;
    };
    // A good frame comes before the faulty one, whose length of 1 cannot even hold byParam and
    // byCmd. The good one must still be handed out after the stream breaks.
    std::vector<uint8_t> bad = Bytes("P\r\n\r\n");
    for (auto f : {ClientFrameBytes(1, 1, 0), ClientFrameBytes(1, 1, 0, 1)})
        bad.insert(bad.end(), f.begin(), f.end());
    std::vector<uint8_t> huge = Bytes("P\r\n\r\n");
    // Just the header claims the oversized length and no body follows, so the refusal must come
    // from the length alone.
    auto h = ClientFrameBytes(1, 1, 0, ClientStream::kMaxFrame + 1);
    huge.insert(huge.end(), h.begin(), h.end());
    const std::vector<Case> cases = {
        {"preamble without end", std::vector<uint8_t>(ClientStream::kMaxPreamble + 1, 'x'), 0},
        {"content length 1", bad, 1},
        {"frame past the cap", huge, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ClientStream s;
        EXPECT_FALSE(s.Feed(tc.bytes.data(), tc.bytes.size()));
        EXPECT_EQ(s.TakeFrames().size(), tc.framesBefore);
        EXPECT_FALSE(s.Feed(tc.bytes.data(), 1));  // stays broken
    }
}

// Each finished connection is closed and its thread reaped: many connections in a row leave the
// peer with none open and the process with no more descriptors than before.
TEST(GamePeer, FinishedConnectionsAreClosedAndReaped) {
    GamePeer peer;
    const uint16_t port = peer.Listen();
    ASSERT_NE(port, 0);
    // Counted after Listen, so the listening socket is part of the baseline.
    const size_t before = OpenDescriptors();
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        const int fd = Connect(port);
        ASSERT_GE(fd, 0);
        auto bytes = Bytes("P\r\n\r\n");
        auto frame = ClientFrameBytes(3, 3, 4);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        SendAll(fd, bytes);
        ::close(fd);
        // The frame count runs over all the peer's connections, and each sends one frame, hence i
        // + 1. The client has already closed by now, so the peer must still read what was sent
        // before the close.
        ASSERT_TRUE(peer.WaitFrames(i + 1));  // one after the other, as a client reconnecting would
    }
    ASSERT_TRUE(peer.WaitFrames(n));
    EXPECT_TRUE(peer.WaitConnections(n));
    EXPECT_TRUE(WaitFor([&] { return peer.ConnectionCount() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return OpenDescriptors() <= before; }))
        << OpenDescriptors() << " vs " << before;
}

TEST(GamePeer, AClientThatBreaksTheStreamIsDisconnected) {
    const std::vector<std::vector<uint8_t>> faults = {
        ClientFrameBytes(1, 1, 0, 1),                                // content length 1
        std::vector<uint8_t>(ClientStream::kMaxPreamble + 10, 'x'),  // a preamble that never ends
    };
    for (const auto& fault : faults) {
        GamePeer peer;
        const uint16_t port = peer.Listen();
        const int fd = Connect(port);
        ASSERT_GE(fd, 0);
        // The overlong preamble is sent as it is; the bad frame needs a valid preamble first, or
        // it would be read as preamble bytes. Size tells the two apart.
        std::vector<uint8_t> bytes = fault.size() > ClientStream::kMaxPreamble ? fault : Bytes("P\r\n\r\n");
        if (bytes != fault) bytes.insert(bytes.end(), fault.begin(), fault.end());
        SendAll(fd, bytes);
        pollfd p{fd, POLLIN, 0};
        // The bounded poll keeps a peer that never hangs up from blocking the recv below for good.
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
        char c;
        EXPECT_EQ(::recv(fd, &c, 1, 0), 0);  // the peer closed it
        ::close(fd);
        EXPECT_TRUE(WaitFor([&] { return peer.ConnectionCount() == 0; }));
    }
}

}  // namespace

TEST(HttpPeer, ServesThePackTextAndTheZipByRangeAndCutsTheFirstGetWhenAsked) {
    const auto dir = std::filesystem::temp_directory_path() / ("zentho-pack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string zip = (dir / "pack.zip").string();
    // The archive, its MD5 and entry count from python.
    const std::string text =
        zip_test::Python(dir.string(),
                         "import sys, zipfile, hashlib\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                         "    z.writestr('a/one', 'x' * 5000)\n"
                         "    z.writestr('b/two', 'y' * 3000)\n"
                         "print(hashlib.md5(open(sys.argv[1], 'rb').read()).hexdigest() + ',2', end='')\n",
                         {zip});
    // 32 hex digits of the MD5 plus ",2" make 34; a python failure shows up here.
    ASSERT_EQ(text.size(), 34u) << text;
    std::ifstream in(zip, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};

    Zentho::devserver::HttpPeer peer("");
    const uint16_t port = peer.Listen(0);
    ASSERT_NE(port, 0);
    httplib::Client http("127.0.0.1", port);
    EXPECT_EQ(http.Get("/pack.txt")->status, 404);  // no pack yet
    EXPECT_FALSE(peer.ServePack((dir / "missing.zip").string()));
    std::ofstream(dir / "not.zip") << "not an archive";
    EXPECT_FALSE(peer.ServePack((dir / "not.zip").string()));

    ASSERT_TRUE(peer.ServePack(zip, true));
    EXPECT_EQ(http.Get("/pack.txt")->body, text);
    // The HEAD comes before the first GET and must not use up the cut.
    auto head = http.Head("/pack.zip");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(bytes.size()));
    EXPECT_TRUE(head->body.empty());
    // The first GET ends part-way; the second answers the asked rest.
    auto cut = http.Get("/pack.zip", {{"Range", "bytes=100-"}});
    // A body that ends early may reach the caller as a failed request or as a short one, so both
    // pass.
    EXPECT_TRUE(!cut || cut->body.size() < bytes.size() - 100);
    auto rest = http.Get("/pack.zip", {{"Range", "bytes=4000-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    // Stored entries keep their 8000 bytes uncompressed, so offset 4000 lies well inside the
    // archive.
    EXPECT_EQ(rest->body, bytes.substr(4000));
    auto whole = http.Get("/pack.zip");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, bytes);
    // One entry for each GET of the zip in order, empty where no Range was sent; the HEAD leaves
    // none.
    EXPECT_EQ(peer.PackRanges(), (std::vector<std::string>{"bytes=100-", "bytes=4000-", ""}));
    peer.Stop();
    std::filesystem::remove_all(dir);
}

// A thread's requests to one host share a connection when the server keeps it; a request made from inside
// another's callback, or on another thread, gets one of its own.
TEST(HttpPeer, RequestsOfOneThreadReuseAKeptConnection) {
    struct Case {
        bool keep;
        size_t connections;  // after three plain requests, one nested one and one from another thread
    };
    // Kept: the three plain requests and the outer one share a connection, the nested one needs a
    // second while that is busy, and the other thread opens a third. Not kept: 3 + outer + nested
    // + thread = 6.
    for (const Case c : {Case{true, 3}, Case{false, 6}}) {
        SCOPED_TRACE(c.keep ? "kept" : "one request per connection");
        Zentho::devserver::HttpPeer peer("");
        if (c.keep) peer.KeepConnections();
        const uint16_t port = peer.Listen(0);
        ASSERT_NE(port, 0);
        Engine::HttpRequest req;
        req.url = "http://127.0.0.1:" + std::to_string(port) + "/echo?x";
        for (int i = 0; i < 3; ++i) {
            const auto r = Engine::HttpClient::Perform(req);
            ASSERT_TRUE(r.ok) << r.error;
        }
        EXPECT_EQ(peer.Connections(), c.keep ? 1u : 3u);
        bool nestedOk = false;
        const auto outer = Engine::HttpClient::Perform(req, [&](const char*, size_t) {
            // The callback can run once for each piece of the body; the flag stops further nested
            // requests after one succeeds, which would otherwise raise the count.
            if (!nestedOk) nestedOk = Engine::HttpClient::Perform(req).ok;
            return true;
        });
        EXPECT_TRUE(outer.ok && nestedOk);
        // Joined at once, so its connection is counted before the check below.
        std::thread([&] { EXPECT_TRUE(Engine::HttpClient::Perform(req).ok); }).join();
        EXPECT_EQ(peer.Connections(), c.connections);
        peer.Stop();
    }
}
