/*
 * Stands in for the servers a game client talks to: GamePeer speaks the framed TCP protocol,
 * HttpPeer answers the web, CDN and pack requests. On the TCP side an accept thread starts one
 * Serve thread per connection; it feeds received bytes to a ClientStream, records the preamble and
 * frames under lock_, and sends back what the handler returns. The HTTP routes are set up in the
 * constructor and share the state in Impl under its own lock. On both peers Listen starts the
 * threads and Stop ends and joins them, as the destructors also do.
 */
#include "app/devserver/DevServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "foundation/CommonUtil.h"
#include "foundation/ZipArchive.h"
#include "proto/core/Message.h"

namespace Zentho::devserver {
namespace fs = std::filesystem;

// The header is four bytes, lowest first: the low 16 bits count the body plus the two id bytes,
// and headerFlags is put over them. A 3-byte body without flags gives 05 00 00 00, byParam, byCmd,
// then the body, 9 bytes in all. A body of up to 65533 bytes fits the length field.
std::vector<uint8_t> ServerFrame(uint8_t byCmd, uint8_t byParam, const std::vector<uint8_t>& body,
                                 uint32_t headerFlags) {
    const uint32_t header = (static_cast<uint32_t>(body.size() + 2) & 0xFFFF) | headerFlags;
    std::vector<uint8_t> out(6 + body.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(header >> (8 * i));
    out[4] = byParam;
    out[5] = byCmd;
    std::copy(body.begin(), body.end(), out.begin() + 6);
    return out;
}

// Takes bytes in pieces of whatever size. First comes the text preamble up to and including the
// blank line, then binary frames. Once the stream is broken it stays so and further calls return
// false, but frames cut before the break can still be taken.
bool ClientStream::Feed(const uint8_t* data, size_t size) {
    if (broken_) return false;
    buf_.insert(buf_.end(), data, data + size);
    if (!preambleDone_) {
        static constexpr std::string_view kEnd = "\r\n\r\n";
        // Resume a few bytes back: the end mark may straddle two reads.
        const size_t from = pos_ + (searched_ >= kEnd.size() - 1 ? searched_ - (kEnd.size() - 1) : 0);
        auto it = std::search(buf_.begin() + static_cast<long>(from), buf_.end(), kEnd.begin(), kEnd.end());
        if (it == buf_.end()) {
            // Remembers how much was looked through: after 10 bytes without the mark, the next
            // search starts at byte 7.
            searched_ = buf_.size() - pos_;
            if (searched_ > kMaxPreamble) broken_ = true;
            return !broken_;
        }
        const auto end = it + static_cast<long>(kEnd.size());
        // The check above covers a preamble that has not ended yet; this one covers a preamble
        // whose end arrives in the same read that takes it over the limit.
        if (static_cast<size_t>(end - buf_.begin()) - pos_ > kMaxPreamble) {
            broken_ = true;
            return false;
        }
        preamble_ = std::string(buf_.begin() + static_cast<long>(pos_), end);
        pos_ = static_cast<size_t>(end - buf_.begin());
        preambleDone_ = true;
    }
    // The read that ended the preamble may already hold the first frames, so they are cut in the
    // same call.
    CutFrames();
    return !broken_;
}

void ClientStream::CutFrames() {
    while (buf_.size() - pos_ >= 4) {
        const uint8_t* b = buf_.data() + pos_;
        const uint32_t header = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        // The top bit is no part of the length.
        const uint32_t len = header & 0x7FFFFFFF;
        // The length includes the two id bytes, so less than 2 cannot be a frame. Testing it
        // before the body has arrived stops an oversized header at once, with nothing buffered for
        // it.
        if (len < 2 || len > kMaxFrame) {
            broken_ = true;
            break;
        }
        // An incomplete frame stays in the buffer until a later Feed. With a length of 5, nothing
        // is cut until 9 bytes are there: 4 of header, 2 ids and 3 of body.
        if (buf_.size() - pos_ - 4 < len) break;
        ClientFrame f;
        f.byParam = b[4];
        f.byCmd = b[5];
        f.body.assign(b + 6, b + 4 + len);
        frames_.push_back(std::move(f));
        pos_ += 4 + len;
    }
    // Drop what was read once it is the larger part, so the buffer stays about one frame long.
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(pos_));
        pos_ = 0;
    }
}

