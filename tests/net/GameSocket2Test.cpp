#include "net/GameSocket2.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/devserver/DevServer.h"
#include "engine/platform/Log.h"
#include "foundation/LoggerHelper.h"
#include "proto/core/ByteCmd.h"
#include "proto/core/CmdFrame.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Each start takes a checked endpoint, as every caller of the client does.
Zentho::net::Endpoint At(const std::string& host, std::int64_t port) {
    return *Zentho::net::Endpoint::Parse(host, port);
}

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

bool WaitFor(const std::function<bool()>& done, int boundMs = 60000) {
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

// Every logged line while alive.
class LogLines {
  public:
    LogLines() {
        Zentho::util::LoggerHelper::testDebugLog = [this](const std::string& line, Zentho::util::LogLevel) {
            std::lock_guard lk(m_);
            lines_.push_back(line);
        };
    }
    ~LogLines() { Zentho::util::LoggerHelper::testDebugLog = nullptr; }
    int Count(const std::string& text) const {
        std::lock_guard lk(m_);
        int n = 0;
        for (const auto& l : lines_) n += l.find(text) != std::string::npos;
        return n;
    }

  private:
    mutable std::mutex m_;
    std::vector<std::string> lines_;
};

// A wired socket and a loopback peer; Connect() waits until both sides have the connection.
class SocketTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(peer.Listen(), 0);
        Wire(socket, c);
    }
    void Connect() {
        socket.start(At("127.0.0.1", peer.port()));
        ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
        ASSERT_TRUE(peer.WaitConnections(1));
    }
    GamePeer peer;
    GameSocket2 socket;
    Counters c;
};

TEST_F(SocketTest, PreambleGoesFirstThenQueuedCommandsInOrder) {
    // Queued before the connection exists: they wait behind the preamble the connected callback queues.
    socket.sendCmd(Raw(1, 1, {0x20, 0x07}));
    socket.sendCmd(Raw(300, 5, {}));
    socket.sendCmd(Raw(3, 9, {0xAA}));
    Connect();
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

TEST_F(SocketTest, AnUnencodableCommandIsDroppedWithAnErrorAndTheQueueMoves) {
    LogLines log;
    auto noBody = std::make_shared<Cmd::ByteCmd>();
    noBody->cmdVal = 8;
    socket.sendCmd(noBody);
    socket.sendCmd(Raw(9, 9, {7}));
    Connect();
    ASSERT_TRUE(peer.WaitFrames(1));
    socket.Dispose();
    EXPECT_EQ(peer.Frames().size(), 1u);
    EXPECT_EQ(peer.Frames()[0].byCmd, 9);
    EXPECT_EQ(log.Count("cannot be encoded; dropped"), 1);
}

TEST_F(SocketTest, MainIdTwoLandsInThePriorityQueue) {
    Connect();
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
    socket.start(At("::1", peer.port()));
    ASSERT_TRUE(peer.WaitFrames(1));
    EXPECT_EQ(c.closed.load(), 0);
}

// A connect that cannot happen: one close, no connected callback; a name that does not resolve also logs
// one connect error line.
TEST(GameSocket2, FailedConnectsCloseOnce) {
    GamePeer stopped;
    const uint16_t freedPort = stopped.Listen();
    ASSERT_NE(freedPort, 0);
    stopped.Stop();  // nothing listens there any more
    struct Case {
        std::string host;
        uint16_t port;
        int connectErrorLines;
    };
    const std::vector<Case> cases = {{"no-such-host.invalid", 4000, 1}, {"127.0.0.1", freedPort, 1}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.host);
        LogLines log;
        GameSocket2 socket;
        Counters c;
        Wire(socket, c);
        socket.start(At(tc.host, tc.port));
        ASSERT_TRUE(WaitFor([&] { return c.closed == 1; }));
        socket.Dispose();
        EXPECT_EQ(c.connected.load(), 0);
        EXPECT_EQ(c.closed.load(), 1);
        EXPECT_EQ(log.Count("connect \"" + tc.host + "\":" + std::to_string(tc.port) + "  error:"),
                  tc.connectErrorLines);
    }
}

