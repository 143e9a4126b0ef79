/*
 * Runs a TCP connection with a read thread that connects and receives, and a write thread that
 * sends. Received frames become commands in a queue that getCmd empties; getCmd also turns stage
 * changes into OnConnected and OnClosed, on its caller's thread. Outgoing data waits in two
 * queues, and trySendNext passes one frame at a time to the write thread. The lock guards the
 * queues, the sending flag and the pending frame, and being static it is shared by all GameSocket
 * objects.
 */
#include "net/GameSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "foundation/LoggerHelper.h"
#include "proto/core/ByteCmd.h"
#include "proto/core/CmdFrame.h"
#include "proto/core/CommandFactory.h"
#include "proto/core/Message.h"

namespace Zentho::net {

using Zentho::util::LoggerHelper;

std::mutex GameSocket::lockobj;

// stop_ is set before the notify, which is made under the lock, so the writer either sees it in
// its predicate or is already waiting and gets woken. The descriptor is closed after both joins,
// so neither thread can use a number the system has given out again.
GameSocket::~GameSocket() {
    stop_ = true;
    Dispose();
    {
        std::lock_guard lk(lockobj);
        writeCv_.notify_all();
    }
    if (readThread_.joinable()) readThread_.join();
    if (writeThread_.joinable()) writeThread_.join();
    int fd = m_fd.exchange(-1);
    if (fd >= 0) ::close(fd);
}

// Blocks the caller while the old read thread ends and while a host name is resolved; a name that
// does not resolve throws std::runtime_error.
void GameSocket::start(const std::string& ip, uint32_t port) {
    Dispose();
    if (readThread_.joinable()) readThread_.join();
    if (int old = m_fd.exchange(-1); old >= 0) ::close(old);
    disposed_ = false;
    m_ip = ip;
    m_port = port;
    recvBuff.assign(65536, 0);

    in_addr addr{};
    in6_addr v6{};
    bool usable = true;
    if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) {
        usable = false;  // a literal IPv6 address: the IPv4 client's connect will fail
    } else if (inet_pton(AF_INET, ip.c_str(), &addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int rc = getaddrinfo(ip.c_str(), nullptr, &hints, &res);
        if (rc != 0 || !res) throw std::runtime_error("cannot resolve " + ip + ": " + gai_strerror(rc));
        addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
        freeaddrinfo(res);
    }
    {
        // Whatever is still queued from the previous connection is dropped; commands queued after
        // this wait for the connect to finish.
        std::lock_guard lk(lockobj);
        m_sendQueue.clear();
        m_sendRawQueue.clear();
        m_recvQueue.clear();
    }
    stage_ = Stage::CONNECTING;
    // An IPv6 address gets a thread too. It just sets CLOSED, so getCmd reports the failure
    // through OnClosed.
    readThread_ = std::thread([this, a = addr.s_addr, usable] {
        if (usable)
            readChain(a);
        else
            stage_ = Stage::CLOSED;
    });
    // The write thread is kept across calls to start, while the read thread is made anew for each
    // connection.
    if (!writeThread_.joinable()) writeThread_ = std::thread([this] { writeChain(); });
}

int GameSocket::ConnectUnlessDisposed(const sockaddr_in& sa) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return -1;
    // Polled in slices, so Dispose and the destructor never wait for the kernel's connect time-out.
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    bool ok = rc == 0;
    if (rc != 0 && errno == EINPROGRESS) {
        while (!disposed_ && !stop_) {
            pollfd p{fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, 100);
            if (n < 0 && errno != EINTR) break;
            if (n > 0) {
                // The socket also turns writable when the connect fails, so SO_ERROR decides the
                // outcome.
                int soErr = 0;
                socklen_t len = sizeof soErr;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
                ok = soErr == 0;
                break;
            }
        }
    }
    if (!ok || disposed_ || stop_) {
        ::close(fd);
        return -1;
    }
    // readExactly and writeChain rely on blocking calls; otherwise recv on an idle connection
    // would fail with EAGAIN and end the read loop.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
    return fd;
}

