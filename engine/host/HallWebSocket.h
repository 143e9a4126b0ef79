#pragma once
// The QQ game hall's local WebSocket: a client that connects only to this machine (localhost, 127.0.0.1 or
// ::1) on a port 1-65535, run by one worker thread; open, text, byte, close and error notifications reach
// the main thread through Player::Post, in arrival order. Close() (and the destructor) stops the worker
// and joins it; after Close() nothing more is delivered. Create, Connect and Close on the main thread.
//
// LoopbackHallServer is the hall's side for tests and benchmarks: one connection at a time on 127.0.0.1,
// port 0, scripted text frames and a scripted close.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class HallWebSocket {
  public:
    enum class State { New, Connecting, Open, Closed };
    struct Handlers {
        std::function<void()> onOpen;
        std::function<void(const std::string&)> onText;
        std::function<void(const std::vector<std::uint8_t>&)> onBytes;
        std::function<void(int statusCode, const std::string& reason)> onClose;
        std::function<void(const std::string& message)> onError;
    };

    // The host, port and path of a ws:// address on this machine; none for any other address.
    struct Address {
        std::string host;
        std::uint16_t port = 0;
        std::string target;
    };
    static std::optional<Address> ParseLocalAddress(const std::string& url);

    // Throws std::invalid_argument for an address ParseLocalAddress refuses.
    static std::unique_ptr<HallWebSocket> Create(const std::string& url, Handlers handlers);

    virtual ~HallWebSocket() = default;
    virtual void Connect() = 0;
    virtual void Close() = 0;
    virtual State state() const = 0;
};

class LoopbackHallServer {
  public:
    LoopbackHallServer();
    ~LoopbackHallServer();
    LoopbackHallServer(const LoopbackHallServer&) = delete;
    LoopbackHallServer& operator=(const LoopbackHallServer&) = delete;

    std::uint16_t port() const;
    // Frames sent to each client right after its handshake, then (with closeCode) a close frame; without
    // a close code the connection stays until the client goes.
    void Script(std::vector<std::string> textFrames, std::optional<int> closeCode = std::nullopt,
                std::string closeReason = {}, std::vector<std::uint8_t> byteFrame = {});
    // The request target of the last handshake ("/websocket/<openid>"), once one happened.
    std::string lastTarget() const;
    int connections() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