// Hands the preamble out once; later calls return none.
std::optional<std::string> ClientStream::TakePreamble() {
    return std::exchange(preamble_, std::nullopt);
}

std::vector<ClientFrame> ClientStream::TakeFrames() {
    return std::exchange(frames_, {});
}

// The connection owns the descriptor. Close only shuts the socket down, and the number is released
// here, when the last holder is gone, so a thread still polling or sending cannot hit a reused
// number.
Connection::~Connection() {
    Close();
    ::close(fd_);
}

// Serve's replies and Broadcast may write at the same time from different threads; writeLock_
// keeps each frame in one piece. False may come after part of the bytes went out.
bool Connection::Send(const std::vector<uint8_t>& bytes) {
    std::lock_guard lk(writeLock_);
    if (closed_) return false;
    const int fd = fd_;
    size_t off = 0;
    while (off < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
    }
    return true;
}

// Takes no writeLock_, so it can also wake a Send that is blocked on a full socket. The exchange
// lets one caller alone do the shutdown.
void Connection::Close() {
    if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

GamePeer::GamePeer(std::string host) : host_(std::move(host)) {}

GamePeer::~GamePeer() {
    Stop();
}

// Returns the bound port, or 0 on failure. Port 0 lets the system choose. A colon in host_ selects
// IPv6; the host must be a numeric address, since inet_pton looks up no names.
uint16_t GamePeer::Listen(uint16_t port) {
    const bool v6 = host_.find(':') != std::string::npos;
    listenFd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return 0;
    int one = 1;
    // Lets a restarted server bind the same port while old connections are still in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, host_.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, host_.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return 0;
    }
    // Reads back the real port, which differs from the argument when that was 0.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return port_;
}

// The accept thread goes first, so no connection can be added after CloseAll. It notices stop_
// within one poll of 50 ms. A second call finds nothing left to do.
void GamePeer::Stop() {
    stop_ = true;
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    CloseAll();
    std::vector<std::thread> threads;
    {
        std::lock_guard lk(lock_);
        // The threads are joined outside lock_, because each Serve needs that lock to sign itself
        // off before it ends.
        threads.swap(threads_);
        finished_.clear();
    }
    for (auto& t : threads) t.join();
}

// Joins the threads whose Serve has signed off, so ended connections do not pile up as unjoined
// threads. The joins come after lock_ is released and are short, as signing off is the last thing
// Serve does.
void GamePeer::Reap() {
    std::vector<std::thread> done;
    {
        std::lock_guard lk(lock_);
        for (const auto id : finished_) {
            auto it =
                std::find_if(threads_.begin(), threads_.end(), [&](auto& t) { return t.get_id() == id; });
            if (it == threads_.end()) continue;
            done.push_back(std::move(*it));
            threads_.erase(it);
        }
        finished_.clear();
    }
    for (auto& t : done) t.join();
}

// Takes effect with the next frame on every connection; a call already running goes on with its
// own copy of the old handler.
void GamePeer::SetHandler(Handler h) {
    std::lock_guard lk(lock_);
    handler_ = std::move(h);
}

void GamePeer::AcceptLoop() {
    while (!stop_) {
        Reap();
        pollfd p{listenFd_, POLLIN, 0};
        // The timeout brings the loop round every 50 ms without a client, to see stop_ and to
        // reap.
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        // Small frames go out at once instead of waiting for earlier data to be acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_shared<Connection>(fd);
        // Held until the thread is in threads_: a Serve that ends at once needs this lock to sign
        // off, so Reap cannot see an id whose thread is not listed yet.
        std::lock_guard lk(lock_);
        connections_.push_back(c);
        ++accepted_;
        threads_.emplace_back([this, c] { Serve(c); });
        changed_.notify_all();
    }
}

