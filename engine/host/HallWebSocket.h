#pragma once
// The QQ game hall's local WebSocket: a client that connects only to this machine (localhost, 127.0.0.1 or
// ::1) on a port 1-65535, run by one worker thread; open, text, byte, close and error notifications reach
// the main thread through Player::Post, in arrival order, at most `messagesPerFrame` and `frameBytes` of
// them a frame (what a message costs grows with its size). Close() (and
// the destructor) of an open socket sends a close frame and waits at most the close time for the hall to
// drop the connection, then stops the worker and joins it; after Close() nothing more is delivered.
// Create, Connect and Close on the main thread.
// The hall is a peer outside the client: messages have a size cap, the worker stops reading while too
// many bytes wait for the main thread or for the hall to read our answers, connecting, closing and silence
// (no whole frame) have deadlines, and a protocol violation is reported at once. Any error ends the socket
// Closed; a new socket may connect again.
//
// LoopbackHallServer is the hall's side for tests and benchmarks: one connection at a time on 127.0.0.1,
// port 0, scripted text frames and a scripted close, or a raw peer writing chosen bytes.

#include <cstddef>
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

    struct Limits {
        std::size_t maxFrame = 1 << 20;     // ZENTHO_HALL_MAX_FRAME: largest message, bytes
        std::size_t queueBytes = 4 << 20;   // ZENTHO_HALL_QUEUE_BYTES: waiting for the main thread, bytes
        std::uint32_t connectMs = 10000;    // ZENTHO_HALL_CONNECT_MS: TCP connect and upgrade
        std::uint32_t closeMs = 2000;       // ZENTHO_HALL_CLOSE_MS: close handshake after an error
        std::uint32_t idleMs = 60000;       // ZENTHO_HALL_IDLE_MS: ping at half, error at full; 0 = off
        std::size_t messagesPerFrame = 64;  // ZENTHO_HALL_FRAME_MESSAGES: notifications handled per frame
        std::size_t frameBytes = 1 << 20;  // ZENTHO_HALL_FRAME_BYTES: what they may cost a frame (one always)
        // The defaults with the settings that are set; a value that is not a positive integer is ignored
        // (0 is allowed for the idle time). Read whenever a socket is created.
        static Limits FromSettings();
    };

    // Throws std::invalid_argument for an address ParseLocalAddress refuses.
    static std::unique_ptr<HallWebSocket> Create(const std::string& url, Handlers handlers);
    static std::unique_ptr<HallWebSocket> Create(const std::string& url, Handlers handlers, Limits limits);

    virtual ~HallWebSocket() = default;
    virtual void Connect() = 0;
    virtual void Close() = 0;
    virtual State state() const = 0;
    // What the queued notifications cost (payload and entry), and whether the worker stopped reading
    // because that reached `queueBytes` or because the hall does not read our answers.
    virtual std::size_t queuedBytes() const = 0;
    virtual bool readingPaused() const = 0;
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
    // Instead of the script: a raw peer. Unless `answerUpgrade` is false (then it only holds the TCP
    // connection), it accepts the upgrade, answers `pingsFirst` pings, then writes the chunks `next`
    // gives (index 0, 1, ... until none) and keeps the connection, answering pings while `answerPings`,
    // until the client goes. Unless `answersClose`, it never answers a close (with it, a close ends the
    // connection). With `readsFrames` false it reads nothing after the upgrade (a peer that does not read
    // our answers).
    struct RawPeer {
        bool answerUpgrade = true;
        bool answerPings = true;
        bool readsFrames = true;
        bool answersClose = false;
        int pingsFirst = 0;
        std::function<std::optional<std::string>(int index)> next;
    };
    void ScriptRaw(RawPeer peer);
    // One unmasked server frame; `declaredLength` replaces the payload's length in the header.
    static std::string Frame(std::uint8_t opcode, const std::string& payload, bool fin = true,
                             bool masked = false, std::optional<std::uint64_t> declaredLength = std::nullopt);

    // The request target of the last handshake ("/websocket/<openid>"), once one happened.
    std::string lastTarget() const;
    int connections() const;
    // Raw peer: a client is connected; chunks fully written; pings and close frames received.
    bool peerConnected() const;
    int chunksWritten() const;
    int pingsSeen() const;
    int closesSeen() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
