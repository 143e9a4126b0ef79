#include "net/ServerHandler.h"

#include <gtest/gtest.h>

#include <mutex>

#include "NetTestUtil.h"
#include "app/devserver/DevServer.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSUpdateMgr.h"

namespace {

using Zentho::devserver::GamePeer;
using Zentho::devserver::ServerFrame;
using Zentho::net::GameSocket2;
using Zentho::net::RecvFunc;
using Zentho::net::ServerHandler;
using Zentho::Sys::LocalConfig;
using Zentho::util::TimerManager2;

// Stands in for "CmdHandler.OnRecvCmd": records what it was handed.
struct Recorder : RecvFunc {
    std::vector<std::pair<uint32_t, uint32_t>>* out;
    bool* valid;
    std::function<void()>* onCall;
    Recorder(std::vector<std::pair<uint32_t, uint32_t>>* o, bool* v, std::function<void()>* c)
        : out(o), valid(v), onCall(c) {}
    bool Valid() const override { return *valid; }
    void Call(const std::shared_ptr<Cmd::ByteCmd>& cmd) override {
        out->emplace_back(cmd->cmdVal, cmd->paramVal);
        if (*onCall) (*onCall)();
    }
};

class ServerHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nettest::ResetSession();
        ASSERT_NE(login.Listen(), 0);
        ASSERT_NE(gateway.Listen(), 0);
        LocalConfig::zoneIp = "127.0.0.1";
        LocalConfig::zonePort = std::to_string(login.port());
    }
    void TearDown() override {
        nettest::ResetSession();
        Engine::Clock::SetCurrent(nullptr);
    }
    // The fake clock outlives TearDown: connection threads still log (and read the clock) while the
    // session is reset.
    Engine::FakeClock& UseFakeClock() {
        Engine::Clock::SetCurrent(&fakeClock);
        return fakeClock;
    }
    void InstallRecorder() {
        ServerHandler::SetRecvResolver([this]() -> std::unique_ptr<RecvFunc> {
            ++resolves;
            if (!luaUp) return nullptr;
            return std::make_unique<Recorder>(&delivered, &valid, &onCall);
        });
    }
    static std::shared_ptr<Cmd::ByteCmd> Raw(uint32_t c, uint32_t p) {
        auto cmd = std::make_shared<Cmd::ByteCmd>();
        cmd->cmdVal = c;
        cmd->paramVal = p;
        cmd->data.emplace();
        return cmd;
    }

    Engine::FakeClock fakeClock;
    GamePeer login, gateway;
    // Frames of the given ids, back to back.
    static std::vector<uint8_t> Burst(const std::vector<std::pair<uint8_t, uint8_t>>& ids) {
        std::vector<uint8_t> out;
        for (auto [c, p] : ids) {
            auto f = ServerFrame(c, p, {});
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    }
    // Opens the login (or gateway) connection and waits until it holds the given received counts.
    GameSocket2* Receive(GamePeer& peer, bool gatewayToo, const std::vector<std::pair<uint8_t, uint8_t>>& ids,
                         int normal, int priority) {
        auto& h = ServerHandler::Instance();
        nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT", "ON_GATEWAY_SOCKET_CONNECT"});
        if (gatewayToo)
            h.connectGateway("127.0.0.1", peer.port());
        else
            h.start();
        EXPECT_TRUE(nettest::PumpUntil([&] { return events.seen.size() == 1; }));
        EXPECT_TRUE(peer.WaitConnections(1));
        peer.Broadcast(Burst(ids));
        GameSocket2* s = gatewayToo ? h.gatewaySocket() : h.loginSocket();
        EXPECT_TRUE(nettest::PumpUntil(
            [&] { return s->getCmdCount() == normal && s->getFirstCmdCount() == priority; }));
        return s;
    }

    std::vector<std::pair<uint32_t, uint32_t>> delivered;
    std::function<void()> onCall;
    bool valid = true;
    bool luaUp = true;
    int resolves = 0;
};

