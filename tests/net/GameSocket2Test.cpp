#include "net/GameSocket2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/devserver/DevServer.h"
#include "engine/platform/Log.h"
#include "foundation/LoggerHelper.h"
#include "proto/core/ByteCmd.h"

namespace {

using Zentho::devserver::GamePeer;
using Zentho::devserver::ServerFrame;
using Zentho::net::GameSocket2;

std::shared_ptr<Cmd::ByteCmd> Raw(uint32_t cmd, uint32_t param, std::vector<uint8_t> body) {
    auto c = std::make_shared<Cmd::ByteCmd>();
    c->cmdVal = cmd;
    c->paramVal = param;
    c->data = std::move(body);
    return c;
}

bool WaitFor(const std::function<bool()>& done, int boundMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct Counters {
    std::atomic<int> connected{0};
    std::atomic<int> closed{0};
};

void Wire(GameSocket2& s, Counters& c,
          std::vector<uint8_t> preamble = {'P', 'R', 'E', '\r', '\n', '\r', '\n'}) {
    s.SetCallbacks(
        [&s, &c, preamble] {
            s.sendRaw(preamble);
            ++c.connected;
        },
        [&c] { ++c.closed; });
}

TEST(GameSocket2, PreambleGoesFirstThenQueuedCommandsInOrder) {
    GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    // Queued before the connection exists: they wait behind the preamble the connected callback queues.
    socket.sendCmd(Raw(1, 1, {0x20, 0x07}));
    socket.sendCmd(Raw(300, 5, {}));
    socket.sendCmd(Raw(3, 9, {0xAA}));
    socket.start("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.WaitFrames(3));
    ASSERT_EQ(peer.Preambles().size(), 1u);
    EXPECT_EQ(peer.Preambles()[0], "PRE\r\n\r\n");
    auto frames = peer.Frames();
    EXPECT_EQ(frames[0].byCmd, 1);
    EXPECT_EQ(frames[0].body, (std::vector<uint8_t>{0x20, 0x07}));
    EXPECT_EQ(frames[1].byCmd, 300 & 0xFF);  // only the low byte travels
    EXPECT_EQ(frames[1].byParam, 5);
    EXPECT_TRUE(frames[1].body.empty());
    EXPECT_EQ(frames[2].body, (std::vector<uint8_t>{0xAA}));
    EXPECT_EQ(c.connected.load(), 1);
}

TEST(GameSocket2, AnUnencodableCommandIsDroppedWithAnErrorAndTheQueueMoves) {
    std::vector<std::string> lines;
    std::mutex m;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& line, Zentho::util::LogLevel) {
        std::lock_guard lk(m);
        lines.push_back(line);
    };
    GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    auto noBody = std::make_shared<Cmd::ByteCmd>();
    noBody->cmdVal = 8;
    socket.sendCmd(noBody);
    socket.sendCmd(Raw(9, 9, {7}));
    socket.start("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.WaitFrames(1));
    socket.Dispose();
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    EXPECT_EQ(peer.Frames().size(), 1u);
    EXPECT_EQ(peer.Frames()[0].byCmd, 9);
    std::lock_guard lk(m);
    bool logged = false;
    for (const auto& l : lines) logged |= l.find("cannot be encoded; dropped") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(GameSocket2, MainIdTwoLandsInThePriorityQueue) {
    GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    socket.start("127.0.0.1", peer.port());
    ASSERT_TRUE(peer.WaitConnections(1));
    ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
    std::vector<uint8_t> burst;
    for (auto [cmd, param] : std::vector<std::pair<uint8_t, uint8_t>>{{5, 1}, {2, 7}, {2, 200}, {9, 3}}) {
        auto f = ServerFrame(cmd, param, {cmd, param});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    peer.Broadcast(burst);
    ASSERT_TRUE(WaitFor([&] { return socket.getCmdCount() == 2 && socket.getFirstCmdCount() == 2; }));
    EXPECT_EQ(socket.GetFirstCmd()->getParamVal(), 7u);
    EXPECT_EQ(socket.GetFirstCmd()->getParamVal(), 200u);
    EXPECT_EQ(socket.getCmd()->getCmdVal(), 5u);
    EXPECT_EQ(socket.getCmd()->getCmdVal(), 9u);
    EXPECT_EQ(socket.getCmd(), nullptr);
}

TEST(GameSocket2, ConnectsToAnIPv6Literal) {
    GamePeer peer("::1");
    if (peer.Listen() == 0) GTEST_SKIP() << "no IPv6 loopback on this machine";
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    socket.sendCmd(Raw(4, 4, {1}));
    socket.start("::1", peer.port());
    ASSERT_TRUE(peer.WaitFrames(1));
    EXPECT_EQ(c.closed.load(), 0);
}

TEST(GameSocket2, UnresolvableHostLogsOneErrorAndClosesOnce) {
    Engine::LogCapture capture;
    std::vector<std::string> lines;
    std::mutex m;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& line, Zentho::util::LogLevel) {
        std::lock_guard lk(m);
        lines.push_back(line);
    };
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    socket.start("no-such-host.invalid", 4000);
    ASSERT_TRUE(WaitFor([&] { return c.closed == 1; }));
    socket.Dispose();
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    EXPECT_EQ(c.connected.load(), 0);
    EXPECT_EQ(c.closed.load(), 1);
    std::lock_guard lk(m);
    int connectErrors = 0;
    for (const auto& l : lines)
        connectErrors += l.find("connect no-such-host.invalid:4000  error:") != std::string::npos;
    EXPECT_EQ(connectErrors, 1);
}

TEST(GameSocket2, RefusedPortClosesOnce) {
    GamePeer peer;
    const uint16_t port = peer.Listen();
    ASSERT_NE(port, 0);
    peer.Stop();  // nothing listens there any more
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    socket.start("127.0.0.1", port);
    ASSERT_TRUE(WaitFor([&] { return c.closed == 1; }));
    EXPECT_EQ(c.connected.load(), 0);
}

// Faults a server can commit: each reaches the owner as a close, and the socket stays usable for Dispose.
TEST(GameSocket2, PeerFaultsReportAClose) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool thenClose;
    };
    const std::vector<Case> cases = {
        {"closes mid-frame", {0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03}, true},
        {"content length 1", {0x01, 0x00, 0x00, 0x00, 0x05, 0x05}, false},
        {"content length 0", {0x00, 0x00, 0x00, 0x00, 0x05, 0x05}, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        GamePeer peer;
        ASSERT_NE(peer.Listen(), 0);
        GameSocket2 socket;
        Counters c;
        Wire(socket, c);
        socket.start("127.0.0.1", peer.port());
        ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
        ASSERT_TRUE(peer.WaitConnections(1));  // the peer has accepted it
        peer.Broadcast(tc.bytes);
        if (tc.thenClose) peer.CloseAll();
        ASSERT_TRUE(WaitFor([&] { return c.closed >= 1; }));
        EXPECT_EQ(socket.getCmdCount(), 0);
        socket.Dispose();
    }
}

TEST(GameSocket2, NothingIsQueuedAfterDispose) {
    GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    socket.start("127.0.0.1", peer.port());
    ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
    socket.Dispose();
    ASSERT_TRUE(peer.WaitConnections(1));  // the peer has accepted it
    peer.Broadcast(ServerFrame(5, 5, {1, 2, 3}));
    socket.sendCmd(Raw(1, 1, {1}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(socket.getCmdCount(), 0);
    EXPECT_EQ(c.closed.load(), 0);  // callbacks were cleared first
}

TEST(GameSocket2, FloodKeepsEveryFrameInOrder) {
    GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    GameSocket2 socket;
    Counters c;
    Wire(socket, c);
    socket.start("127.0.0.1", peer.port());
    ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
    std::vector<uint8_t> flood;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> body(i % 700, static_cast<uint8_t>(i));
        auto f = ServerFrame(7, static_cast<uint8_t>(i % 250 + 1), body);
        flood.insert(flood.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(peer.WaitConnections(1));  // the peer has accepted it
    peer.Broadcast(flood);
    ASSERT_TRUE(WaitFor([&] { return socket.getCmdCount() == n; }));
    for (int i = 0; i < n; ++i) {
        auto cmd = std::dynamic_pointer_cast<Cmd::ByteCmd>(socket.getCmd());
        ASSERT_TRUE(cmd);
        ASSERT_EQ(cmd->paramVal, static_cast<uint32_t>(i % 250 + 1));
        ASSERT_EQ(cmd->data->size(), static_cast<size_t>(i % 700));
    }
}

}  // namespace
