#pragma once
// A loopback HTTP peer that answers each request with a scripted reply: a head, a body, then filler bytes
// (a counted amount or until the client hangs up), sent at full speed or as a drip. It closes each connection
// after its reply and counts every body byte it sent, so tests can tell how far a client let it go.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testpeer {

struct Reply {
    std::string head = "HTTP/1.1 200 OK\r\n";  // status line and headers, each ending in CRLF
    std::string body;                          // sent first
    std::int64_t filler = 0;                   // then this many filler bytes ...
    bool endless = false;                      // ... or filler until the client goes away
    char fill = 'x';
    std::size_t dripBytes = 0;  // > 0: the filler goes out this many bytes at a time ...
    int dripEveryMs = 0;        // ... this far apart
};

inline Reply Ok(std::string body) {
    Reply r;
    r.head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r.body = std::move(body);
    return r;
}

class HostileHttpPeer {
  public:
    using Route = std::function<Reply(const std::string& path)>;

    explicit HostileHttpPeer(Route route) : route_(std::move(route)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }
    ~HostileHttpPeer() {
        stop_ = true;
        acceptor_.join();
        // Joined without the lock: a worker still reading its request takes it to record the path.
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mu_);
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
        ::close(listener_);
    }
    HostileHttpPeer(const HostileHttpPeer&) = delete;
    HostileHttpPeer& operator=(const HostileHttpPeer&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Body and filler bytes handed to the socket so far, over every connection.
    std::int64_t bodyBytesSent() const { return sent_.load(); }
    int requests() const { return requests_.load(); }
    std::vector<std::string> paths() const {
        std::lock_guard lock(mu_);
        return paths_;
    }

  private:
    void AcceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mu_);
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    }

    bool Send(int fd, const char* p, std::size_t n) {
        while (n > 0) {
            if (stop_) return false;
            pollfd w{fd, POLLOUT, 0};
            if (::poll(&w, 1, 20) <= 0) continue;
            const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        return true;
    }

    void Serve(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
            pollfd r{fd, POLLIN, 0};
            if (::poll(&r, 1, 20) <= 0) continue;
            const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
            if (k <= 0) break;
            request.append(buf, static_cast<std::size_t>(k));
        }
        const std::size_t sp = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp + 1);
        const std::string path =
            sp == std::string::npos || sp2 == std::string::npos ? "" : request.substr(sp + 1, sp2 - sp - 1);
        {
            std::lock_guard lock(mu_);
            paths_.push_back(path);
        }
        ++requests_;
        const Reply reply = route_(path);
        std::string head = reply.head + "Connection: close\r\n\r\n";
        bool ok = Send(fd, head.data(), head.size()) && Send(fd, reply.body.data(), reply.body.size());
        if (ok) sent_ += static_cast<std::int64_t>(reply.body.size());
        const std::size_t piece = reply.dripBytes > 0 ? reply.dripBytes : 65536;
        const std::string filler(piece, reply.fill);
        std::int64_t left = reply.filler;
        while (ok && !stop_ && (reply.endless || left > 0)) {
            const std::size_t n =
                reply.endless ? piece : static_cast<std::size_t>(std::min<std::int64_t>(left, piece));
            ok = Send(fd, filler.data(), n);
            if (ok) sent_ += static_cast<std::int64_t>(n);
            left -= static_cast<std::int64_t>(n);
            if (reply.dripEveryMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.dripEveryMs));
        }
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    Route route_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> sent_{0};
    std::atomic<int> requests_{0};
    mutable std::mutex mu_;
    std::vector<std::thread> workers_;
    std::vector<std::string> paths_;
    std::thread acceptor_;
};

}  // namespace testpeer