TEST_F(ServerHandlerTest, StartSendsThePreambleThenRoutesSendCmdToTheCurrentConnection) {
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT", "ON_GATEWAY_SOCKET_CONNECT"});
    auto& h = ServerHandler::Instance();
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    CSEventTool::Send("SEND_CMD", ObjectArray{std::shared_ptr<Cmd::BaseCmd>(Raw(1, 1))});
    ASSERT_TRUE(login.WaitFrames(1));
    EXPECT_EQ(login.Preambles().at(0),
              "tgw_l7_forward\r\nHost:127.0.0.1:" + std::to_string(login.port()) + "\r\n\r\n");

    h.connectGateway("127.0.0.1", gateway.port());
    EXPECT_EQ(h.loginSocket(), nullptr);  // the two kinds never coexist
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_GATEWAY_SOCKET_CONNECT") == 1; }));
    CSEventTool::Send("SEND_CMD", ObjectArray{Raw(3, 9)});
    ASSERT_TRUE(gateway.WaitFrames(1));
    // The gateway connection too sends the configured zone address, whatever it was opened on.
    EXPECT_EQ(gateway.Preambles().at(0),
              "tgw_l7_forward\r\nHost:127.0.0.1:" + std::to_string(login.port()) + "\r\n\r\n");
    EXPECT_EQ(gateway.Frames().at(0).byCmd, 3);
    EXPECT_EQ(login.Frames().size(), 1u);
}

TEST_F(ServerHandlerTest, SendCmdWithoutConnectionIsDroppedAndABadArgumentIsAnError) {
    ServerHandler::Instance();
    CSEventTool::Send("SEND_CMD", ObjectArray{Raw(1, 1)});  // no connection: silently dropped
    // Not a command: the listener fails and the bus logs it; nothing is queued anywhere.
    std::vector<std::string> lines;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& l, Zentho::util::LogLevel) {
        lines.push_back(l);
    };
    CSEventTool::Send("SEND_CMD", ObjectArray{std::string("not a command")});
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    bool logged = false;
    for (const auto& l : lines) logged |= l.find("DispatchEvent error,type:SEND_CMD") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ServerHandlerTest, LoginTimeoutIsArmedOnceAndCancelledByLoginSuccess) {
    auto& h = ServerHandler::Instance();
    const Engine::Callback<void()> timeout(&h, &ServerHandler::onEnterTimeout);
    h.start();
    const uint64_t firstDue = TimerManager2::DueTickOf(timeout.Key());
    EXPECT_EQ(firstDue, TimerManager2::CurrentTick() + 11000 + 1);
    h.start();  // a second start replaces the pending time-out
    EXPECT_EQ(TimerManager2::Count(), 1);
    EXPECT_TRUE(TimerManager2::HasTimer(timeout.Key()));
    CSEventTool::Send("LOGIN_SUCCESS");
    EXPECT_FALSE(TimerManager2::HasTimer(timeout.Key()));
}

// A bad port ends as a failed connect: the close event and the logged value, and no dead connection that
// would swallow later commands. Blanks and a trailing CR around the digits are accepted.
TEST_F(ServerHandlerTest, ZonePortIsCheckedBeforeTheConnectionIsCreated) {
    const std::string good = std::to_string(login.port());
    struct Case {
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {{"80a", false},
                                     {"+" + good, false},
                                     {"-1", false},
                                     {"", false},
                                     {" \r", false},
                                     {"4294967296", false},
                                     {"65536", false},
                                     {"70000", false},
                                     {"4294967295", false},
                                     {"8 0", false},
                                     {" " + good + "\r", true},
                                     {"\t" + good + " \r\n", true}};
    // One hook for the whole table: connection threads log too, and the hook is not swapped under them.
    std::mutex linesLock;
    std::vector<std::string> lines;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& l, Zentho::util::LogLevel) {
        std::lock_guard lk(linesLock);
        lines.push_back(l);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("zonePort \"" + c.text + "\"");
        nettest::ResetSession();
        nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT", "ON_LOGIN_SOCKET_CLOSE"});
        {
            std::lock_guard lk(linesLock);
            lines.clear();
        }
        LocalConfig::zonePort = c.text;
        auto& h = ServerHandler::Instance();
        EXPECT_NO_THROW(h.start());
        EXPECT_EQ(TimerManager2::Count(), 1);  // the time-out runs either way, as for any connect
        if (c.accepted) {
            ASSERT_NE(h.loginSocket(), nullptr);
            EXPECT_EQ(h.loginSocket()->port(), login.port());
            EXPECT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
            continue;
        }
        EXPECT_EQ(h.loginSocket(), nullptr);
        EXPECT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CLOSE") == 1; }));
        bool logged = false;
        {
            std::lock_guard lk(linesLock);
            for (const auto& l : lines)
                logged |= l.find("[ERROR]: connect 127.0.0.1:" + c.text + "  error:") != std::string::npos;
        }
        EXPECT_TRUE(logged);
    }
    nettest::ResetSession();
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
}