// Runs on the connection's own thread until the client leaves, the stream breaks, or Close or Stop
// is called. The shared pointer keeps the socket alive meanwhile.
void GamePeer::Serve(std::shared_ptr<Connection> c) {
    ClientStream stream;
    std::vector<uint8_t> chunk(65536);
    while (!stop_ && !c->closed()) {
        pollfd p{c->fd(), POLLIN, 0};
        const int pr = ::poll(&p, 1, 50);
        if (pr == 0) continue;
        if (pr < 0 && errno == EINTR) continue;
        if (pr < 0) break;
        const ssize_t n = ::recv(c->fd(), chunk.data(), chunk.size(), 0);
        if (n <= 0) break;
        // The result is acted on only after the loop below, so whole frames that came ahead of a
        // broken one are still recorded and answered.
        const bool ok = stream.Feed(chunk.data(), static_cast<size_t>(n));
        if (auto pre = stream.TakePreamble()) {
            std::lock_guard lk(lock_);
            preambles_.push_back(std::move(*pre));
            changed_.notify_all();
        }
        for (auto& f : stream.TakeFrames()) {
            Handler h;
            {
                std::lock_guard lk(lock_);
                // Recorded before the handler runs, so WaitFrames can return while the reply is
                // still to be sent.
                frames_.push_back(f);
                h = handler_;
                changed_.notify_all();
            }
            if (h) {
                // Called without lock_, so a slow handler holds up no other connection and may
                // itself use Frames or Broadcast. An empty result sends nothing.
                auto reply = h(*c, f);
                if (!reply.empty()) c->Send(reply);
            }
        }
        if (!ok) break;  // a broken preamble or client frame ends the connection
    }
    // A finished connection is closed and forgotten; the accept loop joins this thread.
    c->Close();
    std::lock_guard lk(lock_);
    connections_.erase(std::remove(connections_.begin(), connections_.end(), c), connections_.end());
    finished_.push_back(std::this_thread::get_id());
    changed_.notify_all();
}

std::vector<std::string> GamePeer::Preambles() const {
    std::lock_guard lk(lock_);
    return preambles_;
}

std::vector<ClientFrame> GamePeer::Frames() const {
    std::lock_guard lk(lock_);
    return frames_;
}

// n is the total recorded over all connections, not the number of new frames. Returns false when
// the time runs out first.
bool GamePeer::WaitFrames(size_t n, int timeoutMs) const {
    std::unique_lock lk(lock_);
    return changed_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= n; });
}

// Counts accepted connections, ended ones included, whereas ConnectionCount covers those still
// being served.
bool GamePeer::WaitConnections(size_t n, int timeoutMs) const {
    std::unique_lock lk(lock_);
    return changed_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return accepted_ >= n; });
}

size_t GamePeer::ConnectionCount() const {
    std::lock_guard lk(lock_);
    return connections_.size();
}

// Sends from a copy of the list, as a send may block and lock_ should not be held for that. A
// connection that ends meanwhile lives on through the copy; its failed send is passed over.
void GamePeer::Broadcast(const std::vector<uint8_t>& bytes) {
    std::vector<std::shared_ptr<Connection>> cs;
    {
        std::lock_guard lk(lock_);
        cs = connections_;
    }
    for (auto& c : cs) c->Send(bytes);
}

// Shutting the sockets down wakes their Serve threads, which then remove the connections from the
// list themselves.
void GamePeer::CloseAll() {
    std::vector<std::shared_ptr<Connection>> cs;
    {
        std::lock_guard lk(lock_);
        cs = connections_;
    }
    for (auto& c : cs) c->Close();
}

namespace {

// The server's end of the loopback connection from `remotePort` to `localPort`, or -1.
int ConnectionSocket(uint16_t localPort, int remotePort) {
    // Goes through this process's own descriptors after the three standard ones; numbers that are
    // no IPv4 socket are skipped. With server port 8080 and client port 50000, only the end with
    // local 8080 and peer 50000 fits: a client in the same process has them swapped, and the
    // listening socket has no peer.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t n = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != localPort)
            continue;
        n = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) == 0 &&
            ntohs(peer.sin_port) == remotePort)
            return fd;
    }
    return -1;
}

