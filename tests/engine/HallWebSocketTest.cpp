// The hall socket's address rule (this machine only, a port 1-65535) and its notifications through the
// Player, against the loopback hall.

#include "engine/host/HallWebSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"

namespace {

using Engine::HallWebSocket;

TEST(HallWebSocketTest, ConnectsOnlyToThisMachineOnAValidPort) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* target;
    };
    const Case cases[] = {
        {"ws://localhost:123/websocket/A", true, "127.0.0.1", 123, "/websocket/A"},
        {"ws://127.0.0.1:65535/x", true, "127.0.0.1", 65535, "/x"},
        {"ws://[::1]:8/", true, "::1", 8, "/"},
        {"ws://localhost:1", true, "127.0.0.1", 1, "/"},
        {"ws://localhost:0/x", false, "", 0, ""},
        {"ws://localhost:65536/x", false, "", 0, ""},
        {"ws://localhost:12a/x", false, "", 0, ""},
        {"ws://localhost:/x", false, "", 0, ""},
        {"ws://example.com:80/x", false, "", 0, ""},
        {"ws://localhost.example.com:80/x", false, "", 0, ""},
        {"wss://localhost:80/x", false, "", 0, ""},
        {"ws://127.0.0.2:80/x", false, "", 0, ""},
        // The target goes into the request line: no blank or control byte may forge another line.
        {"ws://localhost:80/websocket/A\r\nX-Forged: 1", false, "", 0, ""},
        {"ws://localhost:80/websocket/A\nB", false, "", 0, ""},
        {"ws://localhost:80/websocket/A B", false, "", 0, ""},
        {"ws://localhost:80/websocket/A\x01", false, "", 0, ""},
        {"ws://localhost:80/websocket/A\x7f", false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto a = HallWebSocket::ParseLocalAddress(c.url);
        // An ASSERT, because the lines below dereference `a` for the accepted cases.
        ASSERT_EQ(a.has_value(), c.ok);
        if (!c.ok) {
            // Create applies the same rule and throws, so a refused address fails before there is
            // a socket to connect.
            EXPECT_THROW(HallWebSocket::Create(c.url, {}), std::invalid_argument);
            continue;
        }
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->target, c.target);
    }
}

TEST(HallWebSocketTest, FramesArriveOnTheMainThreadInOrderAndCloseStopsDelivery) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    Engine::LoopbackHallServer hall;
    hall.Script({"one", "two"});
    std::vector<std::string> got;
    bool opened = false;
    // The handlers write to locals by reference. The socket is declared after those locals, so it
    // is destroyed before them.
    HallWebSocket::Handlers h;
    h.onOpen = [&] { opened = true; };
    h.onText = [&](const std::string& t) {
        EXPECT_TRUE(player.IsMainThread());
        got.push_back(t);
    };
    auto socket = HallWebSocket::Create("ws://localhost:" + std::to_string(hall.port()) + "/websocket/me", h);
    socket->Connect();
    // Real time, not the fake clock: the frames cross a real loopback connection and arrive when
    // the other threads get to run.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        player.Step(0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(opened);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(socket->state(), HallWebSocket::State::Open);
    EXPECT_EQ(hall.lastTarget(), "/websocket/me");
    socket->Close();
    EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
    // One more frame after Close: nothing may be added to the two texts already delivered.
    player.Step(0.016);
    EXPECT_EQ(got.size(), 2u);
}