// "CmdHandler.OnRecvCmd" may close the connection it is being fed from (CLOSE_ALL_SOCKET,
// CloseGatewaySocket, start()): the pass stops taking from it.
TEST_F(ServerHandlerTest, TheReceiverMayCloseTheConnectionDuringThePass) {
    InstallRecorder();
    auto& h = ServerHandler::Instance();
    const std::vector<std::function<void()>> closers = {
        [&] { h.CloseGatewaySocket(); },
        [&] { CSEventTool::Send("CLOSE_ALL_SOCKET"); },
        [&] { h.start(); },
    };
    for (size_t i = 0; i < closers.size(); ++i) {
        SCOPED_TRACE(i);
        for (bool priority : {true, false}) {
            delivered.clear();
            onCall = nullptr;
            const uint8_t main = priority ? 2 : 9;
            GamePeer peer;
            ASSERT_NE(peer.Listen(), 0);
            Receive(peer, true, {{main, 1}, {main, 2}, {main, 3}}, priority ? 0 : 3, priority ? 3 : 0);
            onCall = closers[i];
            h.dispatchCmd();
            onCall = nullptr;
            EXPECT_EQ(delivered.size(), 1u);
            EXPECT_EQ(h.gatewaySocket(), nullptr);
            h.CloseAllSockets();
        }
    }
}

// Main id 2 on the login connection is not lost: the current connection's priority queue goes first.
TEST_F(ServerHandlerTest, PriorityCommandsOnTheLoginConnectionAreDeliveredFirst) {
    InstallRecorder();
    auto& h = ServerHandler::Instance();
    Receive(login, false, {{9, 1}, {2, 5}, {9, 2}, {2, 6}}, 2, 2);
    h.dispatchCmd();
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 5}, {2, 6}, {9, 1}, {9, 2}};
    EXPECT_EQ(delivered, expected);
    EXPECT_EQ(h.loginSocket()->getFirstCmdCount(), 0);
}

// The time-out holds the instance: after DisposeClass it must not fire into the freed handler.
TEST_F(ServerHandlerTest, DisposeClassCancelsThePendingLoginTimeout) {
    auto& clock = UseFakeClock();
    TimerManager2::Tick();
    nettest::EventLog events({"LOGIN_TIMEOUT"});
    ServerHandler::Instance().start();
    ASSERT_EQ(TimerManager2::Count(), 1);
    ServerHandler::DisposeClass();
    EXPECT_EQ(TimerManager2::Count(), 0);
    clock.AdvanceMs(12000);
    TimerManager2::Tick();
    CSEventTool::OnUpdate();
    EXPECT_EQ(events.Count("LOGIN_TIMEOUT"), 0u);

    // The fresh instance arms its own, which fires as before.
    ServerHandler::Instance().start();
    clock.AdvanceMs(12000);
    TimerManager2::Tick();
    CSEventTool::OnUpdate();
    EXPECT_EQ(events.Count("LOGIN_TIMEOUT"), 1u);
}

TEST_F(ServerHandlerTest, DispatchDeliversPriorityFirstThenNormalWithinTheBudget) {
    auto& clock = UseFakeClock();
    InstallRecorder();
    auto& h = ServerHandler::Instance();
    nettest::EventLog events({"ON_GATEWAY_SOCKET_CONNECT"});
    h.connectGateway("127.0.0.1", gateway.port());
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_GATEWAY_SOCKET_CONNECT") == 1; }));

    std::vector<uint8_t> burst;
    for (int i = 0; i < 1000; ++i) {
        auto f = ServerFrame(9, static_cast<uint8_t>(i % 200 + 1), {});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    for (uint8_t p : {1, 2, 3}) {
        auto f = ServerFrame(2, p, {});  // received after the normal ones, delivered before them
        burst.insert(burst.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(gateway.WaitConnections(1));  // the peer has accepted it
    gateway.Broadcast(burst);
    ASSERT_TRUE(nettest::PumpUntil([&] {
        return h.gatewaySocket()->getCmdCount() == 1000 && h.gatewaySocket()->getFirstCmdCount() == 3;
    }));

    // Each budget read moves the clock 1 ms: checks at 1..19 ms pass, the 20th stops the pass.
    clock.SetAdvancePerRead(1000);
    h.dispatchCmd();
    clock.SetAdvancePerRead(0);
    ASSERT_EQ(delivered.size(), 3u + 19u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(delivered[i], (std::pair<uint32_t, uint32_t>(2, i + 1)));
    EXPECT_EQ(delivered[3], (std::pair<uint32_t, uint32_t>(9, 1)));
    EXPECT_EQ(h.gatewaySocket()->getCmdCount(), 1000 - 19);

    // Without time passing the rest follows in order in the next pass.
    h.dispatchCmd();
    ASSERT_EQ(delivered.size(), 1003u);
    for (size_t i = 3; i < delivered.size(); ++i)
        ASSERT_EQ(delivered[i].second, static_cast<uint32_t>((i - 3) % 200 + 1));
}

TEST_F(ServerHandlerTest, CommandsWaitUntilTheReceiverExistsAndAClosedStateIsResolvedAgain) {
    luaUp = false;
    InstallRecorder();
    auto& h = ServerHandler::Instance();
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    ASSERT_TRUE(login.WaitConnections(1));  // the peer has accepted it
    login.Broadcast(ServerFrame(5, 1, {}));
    login.Broadcast(ServerFrame(5, 2, {}));
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.loginSocket()->getCmdCount() == 2; }));
    h.dispatchCmd();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(h.loginSocket()->getCmdCount(), 2);

    luaUp = true;
    h.dispatchCmd();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].second, 2u);
    const int resolvedOnce = resolves;
    h.dispatchCmd();
    EXPECT_EQ(resolves, resolvedOnce);  // kept while valid
    valid = false;                      // the Lua state was closed
    h.dispatchCmd();
    EXPECT_EQ(resolves, resolvedOnce + 1);
}

