#pragma once
// The older client for the same frame protocol: polled by its owner for commands and connection state, and
// decoding every received body the registry knows into a typed message besides the raw command. Nothing in
// the client creates one (`ServerHandler` uses `GameSocket2`). Its "asynchronous completions" run on two
// threads of its own: the connect-and-read chain and the write chain, one write in flight at a time.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "proto/core/BaseCmd.h"

struct sockaddr_in;

namespace Zentho::net {

class GameSocket {
  public:
    enum class Stage : int32_t { INIT = 0, CONNECTING = 1, CONNECTED = 2, RUNNING = 3, CLOSED = 4, END = 5 };
    using Callback = std::function<void()>;
    using CmdPtr = std::shared_ptr<Cmd::BaseCmd>;

    GameSocket() = default;
    ~GameSocket();
    GameSocket(const GameSocket&) = delete;
    GameSocket& operator=(const GameSocket&) = delete;

    // Resolves on the caller's thread (std::runtime_error on failure) and begins connecting (IPv4 only).
    void start(const std::string& ip, uint32_t port);
    void sendCmd(CmdPtr cmd);
    void sendRaw(std::vector<uint8_t> bytes);
    // Raises OnConnected / OnClosed on the owner's thread as the stage moves, then returns the next command.
    CmdPtr getCmd();
    // Closes the client (a connect still in progress ends too); the stage moves on through the failing reads.
    void Dispose();

    Stage stage() const { return stage_.load(); }
    Callback OnConnected;
    Callback OnClosed;

    // One received frame's content (byParam, byCmd, body): the typed message first when the registry knows
    // the key and the body decodes, then always the raw command. Called on the read thread (and by the
    // fuzz target); logs what it cannot decode.
    static std::vector<CmdPtr> Deliver(std::span<const uint8_t> content);

  private:
    void readChain(uint32_t address);
    void writeChain();
    void trySendNext();
    bool readExactly(uint8_t* dst, size_t n);
    // The connected descriptor, or -1 when the connect failed or the socket was disposed meanwhile.
    int ConnectUnlessDisposed(const sockaddr_in& sa);

    static std::mutex lockobj;  // one lock for all legacy sockets: the queues and `sending`

    std::string m_ip;
    uint32_t m_port = 0;
    std::atomic<int> m_fd{-1};
    std::atomic<Stage> stage_{Stage::INIT};
    std::atomic<bool> stop_{false};
    std::atomic<bool> disposed_{false};
    std::vector<uint8_t> recvBuff;

    std::deque<CmdPtr> m_sendQueue;
    std::deque<std::vector<uint8_t>> m_sendRawQueue;
    std::deque<CmdPtr> m_recvQueue;
    bool sending = false;
    // The write taken by trySendNext, handed to the write chain.
    std::vector<uint8_t> pendingWrite_;
    bool hasPendingWrite_ = false;
    std::condition_variable writeCv_;

    std::thread readThread_;
    std::thread writeThread_;
};

}  // namespace Zentho::net
