/*
 * Keeps one session with the server alive, from the login connection through the gateway
 * connection to disposal. Bus events drive it from one side: they hand in outgoing commands,
 * cancel the login time-out or close the connections. The frame tick drives it from the other,
 * taking received commands off the current connection and passing them to a receiver that is
 * looked up lazily. The singleton slot, the two socket pointers and the cached receiver are the
 * shared state, and a receiver may change the sockets in the middle of a pass. A resolver has to
 * be installed before a tick can deliver anything; until then received commands stay queued in the
 * socket.
 */
#include "net/ServerHandler.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "foundation/CommonUtil.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSUpdateMgr.h"
#include "runtime/TimerManager2.h"

namespace Zentho::net {

using Zentho::util::LoggerHelper;

namespace {

// A function-local static is built on first use, so the order in which other files initialise
// their globals does not matter.
std::shared_ptr<ServerHandler>& InstanceSlot() {
    static std::shared_ptr<ServerHandler> instance;
    return instance;
}

// Kept apart from the instance, so the installed lookup survives DisposeClass and serves the next
// handler as well.
ServerHandler::RecvResolver& Resolver() {
    static ServerHandler::RecvResolver resolver;
    return resolver;
}

}  // namespace

// The port of the zone setting: decimal digits, with the blanks and the trailing CR that server-list texts
// carry around them; signs, ports past 65535 and anything else are refused.
std::optional<uint32_t> ParsePort(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // The empty test has to come first, because front() on an empty view is undefined.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint32_t port = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // Three different refusals: digits too large for 32 bits set ec, "80a" stops before the end of
    // the text, and 65536 parses well but exceeds the range. " 8080\r" has been trimmed by now and
    // gives 8080; "0" is accepted.
    if (ec != std::errc() || end != text.data() + text.size() || port > 65535) return std::nullopt;
    return port;
}

namespace {

// The command a "SEND_CMD" argument carries; nullptr for a missing (null) command.
std::shared_ptr<Cmd::BaseCmd> CommandOf(const std::any& arg) {
    // any_cast matches the exact stored type and knows nothing of inheritance, so a pointer to the
    // derived ByteCmd needs its own attempt below.
    if (auto* p = std::any_cast<std::shared_ptr<Cmd::BaseCmd>>(&arg)) return *p;
    if (auto* p = std::any_cast<std::shared_ptr<Cmd::ByteCmd>>(&arg)) return *p;
    if (!arg.has_value()) return nullptr;
    if (std::any_cast<std::nullptr_t>(&arg)) return nullptr;
    throw std::invalid_argument(std::string("SEND_CMD argument is not a command: ") + arg.type().name());
}

void SendEvent(const char* name) {
    CSEventTool::SendMain(name);
}

}  // namespace

ServerHandler& ServerHandler::Instance() {
    return *SharedInstance();
}

// Creates on demand, so a call after DisposeClass builds a new handler that registers its
// listeners again. Use HasInstance to ask without creating. The constructor is private, which
// rules out make_shared here.
std::shared_ptr<ServerHandler> ServerHandler::SharedInstance() {
    auto& slot = InstanceSlot();
    if (!slot) slot.reset(new ServerHandler());
    return slot;
}

bool ServerHandler::HasInstance() {
    return static_cast<bool>(InstanceSlot());
}

void ServerHandler::Tick() {
    // Held for the pass: a receiver that disposes the handler does not pull it from under the dispatch.
    const std::shared_ptr<ServerHandler> self = SharedInstance();
    self->dispatchCmd();
}

// Dispose runs while the slot still owns the handler. If this is called from a receiver, the copy
// held by Tick keeps the object alive until the pass ends, and the pass then finds no socket and
// stops.
void ServerHandler::DisposeClass() {
    auto& slot = InstanceSlot();
    if (!slot) return;
    slot->Dispose();
    slot.reset();
}

void ServerHandler::SetRecvResolver(RecvResolver resolver) {
    Resolver() = std::move(resolver);
}

ServerHandler::ServerHandler() {
    // Converts the budget from seconds to stopwatch ticks once, so that the dispatch loop compares
    // plain integers. A frequency of 10,000,000 per second gives 200,000 ticks.
    maxLoadTicks_ = static_cast<int64_t>(static_cast<float>(stopWatch.Frequency()) * MAX_LOAD_TIME);
    AddEventListen("SEND_CMD", CSEventTool::EventBack(this, &ServerHandler::OnSendCmd, "OnSendCmd"));
    AddEventListen("LOGIN_SUCCESS",
                   CSEventTool::EventBack(this, &ServerHandler::OnLoginSuccess, "OnLoginSuccess"));
    AddEventListen("CLOSE_ALL_SOCKET",
                   CSEventTool::EventBack(this, &ServerHandler::onCloseSocket, "onCloseSocket"));
}

ServerHandler::~ServerHandler() {
    m_loginSocket.reset();
    m_gatewaySocket.reset();
}

// The Host line names the zone setting for the gateway connection too, since both connect
// callbacks send these same bytes.
std::vector<uint8_t> ServerHandler::PreambleBytes() {
    const std::string text = "tgw_l7_forward\r\nHost:" + Zentho::Sys::LocalConfig::zoneIp + ":" +
                             Zentho::Sys::LocalConfig::zonePort + "\r\n\r\n";
    return {text.begin(), text.end()};
}

void ServerHandler::sendTGW(GameSocket2& socket) {
    socket.sendRaw(PreambleBytes());
}

void ServerHandler::InstallTick() {
    CSUpdateMgr::SetServerTick(CSUpdateMgr::UpdateCallBack(&ServerHandler::Tick));
}

void ServerHandler::start() {
    // Drops both connections first, so a repeated start never leaves an old gateway socket that
    // currentSocket would prefer over the new login socket.
    onCloseSocket({});
    // Checked before anything is created: a bad setting ends as a failed connect does, with the close
    // event (and the time-out armed below), and no dead connection swallows later commands.
    if (const std::optional<uint32_t> port = ParsePort(Zentho::Sys::LocalConfig::zonePort)) {
        m_loginSocket = std::make_unique<GameSocket2>();
        GameSocket2* socket = m_loginSocket.get();
        // Callbacks are set before the socket starts, so an early result cannot be missed. The
        // lambda takes the raw pointer because the unique_ptr member stays the sole owner.
        socket->SetCallbacks(
            [socket] {
                LoggerHelper::Debug("onLoginConnected");
                // The preamble goes out before the connect event, so whatever a listener sends in
                // answer to that event follows it on the wire.
                sendTGW(*socket);
                SendEvent("ON_LOGIN_SOCKET_CONNECT");
            },
            [] { SendEvent("ON_LOGIN_SOCKET_CLOSE"); });
        socket->start(Zentho::Sys::LocalConfig::zoneIp, *port);
    } else {
        LoggerHelper::Error("connect " + Zentho::Sys::LocalConfig::zoneIp + ":" +
                                Zentho::Sys::LocalConfig::zonePort + "  error:zonePort is not a port number",
                            false);
        SendEvent("ON_LOGIN_SOCKET_CLOSE");
    }
    // The time-out is the configured gateway time scaled by 1000 plus a fixed 10000; a
    // ConnectGatewayTime of 5 gives 15000. It is armed on both branches above, and OnLoginSuccess
    // or Dispose cancels it.
    const auto delay = static_cast<uint32_t>(Zentho::util::CommonUtil::ConnectGatewayTime * 1000) + 10000u;
    Zentho::util::TimerManager2::AddTimer(
        delay, 0, Engine::Callback<void()>(this, &ServerHandler::onEnterTimeout, "onEnterTimeout"));
}

// Both old connections go before the new one is made, which keeps to one connection at a time. The
// login time-out is left running, so it covers the gateway step as well.
void ServerHandler::connectGateway(const std::string& ip, uint32_t port) {
    m_loginSocket.reset();
    m_gatewaySocket.reset();
    ConnectGatewayFun(ip, port);
}

void ServerHandler::ConnectGatewayFun(const std::string& ip, uint32_t port) {
    m_gatewaySocket = std::make_unique<GameSocket2>();
    GameSocket2* socket = m_gatewaySocket.get();
    socket->SetCallbacks(
        [socket] {
            LoggerHelper::Debug("onGatewayConnected");
            sendTGW(*socket);
            SendEvent("ON_GATEWAY_SOCKET_CONNECT");
        },
        [] {
            LoggerHelper::Debug("onGatewayClosed");
            SendEvent("ON_GATEWAY_SOCKET_COLSE");
        });
    socket->start(ip, port);
}

void ServerHandler::CloseAllSockets() {
    m_loginSocket.reset();
    m_gatewaySocket.reset();
}

void ServerHandler::CloseLoginSocket() {
    m_loginSocket.reset();
}

void ServerHandler::CloseGatewaySocket() {
    m_gatewaySocket.reset();
}

void ServerHandler::Dispose() {
    // Listeners go first, so no bus event can reach a handler that is already being taken apart.
    RemoveAllEvent();
    // The timer holds this instance: left pending, it would fire into a freed handler after DisposeClass.
    Zentho::util::TimerManager2::DelTimer(
        Engine::Callback<void()>(this, &ServerHandler::onEnterTimeout, "onEnterTimeout"));
    m_loginSocket.reset();
    m_gatewaySocket.reset();
}

// An empty argument list is a caller's error and throws, while a null command is ignored. With no
// connection at all the command is dropped, not kept for a later one.
void ServerHandler::OnSendCmd(const ObjectArray& args) {
    if (args.empty()) throw std::invalid_argument("SEND_CMD without a command");
    std::shared_ptr<Cmd::BaseCmd> cmd = CommandOf(args[0]);
    if (!cmd) return;
    if (GameSocket2* socket = currentSocket()) socket->sendCmd(std::move(cmd));
}

void ServerHandler::OnLoginSuccess(const ObjectArray&) {
    // The callback is built afresh to identify the pending timer, so object, method and name must
    // stay the same as those given to AddTimer in start.
    Zentho::util::TimerManager2::DelTimer(
        Engine::Callback<void()>(this, &ServerHandler::onEnterTimeout, "onEnterTimeout"));
}

void ServerHandler::onCloseSocket(const ObjectArray&) {
    LoggerHelper::Debug("onCloseSocket");
    if (m_gatewaySocket) {
        LoggerHelper::Debug("onCloseSocket:m_gatewaySocket");
        m_gatewaySocket.reset();
    }
    if (m_loginSocket) {
        LoggerHelper::Debug("onCloseSocket:m_loginSocket");
        m_loginSocket.reset();
    }
}

void ServerHandler::onEnterTimeout() {
    SendEvent("LOGIN_TIMEOUT");
}

// The gateway wins whenever it exists; the login socket is used only without one. The result is a
// borrowed pointer that dies with the next reset, so look it up again after running foreign code.
GameSocket2* ServerHandler::currentSocket() const {
    return m_gatewaySocket ? m_gatewaySocket.get() : m_loginSocket.get();
}

// Keeps the receiver between passes and looks it up again once it is missing or no longer valid,
// for instance after its Lua state was closed. A failed lookup is simply retried on the next pass.
bool ServerHandler::resolveRecvFunc() {
    if (recvFunc && recvFunc->Valid()) return true;
    recvFunc.reset();
    auto& resolver = Resolver();
    if (!resolver) return false;
    recvFunc = resolver();
    return recvFunc && recvFunc->Valid();
}

void ServerHandler::dispatchCmd() {
    // The flag is tested before the receiver is resolved. In the other order, a nested call could
    // reset recvFunc while its Call is still running.
    if (dispatching_ || !resolveRecvFunc()) return;
    dispatching_ = true;
    // Clears the flag on every way out, including an exception that deliver does not catch; a flag
    // left set would block all later passes.
    struct EndDispatch {
        bool& flag;
        ~EndDispatch() { flag = false; }
    } endDispatch{dispatching_};
    // The clock starts before the priority commands, so they use up the budget too. If they take
    // 25 ms, no ordinary command is handled in this pass.
    stopWatch.Restart();

    auto deliver = [this](const std::shared_ptr<Cmd::BaseCmd>& cmd) {
        // Only raw commands reach Lua; another kind of command is dropped. A receiver that fails on one
        // command is logged (a Lua one by the gate) and the dispatch goes on with the next.
        auto raw = std::dynamic_pointer_cast<Cmd::ByteCmd>(cmd);
        if (!raw) return;
        try {
            recvFunc->Call(raw);
        } catch (const std::exception& e) {
            LoggerHelper::Error("receive handler failed on command " + std::to_string(raw->cmdVal) + "_" +
                                    std::to_string(raw->paramVal) + ": " + e.what(),
                                true);
        }
    };

    // The receiver may close or replace the connections: the socket is looked up again before each
    // command, and the priority step ends when the connection whose count it read is gone.
    if (GameSocket2* first = currentSocket()) {
        // The count is read once, so priority commands arriving during the loop cannot prolong it.
        const int count = first->getFirstCmdCount();
        for (int i = 0; i < count && currentSocket() == first; ++i) {
            auto cmd = first->GetFirstCmd();
            if (!cmd) break;
            deliver(cmd);
        }
    }
    // Time is checked between commands, not during one, so a single slow command can overrun the
    // budget.
    while (stopWatch.ElapsedTicks() < maxLoadTicks_) {
        GameSocket2* socket = currentSocket();
        if (!socket) break;
        auto cmd = socket->getCmd();
        if (!cmd) break;
        deliver(cmd);
    }

    GameSocket2* socket = currentSocket();
    // No connection counts as an empty backlog. Two thresholds keep the flag from flickering: with
    // 100 to begin and 50 to stop, 120 sets it, 70 leaves it as it was and 40 clears it.
    const double left = socket ? socket->getCmdCount() : 0;
    if (left > Zentho::util::CommonUtil::SocketBeginPassCmdTime)
        passCmd = true;
    else if (left < Zentho::util::CommonUtil::SocketStopPassCmdTime)
        passCmd = false;

    if (stopWatch.ElapsedMilliseconds() > 2000) LoggerHelper::Warning("invalid dispatch", true);
}

std::string SocketEventType::getCmdMsgType(const Cmd::BaseCmd& cmd) {
    return "recv_cmd_" + std::to_string(cmd.getCmdVal()) + "_" + std::to_string(cmd.getParamVal());
}

// to_string widens the bytes to int, so they appear as digits and not as characters: 2 and 5 give
// "recv_cmd_2_5".
std::string SocketEventType::getCmdMsgType(uint8_t main, uint8_t sub) {
    return "recv_cmd_" + std::to_string(main) + "_" + std::to_string(sub);
}

}  // namespace Zentho::net