// Stands in for "CmdHandler.OnRecvCmd" and ends the pass after `*budget` commands by moving the clock past
// the 20 ms budget.
struct BudgetedRecorder : RecvFunc {
    int* budget;
    Engine::FakeClock* clock;
    BudgetedRecorder(int* b, Engine::FakeClock* c) : budget(b), clock(c) {}
    bool Valid() const override { return true; }
    void Call(const std::shared_ptr<Cmd::ByteCmd>&) override {
        if (--*budget == 0) clock->AdvanceMs(20);
    }
};

TEST_F(ServerHandlerTest, BacklogFlagHasHysteresis) {
    auto& clock = UseFakeClock();
    int budget = 0;
    ServerHandler::SetRecvResolver(
        [&]() -> std::unique_ptr<RecvFunc> { return std::make_unique<BudgetedRecorder>(&budget, &clock); });
    auto& h = ServerHandler::Instance();
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    std::vector<uint8_t> burst;
    for (int i = 0; i < 2500; ++i) {
        auto f = ServerFrame(9, 1, {});
        burst.insert(burst.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(login.WaitConnections(1));  // the peer has accepted it
    login.Broadcast(burst);
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.loginSocket()->getCmdCount() == 2500; }));

    struct Step {
        int deliver;  // normal commands the pass delivers before its budget runs out
        bool before;
        int leftAfter;
        bool after;
    };
    // Set above 2000 and cleared below 500 left; exactly 2000 or 500, and anything between, keep the flag.
    const std::vector<Step> steps = {
        {0, false, 2500, true},   {499, false, 2001, true}, {1, false, 2000, false},
        {1000, true, 1000, true}, {500, true, 500, true},   {1, true, 499, false},
    };
    for (const auto& s : steps) {
        budget = s.deliver;
        clock.SetAdvancePerRead(s.deliver == 0 ? 20000 : 0);
        ServerHandler::passCmd = s.before;
        h.dispatchCmd();
        clock.SetAdvancePerRead(0);
        EXPECT_EQ(h.loginSocket()->getCmdCount(), s.leftAfter);
        EXPECT_EQ(ServerHandler::passCmd, s.after) << s.leftAfter << " left";
    }
}

TEST_F(ServerHandlerTest, NothingIsDeliveredAfterDispose) {
    InstallRecorder();
    auto& h = ServerHandler::Instance();
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT", "ON_LOGIN_SOCKET_CLOSE"});
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    ASSERT_TRUE(login.WaitConnections(1));  // the peer has accepted it
    login.Broadcast(ServerFrame(5, 1, {}));
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.loginSocket()->getCmdCount() == 1; }));
    h.Dispose();
    // A listener left behind would call into a deleted handler once DisposeClass has run.
    for (const char* name : {"SEND_CMD", "LOGIN_SUCCESS", "CLOSE_ALL_SOCKET"})
        EXPECT_EQ(CSEventTool::ListenerCount(name), 0u) << name;
    login.CloseAll();
    h.dispatchCmd();
    // The listeners went with Dispose: a "SEND_CMD" reaches no connection, not even one opened afterwards.
    h.connectGateway("127.0.0.1", 1);
    CSEventTool::Send("SEND_CMD", ObjectArray{Raw(1, 1)});
    EXPECT_EQ(h.gatewaySocket()->sendCmdCount(), 0);
    h.CloseAllSockets();
    nettest::PumpUntil([] { return false; }, 30);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(events.Count("ON_LOGIN_SOCKET_CLOSE"), 0u);
}

