#include "net/GameSocket2.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <system_error>
#include <typeinfo>

#include "foundation/LoggerHelper.h"
#include "proto/core/ByteCmd.h"
#include "proto/core/Message.h"

namespace Zentho::net {

using Zentho::util::LoggerHelper;

std::mutex GameSocket2::lockobj;

namespace {
constexpr size_t kKeptFrameBytes = 1 << 20;
}

namespace {

// A literal address is used as it is; a name takes the first address the resolver answers.
GameSocket2::AddrInfoPtr Resolve(const std::string& host, uint32_t port, std::string& error) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_NUMERICHOST;
    const std::string service = std::to_string(port);
    addrinfo* out = nullptr;
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &out);
    if (rc != 0) {
        hints.ai_flags = 0;
        out = nullptr;
        rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &out);
    }
    if (rc != 0) {
        error = gai_strerror(rc);
        return nullptr;
    }
    if (!out) {
        error = "no address for host";
        return nullptr;
    }
    return GameSocket2::AddrInfoPtr(out, freeaddrinfo);
}

std::mutex& ResolverLock() {
    static std::mutex lock;
    return lock;
}

GameSocket2::Resolver& CurrentResolver() {
    static GameSocket2::Resolver resolver;
    return resolver;
}

// Bytes a command stands for in the send queue: its frame head and body.
size_t QueuedBytes(const Cmd::BaseCmd& cmd) {
    constexpr size_t kHead = 6;
    if (auto* b = dynamic_cast<const Cmd::ByteCmd*>(&cmd)) return kHead + (b->data ? b->data->size() : 0);
    if (auto* m = dynamic_cast<const Cmd::Message*>(&cmd)) return kHead + m->Encode().size();
    return kHead;
}

// The memory a received command holds in a receive queue: the command as received (every received command
// is exactly a ByteCmd: told by its type alone, without a cast's search) and its queue slots. A slot is
// counted four times: the filling half and the half being taken each have room for twice what they held,
// and the taken half keeps its room until it is empty, while its commands are no longer counted.
size_t ReceivedBytes(const Cmd::BaseCmd& cmd, size_t slot) {
    if (typeid(cmd) == typeid(Cmd::ByteCmd))
        return Cmd::ReceivedCmdBytes(static_cast<const Cmd::ByteCmd&>(cmd)) + 4 * slot;
    return sizeof(cmd) + QueuedBytes(cmd) + 4 * slot;
}

// A taken-queue vector past this many slots is let go once emptied, so one flood does not pin its room.
constexpr size_t kKeptSlots = 8192;

}  // namespace

// What a connect thread shares with its socket. While `resolving`, the thread holds nothing of the socket
// but this link, so Dispose can let it go (owner cleared) instead of waiting on a slow resolver.
struct GameSocket2::ConnectLink {
    std::mutex lock;
    GameSocket2* owner = nullptr;
    bool resolving = true;
    std::string host;
    uint32_t port = 0;
    Resolver resolver;
};

void GameSocket2::SetResolver(Resolver resolver) {
    std::lock_guard lk(ResolverLock());
    CurrentResolver() = std::move(resolver);
}

GameSocket2::GameSocket2() {
    m_builder.recvBatchCallback = [this](std::vector<CmdPtr>& cmds) { onRecvCmd(cmds); };
}

GameSocket2::~GameSocket2() {
    Dispose();
    // A thread that disposed its own socket is joined here; deleting the socket from that very thread
    // cannot wait for itself, so that thread alone is let go.
    for (std::thread* t : {&m_connectThread, &m_sendThread, &m_recvThread}) {
        if (!t->joinable()) continue;
        if (t->get_id() == std::this_thread::get_id())
            t->detach();
        else
            t->join();
    }
    closeSocket();
}

void GameSocket2::SetCallbacks(Callback onConnected, Callback onClosed) {
    std::lock_guard lk(m_callbackLock);
    OnConnected = std::move(onConnected);
    OnClosed = std::move(onClosed);
}

