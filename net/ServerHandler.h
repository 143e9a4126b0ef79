#pragma once
// The process-wide owner of the server session: one connection at a time (login or gateway), the
// "tgw_l7_forward" preamble, the login time-out, "SEND_CMD" routing, and once a frame the hand-over of
// received commands to the Lua function "CmdHandler.OnRecvCmd" within a 20 ms budget (priority commands,
// main id 2, first and in full). The frame pump calls `Tick`; it never reconnects by itself: every close
// reaches Lua as an event and Lua decides.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/loop/Stopwatch.h"
#include "net/GameSocket2.h"
#include "proto/core/ByteCmd.h"
#include "runtime/BaseClass.h"
#include "runtime/ObjectArray.h"

namespace Zentho::net {

// The port of a "host:port" zone setting's port text; none when it is no port (0 to 65535).
std::optional<uint32_t> ParsePort(std::string_view text);

// The receiver of received commands: the Lua function "CmdHandler.OnRecvCmd" in the game, a C++ stand-in in
// tests. `Valid` turns false once the Lua state that owned it has been closed.
class RecvFunc {
  public:
    virtual ~RecvFunc() = default;
    virtual bool Valid() const = 0;
    // Errors (a Lua error) propagate: the pass ends and the frame pump skips the rest of the frame.
    virtual void Call(const std::shared_ptr<Cmd::ByteCmd>& cmd) = 0;
};

class ServerHandler : public BaseClass {
  public:
    // Finds the receiver; none while the Lua host or the function does not exist.
    using RecvResolver = std::function<std::unique_ptr<RecvFunc>()>;

    static constexpr float MAX_LOAD_TIME = 0.02f;

    static ServerHandler& Instance();
    // The instance as Lua holds it (weakly), made when missing.
    static std::shared_ptr<ServerHandler> SharedInstance();
    static bool HasInstance();
    // The frame pump's callback: Instance().dispatchCmd().
    static void Tick();
    static void DisposeClass();
    // Installs how "CmdHandler.OnRecvCmd" is found (the Lua host installs its lookup; tests a stand-in).
    static void SetRecvResolver(RecvResolver resolver);
    // Makes `Tick` the frame pump's fourth callback (the pump's seam for this layer).
    static void InstallTick();

    // Backlog flag, updated after every pass; a public status nothing in the client reads.
    static inline bool passCmd = false;

    void dispatchCmd();
    // Opens the login connection to LocalConfig.zoneIp:zonePort and arms the login time-out.
    void start();
    void connectGateway(const Endpoint& endpoint);
    void CloseAllSockets();
    void CloseLoginSocket();
    void CloseGatewaySocket();
    void Dispose() override;

    // The preamble every connection sends first.
    static std::vector<uint8_t> PreambleBytes();

    GameSocket2* loginSocket() const { return m_loginSocket.get(); }
    GameSocket2* gatewaySocket() const { return m_gatewaySocket.get(); }
    int64_t maxLoadTicks() const { return maxLoadTicks_; }

    // Bus handlers (public so the callback keys name them).
    void OnSendCmd(const ObjectArray& args);
    void OnLoginSuccess(const ObjectArray& args);
    void onCloseSocket(const ObjectArray& args);
    void onEnterTimeout();

    ~ServerHandler() override;

  private:
    ServerHandler();
    void ConnectGatewayFun(const Endpoint& endpoint);
    static void sendTGW(GameSocket2& socket);
    GameSocket2* currentSocket() const;
    bool resolveRecvFunc();

    std::unique_ptr<GameSocket2> m_loginSocket;
    std::unique_ptr<GameSocket2> m_gatewaySocket;
    std::unique_ptr<RecvFunc> recvFunc;
    Engine::Stopwatch stopWatch;
    bool dispatching_ = false;  // a dispatch started from a receiver of the dispatch does nothing
    int64_t maxLoadTicks_ = 0;
};

// String constants and name builders that nothing in the client raises or calls.
struct SocketEventType {
    static constexpr const char* SEND_CMD = "send_cmd";
    static constexpr const char* LOGIN_CONNECTED = "login_connected";
    static constexpr const char* GATEWAY_CONNECTED = "gateway_connected";
    static constexpr const char* RECV_CMD = "recv_cmd";
    static constexpr const char* SERVER_CONNECT_SUCCESS = "socket.server.connect.success";
    static constexpr const char* KICK_OUT = "socket.kickout";
    static constexpr const char* KICK_OUT_TYPE = "socket.kickout.type";
    static constexpr const char* NORMAL_LOGIN_FAILED = "socket.normal.login.fail";
    static constexpr const char* RETURN2_LOGIN = "server.return2.login";

    static std::string getCmdMsgType(const Cmd::BaseCmd& cmd);
    static std::string getCmdMsgType(uint8_t main, uint8_t sub);
};

}  // namespace Zentho::net