TEST_F(ServerHandlerTest, ServerCloseReachesLuaAsTheCloseEvents) {
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT", "ON_LOGIN_SOCKET_CLOSE", "ON_GATEWAY_SOCKET_CONNECT",
                              "ON_GATEWAY_SOCKET_COLSE"});
    auto& h = ServerHandler::Instance();
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    ASSERT_TRUE(login.WaitConnections(1));  // the peer has accepted it
    login.CloseAll();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CLOSE") >= 1; }));
    EXPECT_NE(h.loginSocket(), nullptr);  // the dead connection stays until Lua closes it

    h.connectGateway("127.0.0.1", gateway.port());
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_GATEWAY_SOCKET_CONNECT") == 1; }));
    ASSERT_TRUE(gateway.WaitConnections(1));  // the peer has accepted it
    gateway.CloseAll();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_GATEWAY_SOCKET_COLSE") >= 1; }));
}

TEST_F(ServerHandlerTest, TickIsTheFourthPumpCallback) {
    ServerHandler::InstallTick();
    EXPECT_EQ(CSUpdateMgr::ServerTick(), CSUpdateMgr::UpdateCallBack(&ServerHandler::Tick));
    CSUpdateMgr::SetServerTick({});
}

TEST(SocketEventType, NameBuilders) {
    Cmd::ByteCmd cmd;
    cmd.cmdVal = 12;
    cmd.paramVal = 3;
    EXPECT_EQ(Zentho::net::SocketEventType::getCmdMsgType(cmd), "recv_cmd_12_3");
    EXPECT_EQ(Zentho::net::SocketEventType::getCmdMsgType(uint8_t{1}, uint8_t{23}), "recv_cmd_1_23");
}

}  // namespace

namespace {

// A receiver that asks for a dispatch from inside one gets nothing: the running pass goes on in order.
TEST_F(ServerHandlerTest, ADispatchAskedFromTheReceiverDoesNothing) {
    InstallRecorder();
    int depth = 0, deepest = 0;
    onCall = [&] {
        deepest = std::max(deepest, ++depth);
        ServerHandler::Tick();
        --depth;
    };
    auto& h = ServerHandler::Instance();
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    ASSERT_TRUE(login.WaitConnections(1));
    login.Broadcast(Burst({{9, 1}, {9, 2}, {9, 3}}));
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.loginSocket()->getCmdCount() == 3; }));
    ServerHandler::Tick();
    EXPECT_EQ(delivered, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}, {9, 2}, {9, 3}}));
    EXPECT_EQ(deepest, 1);
    onCall = nullptr;
}

}  // namespace

namespace {

// A receiver that fails on every command: each failure is logged and the dispatch goes on with the next
// command in the same pass, and so does the pump with its entries after the server tick.
TEST_F(ServerHandlerTest, AReceiverThatFailsOnACommandLeavesTheDispatchAndThePumpGoingOn) {
    Engine::Player player;
    InstallRecorder();
    onCall = [] { throw std::runtime_error("handler refused"); };
    auto& h = ServerHandler::Instance();
    nettest::EventLog events({"ON_LOGIN_SOCKET_CONNECT"});
    h.start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return events.Count("ON_LOGIN_SOCKET_CONNECT") == 1; }));
    ASSERT_TRUE(login.WaitConnections(1));
    login.Broadcast(Burst({{9, 1}, {9, 2}, {9, 3}}));
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.loginSocket()->getCmdCount() == 3; }));
    std::vector<std::string> lines;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& l, Zentho::util::LogLevel) {
        lines.push_back(l);
    };
    CSUpdateMgr* pump = CSUpdateMgr::Instance();
    bool after = false;
    pump->AddToUpdate(&ServerHandler::Tick);
    CSUpdateMgr::UpdateCallBack mark([&] { after = true; });
    pump->AddToUpdate(mark);
    EXPECT_NO_THROW(pump->Update());
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    pump->RemoveUpdate(mark);
    pump->RemoveUpdate(&ServerHandler::Tick);
    onCall = nullptr;
    EXPECT_EQ(delivered, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 1}, {9, 2}, {9, 3}}));
    EXPECT_TRUE(after);
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("handler refused") != std::string::npos; }),
        3);
}

}  // namespace