void GameSocket2::start(const Endpoint& endpoint) {
    if (m_started) return;  // a connection is started once
    m_started = true;
    const std::string& ip = endpoint.host();
    const uint32_t port = endpoint.port();
    m_ip = ip;
    m_port = port;
    m_quoted = endpoint.Quoted();
    stopFlag = false;
    auto link = std::make_shared<ConnectLink>();
    link->owner = this;
    link->host = ip;
    link->port = port;
    {
        std::lock_guard lk(ResolverLock());
        link->resolver = CurrentResolver();
    }
    if (!link->resolver) link->resolver = Resolve;
    std::lock_guard lk(m_threadLock);
    m_connectLink = link;
    m_connectThread = std::thread([link] { connectThread(link); });
}

void GameSocket2::sendCmd(CmdPtr cmd) {
    if (stopFlag || m_stalled || !cmd) return;
    // The send thread reads the command later: a script that reuses its command must not reach what waits.
    if (auto* raw = dynamic_cast<Cmd::ByteCmd*>(cmd.get())) cmd = std::make_shared<Cmd::ByteCmd>(*raw);
    const size_t bytes = QueuedBytes(*cmd);
    bool queued = false;
    {
        std::lock_guard lk(lockobj);
        // One command larger than the bound still goes alone; only a backlog means a stalled peer.
        if (m_sendQueue.empty() || m_sendBytes + bytes <= SendQueueLimit.load()) {
            m_sendQueue.push_back({std::move(cmd), bytes});
            m_sendBytes += bytes;
            queued = true;
        }
    }
    if (queued)
        wakeSender();
    else
        stall();
}

void GameSocket2::stall() {
    if (m_stalled.exchange(true)) return;
    size_t waiting;
    {
        std::lock_guard lk(lockobj);
        waiting = m_sendBytes;
        m_sendQueue.clear();
        m_sendBytes = 0;
        m_recvRoomCv.notify_all();  // a receive thread waiting for room must see the shut socket
    }
    LoggerHelper::Error("send error: " + m_quoted + " has not taken " + std::to_string(waiting) +
                        " queued bytes; connection closed as stalled");
    std::lock_guard lk(m_threadLock);
    const int fd = m_fd.load();
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

size_t GameSocket2::recvQueueBytes() const {
    std::lock_guard lk(lockobj);
    return m_recvBytes;
}

size_t GameSocket2::sendQueueBytes() const {
    std::lock_guard lk(lockobj);
    return m_sendBytes;
}

void GameSocket2::releaseRecvBytes(size_t bytes) {
    size_t before = m_recvBytes.load(std::memory_order_relaxed);
    while (!m_recvBytes.compare_exchange_weak(before, before - std::min(before, bytes))) {
    }
    const size_t after = before - std::min(before, bytes);
    const size_t half = RecvQueueLimit.load() / 2;
    if (before > half && after <= half) {
        // Under the lock, so a receive thread between its test and its wait cannot miss the wake-up.
        std::lock_guard lk(lockobj);
        m_recvRoomCv.notify_all();
    }
}

void GameSocket2::sendRaw(std::vector<uint8_t> bytes) {
    {
        std::lock_guard lk(lockobj);
        m_sendRawQueue.push_back(std::move(bytes));
    }
    wakeSender();
}

GameSocket2::CmdPtr GameSocket2::getCmd() {
    std::lock_guard take(m_takeLock);
    if (m_takenHead == m_taken.size()) {
        m_taken.clear();
        if (m_taken.capacity() > kKeptSlots) std::vector<Queued>().swap(m_taken);
        m_takenHead = 0;
        if (!m_recvPending.load(std::memory_order_acquire)) return nullptr;
        std::lock_guard lk(lockobj);
        m_taken.swap(m_recvQueue);
        m_recvPending.store(false, std::memory_order_relaxed);
    }
    if (m_takenHead == m_taken.size()) return nullptr;
    Queued& q = m_taken[m_takenHead++];
    CmdPtr cmd = std::move(q.cmd);
    // The receive thread wrote the next commands: start moving them into this core's cache a few takes
    // ahead, as one fetch from another core takes longer than handing on one command.
    constexpr size_t kAhead = 4;
    if (m_takenHead + kAhead < m_taken.size()) Cmd::PrefetchReceived(m_taken[m_takenHead + kAhead].cmd.get());
    // The count is shared with the receive thread: handed back once per swapped batch, or sooner when an
    // eighth of the bound has been taken, not once per frame.
    m_takenBytes += q.bytes;
    if (m_takenHead == m_taken.size() || m_takenBytes >= RecvQueueLimit.load(std::memory_order_relaxed) / 8) {
        releaseRecvBytes(m_takenBytes);
        m_takenBytes = 0;
    }
    return cmd;
}

GameSocket2::CmdPtr GameSocket2::GetFirstCmd() {
    Queued q{};
    {
        std::lock_guard lk(lockobj);
        if (m_recvFirstQueue.empty()) return nullptr;
        q = std::move(m_recvFirstQueue.front());
        m_recvFirstQueue.pop_front();
    }
    releaseRecvBytes(q.bytes);
    return std::move(q.cmd);
}

int GameSocket2::getCmdCount() const {
    std::lock_guard take(m_takeLock);
    std::lock_guard lk(lockobj);
    return static_cast<int>(m_taken.size() - m_takenHead + m_recvQueue.size());
}

int GameSocket2::getFirstCmdCount() const {
    std::lock_guard lk(lockobj);
    return static_cast<int>(m_recvFirstQueue.size());
}

int GameSocket2::sendCmdCount() const {
    std::lock_guard lk(lockobj);
    return static_cast<int>(m_sendQueue.size());
}

void GameSocket2::raiseConnected() {
    Callback cb;
    {
        std::lock_guard lk(m_callbackLock);
        cb = OnConnected;
    }
    if (cb) cb();
}

void GameSocket2::raiseClosed() {
    Callback cb;
    {
        std::lock_guard lk(m_callbackLock);
        cb = OnClosed;
    }
    if (cb) cb();
}

void GameSocket2::pause(int ms) {
    std::unique_lock lk(m_sleepLock);
    m_sleepCv.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stopFlag.load() || m_wake; });
    m_wake = false;
}