// True once the client has closed its end.
bool PeerClosed(int fd) {
    // The zero timeout makes this a mere look: with nothing pending the client counts as
    // connected.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    char c;
    // Peeking leaves waiting data unread. Zero bytes mean the end of the stream; an error does not
    // count as closed here.
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::vector<uint8_t> BodyOf(const Cmd::Message& m) {
    std::string s = m.Encode();
    return {s.begin(), s.end()};
}

}  // namespace

// Answers three client messages, named by command and parameter: 1/1, 1/2 and 1/5. Others, and
// bodies that do not decode, get an empty result and so no reply.
GamePeer::Handler DefaultHandler(uint16_t gatewayPort) {
    return [gatewayPort](Connection&, const ClientFrame& f) -> std::vector<uint8_t> {
        if (f.byCmd == 1 && f.byParam == 1) {
            auto in = Cmd::Message::Decode(1, 1, f.body);
            auto out = Cmd::Message::Create(1, 1);
            if (!in || !out) return {};
            out->record().setUInt32("version", in->record().getUInt32("version"));
            return ServerFrame(1, 1, BodyOf(*out));
        }
        if (f.byCmd == 1 && f.byParam == 2) {
            auto in = Cmd::Message::Decode(1, 2, f.body);
            // The request 1/2 is answered under another parameter, 1/4. The reply repeats the
            // names sent and gives the loopback address with gatewayPort.
            auto out = Cmd::Message::Create(1, 4);
            if (!in || !out) return {};
            auto& r = out->record();
            r.setString("accName", in->record().getString("pstrName"));
            r.setString("zone", in->record().getString("zoneName"));
            r.setString("nickName", "dev");
            r.setUInt32("loginTempID", 1);
            r.setString("pstrIP", "127.0.0.1");
            r.setUInt32("wdPort", gatewayPort);
            return ServerFrame(1, 4, BodyOf(*out));
        }
        if (f.byCmd == 1 && f.byParam == 5) {
            // The request's body is not read, and the reply goes out with its fields as Create
            // leaves them.
            if (auto out = Cmd::Message::Create(2, 1)) return ServerFrame(2, 1, BodyOf(*out));
        }
        return {};
    };
}

// Empty when the message cannot be created; Send then writes nothing.
std::vector<uint8_t> GameTimeFrame(uint64_t serial) {
    auto out = Cmd::Message::Create(2, 1);
    if (!out) return {};
    out->record().setUInt64("qwGameTime", serial);
    return ServerFrame(2, 1, BodyOf(*out));
}

// The route handlers run on the HTTP server's threads, so the fields below lock are read and
// changed under it. Slow work such as sleeping or reading files is done after copying what is
// needed.
struct HttpPeer::Impl {
    httplib::Server server;
    std::thread thread;
    std::string key;
    // Atomic, because a stalled download polls it without the lock.
    std::atomic<bool> stopping{false};
    mutable std::mutex lock;
    std::string cdnFolder;
    int cdnNum = 1;
    // Keyed, like requests, by the path that follows "release/data/".
    std::map<std::string, Fault> faults;
    std::map<std::string, size_t> requests;
    size_t totalRequests = 0;
    std::string packPath;
    std::string packText;
    uint64_t packSize = 0;
    bool packCut = false;
    // One entry per GET of the pack, empty when it had no Range header.
    std::vector<std::string> packRanges;
    int newConnectionDelayMs = 0;
    std::set<std::pair<std::string, int>> connections;  // remote address and port of each one seen
};

namespace {
// The signature is the MD5 of the query before the last "&sign=" with "&key=" and the key added:
// "a=1&sign=S" passes when S is the MD5 of "a=1&key=K" for key K. A request without a signature
// passes only when no key is set.
bool QuerySigned(const std::string& target, const std::string& key) {
    const size_t q = target.find('?');
    const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    const size_t s = query.rfind("&sign=");
    if (s == std::string::npos) return key.empty();
    return Zentho::util::CommonUtil::Md5Sum(query.substr(0, s) + "&key=" + key) == query.substr(s + 6);
}

// A CDN path may name files under the folder only.
bool SafeCdnPath(const std::string& p) {
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t e = p.find('/', start);
        std::string part = p.substr(start, e == std::string::npos ? std::string::npos : e - start);
        // "a/b" passes; "a//b", "a/", "./a" and "a/../b" are refused.
        if (part.empty() || part == "." || part == "..") return false;
        if (e == std::string::npos) return true;
        start = e + 1;
    }
}
}  // namespace