// A client against a raw loopback peer, with the notifications it got.
class HallPeerTest : public ::testing::Test {
  protected:
    using Frame = std::function<std::optional<std::string>(int)>;
    // Scripts the peer before connecting, so that it is ready when the connection arrives, then
    // wires the handlers to the fixture's records. The records are not cleared here: a test that
    // opens several sockets in a loop clears what it checks and resets the old socket itself.
    void Open(HallWebSocket::Limits limits, Engine::LoopbackHallServer::RawPeer peer) {
        hall.ScriptRaw(std::move(peer));
        HallWebSocket::Handlers h;
        h.onOpen = [this] { ++opened; };
        // Long texts are kept by their start and size only.
        h.onText = [this](const std::string& t) {
            // The pause test sends 400 texts of 512 KiB, which would keep 200 MiB here. Sixteen
            // characters are enough for the index at the start of the text.
            texts.push_back(t.size() > 64 ? t.substr(0, 16) : t);
            sizes.push_back(t.size());
        };
        h.onBytes = [this](const std::vector<std::uint8_t>& b) { bytes.push_back(b); };
        h.onClose = [this](int code, const std::string&) { closes.push_back(code); };
        h.onError = [this](const std::string& m) {
            errors.push_back(m);
            // Sampled inside the handler, because the connection may be gone by the time the test
            // looks.
            peerOpenAtError = hall.peerConnected();
        };
        socket = HallWebSocket::Create("ws://localhost:" + std::to_string(hall.port()) + "/websocket/me", h,
                                       limits);
        socket->Connect();
    }
    // Steps frames until `done` holds; the suite's time-out ends a hang.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // The condition is tested before the first step, so one that already holds runs no frame.
        // The handlers' records change during the steps.
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            player.Step(0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits without stepping: the main thread is busy.
    bool WaitUntil(const std::function<bool()>& done) {
        // As no frame runs here, `done` must depend on what other threads change, such as the
        // hall's counters or queuedBytes(). Waiting for `texts` to grow would use up the whole 120
        // seconds and fail.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Turns a list into a peer script: call i gets chunk i, and nullopt past the end says there is
    // nothing more to send. A chunk is raw bytes, so it may hold several frames or part of one.
    static Frame Chunks(std::vector<std::string> chunks) {
        return [chunks = std::move(chunks)](int i) -> std::optional<std::string> {
            if (i < static_cast<int>(chunks.size())) return chunks[static_cast<std::size_t>(i)];
            return std::nullopt;
        };
    }
    // Members are destroyed in reverse order, which would take the record lists away before the
    // socket whose handlers write to them. Resetting the socket here ends it while the lists, the
    // player and the hall still exist.
    void TearDown() override { socket.reset(); }

    Engine::FakeClock clock{0};
    // Built from `clock`, which therefore has to be declared first.
    Engine::Player player{clock};
    Engine::LoopbackHallServer hall;
    std::unique_ptr<HallWebSocket> socket;
    int opened = 0;
    std::vector<std::string> texts, errors;
    std::vector<std::size_t> sizes;
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<int> closes;
    bool peerOpenAtError = false;
};

TEST_F(HallPeerTest, AViolationIsReportedAtOnceWhileThePeerHoldsTheConnection) {
    using Server = Engine::LoopbackHallServer;
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // One byte over the 1048576-byte cap. The fragment case cuts it into 1047577 and 1001 bytes:
    // both are under the cap, and only their sum, 1048578, breaks it.
    const std::string big(1024 * 1024 + 1, 'a');
    // The cases that declare 2^40 and 2^63 bytes send two, so the error must come from the header
    // without waiting for the payload. Strings with zero bytes inside pass their length
    // explicitly, or they would end at the first zero. The literal before "bye" is split because
    // its "b" would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"over the frame cap", Server::Frame(0x1, big), "hall frame over 1048576 bytes"},
        {"declares 2^40 bytes", Server::Frame(0x2, "xx", true, false, std::uint64_t{1} << 40),
         "hall frame over 1048576 bytes"},
        {"declares 2^63 bytes", Server::Frame(0x2, "xx", true, false, std::uint64_t{1} << 63),
         "out of range"},
        {"invalid UTF-8 text", Server::Frame(0x1, "ok \xC3\x28"), "invalid UTF-8"},
        {"reserved opcode 3", Server::Frame(0x3, "x"), "reserved opcode 3"},
        {"masked server frame", Server::Frame(0x1, "hi", true, true), "masked frame"},
        {"fragments over the cap",
         Server::Frame(0x1, big.substr(1000), false) + Server::Frame(0x0, big.substr(0, 1001)),
         "hall frame over 1048576 bytes"},
        {"continuation without a message", Server::Frame(0x0, "x"), "continuation"},
        {"fragmented ping", Server::Frame(0x9, "p", false), "fragmented or long control frame"},
        {"fragmented close", Server::Frame(0x8, "\x03\xe8", false), "fragmented or long control frame"},
        {"close code 1005", Server::Frame(0x8, "\x03\xed"), "invalid close code 1005"},
        {"close code 999", Server::Frame(0x8, "\x03\xe7"), "invalid close code 999"},
        {"close code 1015", Server::Frame(0x8, "\x03\xf7"), "invalid close code 1015"},
        {"close code 2999", Server::Frame(0x8, "\x0b\xb7"), "invalid close code 2999"},
        {"close code 5000",
         Server::Frame(0x8, std::string("\x13\x88"
                                        "bye")),
         "invalid close code 5000"},
        {"16-bit length for 5 bytes", std::string("\x81\x7e\x00\x05hello", 9), "non-minimal length"},
        {"64-bit length for 200 bytes",
         std::string("\x82\x7f\x00\x00\x00\x00\x00\x00\x00\xc8", 10) + std::string(200, 'b'),
         "non-minimal length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        texts.clear();
        closes.clear();
        HallWebSocket::Limits limits;
        limits.closeMs = 600000;  // the peer never answers the close: only a report at once ends the wait
        // The valid text goes ahead of the violation. It must still be delivered, which the check
        // on `texts` below confirms.
        Open(limits, {.next = Chunks({Server::Frame(0x1, "before"), c.bytes})});
        ASSERT_TRUE(PumpUntil([&] { return !errors.empty() || !closes.empty(); }));
        EXPECT_TRUE(closes.empty());  // not taken as the hall's goodbye
        ASSERT_EQ(errors.size(), 1u);
        // Matches part of the message, so the table need not repeat its full wording.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_TRUE(peerOpenAtError);
        EXPECT_EQ(texts, std::vector<std::string>{"before"});
        EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
        ASSERT_TRUE(WaitUntil([&] { return hall.closesSeen() > 0; }));  // the close handshake began
        // The close deadline is ten minutes and the wait below gives up after two, so it is this
        // reset that must drop the connection. The peer has to be gone before the next case
        // scripts the same hall.
        socket.reset();
        ASSERT_TRUE(WaitUntil([&] { return !hall.peerConnected(); }));
        // Another frame after the socket is gone must not report the violation a second time.
        player.Step(0.016);
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST_F(HallPeerTest, TheCloseHandshakeHasADeadlineThenTcpIsDropped) {
    HallWebSocket::Limits limits;
    limits.closeMs = 50;
    // The reserved opcode is just a quick way to make the client start closing. The peer does not
    // answer, which leaves the 50 ms deadline to end the handshake.
    Open(limits, {.next = Chunks({Engine::LoopbackHallServer::Frame(0x3, "")})});
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
    // No frame is run during this wait, so the deadline must work without help from the main
    // thread.
    ASSERT_TRUE(WaitUntil([&] { return !hall.peerConnected(); }));  // dropped with the socket still alive
    EXPECT_EQ(hall.closesSeen(), 1);
    EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
}

TEST_F(HallPeerTest, SilentAndDeafPeersEndInOneError) {
    struct Case {
        const char* what;
        bool answerUpgrade, answerPings;
        const char* error;
    };
    const Case cases[] = {
        {"unanswered upgrade", false, true, "hall connect timed out after 100 ms"},
        {"ping-deaf peer", true, false, "hall silent for 100 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        opened = 0;
        // Only the bound the case is about is short: a short connect bound would race the ping-deaf
        // case's connect on a busy machine, a short idle bound the upgrade's wait.
        HallWebSocket::Limits limits;
        limits.connectMs = c.answerUpgrade ? 600000 : 100;
        limits.idleMs = c.answerUpgrade ? 100 : 600000;
        // With a null `next` the peer sends no frames of its own, so the connection hears at most
        // the answers that the two flags allow.
        Open(limits, {.answerUpgrade = c.answerUpgrade, .answerPings = c.answerPings, .next = nullptr});
        ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        // An unanswered upgrade must fail without onOpen. The ping-deaf peer did finish the
        // upgrade, so there onOpen comes once, before the error.
        EXPECT_EQ(opened, c.answerUpgrade ? 1 : 0);
        if (!c.answerPings) {
            EXPECT_GE(hall.pingsSeen(), 1);
        }
        EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
        // Waits before the reset, to show that the time-out itself drops the connection and does
        // not leave that to the destructor.
        ASSERT_TRUE(WaitUntil([&] { return !hall.peerConnected(); }));
        socket.reset();
    }
}

TEST_F(HallPeerTest, APeerThatAnswersPingsStays) {
    HallWebSocket::Limits limits;
    limits.idleMs = 2000;  // a pong has half of it to come back, however busy the machine
    // The peer holds its text back until it has seen three pings, so until then its pongs alone
    // must keep the connection from counting as silent.
    Open(limits, {.pingsFirst = 3, .next = Chunks({Engine::LoopbackHallServer::Frame(0x1, "boss")})});
    ASSERT_TRUE(PumpUntil([&] { return !texts.empty() || !errors.empty(); }));
    EXPECT_EQ(texts, std::vector<std::string>{"boss"});
    EXPECT_TRUE(errors.empty());
    EXPECT_GE(hall.pingsSeen(), 3);
    EXPECT_EQ(socket->state(), HallWebSocket::State::Open);
}

TEST_F(HallPeerTest, ABusyMainThreadPausesReadingAndLosesNothing) {
    for (const std::uint32_t idleMs : {60000u, 0u}) {  // 0: no idle timer keeps the worker waiting
        SCOPED_TRACE(idleMs);
        texts.clear();
        sizes.clear();
        errors.clear();
        constexpr int kFrames = 400;
        // 400 frames of 512 KiB make 200 MiB, far more than the 4 MiB queue and the sockets'
        // buffers take. The peer can finish writing only if the client goes on reading.
        constexpr std::size_t kSize = 512 * 1024;
        HallWebSocket::Limits limits;  // 4 MiB waiting at most
        limits.idleMs = idleMs;
        limits.closeMs = 50;
        // Both passes use the same hall, so chunks are counted from here. It is read before Open,
        // as the peer may start writing as soon as it is connected.
        const int base = hall.chunksWritten();
        Open(limits, {.next = [](int i) -> std::optional<std::string> {
                 if (i >= kFrames) return std::nullopt;
                 std::string payload = std::to_string(i) + ":";
                 payload.resize(kSize, 'x');
                 return Engine::LoopbackHallServer::Frame(0x1, payload);
             }});
        // The second condition is there for a client that never pauses: the wait then ends when
        // the peer has written everything, and the checks below fail without using up the
        // time-out.
        ASSERT_TRUE(
            WaitUntil([&] { return socket->readingPaused() || hall.chunksWritten() - base == kFrames; }));
        EXPECT_TRUE(socket->readingPaused());
        EXPECT_LT(hall.chunksWritten() - base, kFrames);
        // Past the bound by at most the message that reached it.
        EXPECT_LE(socket->queuedBytes(), limits.queueBytes + kSize + 4096);
        // The main thread has run no frame yet, so nothing has left the queue and its size must
        // stay exactly the same.
        const std::size_t held = socket->queuedBytes();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(socket->queuedBytes(), held);  // nothing more is taken while paused
        std::size_t most = 0;
        ASSERT_TRUE(PumpUntil([&] {
            // Sampled between frames, to check that the bound also holds while the queue drains
            // and reading starts again. The extra 4096 bytes in the bounds leave room for what a
            // message is charged beyond its payload.
            most = std::max(most, socket->queuedBytes());
            return static_cast<int>(texts.size()) == kFrames || !errors.empty();
        }));
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(kFrames));
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_EQ(sizes[static_cast<std::size_t>(i)], kSize);
            // rfind from position 0 tests for a prefix. The colon keeps frame 1 from matching the
            // text of frame 10, so this proves that no frame was lost, repeated or moved.
            ASSERT_EQ(texts[static_cast<std::size_t>(i)].rfind(std::to_string(i) + ":", 0), 0u) << i;
        }
        EXPECT_LE(most, limits.queueBytes + kSize + 4096);
        socket.reset();
        ASSERT_TRUE(WaitUntil([&] { return !hall.peerConnected(); }));
    }
}

TEST_F(HallPeerTest, BytesThatNeverCompleteAFrameAreSilence) {
    HallWebSocket::Limits limits;
    limits.idleMs = 100;
    limits.closeMs = 50;
    // A frame of 60000 bytes announced, then one byte every few milliseconds: each byte comes well
    // within half the idle time, the frame never within the test.
    Open(limits, {.answerPings = false, .next = [](int i) -> std::optional<std::string> {
                      // Just the header: it announces 60000 bytes and carries none. At 5 ms or
                      // more for each byte that follows, the payload would take at least 300
                      // seconds, well past the 120 that PumpUntil allows.
                      if (i == 0) return Engine::LoopbackHallServer::Frame(0x2, "", true, false, 60000);
                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                      return std::string("x");
                  }});
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
    // The same error as for a peer that sends nothing: what resets the idle time is a complete
    // frame, not a byte.
    EXPECT_EQ(errors, std::vector<std::string>{"hall silent for 100 ms"});
    EXPECT_TRUE(bytes.empty());
}

TEST_F(HallPeerTest, APeerThatDoesNotReadOurPongsGetsNothingMoreRead) {
    // 128 KiB of pings a chunk, 64 MiB in all: far more than the sockets' buffers hold.
    constexpr int kChunks = 512;
    // 125 bytes is the longest payload a control frame may carry. With its two header bytes a ping
    // takes 127, so 1033 of them fill a chunk.
    std::string chunk;
    while (chunk.size() < 128 * 1024) chunk += Engine::LoopbackHallServer::Frame(0x9, std::string(125, 'p'));
    HallWebSocket::Limits limits;
    // No idle limit, so the stalled connection cannot end as a silent one before the pause is
    // seen.
    limits.idleMs = 0;
    limits.closeMs = 50;
    // The peer does not read, so the pongs pile up on the client's side until it has to stop
    // reading pings. The chunk is captured by copy, because the peer may still ask for more when
    // the test's locals are gone and TearDown closes the socket.
    Open(limits, {.readsFrames = false, .next = [chunk](int i) -> std::optional<std::string> {
                      if (i >= kChunks) return std::nullopt;
                      return chunk;
                  }});
    ASSERT_TRUE(WaitUntil([&] { return socket->readingPaused() || hall.chunksWritten() == kChunks; }));
    EXPECT_TRUE(socket->readingPaused());
    EXPECT_LT(hall.chunksWritten(), kChunks);
    EXPECT_TRUE(errors.empty());
}

TEST_F(HallPeerTest, AFloodOfSmallMessagesIsHandledABudgetPerFrame) {
    constexpr int kMessages = 1000;
    std::string all;
    // One chunk holds the whole flood, so the peer writes it without pausing between messages.
    for (int i = 0; i < kMessages; ++i) all += Engine::LoopbackHallServer::Frame(0x1, std::to_string(i));
    HallWebSocket::Limits limits;
    limits.closeMs = 50;
    // The wait that follows counts a message of a few digits as 256 bytes, 256000 in total. This
    // stays below the 4 MiB at which reading would pause, so the wait can be met without a frame
    // being run.
    Open(limits, {.next = Chunks({all})});
    // Everything is waiting for the main thread before its first frame.
    ASSERT_TRUE(WaitUntil([&] { return socket->queuedBytes() >= kMessages * 256u; }));
    std::size_t most = 0, frames = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Steps by hand, not through PumpUntil, to count what a single frame delivers.
    while (static_cast<int>(texts.size()) < kMessages && errors.empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        const std::size_t before = texts.size();
        player.Step(0.016);
        ++frames;
        most = std::max(most, texts.size() - before);
    }
    EXPECT_TRUE(errors.empty());
    // Equality, not just a bound: with so many messages waiting, at least one frame must use its
    // whole budget.
    EXPECT_EQ(most, limits.messagesPerFrame);
    // With a budget of 64 the integer division gives 15, one less than the 16 frames that 1000
    // messages need.
    EXPECT_GE(frames, kMessages / limits.messagesPerFrame);
    for (int i = 0; i < kMessages; ++i) ASSERT_EQ(texts[static_cast<std::size_t>(i)], std::to_string(i));
}

// Large messages cost their bytes: a frame handles what its byte budget holds, not 64 of them.
TEST_F(HallPeerTest, LargeMessagesAreHandledABudgetOfBytesPerFrame) {
    // Twelve messages of 256 KiB come to 3 MiB, which fits in the 4 MiB queue. With more than the
    // queue holds, reading would pause and the wait for the full amount would run out.
    constexpr int kMessages = 12;
    const std::string big(256 * 1024, 'x');
    std::string all;
    for (int i = 0; i < kMessages; ++i) all += Engine::LoopbackHallServer::Frame(0x1, big);
    HallWebSocket::Limits limits;
    limits.closeMs = 50;
    // Room for two messages a frame, which gives the limits checked below: at most 2 in one frame
    // and at least 12 / 2 = 6 frames. The message budget alone would let all twelve through at
    // once.
    limits.frameBytes = 512 * 1024;
    Open(limits, {.next = Chunks({all})});
    ASSERT_TRUE(WaitUntil([&] { return socket->queuedBytes() >= kMessages * big.size(); }));
    std::size_t most = 0, frames = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (static_cast<int>(texts.size()) < kMessages && errors.empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
        const std::size_t before = texts.size();
        player.Step(0.016);
        ++frames;
        most = std::max(most, texts.size() - before);
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_GE(most, 1u);
    EXPECT_LE(most, 2u);
    EXPECT_GE(frames, static_cast<std::size_t>(kMessages / 2));
}

TEST_F(HallPeerTest, OurCloseSendsACloseFrameThenDropsTheConnection) {
    HallWebSocket::Limits limits;
    limits.closeMs = 50;  // this peer never answers the close
    Open(limits, {.next = Chunks({Engine::LoopbackHallServer::Frame(0x1, "hi")})});
    ASSERT_TRUE(PumpUntil([&] { return !texts.empty(); }));
    socket->Close();
    // The state changes as soon as Close returns, while the handshake with the peer is still to be
    // finished in the background.
    EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
    ASSERT_TRUE(WaitUntil([&] { return hall.closesSeen() > 0 && !hall.peerConnected(); }));
    EXPECT_EQ(hall.closesSeen(), 1);
    // Gives a late notification the chance to arrive. A close we asked for must reach neither
    // onError nor onClose, even though the peer never answered and the connection was dropped.
    player.Step(0.016);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(closes.empty());
}

// The counterpart of the tests with a silent peer: here the hall plays its part in the handshake,
// so the deadline is set too long to be what ends it.
TEST(HallWebSocketClose, AHallThatAnswersOurCloseEndsTheWaitAtOnce) {
    Engine::FakeClock clock{0};
    Engine::Player player(clock);
    Engine::LoopbackHallServer hall;  // answers a close and drops the connection
    hall.Script({"one"});
    std::vector<std::string> got;
    HallWebSocket::Handlers h;
    h.onText = [&](const std::string& t) { got.push_back(t); };
    HallWebSocket::Limits limits;
    limits.closeMs = 600000;  // only the hall's answer ends the wait
    auto socket =
        HallWebSocket::Create("ws://localhost:" + std::to_string(hall.port()) + "/websocket/me", h, limits);
    socket->Connect();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (got.empty() && std::chrono::steady_clock::now() < deadline) {
        player.Step(0.016);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Makes sure that the connection was open and delivering before it is closed.
    ASSERT_EQ(got, std::vector<std::string>{"one"});
    socket->Close();
    EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
}

TEST(HallWebSocketLimits, SettingsThatAreNotPositiveIntegersAreIgnored) {
    struct Case {
        const char* value;
        std::size_t maxFrame;
        std::uint32_t idleMs;
    };
    // The built-in defaults, against which the ignored values are compared.
    const HallWebSocket::Limits d;
    // "0" is the one value the settings treat differently: it is accepted for the idle time, where
    // it means no idle limit, and ignored for the other four.
    const Case cases[] = {
        {"2048", 2048, 2048},          {"0", d.maxFrame, 0},       {"-5", d.maxFrame, d.idleMs},
        {"12a", d.maxFrame, d.idleMs}, {"", d.maxFrame, d.idleMs}, {" 7", d.maxFrame, d.idleMs},
    };
    const char* names[] = {"ZENTHO_HALL_MAX_FRAME", "ZENTHO_HALL_QUEUE_BYTES", "ZENTHO_HALL_CONNECT_MS",
                           "ZENTHO_HALL_CLOSE_MS", "ZENTHO_HALL_IDLE_MS"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The five settings get the same text, so one row checks how each of them reads it.
        for (const char* n : names) setenv(n, c.value, 1);
        const auto l = HallWebSocket::Limits::FromSettings();
        EXPECT_EQ(l.maxFrame, c.maxFrame);
        // A maxFrame still at its default marks a row whose value was ignored, and then the other
        // sizes and times must be at their defaults too. This works because 2048 is not the
        // default frame size.
        EXPECT_EQ(l.queueBytes, c.maxFrame == d.maxFrame ? d.queueBytes : c.maxFrame);
        EXPECT_EQ(l.connectMs, c.maxFrame == d.maxFrame ? d.connectMs : 2048u);
        EXPECT_EQ(l.closeMs, c.maxFrame == d.maxFrame ? d.closeMs : 2048u);
        EXPECT_EQ(l.idleMs, c.idleMs);
    }
    // The environment belongs to the whole process, so the names are removed for later tests as
    // well as for the checks below. The loop uses EXPECT, which does not return early, so this
    // line is reached even after a failed check.
    for (const char* n : names) unsetenv(n);
    const auto l = HallWebSocket::Limits::FromSettings();
    // Literal values, so that a changed default shows up here; the comparisons with `d` above
    // would follow it unnoticed.
    EXPECT_EQ(l.maxFrame, 1u << 20);
    EXPECT_EQ(l.queueBytes, 4u << 20);
    EXPECT_EQ(l.connectMs, 10000u);
    EXPECT_EQ(l.closeMs, 2000u);
    EXPECT_EQ(l.idleMs, 60000u);
}

}  // namespace
