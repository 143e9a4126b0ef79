// The hall socket's address rule (this machine only, a port 1-65535) and its notifications through the
// Player, against the loopback hall.

#include "engine/host/HallWebSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

}  // namespace