bool GameSocket::readExactly(uint8_t* dst, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(m_fd.load(), dst + got, n - got, 0);
        if (r == 0) {
            LoggerHelper::Info("socket closed");
            return false;
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

void GameSocket::readChain(uint32_t address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(m_port));
    sa.sin_addr.s_addr = address;
    const int fd = ConnectUnlessDisposed(sa);
    if (fd < 0) {
        stage_ = Stage::CLOSED;
        return;
    }
    m_fd = fd;
    stage_ = Stage::CONNECTED;
    // Sends made during the connect found no descriptor and stayed queued; this gets them moving.
    trySendNext();
    for (;;) {
        if (!readExactly(recvBuff.data(), 4)) break;
        const uint32_t header =
            static_cast<uint32_t>(recvBuff[0]) | (static_cast<uint32_t>(recvBuff[1]) << 8) |
            (static_cast<uint32_t>(recvBuff[2]) << 16) | (static_cast<uint32_t>(recvBuff[3]) << 24);
        // The low 16 bits are the content length: bytes 05 00 00 00 announce 5 bytes, two for the
        // ids and three of body. The largest value, 65535, still fits recvBuff.
        const uint32_t len = header & 0xFFFF;
        if (len < 2) {
            LoggerHelper::Error("recv error: content length " + std::to_string(len));
            break;
        }
        if (!readExactly(recvBuff.data(), len)) break;
        auto cmds = Deliver(std::span<const uint8_t>(recvBuff.data(), len));
        std::lock_guard lk(lockobj);
        for (auto& cmd : cmds) m_recvQueue.push_back(std::move(cmd));
    }
    stage_ = Stage::CLOSED;
}

// A known command that decodes gives two entries, the message and then a ByteCmd with the raw
// body; otherwise there is just the ByteCmd. The param byte comes before the cmd byte.
std::vector<GameSocket::CmdPtr> GameSocket::Deliver(std::span<const uint8_t> content) {
    std::vector<CmdPtr> out;
    if (content.size() < 2) return out;
    const uint8_t byParam = content[0];
    const uint8_t byCmd = content[1];
    const std::span<const uint8_t> body = content.subspan(2);
    if (Cmd::CommandFactory::getType(byCmd, byParam)) {
        Zentho::proto::DecodeError err = Zentho::proto::DecodeError::None;
        auto msg = Cmd::Message::Decode(byCmd, byParam, body, &err);
        if (msg)
            out.push_back(std::shared_ptr<Cmd::BaseCmd>(std::move(msg)));
        else
            LoggerHelper::Error(std::string("Deserialize error:") + Zentho::proto::ToString(err));
    } else {
        LoggerHelper::Info("unknown cmd type:" + std::to_string(byCmd) + "," + std::to_string(byParam));
    }
    auto raw = std::make_shared<Cmd::ByteCmd>();
    raw->cmdVal = byCmd;
    raw->paramVal = byParam;
    raw->data.emplace(body.begin(), body.end());
    out.push_back(std::move(raw));
    return out;
}

void GameSocket::sendCmd(CmdPtr cmd) {
    {
        std::lock_guard lk(lockobj);
        m_sendQueue.push_back(std::move(cmd));
    }
    trySendNext();
}

void GameSocket::sendRaw(std::vector<uint8_t> bytes) {
    {
        std::lock_guard lk(lockobj);
        m_sendRawQueue.push_back(std::move(bytes));
    }
    trySendNext();
}

// Raw frames go before commands. sending is tested and set under one lock, so a single caller wins
// and one frame is under way at a time. Encoding runs outside the lock.
void GameSocket::trySendNext() {
    if (m_fd.load() < 0) return;  // nothing can be written before the connect completes
    std::vector<uint8_t> bytes;
    CmdPtr cmd;
    {
        std::lock_guard lk(lockobj);
        if (sending) return;
        if (!m_sendRawQueue.empty()) {
            bytes = std::move(m_sendRawQueue.front());
            m_sendRawQueue.pop_front();
        } else if (!m_sendQueue.empty()) {
            cmd = std::move(m_sendQueue.front());
            m_sendQueue.pop_front();
        } else {
            return;
        }
        sending = true;
    }
    if (cmd) {
        auto frame = Cmd::CmdFrame::Encode(*cmd);
        if (!frame) {
            std::lock_guard lk(lockobj);
            // Left set, the flag would make later calls return early and block all sending.
            sending = false;
            LoggerHelper::Error("send error:command cannot be encoded");
            return;
        }
        bytes = std::move(*frame);
    }
    std::lock_guard lk(lockobj);
    // The slot is free here, because sending stays set until writeChain has taken the previous
    // frame and finished with it.
    pendingWrite_ = std::move(bytes);
    hasPendingWrite_ = true;
    writeCv_.notify_all();
}

void GameSocket::writeChain() {
    for (;;) {
        std::vector<uint8_t> bytes;
        {
            std::unique_lock lk(lockobj);
            writeCv_.wait(lk, [this] { return hasPendingWrite_ || stop_; });
            if (stop_) return;
            bytes = std::move(pendingWrite_);
            hasPendingWrite_ = false;
        }
        size_t off = 0;
        bool ok = true;
        while (off < bytes.size()) {
            // send may accept only part of the frame, so off tracks the rest. MSG_NOSIGNAL makes a
            // broken connection an EPIPE error instead of a SIGPIPE, which by default ends the
            // process.
            ssize_t n = ::send(m_fd.load(), bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            off += static_cast<size_t>(n);
        }
        {
            std::lock_guard lk(lockobj);
            sending = false;
        }
        if (!ok) {
            LoggerHelper::Error(std::string("send error:") + std::strerror(errno));
            continue;
        }
        trySendNext();  // onSendEnd
    }
}

GameSocket::CmdPtr GameSocket::getCmd() {
    Stage expected = Stage::CONNECTED;
    // The exchange succeeds for one call only, so the callback runs once per connection; the one
    // for CLOSED works the same way.
    if (stage_.compare_exchange_strong(expected, Stage::RUNNING)) {
        if (OnConnected) OnConnected();
    }
    expected = Stage::CLOSED;
    if (stage_.compare_exchange_strong(expected, Stage::END)) {
        if (OnClosed) OnClosed();
    }
    // Taken after the callbacks: the mutex is not recursive, and a callback that calls sendCmd
    // locks it too.
    std::lock_guard lk(lockobj);
    if (m_recvQueue.empty()) return nullptr;
    CmdPtr cmd = std::move(m_recvQueue.front());
    m_recvQueue.pop_front();
    return cmd;
}

void GameSocket::Dispose() {
    disposed_ = true;  // ends a connect still in progress
    // shutdown wakes a thread blocked in recv or send but leaves the descriptor open; start or the
    // destructor closes it after joining the read thread.
    if (int fd = m_fd.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace Zentho::net