void GameSocket2::wakeSender() {
    {
        std::lock_guard lk(m_sleepLock);
        m_wake = true;
    }
    m_sleepCv.notify_one();
}

void GameSocket2::closeSocket() {
    int fd = m_fd.exchange(-1);
    m_connected = false;
    if (fd >= 0) ::close(fd);
}

void GameSocket2::connectThread(std::shared_ptr<ConnectLink> link) {
    std::string error;
    AddrInfoPtr addr = link->resolver(link->host, link->port, error);
    GameSocket2* self = nullptr;
    {
        std::lock_guard lk(link->lock);
        self = link->owner;
        link->resolving = false;
    }
    if (!self) return;  // let go while resolving: the answer is dropped with the link
    self->connectTo(std::move(addr), std::move(error));
}

void GameSocket2::connectTo(AddrInfoPtr addr, std::string error) {
    int fd = -1;
    if (addr) {
        // A client of the address's own family: IPv6 for an IPv6 address, IPv4 otherwise.
        fd = ::socket(addr->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        if (fd < 0) error = std::strerror(errno);
    }
    if (fd >= 0) {
        // Non-blocking connect polled in slices, so Dispose never waits on the kernel's connect time-out.
        int flags = fcntl(fd, F_GETFL, 0);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        int rc = ::connect(fd, addr->ai_addr, addr->ai_addrlen);
        if (rc != 0 && errno != EINPROGRESS) {
            error = std::strerror(errno);
        } else if (rc != 0) {
            for (;;) {
                if (stopFlag) {
                    error = "connection disposed";
                    break;
                }
                pollfd p{fd, POLLOUT, 0};
                int n = ::poll(&p, 1, 100);
                if (n < 0 && errno != EINTR) {
                    error = std::strerror(errno);
                    break;
                }
                if (n > 0) {
                    int soErr = 0;
                    socklen_t len = sizeof(soErr);
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                    if (soErr != 0) error = std::strerror(soErr);
                    break;
                }
            }
        }
        if (error.empty()) {
            fcntl(fd, F_SETFL, flags);
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        } else {
            ::close(fd);
            fd = -1;
        }
    }

    if (fd < 0) {
        if (stopFlag) return;  // disposed while connecting: its callbacks are already cleared
        LoggerHelper::Error("connect " + m_quoted + "  error:" + error);
        raiseClosed();
        return;
    }

    {
        std::lock_guard lk(m_threadLock);
        if (stopFlag) {
            ::close(fd);
            return;
        }
        if (m_stalled) {
            // The send queue overflowed while connecting: the connection is closed before it is used.
            ::close(fd);
            raiseClosed();
            return;
        }
        m_fd = fd;
        m_connected = true;
        m_recvThread = std::thread([this] { recvThread(); });
    }
    // The preamble the owner queues here is waiting before the send thread looks at any queue.
    raiseConnected();
    std::lock_guard lk(m_threadLock);
    if (!stopFlag) m_sendThread = std::thread([this] { sendThread(); });
}

void GameSocket2::recvThread() {
    const int fd = m_fd.load();
    if (fd < 0 || !m_connected) return;
    for (;;) {
        if (stopFlag) return;
        {
            // A full receive queue: stop reading until the main thread has taken it below half.
            std::unique_lock lk(lockobj);
            const size_t limit = RecvQueueLimit.load();
            if (m_recvBytes >= limit) {
                m_recvPaused = true;
                m_recvRoomCv.wait(lk, [&] { return stopFlag || m_stalled || m_recvBytes <= limit / 2; });
                m_recvPaused = false;
            }
        }
        if (stopFlag) return;
        try {
            if (!m_builder.read(fd)) {
                raiseClosed();
                return;
            }
        } catch (const std::system_error&) {
            raiseClosed();
            return;
        } catch (const Cmd::CmdFrameError& e) {
            // A broken frame leaves the stream unreadable: report it, so the session is never silently dead.
            if (stopFlag) return;
            LoggerHelper::Error(std::string("recv error:") + e.what());
            raiseClosed();
            return;
        } catch (const std::exception& e) {
            if (stopFlag) return;
            LoggerHelper::Error(std::string("recv error:") + e.what());
            raiseClosed();
            return;
        }
    }
}

void GameSocket2::onRecvCmd(std::vector<CmdPtr>& cmds) {
    if (stopFlag) return;
    // One lock for every frame of a read; each queue keeps the order of arrival. Sizes are counted before
    // the lock is taken, and kept with each entry for the main thread's take.
    m_recvSizes.clear();
    for (CmdPtr& cmd : cmds) m_recvSizes.push_back(ReceivedBytes(*cmd, sizeof(Queued)));
    std::unique_lock lk(lockobj);
    const size_t limit = RecvQueueLimit.load();
    for (size_t i = 0; i < cmds.size(); ++i) {
        // One read can hold thousands of small frames: at the bound the rest of it waits, as a read would.
        if (m_recvBytes >= limit) {
            if (!m_recvQueue.empty()) m_recvPending.store(true, std::memory_order_release);
            m_recvPaused = true;
            m_recvRoomCv.wait(lk, [&] { return stopFlag || m_stalled || m_recvBytes <= limit / 2; });
            m_recvPaused = false;
            if (stopFlag) return;
        }
        CmdPtr& cmd = cmds[i];
        m_recvBytes += m_recvSizes[i];
        if (cmd->getCmdVal() == 2)
            m_recvFirstQueue.push_back({std::move(cmd), m_recvSizes[i]});
        else
            m_recvQueue.push_back({std::move(cmd), m_recvSizes[i]});
    }
    if (!m_recvQueue.empty()) m_recvPending.store(true, std::memory_order_release);
}

bool GameSocket2::writeAll(const uint8_t* data, size_t size) {
    const int fd = m_fd.load();
    if (fd < 0) return false;
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void GameSocket2::sendThread() {
    if (m_fd.load() < 0 || !m_connected || stopFlag) return;
    std::vector<uint8_t> frame;  // reused: no allocation per frame once it has grown
    while (!stopFlag) {
        if (m_fd.load() < 0) {
            pause(kSendPollMs);
            continue;
        }
        std::vector<uint8_t> raw;
        bool haveRaw = false;
        CmdPtr cmd;
        {
            std::lock_guard lk(lockobj);
            if (!m_sendRawQueue.empty()) {
                raw = std::move(m_sendRawQueue.front());
                m_sendRawQueue.pop_front();
                haveRaw = true;
            } else if (!m_sendQueue.empty()) {
                cmd = m_sendQueue.front().cmd;
            }
        }
        if (haveRaw) {
            if (!writeAll(raw.data(), raw.size())) raiseClosed();
            continue;
        }
        if (!cmd) {
            pause(kSendPollMs);
            continue;
        }
        if (!Cmd::CmdFrame::EncodeTo(*cmd, frame)) {
            // An un-encodable command would block the queue for ever: drop it and move on.
            LoggerHelper::Error("send error: command " + std::to_string(cmd->getCmdVal()) + "," +
                                std::to_string(cmd->getParamVal()) + " cannot be encoded; dropped");
            std::lock_guard lk(lockobj);
            popSentLocked(cmd);
            continue;
        }
        if (!writeAll(frame.data(), frame.size())) {
            raiseClosed();
            return;  // the command stays first in its queue
        }
        if (frame.capacity() > kKeptFrameBytes) frame = {};  // one huge command does not pin its buffer
        std::lock_guard lk(lockobj);
        popSentLocked(cmd);
    }
}

void GameSocket2::popSentLocked(const CmdPtr& cmd) {
    // A stall may have emptied the queue meanwhile.
    if (m_sendQueue.empty() || m_sendQueue.front().cmd != cmd) return;
    m_sendBytes -= std::min(m_sendBytes, m_sendQueue.front().bytes);
    m_sendQueue.pop_front();
}

void GameSocket2::Dispose() {
    {
        std::lock_guard lk(m_callbackLock);
        OnConnected = nullptr;
        OnClosed = nullptr;
    }
    {
        std::lock_guard lk(m_threadLock);
        stopFlag = true;
        // Wakes a blocked read or write; the descriptor is closed only once no thread can use it.
        int fd = m_fd.load();
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }
    {
        std::lock_guard lk(m_sleepLock);
        m_sleepCv.notify_all();
    }
    {
        std::lock_guard lk(m_threadLock);
        if (m_connectLink) {
            std::lock_guard linkLock(m_connectLink->lock);
            if (m_connectLink->resolving && m_connectThread.joinable()) {
                m_connectLink->owner = nullptr;
                m_connectThread.detach();
            }
        }
        m_connectLink.reset();
    }
    {
        std::lock_guard lk(lockobj);
        m_recvRoomCv.notify_all();
    }
    // Disposed from one of its own callbacks: that thread ends at its next stop test and is joined by the
    // destructor, so nothing of it outlives the object.
    const auto self = std::this_thread::get_id();
    bool selfRunning = false;
    for (std::thread* t : {&m_connectThread, &m_sendThread, &m_recvThread}) {
        if (!t->joinable()) continue;
        if (t->get_id() == self)
            selfRunning = true;
        else
            t->join();
    }
    if (!selfRunning) closeSocket();
    std::lock_guard take(m_takeLock);
    std::lock_guard lk(lockobj);
    m_recvQueue.clear();
    m_recvPending = false;
    m_taken.clear();
    m_takenHead = 0;
    m_takenBytes = 0;
    size_t first = 0;
    for (const Queued& q : m_recvFirstQueue) first += q.bytes;
    m_recvBytes = first;
}

}  // namespace Zentho::net