TEST(GameSocket2, DisposeFromItsOwnCallbackIsSafe) {
    GamePeer stopped;
    const uint16_t port = stopped.Listen();
    stopped.Stop();
    std::atomic<bool> disposed{false};
    {
        GameSocket2 socket;
        socket.SetCallbacks(nullptr, [&] {
            socket.Dispose();  // on the connect thread
            disposed = true;
        });
        socket.start(At("127.0.0.1", port));
        ASSERT_TRUE(WaitFor([&] { return disposed.load(); }));
    }  // the destructor joins the thread that disposed it
    SUCCEED();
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
        socket.start(At("127.0.0.1", peer.port()));
        ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
        ASSERT_TRUE(peer.WaitConnections(1));
        peer.Broadcast(tc.bytes);
        if (tc.thenClose) peer.CloseAll();
        ASSERT_TRUE(WaitFor([&] { return c.closed >= 1; }));
        EXPECT_EQ(socket.getCmdCount(), 0);
        socket.Dispose();
    }
}

TEST_F(SocketTest, NothingIsQueuedAfterDispose) {
    Connect();
    peer.Broadcast(ServerFrame(5, 4, {9}));  // received but not yet handled: Dispose drops it
    ASSERT_TRUE(WaitFor([&] { return socket.getCmdCount() == 1; }));
    socket.Dispose();
    peer.Broadcast(ServerFrame(5, 5, {1, 2, 3}));
    socket.sendCmd(Raw(1, 1, {1}));
    // The send thread has stopped: a command that got in would stay in the queue.
    EXPECT_EQ(socket.sendCmdCount(), 0);
    EXPECT_EQ(socket.getCmdCount(), 0);
    EXPECT_EQ(c.closed.load(), 0);  // callbacks were cleared first
}

TEST_F(SocketTest, AReusedCommandSendsTheBodyItHadWhenQueued) {
    // Queued before the connection exists, so every rewrite happens while the earlier sends still wait.
    auto cmd = Raw(6, 1, {});
    for (uint8_t i = 1; i <= 3; ++i) {
        cmd->WriteBuffer(std::vector<uint8_t>(i, i));
        cmd->paramVal = i;
        socket.sendCmd(cmd);
    }
    cmd->WriteBuffer(std::vector<uint8_t>{9, 9, 9, 9});
    cmd->data.reset();
    Connect();
    ASSERT_TRUE(peer.WaitFrames(3));
    const auto frames = peer.Frames();
    for (uint8_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(frames[i - 1].byParam, i);
        EXPECT_EQ(frames[i - 1].body, std::vector<uint8_t>(i, i));
    }
}

// A resolver that answers only when the test lets it (bounded, so a broken build ends).
struct SlowResolver {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, release = false, answered = false;
};

TEST(GameSocket2, DisposeDoesNotWaitForTheResolver) {
    auto slow = std::make_shared<SlowResolver>();
    GameSocket2::SetResolver([slow](const std::string&, uint32_t, std::string& error) {
        std::unique_lock lk(slow->m);
        slow->entered = true;
        slow->cv.notify_all();
        slow->cv.wait_for(lk, std::chrono::seconds(5), [&] { return slow->release; });
        slow->answered = true;
        slow->cv.notify_all();
        error = "resolver answered late";
        return GameSocket2::AddrInfoPtr();
    });
    Counters c;
    {
        LogLines log;
        auto socket = std::make_unique<GameSocket2>();
        Wire(*socket, c);
        socket->start(At("slow.example", 4000));
        {
            std::unique_lock lk(slow->m);
            ASSERT_TRUE(slow->cv.wait_for(lk, std::chrono::seconds(60), [&] { return slow->entered; }));
        }
        socket->Dispose();
        socket.reset();
        std::unique_lock lk(slow->m);
        EXPECT_FALSE(slow->answered);  // Dispose and the destructor returned while the resolver still waited
        slow->release = true;
        slow->cv.notify_all();
        ASSERT_TRUE(slow->cv.wait_for(lk, std::chrono::seconds(60), [&] { return slow->answered; }));
        lk.unlock();
        GameSocket2::SetResolver(nullptr);
        EXPECT_EQ(log.Count("connect slow.example"), 0);  // the late answer is dropped
    }
    EXPECT_EQ(c.closed.load(), 0);
}

TEST_F(SocketTest, FloodKeepsEveryFrameInOrder) {
    Connect();
    std::vector<uint8_t> flood;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        std::vector<uint8_t> body(i % 700, static_cast<uint8_t>(i));
        auto f = ServerFrame(7, static_cast<uint8_t>(i % 250 + 1), body);
        flood.insert(flood.end(), f.begin(), f.end());
    }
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

