#pragma once
// One TCP client connection to a game server (login or gateway). `ServerHandler` creates one per
// connection, starts it, queues commands on it and takes received commands from it once a frame. Each
// connection runs a connect thread, then a receive thread and a send thread; one lock shared by every
// connection guards the four queues. The socket never reconnects: after a close it stays dead until disposed.
// The callbacks run on the socket's threads; owners turn them into events with `CSEventTool.SendMain`.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/Endpoint.h"
#include "proto/core/BaseCmd.h"
#include "proto/core/CmdFrame.h"

struct addrinfo;

namespace Zentho::net {

class GameSocket2 {
  public:
    using Callback = std::function<void()>;
    using CmdPtr = std::shared_ptr<Cmd::BaseCmd>;
    using AddrInfoPtr = std::shared_ptr<addrinfo>;
    // Name resolution of the connect thread: the addresses of `host`, or none with `error` set. The
    // default asks getaddrinfo; tests install a slow one. Taken by each `start`.
    using Resolver = std::function<AddrInfoPtr(const std::string& host, uint32_t port, std::string& error)>;
    static void SetResolver(Resolver resolver);

    GameSocket2();
    ~GameSocket2();
    GameSocket2(const GameSocket2&) = delete;
    GameSocket2& operator=(const GameSocket2&) = delete;

    // Records the address (IPv4/IPv6 literal or host name, already checked) and starts the connect
    // thread; returns at once.
    void start(const Endpoint& endpoint);
    // Queues a command for the send thread; dropped silently once disposed. A raw command is queued as a
    // copy taken now: the script that built it may rewrite it while it waits. Past `SendQueueLimit` bytes
    // waiting, the peer is taken as stalled: an error line, the connection is shut so its threads raise
    // `OnClosed`, and later commands are dropped. The caller never blocks.
    void sendCmd(CmdPtr cmd);
    // Queues a raw block (the preamble); raw blocks always go before waiting commands.
    void sendRaw(std::vector<uint8_t> bytes);
    // Received commands, oldest first; none when the queue is empty.
    CmdPtr getCmd();
    CmdPtr GetFirstCmd();
    int getCmdCount() const;
    int remainCmdCount() const { return getCmdCount(); }
    int getFirstCmdCount() const;
    // Commands waiting in the send queue.
    int sendCmdCount() const;
    // Clears the callbacks, closes the connection, stops and joins the threads, empties the normal queue.
    // A connect thread still waiting on the resolver is let go instead: it touches nothing of the socket
    // any more and ends by itself when the resolver answers.
    void Dispose();

    // Set by the owner before `start`; called on the socket's threads.
    void SetCallbacks(Callback onConnected, Callback onClosed);

    const std::string& ip() const { return m_ip; }
    uint32_t port() const { return m_port; }

    // How long the send thread sleeps when it has nothing to send (a queued command wakes it at once).
    static constexpr int kSendPollMs = 50;

    // Byte bounds of the queues, read at each use (settings; tests lower them). With `RecvQueueLimit`
    // bytes received and not taken, the receive thread stops reading until the main thread has taken the
    // queues below half of it, so TCP flow control slows the server; nothing is dropped.
    static inline std::atomic<size_t> RecvQueueLimit{64u << 20};
    static inline std::atomic<size_t> SendQueueLimit{64u << 20};
    // Memory held by the two receive queues (each command's block, body room and queue slot) / bytes
    // waiting in the command send queue.
    size_t recvQueueBytes() const;
    size_t sendQueueBytes() const;
    // The receive thread waits for the main thread to take commands (the receive queues are at the bound).
    bool recvPaused() const { return m_recvPaused.load(); }

  private:
    struct Queued {
        CmdPtr cmd;
        size_t bytes;  // counted when queued: Lua may still change a shared command; no cast to take one
    };
    struct ConnectLink;
    static void connectThread(std::shared_ptr<ConnectLink> link);
    void connectTo(AddrInfoPtr addr, std::string error);
    void recvThread();
    void sendThread();
    // The builder's callback: every frame of one read, queued under one lock.
    void onRecvCmd(std::vector<CmdPtr>& cmds);
    void raiseConnected();
    void raiseClosed();
    // Sleeps up to `ms`, or less when the connection is disposed or something was queued meanwhile.
    void pause(int ms);
    // Ends the send thread's idle wait: a queued command goes at once, not after the poll interval.
    void wakeSender();
    bool writeAll(const uint8_t* data, size_t size);
    void closeSocket();
    // Takes `bytes` off the receive count (not under lockobj); wakes a receive thread waiting for room when
    // it falls to half.
    void releaseRecvBytes(size_t bytes);
    // The send queue overflowed: log, shut the connection (its threads raise OnClosed), drop the queue.
    void stall();
    // Removes `cmd` from the front of the send queue once written or dropped (under lockobj).
    void popSentLocked(const CmdPtr& cmd);

    // The one lock of every connection's queues.
    static std::mutex lockobj;

    std::string m_ip;
    uint32_t m_port = 0;
    std::string m_quoted;  // the endpoint as lines name it
    std::atomic<int> m_fd{-1};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> stopFlag{false};
    bool m_started = false;

    std::deque<Queued> m_sendQueue;
    std::deque<std::vector<uint8_t>> m_sendRawQueue;
    std::deque<Queued> m_recvFirstQueue;
    // The normal receive queue in two halves: the receive thread appends to `m_recvQueue` under lockobj;
    // the taker swaps the whole of it into `m_taken` under one lock when its half runs dry, then takes one
    // command at a time under `m_takeLock` alone, so the shared lock is not crossed for every frame.
    std::vector<Queued> m_recvQueue;
    mutable std::mutex m_takeLock;  // taken before lockobj when both are held
    std::vector<Queued> m_taken;
    size_t m_takenHead = 0;   // next command of m_taken
    size_t m_takenBytes = 0;  // under m_takeLock: taken from m_taken, not yet released from m_recvBytes
    // Set under lockobj when commands were appended to m_recvQueue, cleared by the swap: an empty poll costs
    // no lock.
    std::atomic<bool> m_recvPending{false};
    // Bytes held by the receive queues (both halves), changed under lockobj by the receive thread and
    // without it by the taker; on a line of its own, as the taker writes it for every frame.
    alignas(64) std::atomic<size_t> m_recvBytes{0};
    std::atomic<bool> m_recvPaused{false};
    // Under lockobj: bytes held by the command send queue.
    alignas(64) size_t m_sendBytes = 0;
    std::vector<size_t> m_recvSizes;       // receive thread only: the sizes of the read in hand
    std::condition_variable m_recvRoomCv;  // the main thread took the receive queues below half
    std::atomic<bool> m_stalled{false};    // the send queue overflowed: the connection is being shut

    Cmd::CmdBuilder m_builder;

    // Callbacks are read on the socket threads and cleared by Dispose on the main thread.
    mutable std::mutex m_callbackLock;
    Callback OnConnected;
    Callback OnClosed;

    std::mutex m_sleepLock;
    std::condition_variable m_sleepCv;
    bool m_wake = false;  // guarded by m_sleepLock

    std::shared_ptr<ConnectLink> m_connectLink;
    std::thread m_connectThread;
    std::thread m_recvThread;
    std::thread m_sendThread;
    std::mutex m_threadLock;  // guards the thread handles (the connect thread starts the other two)
};

}  // namespace Zentho::net
