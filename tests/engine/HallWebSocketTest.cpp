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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto a = HallWebSocket::ParseLocalAddress(c.url);
        ASSERT_EQ(a.has_value(), c.ok);
        if (!c.ok) {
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
    HallWebSocket::Handlers h;
    h.onOpen = [&] { opened = true; };
    h.onText = [&](const std::string& t) {
        EXPECT_TRUE(player.IsMainThread());
        got.push_back(t);
    };
    auto socket = HallWebSocket::Create("ws://localhost:" + std::to_string(hall.port()) + "/websocket/me", h);
    socket->Connect();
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
    player.Step(0.016);
    EXPECT_EQ(got.size(), 2u);
}

// A client against a raw loopback peer, with the notifications it got.
class HallPeerTest : public ::testing::Test {
  protected:
    using Frame = std::function<std::optional<std::string>(int)>;
    void Open(HallWebSocket::Limits limits, Engine::LoopbackHallServer::RawPeer peer) {
        hall.ScriptRaw(std::move(peer));
        HallWebSocket::Handlers h;
        h.onOpen = [this] { ++opened; };
        // Long texts are kept by their start and size only.
        h.onText = [this](const std::string& t) {
            texts.push_back(t.size() > 64 ? t.substr(0, 16) : t);
            sizes.push_back(t.size());
        };
        h.onBytes = [this](const std::vector<std::uint8_t>& b) { bytes.push_back(b); };
        h.onClose = [this](int code, const std::string&) { closes.push_back(code); };
        h.onError = [this](const std::string& m) {
            errors.push_back(m);
            peerOpenAtError = hall.peerConnected();
        };
        socket = HallWebSocket::Create("ws://localhost:" + std::to_string(hall.port()) + "/websocket/me", h,
                                       limits);
        socket->Connect();
    }
    // Steps frames until `done` holds; the suite's time-out ends a hang.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            player.Step(0.016);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits without stepping: the main thread is busy.
    bool WaitUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    static Frame Chunks(std::vector<std::string> chunks) {
        return [chunks = std::move(chunks)](int i) -> std::optional<std::string> {
            if (i < static_cast<int>(chunks.size())) return chunks[static_cast<std::size_t>(i)];
            return std::nullopt;
        };
    }
    void TearDown() override { socket.reset(); }

    Engine::FakeClock clock{0};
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
    const std::string big(1024 * 1024 + 1, 'a');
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        texts.clear();
        HallWebSocket::Limits limits;
        limits.closeMs = 600000;  // the peer never answers the close: only a report at once ends the wait
        Open(limits, {.next = Chunks({Server::Frame(0x1, "before"), c.bytes})});
        ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        EXPECT_TRUE(peerOpenAtError);
        EXPECT_EQ(texts, std::vector<std::string>{"before"});
        EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
        ASSERT_TRUE(WaitUntil([&] { return hall.closesSeen() > 0; }));  // the close handshake began
        socket.reset();
        ASSERT_TRUE(WaitUntil([&] { return !hall.peerConnected(); }));
        player.Step(0.016);
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST_F(HallPeerTest, TheCloseHandshakeHasADeadlineThenTcpIsDropped) {
    HallWebSocket::Limits limits;
    limits.closeMs = 50;
    Open(limits, {.next = Chunks({Engine::LoopbackHallServer::Frame(0x3, "")})});
    ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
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
        HallWebSocket::Limits limits;
        limits.connectMs = 100;
        limits.idleMs = 100;
        Open(limits, {.answerUpgrade = c.answerUpgrade, .answerPings = c.answerPings, .next = nullptr});
        ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        EXPECT_EQ(opened, c.answerUpgrade ? 1 : 0);
        if (!c.answerPings) {
            EXPECT_GE(hall.pingsSeen(), 1);
        }
        EXPECT_EQ(socket->state(), HallWebSocket::State::Closed);
        ASSERT_TRUE(WaitUntil([&] { return !hall.peerConnected(); }));
        socket.reset();
    }
}