namespace {

// Lowers a queue bound for one test.
class BoundScope {
  public:
    BoundScope(std::atomic<size_t>& bound, size_t value) : bound_(bound), old_(bound.exchange(value)) {}
    ~BoundScope() { bound_ = old_; }

  private:
    std::atomic<size_t>& bound_;
    size_t old_;
};

// A flood against a main thread that only takes commands once the queue is full: the queue never
// grows past its bound plus one read, and every frame still arrives, in order.
TEST_F(SocketTest, AFullReceiveQueueHoldsTheServerBackAndLosesNothing) {
    const size_t limit = 256 * 1024;
    BoundScope bound(GameSocket2::RecvQueueLimit, limit);
    Connect();
    const int n = 10000;
    std::vector<uint8_t> flood;
    for (int i = 0; i < n; ++i) {
        auto f = ServerFrame(7, static_cast<uint8_t>(i % 250 + 1), std::vector<uint8_t>(4000, uint8_t(i)));
        flood.insert(flood.end(), f.begin(), f.end());
    }
    std::atomic<bool> sent{false};
    std::jthread server([&] {
        peer.Broadcast(flood);
        sent = true;
    });
    struct Unblock {  // a failed assertion still ends the server's send
        GamePeer& p;
        ~Unblock() { p.CloseAll(); }
    } unblock{peer};
    size_t most = 0;
    int got = 0;
    while (got < n) {
        ASSERT_TRUE(WaitFor([&] { return socket.recvQueueBytes() >= limit || sent; }, 30000));
        most = std::max(most, socket.recvQueueBytes());
        // A slow consumer: down to half a bound per pass.
        do {
            auto cmd = std::dynamic_pointer_cast<Cmd::ByteCmd>(socket.getCmd());
            if (!cmd) break;
            ASSERT_EQ(cmd->paramVal, static_cast<uint32_t>(got % 250 + 1));
            ASSERT_EQ((*cmd->data)[0], static_cast<uint8_t>(got));
            ++got;
        } while (socket.recvQueueBytes() > limit / 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.join();
    EXPECT_LE(most, limit + Cmd::CmdBuilder::kBufferSize);
    EXPECT_EQ(socket.recvQueueBytes(), 0u);
    EXPECT_EQ(c.closed.load(), 0);
}

// A peer that accepts the connection and never reads: past the send bound the connection is closed as
// stalled, once logged, and the main thread never blocks on it.
TEST(GameSocket2, APeerThatNeverReadsIsClosedAsStalled) {
    BoundScope bound(GameSocket2::SendQueueLimit, 512 * 1024);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), len), 0);
    ASSERT_EQ(::listen(listener, 4), 0);  // the kernel completes the connect; nobody ever reads
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
    LogLines log;
    {
        GameSocket2 socket;
        Counters c;
        Wire(socket, c);
        socket.start(At("127.0.0.1", ntohs(a.sin_port)));
        ASSERT_TRUE(WaitFor([&] { return c.connected == 1; }));
        const std::vector<uint8_t> body(60000, 0x5A);
        size_t most = 0;
        for (int i = 0; i < 2000 && c.closed == 0; ++i) {
            socket.sendCmd(Raw(7, 1, body));
            most = std::max(most, socket.sendQueueBytes());
        }
        EXPECT_LE(most, 512u * 1024);  // a backlog never passes the bound, not even by one command
        ASSERT_TRUE(WaitFor([&] { return c.closed >= 1; }));
        EXPECT_EQ(socket.sendQueueBytes(), 0u);
        socket.sendCmd(Raw(7, 1, body));  // dropped: the connection is dead
        EXPECT_EQ(socket.sendQueueBytes(), 0u);
        EXPECT_EQ(log.Count("connection closed as stalled"), 1);
    }
    ::close(listener);
}

}  // namespace

namespace {

// Bytes the process holds on its heap (the sanitizers' count under ASan/TSan, else the C library's).
size_t HeapBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // What the C library took from the system: free room that nothing reuses counts too.
    const struct mallinfo2 m = mallinfo2();
    return m.arena + m.hblkhd;
#endif
}