// May be called while the server runs. /serverlist then reports the new number, and CDN requests
// under another number get 404.
void HttpPeer::ServeCdn(std::string folder, int cdnNum) {
    std::lock_guard lock(impl_->lock);
    impl_->cdnFolder = std::move(folder);
    impl_->cdnNum = cdnNum;
}

// The fault stays on the path for every request until it is replaced or cleared with None.
void HttpPeer::SetFault(const std::string& path, Fault fault) {
    std::lock_guard lock(impl_->lock);
    if (fault == Fault::None)
        impl_->faults.erase(path);
    else
        impl_->faults[path] = fault;
}

// Whatever can fail happens before the lock, so a false return leaves the former pack in place.
// The size and MD5 are taken now, so the file must not change while it is served. cutFirst applies
// to the next GET only.
bool HttpPeer::ServePack(const std::string& zipPath, bool cutFirst) {
    std::string text;
    std::error_code ec;
    const auto size = fs::file_size(zipPath, ec);
    if (ec) return false;
    try {
        const Zentho::util::ZipReader reader(zipPath);
        text = Zentho::util::CommonUtil::Md5File(zipPath) + "," + std::to_string(reader.Count());
    } catch (const std::exception&) {
        return false;
    }
    std::lock_guard lock(impl_->lock);
    impl_->packPath = zipPath;
    impl_->packText = std::move(text);
    impl_->packSize = size;
    impl_->packCut = cutFirst;
    return true;
}

std::vector<std::string> HttpPeer::PackRanges() const {
    std::lock_guard lock(impl_->lock);
    return impl_->packRanges;
}

// Counts requests that ended in 404 as well.
size_t HttpPeer::CdnRequests() const {
    std::lock_guard lock(impl_->lock);
    return impl_->totalRequests;
}

size_t HttpPeer::CdnRequests(const std::string& path) const {
    std::lock_guard lock(impl_->lock);
    auto it = impl_->requests.find(path);
    return it == impl_->requests.end() ? 0 : it->second;
}