TEST_F(HallPeerTest, APeerThatAnswersPingsStays) {
    HallWebSocket::Limits limits;
    limits.idleMs = 100;
    Open(limits, {.pingsFirst = 3, .next = Chunks({Engine::LoopbackHallServer::Frame(0x1, "boss")})});
    ASSERT_TRUE(PumpUntil([&] { return !texts.empty() || !errors.empty(); }));
    EXPECT_EQ(texts, std::vector<std::string>{"boss"});
    EXPECT_TRUE(errors.empty());
    EXPECT_GE(hall.pingsSeen(), 3);
    EXPECT_EQ(socket->state(), HallWebSocket::State::Open);
}

TEST_F(HallPeerTest, ABusyMainThreadPausesReadingAndLosesNothing) {
    constexpr int kFrames = 400;
    constexpr std::size_t kSize = 512 * 1024;
    HallWebSocket::Limits limits;  // 4 MiB waiting at most
    Open(limits, {.next = [](int i) -> std::optional<std::string> {
             if (i >= kFrames) return std::nullopt;
             std::string payload = std::to_string(i) + ":";
             payload.resize(kSize, 'x');
             return Engine::LoopbackHallServer::Frame(0x1, payload);
         }});
    ASSERT_TRUE(WaitUntil([&] { return socket->readingPaused() || hall.chunksWritten() == kFrames; }));
    EXPECT_TRUE(socket->readingPaused());
    EXPECT_LT(hall.chunksWritten(), kFrames);
    // Past the bound by at most the message that reached it.
    EXPECT_LE(socket->queuedBytes(), limits.queueBytes + kSize + 4096);
    const std::size_t held = socket->queuedBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(socket->queuedBytes(), held);  // nothing more is taken while paused
    std::size_t most = 0;
    ASSERT_TRUE(PumpUntil([&] {
        most = std::max(most, socket->queuedBytes());
        return static_cast<int>(texts.size()) == kFrames || !errors.empty();
    }));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(texts.size(), static_cast<std::size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(sizes[static_cast<std::size_t>(i)], kSize);
        ASSERT_EQ(texts[static_cast<std::size_t>(i)].rfind(std::to_string(i) + ":", 0), 0u) << i;
    }
    EXPECT_LE(most, limits.queueBytes + kSize + 4096);
}

TEST(HallWebSocketLimits, SettingsThatAreNotPositiveIntegersAreIgnored) {
    struct Case {
        const char* value;
        std::size_t maxFrame;
        std::uint32_t idleMs;
    };
    const HallWebSocket::Limits d;
    const Case cases[] = {
        {"2048", 2048, 2048},          {"0", d.maxFrame, 0},       {"-5", d.maxFrame, d.idleMs},
        {"12a", d.maxFrame, d.idleMs}, {"", d.maxFrame, d.idleMs}, {" 7", d.maxFrame, d.idleMs},
    };
    const char* names[] = {"ZENTHO_HALL_MAX_FRAME", "ZENTHO_HALL_QUEUE_BYTES", "ZENTHO_HALL_CONNECT_MS",
                           "ZENTHO_HALL_CLOSE_MS", "ZENTHO_HALL_IDLE_MS"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        for (const char* n : names) setenv(n, c.value, 1);
        const auto l = HallWebSocket::Limits::FromSettings();
        EXPECT_EQ(l.maxFrame, c.maxFrame);
        EXPECT_EQ(l.queueBytes, c.maxFrame == d.maxFrame ? d.queueBytes : c.maxFrame);
        EXPECT_EQ(l.connectMs, c.maxFrame == d.maxFrame ? d.connectMs : 2048u);
        EXPECT_EQ(l.closeMs, c.maxFrame == d.maxFrame ? d.closeMs : 2048u);
        EXPECT_EQ(l.idleMs, c.idleMs);
    }
    for (const char* n : names) unsetenv(n);
    const auto l = HallWebSocket::Limits::FromSettings();
    EXPECT_EQ(l.maxFrame, 1u << 20);
    EXPECT_EQ(l.queueBytes, 4u << 20);
    EXPECT_EQ(l.connectMs, 10000u);
    EXPECT_EQ(l.closeMs, 2000u);
    EXPECT_EQ(l.idleMs, 60000u);
}

}  // namespace