// Empty frames cost the client far more than their six bytes on the wire: what the receive queues count is
// what their commands hold, so a flood of them stops at the bound in memory too, and loses nothing.
TEST_F(SocketTest, AFloodOfEmptyFramesStopsAtTheBoundInMemory) {
    const size_t limit = 1 << 20;
    BoundScope bound(GameSocket2::RecvQueueLimit, limit);
    Connect();
    const int n = 400000;  // 2.4 MB on the wire: far more commands than the bound holds
    std::vector<uint8_t> flood;
    flood.reserve(static_cast<size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        auto f = ServerFrame(7, static_cast<uint8_t>(i % 250 + 1), {});
        flood.insert(flood.end(), f.begin(), f.end());
    }
    const size_t before = HeapBytes();
    std::atomic<bool> sent{false};
    std::jthread server([&] {
        peer.Broadcast(flood);
        sent = true;
    });
    struct Unblock {  // a failed assertion still ends the server's send
        GamePeer& p;
        ~Unblock() { p.CloseAll(); }
    } unblock{peer};
    // Most of the flood waits in the sockets' buffers; the receive thread stops at the bound.
    ASSERT_TRUE(WaitFor([&] { return socket.recvPaused(); }, 60000));
    const size_t held = socket.recvQueueBytes();
    const size_t grown = HeapBytes() - std::min(before, HeapBytes());
    const size_t queued = static_cast<size_t>(socket.getCmdCount());
    // At most one command past the bound (a recycled block may keep up to a KiB of body room).
    EXPECT_LE(held, limit + 2048);
    // Each queued command is counted at no less than it holds: the block of its object and shared count.
    EXPECT_GE(held, queued * Cmd::kReceivedLines * 64);
    // The heap grew by what was counted, within a small fixed margin (the builder's batch and buffers).
    EXPECT_LE(grown, limit + (2u << 20)) << queued << " commands queued";
    int got = 0;
    while (got < n) {
        ASSERT_TRUE(WaitFor([&] { return socket.getCmdCount() > 0; }, 30000)) << got;
        while (auto cmd = std::dynamic_pointer_cast<Cmd::ByteCmd>(socket.getCmd())) {
            ASSERT_EQ(cmd->paramVal, static_cast<uint32_t>(got % 250 + 1));
            ++got;
        }
    }
    server.join();
    EXPECT_EQ(got, n);
    EXPECT_EQ(socket.recvQueueBytes(), 0u);
    EXPECT_EQ(c.closed.load(), 0);
}

// At the default bound, with the main thread taking commands part of the way: the half being taken keeps
// its room while the other half fills again, and the heap still stays within what the queues count.
TEST_F(SocketTest, EmptyFramesAtTheDefaultBoundStayWithinItWhileTaken) {
    const size_t limit = GameSocket2::RecvQueueLimit.load();
    ASSERT_EQ(limit, size_t{64} << 20);
    Connect();
    const int n = 700000;  // more commands than the bound holds
    std::vector<uint8_t> flood;
    flood.reserve(static_cast<size_t>(n) * 6);
    for (int i = 0; i < n; ++i) {
        auto f = ServerFrame(7, static_cast<uint8_t>(i % 250 + 1), {});
        flood.insert(flood.end(), f.begin(), f.end());
    }
    const size_t before = HeapBytes();
    std::jthread server([&] { peer.Broadcast(flood); });
    struct Unblock {
        GamePeer& p;
        ~Unblock() { p.CloseAll(); }
    } unblock{peer};
    int got = 0;
    auto take = [&] {
        auto cmd = std::dynamic_pointer_cast<Cmd::ByteCmd>(socket.getCmd());
        if (!cmd) return false;
        EXPECT_EQ(cmd->paramVal, static_cast<uint32_t>(got % 250 + 1));
        ++got;
        return true;
    };
    ASSERT_TRUE(WaitFor([&] { return socket.recvPaused(); }, 120000));
    // Take until the receive thread goes on, then let it fill the other half up to the bound.
    while (socket.recvPaused()) ASSERT_TRUE(take());
    ASSERT_TRUE(WaitFor([&] { return socket.recvPaused(); }, 120000));
    const size_t held = socket.recvQueueBytes();
    const size_t grown = HeapBytes() - std::min(before, HeapBytes());
    EXPECT_LE(held, limit + 2048);
    EXPECT_LE(grown, held + (2u << 20)) << socket.getCmdCount() << " commands queued";
    while (got < n) {
        ASSERT_TRUE(WaitFor([&] { return socket.getCmdCount() > 0; }, 30000)) << got;
        while (take()) {
        }
    }
    server.join();
    EXPECT_EQ(got, n);
    EXPECT_EQ(socket.recvQueueBytes(), 0u);
}

}  // namespace