HttpPeer::HttpPeer(std::string signKey) : impl_(std::make_unique<Impl>()) {
    impl_->key = std::move(signKey);
    // One request per connection unless KeepConnections: Stop never waits out an idle keep-alive connection.
    impl_->server.set_keep_alive_max_count(1);
    // Delays the first request from each remote address and port. Later requests on a kept
    // connection come from the same pair and pass at once. The sleep is outside the lock, so other
    // requests go on.
    impl_->server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        int delay = 0;
        {
            std::lock_guard lock(impl_->lock);
            if (impl_->connections.insert({req.remote_addr, req.remote_port}).second)
                delay = impl_->newConnectionDelayMs;
        }
        if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // Unhandled passes the request on to the routes below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    impl_->server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        // For "/echo?a=1" the mark is at 5 and the text from 6 on, "a=1", is returned. Without a
        // question mark, npos + 1 wraps to 0 and the whole target comes back.
        std::string q = req.target.substr(std::min(req.target.size(), req.target.find('?') + 1));
        res.set_content(q, "text/plain");
    });
    // Answers after ?ms= milliseconds (at most 2 s): a request that is still in flight.
    impl_->server.Get("/slow", [](const httplib::Request& req, httplib::Response& res) {
        int ms = req.has_param("ms") ? std::atoi(req.get_param_value("ms").c_str()) : 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(ms, 0, 2000)));
        res.set_content("slow", "text/plain");
    });
    impl_->server.Get("/serverlist", [this](const httplib::Request& req, httplib::Response& res) {
        if (!QuerySigned(req.target, impl_->key)) {
            res.set_content(R"({"errcode":1,"stat":"bad sign"})", "application/json");
            return;
        }
        int num = 1;
        {
            std::lock_guard lock(impl_->lock);
            num = impl_->cdnNum;
        }
        // Built per request from port_, so the addresses are right even when the system chose the
        // port.
        const std::string base = "http://127.0.0.1:" + std::to_string(port_);
        res.set_content(R"({"errcode":0,"stat":0,"data":{"apiUrl":")" + base + R"(/api","commurl":")" + base +
                            R"(/comm","other_url":")" + base + R"(/pack","forceUpdate":"1","cdnUrl":")" +
                            base + R"(/cdn","cdnnum":")" + std::to_string(num) + R"(","zcdnnum":"1"}})",
                        "application/json");
    });
    impl_->server.Get(R"(/cdn(\d+)/appres/([a-z]+)/release/data/(.+))", [this](const httplib::Request& req,
                                                                               httplib::Response& res) {
        const std::string path = req.matches[3];
        std::string folder;
        Fault fault = Fault::None;
        {
            std::lock_guard lock(impl_->lock);
            folder = impl_->cdnFolder;
            // Counted before any check, so refused and missing paths show up in CdnRequests too.
            ++impl_->totalRequests;
            ++impl_->requests[path];
            auto it = impl_->faults.find(path);
            if (it != impl_->faults.end()) fault = it->second;
            // From here on an empty folder means "not found": a wrong CDN number, a refused path
            // and an unreadable file all end in the same 404.
            if (std::to_string(impl_->cdnNum) != std::string(req.matches[1])) folder.clear();
        }
        std::string body;
        if (!folder.empty() && SafeCdnPath(path)) {
            std::ifstream in(folder + "/" + path, std::ios::binary);
            if (in)
                body.assign(std::istreambuf_iterator<char>(in), {});
            else
                folder.clear();
        } else {
            folder.clear();
        }
        if (folder.empty() || fault == Fault::NotFound) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // Changes the middle byte and keeps the length, so a client notices it by checksum but not
        // by size. In a 10-byte file it is the byte at index 5.
        if (fault == Fault::WrongBytes && !body.empty()) body[body.size() / 2] ^= 0x5a;
        if (fault == Fault::Stall || fault == Fault::Cut) {
            // The provider runs after this handler has returned, so it shares ownership of the
            // body.
            auto shared = std::make_shared<std::string>(std::move(body));
            const int remotePort = req.remote_port;
            res.set_content_provider(
                shared->size(), "application/octet-stream",
                [this, shared, fault, remotePort](size_t offset, size_t, httplib::DataSink& sink) {
                    // The answer announces the full size but sends half. For 100 bytes, 50 go out;
                    // the next call comes with offset 50 and goes on to the fault.
                    const size_t half = shared->size() / 2;
                    if (offset < half) {
                        sink.write(shared->data() + offset, half - offset);
                        return true;
                    }
                    if (fault == Fault::Cut) return false;
                    // Silent, the connection open, until the client gives up or the server stops.
                    const int fd = ConnectionSocket(port_, remotePort);
                    // Without a socket to watch, only Stop ends the wait.
                    while (!impl_->stopping && (fd < 0 || !PeerClosed(fd)))
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return false;
                });
            return;
        }
        res.set_content(body, "application/octet-stream");
    });
    impl_->server.Get("/pack.txt", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(impl_->lock);
        if (impl_->packPath.empty()) {
            res.status = 404;
            return;
        }
        res.set_content(impl_->packText, "text/plain");
    });
    // Streams from the file (HEAD reads nothing); the server cuts the asked range out of it.
    impl_->server.Get("/pack.zip", [this](const httplib::Request& req, httplib::Response& res) {
        std::string path;
        uint64_t size = 0;
        bool cut = false;
        {
            std::lock_guard lock(impl_->lock);
            path = impl_->packPath;
            size = impl_->packSize;
            // HEAD requests come through this route too; they are not recorded and do not use up
            // the cut.
            if (req.method == "GET") {
                impl_->packRanges.push_back(req.get_header_value("Range"));
                std::fprintf(stderr, "devserver: GET /pack.zip%s%s\n",
                             req.has_header("Range") ? " Range " : "", req.get_header_value("Range").c_str());
                cut = impl_->packCut;
                impl_->packCut = false;
            }
        }
        if (path.empty()) {
            res.status = 404;
            return;
        }
        auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
        // Zero means not set yet. The first call fixes the end: for offset 1000 and length 2000 it
        // is 3000, or 2000 when cut. Later calls, with a higher offset, keep it.
        auto end = std::make_shared<size_t>(0);
        res.set_content_provider(static_cast<size_t>(size), "application/zip",
                                 [file, end, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // A cut answer stops after half of what was asked.
                                     if (*end == 0) *end = cut ? offset + length / 2 : offset + length;
                                     if (offset >= *end) return false;
                                     char buf[1 << 16];
                                     // A read that ran into the end of the file leaves the stream
                                     // failed, and seekg would then do nothing.
                                     file->clear();
                                     file->seekg(static_cast<std::streamoff>(offset));
                                     // At most 64 KiB go out per call; the server calls again for
                                     // the rest.
                                     const size_t want = std::min({length, sizeof buf, *end - offset});
                                     file->read(buf, static_cast<std::streamsize>(want));
                                     const auto got = static_cast<size_t>(file->gcount());
                                     if (got == 0) return false;
                                     return sink.write(buf, got);
                                 });
    });
    impl_->server.Get("/sign", [this](const httplib::Request& req, httplib::Response& res) {
        // The signature covers the query exactly as sent, before "&sign=".
        const std::string target = req.target;
        const size_t q = target.find('?');
        const std::string query = q == std::string::npos ? "" : target.substr(q + 1);
        const size_t s = query.rfind("&sign=");
        bool ok = false;
        // Unlike QuerySigned, a request without a signature fails here even when no key is set.
        if (s != std::string::npos) {
            const std::string signedPart = query.substr(0, s);
            const std::string sign = query.substr(s + 6);
            ok = Zentho::util::CommonUtil::Md5Sum(signedPart + "&key=" + impl_->key) == sign;
        }
        res.set_content(ok ? R"({"errcode":0,"stat":"ok","data":{}})" : R"({"errcode":1,"stat":"bad sign"})",
                        "application/json");
    });
}

HttpPeer::~HttpPeer() {
    Stop();
}

// Binds to loopback only and returns 0 on failure. Binding on the caller's thread reports a taken
// port directly and sets port_ before a handler can read it.
uint16_t HttpPeer::Listen(uint16_t port) {
    if (port == 0) {
        int p = impl_->server.bind_to_any_port("127.0.0.1");
        if (p <= 0) return 0;
        port_ = static_cast<uint16_t>(p);
    } else {
        if (!impl_->server.bind_to_port("127.0.0.1", port)) return 0;
        port_ = port;
    }
    // The wait below makes sure the server is up on return, so a Stop straight after has a running
    // server to stop.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

// Call it before Listen, since the server's threads read these settings without a lock.
void HttpPeer::KeepConnections(int newConnectionDelayMs) {
    impl_->server.set_keep_alive_max_count(1000);
    // An idle kept connection is dropped after one second, which bounds how long Stop may wait for
    // it.
    impl_->server.set_keep_alive_timeout(1);
    // A reply's head and body go out as separate writes: without this the second waits for the client's
    // delayed acknowledgement on a kept connection.
    impl_->server.set_tcp_nodelay(true);
    std::lock_guard lock(impl_->lock);
    impl_->newConnectionDelayMs = std::clamp(newConnectionDelayMs, 0, 2000);
}

// Counts distinct remote address and port pairs seen so far, so a client that reuses its
// connection adds one however many requests it makes.
size_t HttpPeer::Connections() const {
    std::lock_guard lock(impl_->lock);
    return impl_->connections.size();
}

void HttpPeer::Stop() {
    if (!impl_) return;
    // Set first: a stalled download occupies a server thread until it sees this flag, and the join
    // below would wait for it.
    impl_->stopping = true;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace Zentho::devserver
