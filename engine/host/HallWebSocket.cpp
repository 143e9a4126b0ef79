// The only file that includes Beast (it compiles slowly): the hall client and the loopback hall server.

#include "engine/host/HallWebSocket.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/detail/hybi13.hpp>
#include <boost/beast/websocket/detail/utf8_checker.hpp>

#include "engine/core/EnvSetting.h"
#include "engine/loop/Player.h"

namespace Engine {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::optional<HallWebSocket::Address> HallWebSocket::ParseLocalAddress(const std::string& url) {
    constexpr std::string_view scheme = "ws://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string_view rest = std::string_view(url).substr(scheme.size());
    Address a;
    std::string_view hostPart;
    if (rest.starts_with("[::1]")) {
        a.host = "::1";
        rest.remove_prefix(5);
    } else {
        std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        hostPart = rest.substr(0, colon);
        if (hostPart != "localhost" && hostPart != "127.0.0.1") return std::nullopt;
        a.host = "127.0.0.1";
        rest.remove_prefix(colon);
    }
    // Both branches leave `rest` at the character after the host. "[::1]/x" stops here because the
    // port is mandatory.
    if (!rest.starts_with(":")) return std::nullopt;
    rest.remove_prefix(1);
    std::size_t slash = rest.find('/');
    std::string_view portText = rest.substr(0, slash);
    unsigned port = 0;
    // The number must use up the whole text before the slash: "80x" leaves `end` short and is
    // refused, as are an empty port, 0 and 65536.
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || portText.empty() || port < 1 ||
        port > 65535)
        return std::nullopt;
    a.port = static_cast<std::uint16_t>(port);
    a.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // The target is written into the upgrade request's first line: a blank or a line break there would
    // forge the request.
    for (unsigned char c : a.target)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    return a;
}

namespace {

constexpr std::uint8_t kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9,
                       kPong = 0xA;
// What a queued notification costs besides its payload: the closure, the function wrapper, the queue node.
constexpr std::size_t kEntryCost = 256;
// Room offered to one read. A longer frame is collected in the input buffer over several reads.
constexpr std::size_t kReadChunk = 64 * 1024;
// Our frames (pongs, pings, the close) waiting to be written: past this a peer that does not read them
// gets nothing more read either.
constexpr std::size_t kSendBytes = 64 * 1024;

// Close codes a peer may send: the defined ones (1004-1006 and 1015 are never sent) and those for
// libraries and applications.
bool ValidCloseCode(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Looks for one token in a comma-separated header value, ignoring case and surrounding blanks:
// "keep-alive, Upgrade" contains "upgrade". A plain comparison would refuse such a Connection
// header.
bool ContainsToken(beast::string_view list, beast::string_view token) {
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        beast::string_view item = list.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (beast::iequals(item, token)) return true;
        if (comma == beast::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// The client side of the hall protocol over one TCP connection, run on the worker's io_context. Beast
// reads the upgrade reply; the frames are read here so that every bound and violation is seen at once.
class BeastHallSocket : public HallWebSocket {
  public:
    BeastHallSocket(Address address, Handlers handlers, Limits limits)
        : address_(std::move(address)),
          limits_(limits),
          shared_(std::make_shared<Shared>()),
          rng_(std::random_device{}()) {
        shared_->handlers = std::move(handlers);
        // Both budgets are at least 1. With 0, Drain would stop before its first notification and
        // post itself again in every frame without getting anywhere.
        shared_->perFrame = std::max<std::size_t>(1, limits_.messagesPerFrame);
        shared_->frameBytes = std::max<std::size_t>(1, limits_.frameBytes);
    }
    // Close joins the worker, so no completion handler holding `this` can run once the members are
    // being destroyed.
    ~BeastHallSocket() override { Close(); }

    // Works once: a call in another state than New does nothing. The exception comes before the
    // state changes or the thread starts, so a failed call leaves the socket New.
    void Connect() override {
        if (state_ != State::New) return;
        player_ = Player::Current();
        if (!player_) throw std::logic_error("the hall socket needs a running Player");
        shared_->player = player_;
        state_ = State::Connecting;
        // The worker waits for work while reading is paused and no timer runs (the idle time is off).
        work_.emplace(ioc_.get_executor());
        // Queued before the thread exists, so that the connection attempt and its timer are
        // started on the worker, the thread that owns them.
        asio::post(ioc_, [this] { Start(); });
        worker_ = std::thread([this] { ioc_.run(); });
    }

    // An open socket sends a close frame and waits, at most the close time, for the hall to drop the
    // connection; otherwise the connection is dropped at once.
    void Close() override {
        // Cleared first, so notifications still waiting are discarded and no handler is called
        // from here on, not even for the close handshake below.
        shared_->alive = false;
        if (worker_.joinable()) {
            // The phase belongs to the worker, so the decision is made there. If the worker
            // already ran out of work, this call is never run and the join returns at once.
            asio::post(ioc_, [this] {
                if (phase_ != Phase::Open) return Finish();
                Send(kClose, std::string{static_cast<char>(1000 >> 8), static_cast<char>(1000 & 0xFF)});
                BeginClosing();
            });
            // Returns when Finish has released the work guard, the timers and the socket. In the
            // worst case the main thread is blocked here for the close time.
            worker_.join();
        }
        state_ = State::Closed;
    }

    // Changes to Open or Closed arrive with the queued notification, so the answer agrees with the
    // handlers called so far and can lag behind the connection itself.
    State state() const override { return state_; }
    std::size_t queuedBytes() const override { return shared_->queued; }
    bool readingPaused() const override { return paused_ || sendBlocked_; }

  private:
    // The worker's own view of the connection, ahead of the public State. Closing means that
    // nothing more is delivered from the hall and only the end of the connection, or the deadline,
    // is awaited.
    enum class Phase { Connecting, Open, Closing, Done };
    struct Shared;
    using Notification = std::function<void(BeastHallSocket&, Shared&)>;
    // What both threads need. A Drain already posted to the Player holds its own reference, so
    // this outlives a socket that was destroyed in the meantime.
    struct Shared {
        Handlers handlers;
        std::atomic<bool> alive{true};
        std::atomic<std::size_t> queued{0};
        std::mutex mutex;
        std::deque<std::pair<Notification, std::size_t>> waiting;  // with its cost
        // True while a Drain is posted or running, guarded by the mutex; it keeps the number of
        // posted drains at one however many notifications arrive.
        bool drainPosted = false;
        std::size_t perFrame = 1;
        std::size_t frameBytes = 1;
        Player* player = nullptr;
    };
    using Clock = std::chrono::steady_clock;

    // Runs `fn` on the main thread unless the socket was closed in between; `cost` bytes count against
    // the queue bound until then.
    template <class F>
    void Deliver(F fn, std::size_t cost = kEntryCost) {
        // The cost is counted before the entry becomes visible, otherwise the main thread could
        // subtract it first and wrap the unsigned counter.
        auto shared = shared_;
        shared->queued += cost;
        // The bound stops further reading and refuses nothing. With a bound of 1000, 900 queued
        // and a cost of 300, the entry is still queued, the total is 1200, and reading waits until
        // Drain brings it below 1000.
        if (shared->queued >= limits_.queueBytes) {
            paused_ = true;
            // The main thread may have drained everything in between; then nobody would resume us.
            if (shared->queued < limits_.queueBytes) paused_ = false;
        }
        std::lock_guard lock(shared->mutex);
        shared->waiting.emplace_back(Notification(std::move(fn)), cost);
        if (!shared->drainPosted) {
            shared->drainPosted = true;
            player_->Post([this, shared] { Drain(this, shared); });
        }
    }

    // Main thread: at most the frame's budget of notifications; the rest wait for the next frame. `self`
    // is used only while the socket is alive (it is closed on this thread).
    static void Drain(BeastHallSocket* self, const std::shared_ptr<Shared>& shared) {
        std::size_t spent = 0;  // the cost of what this frame handled: large messages take more frames
        for (std::size_t handled = 0;; ++handled) {
            std::pair<Notification, std::size_t> next;
            {
                std::lock_guard lock(shared->mutex);
                if (shared->waiting.empty()) {
                    // Cleared under the same lock as the check for empty. An entry added just
                    // before is seen by this loop, and one added just after posts a new Drain, so
                    // none is stranded.
                    shared->drainPosted = false;
                    return;
                }
                // The budgets are checked before an entry is taken, so even one larger than the
                // whole byte budget gets through. With frameBytes 1000 and three entries of 700,
                // two run (spent is 700, then 1400) and the third waits. After a close the budgets
                // no longer apply and the rest is discarded in one go.
                if ((handled >= shared->perFrame || spent >= shared->frameBytes) && shared->alive) break;
                next = std::move(shared->waiting.front());
                shared->waiting.pop_front();
            }
            spent += next.second;
            shared->queued -= next.second;
            // Must come before the first use of `self`, which may already be destroyed when
            // `alive` is false.
            if (!shared->alive) continue;
            // Only posted, because reading belongs to the worker. Several of these may pile up
            // while the flag is still set; Resume checks again and ignores the surplus.
            if (self->paused_ && shared->queued < self->limits_.queueBytes)
                asio::post(self->ioc_, [self] { self->Resume(); });
            // A handler may close or destroy the socket. The next round then finds `alive` false
            // and touches nothing but the shared part.
            next.first(*self, *shared);
        }
        // The drainPosted flag stays true across this hand-over, so Deliver does not post a second
        // Drain beside it.
        shared->player->Post([self, shared] { Drain(self, shared); });
    }

    // Checks the bound again because more may have been queued since Drain posted this. The
    // silence clock restarts, as the time spent paused says nothing about the hall. If a read is
    // still under way, its completion calls Pump.
    void Resume() {
        if (!paused_ || shared_->queued >= limits_.queueBytes) return;
        paused_ = false;
        Touch();
        if (phase_ == Phase::Open && !readPending_) Pump();
    }

    // One deadline spans the TCP connect, the upgrade request and the reply. The phase is checked
    // on expiry because the timer may already have fired when OnUpgradeReply cancels it.
    void Start() {
        Arm(deadline_, limits_.connectMs, [this] {
            if (phase_ == Phase::Connecting)
                Fail("hall connect timed out after " + std::to_string(limits_.connectMs) + " ms", false);
        });
        tcp::endpoint ep(asio::ip::make_address(address_.host), address_.port);
        sock_.async_connect(ep, [this](beast::error_code ec) {
            // After a timeout or a Close the aborted operation still completes; the phase is then
            // Done and there is nothing left to report.
            if (phase_ != Phase::Connecting) return;
            if (ec) return Fail(ec.message(), false);
            SendUpgrade();
        });
    }

    void SendUpgrade() {
        websocket::detail::sec_ws_key_type key;
        websocket::detail::make_sec_ws_key(key);
        // Kept because the accept value in the reply is computed from this key.
        key_ = std::string(key.data(), key.size());
        // An IPv6 address needs brackets in the Host header, while make_address in Start takes it
        // without them.
        const std::string host = address_.host == "::1" ? "[::1]" : address_.host;
        // A member and no local: async_write only refers to the bytes, which must stay in place
        // until it completes.
        request_ = "GET " + address_.target + " HTTP/1.1\r\nHost: " + host + ":" +
                   std::to_string(address_.port) +
                   "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_ +
                   "\r\nSec-WebSocket-Version: 13\r\n\r\n";
        asio::async_write(sock_, asio::buffer(request_), [this](beast::error_code ec, std::size_t) {
            if (phase_ != Phase::Connecting) return;
            if (ec) return Fail(ec.message(), false);
            reply_.emplace();
            // A reply whose header goes past 16 KiB fails the read, so an endless header cannot
            // grow the buffer.
            reply_->header_limit(16 * 1024);
            // Reads through `in_`, so frames the hall sent right behind its reply stay there for
            // the first Pump.
            beast::http::async_read(sock_, in_, *reply_, [this](beast::error_code rec, std::size_t) {
                if (phase_ != Phase::Connecting) return;
                if (rec) return Fail(rec.message(), false);
                OnUpgradeReply();
            });
        });
    }

    // Accepts the reply only with status 101, both upgrade headers and the accept value derived
    // from our key, which shows that the answer belongs to this request and is no replayed or
    // ordinary HTTP reply.
    void OnUpgradeReply() {
        const auto& res = reply_->get();
        websocket::detail::sec_ws_accept_type accept;
        websocket::detail::make_sec_ws_accept(accept, key_);
        const bool ok =
            res.result() == beast::http::status::switching_protocols &&
            beast::iequals(res[beast::http::field::upgrade], "websocket") &&
            ContainsToken(res[beast::http::field::connection], "upgrade") &&
            res[beast::http::field::sec_websocket_accept] == beast::string_view(accept.data(), accept.size());
        // `res` refers into the parser, so the parser may go only after the checks.
        reply_.reset();
        if (!ok) return Fail("hall upgrade refused", false);
        deadline_.cancel();
        phase_ = Phase::Open;
        // The state is set inside the notification, on the main thread, so it is Open by the time
        // onOpen runs and not earlier.
        Deliver([](BeastHallSocket& s, Shared& sh) {
            s.state_ = State::Open;
            if (sh.handlers.onOpen) sh.handlers.onOpen();
        });
        Touch();
        // The first look comes after half the idle time, when a ping may be due. An idle time of 0
        // leaves the timer off.
        if (limits_.idleMs > 0) ArmIdle(std::max<std::uint32_t>(1, limits_.idleMs / 2));
        Pump();
    }

    // Handles the frames already read, then reads more, unless paused or done. A read that ended the
    // connection is reported after the frames before it.
    void Pump() {
        while (phase_ == Phase::Open && !paused_ && !sendBlocked_ && NextFrame()) {
        }
        // NextFrame can start the closing, which calls Pump itself and may leave a read running. A
        // second read beside it would use the same buffer.
        if (phase_ == Phase::Done || readPending_) return;
        // Without a new read the kernel's receive buffer fills and TCP slows the hall down. Resume
        // or WriteNext calls Pump again.
        if (phase_ == Phase::Open && (paused_ || sendBlocked_)) return;
        // Reached only when no whole frame is left. If the hall sent its close frame and then
        // dropped the connection, the phase is already Closing and Fail ends quietly without an
        // error.
        if (endError_) return Fail(*endError_, false);
        readPending_ = true;
        sock_.async_read_some(in_.prepare(kReadChunk), [this](beast::error_code ec, std::size_t n) {
            readPending_ = false;
            if (phase_ == Phase::Done) return;
            // Bytes can arrive together with an error, so they are kept before the error is looked
            // at.
            in_.commit(n);
            if (phase_ == Phase::Closing) {
                in_.consume(in_.size());  // nothing after a close or a violation is read
                if (ec) return Finish();
                return Pump();
            }
            if (ec) endError_ = ec.message();
            Pump();
        });
    }

    // One frame from the buffer; false when it holds no whole frame (or a violation ended reading).
    bool NextFrame() {
        // flat_buffer holds its content in one piece, so a frame can be read through a plain
        // pointer. The pointer is good until the buffer is next prepared or its space reused.
        const auto data = in_.data();
        const auto* p = static_cast<const std::uint8_t*>(data.data());
        const std::size_t n = data.size();
        if (n < 2) return false;
        const bool fin = p[0] & 0x80;
        const std::uint8_t op = p[0] & 0x0F;
        if (p[0] & 0x70) return Violation("reserved bits set in a hall frame");
        // Under the WebSocket protocol only the client masks its frames.
        if (p[1] & 0x80) return Violation("masked frame from the hall");
        if (op > kBinary && op != kClose && op != kPing && op != kPong)
            return Violation("reserved opcode " + std::to_string(op) + " from the hall");
        std::size_t header = 2;
        std::uint64_t len = p[1] & 0x7F;
        if (len == 126) {
            if (n < 4) return false;
            // Lengths are big-endian: the bytes 126, 0x01, 0x00 mean 256. The shortest form is
            // required, so 100 written in this form is a violation.
            len = (std::uint64_t{p[2]} << 8) | p[3];
            header = 4;
            if (len < 126) return Violation("non-minimal length in a hall frame");
        } else if (len == 127) {
            if (n < 10) return false;
            len = 0;
            for (int i = 2; i < 10; ++i) len = (len << 8) | p[i];
            header = 10;
            if (len >> 63) return Violation("hall frame length out of range");
            if (len <= 0xFFFF) return Violation("non-minimal length in a hall frame");
        }
        const bool control = op >= kClose;
        // Control frames must be whole and carry at most 125 bytes. Send relies on this when it
        // echoes a ping's payload behind a one-byte length.
        if (control && (!fin || len > 125))
            return Violation("fragmented or long control frame from the hall");
        if (!control) {
            // A fragmented message is a text or binary frame followed by continuations until one
            // has the final bit. Control frames may come in between and leave this state alone.
            if (op == kContinuation && !inMessage_) return Violation("continuation frame without a message");
            if (op != kContinuation && inMessage_) return Violation("new message inside a fragmented one");
            // Judged from the header, before the payload is buffered, and over all fragments: with
            // a maximum of 1000, a fragment of 500 after one of 600 is refused at 1100. Testing
            // `len` alone first keeps the sum from wrapping.
            if (len > limits_.maxFrame || message_.size() + len > limits_.maxFrame) return TooBig();
        }
        // `n` is at least `header` here, so the subtraction cannot wrap, whereas `header + len`
        // could for a huge length.
        if (n - header < len) return false;
        // A pong waits while our earlier frames are not written: the ping stays unread.
        if (op == kPing && outBytes_ >= kSendBytes) {
            // The ping stays in the buffer and is parsed again once WriteNext has brought the
            // backlog down.
            sendBlocked_ = true;
            return false;
        }
        // Only a whole frame is a sign of life: bytes that never complete one are silence.
        Touch();
        const char* payload = reinterpret_cast<const char*>(p + header);
        const std::size_t size = static_cast<std::size_t>(len);
        switch (op) {
            case kPing:
                Send(kPong, std::string(payload, size));
                break;
            case kPong:
                break;
            case kClose:
                OnClose(payload, size);
                // OnClose has emptied the buffer or ended the connection, so the consume below
                // must not run.
                return false;
            default:
                if (op != kContinuation) {
                    inMessage_ = true;
                    messageText_ = op == kText;
                }
                message_.append(payload, size);
                // OnMessage fails only through a violation, which has already emptied the buffer.
                if (fin && !OnMessage()) return false;
        }
        // Last, because `payload` points into these bytes.
        in_.consume(header + size);
        return true;
    }

    // Hands over the collected message and leaves `message_` empty for the next one. UTF-8 is
    // checked on the whole text, since a character may be split between fragments: 0xC3 ending one
    // and 0xA9 starting the next are one valid letter.
    bool OnMessage() {
        inMessage_ = false;
        std::string message;
        message.swap(message_);
        if (messageText_) {
            if (!websocket::detail::check_utf8(message.data(), message.size()))
                return Violation("invalid UTF-8 in a hall text frame");
            // Uses the capacity, the memory really held, and is taken before the move below
            // empties the string.
            const std::size_t cost = message.capacity() + kEntryCost;
            Deliver(
                [text = std::move(message)](BeastHallSocket&, Shared& sh) {
                    if (sh.handlers.onText) sh.handlers.onText(text);
                },
                cost);
        } else {
            std::vector<std::uint8_t> bytes(message.begin(), message.end());
            const std::size_t cost = bytes.capacity() + kEntryCost;
            Deliver(
                [bytes = std::move(bytes)](BeastHallSocket&, Shared& sh) {
                    if (sh.handlers.onBytes) sh.handlers.onBytes(bytes);
                },
                cost);
        }
        return true;
    }

    void OnClose(const char* payload, std::size_t size) {
        if (size == 1) return (void)Violation("hall close frame of one byte");
        // 1005 stands for a close frame without a code. It is only reported locally;
        // ValidCloseCode refuses it when it comes over the wire.
        int code = 1005;
        std::string reason;
        if (size >= 2) {
            // The code is two bytes, high byte first: 0x03 0xE8 is 1000. What follows is the
            // reason.
            code = (static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]);
            if (!ValidCloseCode(code))
                return (void)Violation("invalid close code " + std::to_string(code) + " from the hall");
            reason.assign(payload + 2, size - 2);
            if (!websocket::detail::check_utf8(reason.data(), reason.size()))
                return (void)Violation("invalid UTF-8 in the hall's close reason");
        }
        // Answer with the same code, then wait (bounded) for the hall to drop the connection.
        Send(kClose, size >= 2 ? std::string(payload, 2) : std::string());
        // onClose is reported as soon as the close frame is read, without waiting for the TCP
        // connection to end.
        Deliver([code, reason](BeastHallSocket& s, Shared& sh) {
            s.state_ = State::Closed;
            if (sh.handlers.onClose) sh.handlers.onClose(code, reason);
        });
        in_.consume(in_.size());
        BeginClosing();
    }

    // 1009 is the protocol's close code for a message too big to process.
    bool TooBig() {
        return Violation("hall frame over " + std::to_string(limits_.maxFrame) + " bytes", 1009);
    }

    // Reported at once; the close handshake then has its own deadline.
    bool Violation(const std::string& message, int code = 1002) {
        // The constant false below lets the parser write `return Violation(...)` to report and
        // stop reading in one step.
        Fail(message, true, code);
        return false;
    }

    // The one way to onError, which `failed_` limits to a single call. Only a violation on an open
    // connection gets a close handshake; after a network error or before the upgrade the
    // connection is dropped at once.
    void Fail(const std::string& message, bool handshake, int code = 1002) {
        if (failed_ || phase_ == Phase::Done) return;
        if (phase_ == Phase::Closing) return Finish();  // the hall closed first; its end is no error
        failed_ = true;
        Deliver([message](BeastHallSocket& s, Shared& sh) {
            s.state_ = State::Closed;
            if (sh.handlers.onError) sh.handlers.onError(message);
        });
        if (!handshake || phase_ != Phase::Open) return Finish();
        // The code goes out high byte first: 1002 becomes 0x03 0xEA.
        Send(kClose, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        in_.consume(in_.size());
        BeginClosing();
    }

    void BeginClosing() {
        // Set before Pump, which in this phase reads on despite a pause and discards what it gets,
        // just to notice that the hall has gone.
        phase_ = Phase::Closing;
        idle_.cancel();
        Arm(deadline_, limits_.closeMs, [this] { Finish(); });
        if (!readPending_) Pump();
    }

    // Releases everything that keeps `ioc_.run()` going, so the worker thread can end. Operations
    // still pending complete with an error and see Done. Nothing is reported from here, and
    // repeating it does no harm.
    void Finish() {
        phase_ = Phase::Done;
        deadline_.cancel();
        idle_.cancel();
        work_.reset();
        beast::error_code ec;
        sock_.shutdown(tcp::socket::shutdown_both, ec);
        sock_.close(ec);
    }

    // A masked client frame (control frames only: the client sends no messages).
    void Send(std::uint8_t op, const std::string& payload) {
        // Nothing may follow a close frame, so a later pong or a second close is dropped.
        if (sentClose_ || phase_ == Phase::Done) return;
        if (op == kClose) sentClose_ = true;
        std::string f;
        f.push_back(static_cast<char>(0x80 | op));
        // The mask bit and the length share this byte, which works for up to 125 bytes. Pongs
        // repeat a control payload within that limit, closes carry at most two bytes and pings
        // none.
        f.push_back(static_cast<char>(0x80 | payload.size()));
        std::uint8_t mask[4];
        for (auto& m : mask) m = static_cast<std::uint8_t>(rng_());
        f.append(reinterpret_cast<const char*>(mask), 4);
        for (std::size_t i = 0; i < payload.size(); ++i)
            f.push_back(static_cast<char>(static_cast<std::uint8_t>(payload[i]) ^ mask[i % 4]));
        outBytes_ += f.size();
        out_.push_back(std::move(f));
        // With more than one entry a write is already running and its completion takes the next.
        // Two writes at once would mix their bytes on the connection.
        if (out_.size() == 1) WriteNext();
    }

    void WriteNext() {
        if (out_.empty() || phase_ == Phase::Done) return;
        // The frame stays at the front of the queue until it is written, since the write only
        // refers to it. Adding to the back of a deque leaves it in place.
        asio::async_write(sock_, asio::buffer(out_.front()), [this](beast::error_code ec, std::size_t) {
            if (phase_ == Phase::Done) return;
            outBytes_ -= out_.front().size();
            out_.pop_front();
            if (ec) {
                out_.clear();
                outBytes_ = 0;
                if (phase_ == Phase::Closing) return Finish();
                return Fail(ec.message(), false);
            }
            // Reading stops at 64 KiB of backlog and resumes below 32 KiB; the gap avoids
            // switching back and forth with every frame written.
            if (sendBlocked_ && outBytes_ < kSendBytes / 2) {
                sendBlocked_ = false;
                if (phase_ == Phase::Open && !readPending_) Pump();
            }
            WriteNext();
        });
    }

    void Touch() {
        lastActivity_ = Clock::now();
        // Lets the next stretch of silence send a ping of its own.
        pingSent_ = false;
    }

    void ArmIdle(std::uint32_t ms) {
        Arm(idle_, ms, [this] { OnIdle(); });
    }

    // Half the idle time in silence sends a ping; the full time without any frame is an error. A paused
    // reader hears nothing, so the silence only counts while reading.
    void OnIdle() {
        if (phase_ != Phase::Open) return;
        const std::uint32_t half = std::max<std::uint32_t>(1, limits_.idleMs / 2);
        if (paused_) {
            Touch();
            return ArmIdle(half);
        }
        const auto silent =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity_);
        if (silent.count() >= limits_.idleMs)
            return Fail("hall silent for " + std::to_string(limits_.idleMs) + " ms", false);
        // With an idle time of 10000 ms, a ping goes out after 5000 ms of silence and the error
        // follows at 10000 ms. The flag limits this to one ping for each stretch.
        if (silent.count() >= half && !pingSent_) {
            Send(kPing, {});
            pingSent_ = true;
        }
        // Counted from the last activity, so frames need not restart the timer. With a half of 5 s
        // and a frame at 3 s, the check at 5 s finds 2 s of silence, the due time is 8 s and the
        // timer is set for 3 s.
        const auto due = lastActivity_ + std::chrono::milliseconds(pingSent_ ? limits_.idleMs : half);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        // A due time already past gives a negative wait, which would become an enormous unsigned
        // delay.
        ArmIdle(static_cast<std::uint32_t>(std::max<long long>(1, wait)));
    }

    template <class F>
    void Arm(asio::steady_timer& timer, std::uint32_t ms, F onExpiry) {
        // Setting a new time cancels the wait still pending on this timer; its handler gets an
        // error and does nothing. Each timer therefore has at most one live expiry.
        timer.expires_after(std::chrono::milliseconds(ms));
        timer.async_wait([onExpiry = std::move(onExpiry)](beast::error_code ec) {
            if (!ec) onExpiry();
        });
    }

    Address address_;
    Limits limits_;
    std::shared_ptr<Shared> shared_;
    Player* player_ = nullptr;
    // Declared before the socket, the timers and the work guard, which all use it, so it is built
    // before them and destroyed after them.
    asio::io_context ioc_;
    tcp::socket sock_{ioc_};
    asio::steady_timer deadline_{ioc_};
    asio::steady_timer idle_{ioc_};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread worker_;
    std::atomic<State> state_{State::New};
    // Set by the worker and read by the main thread in Drain and readingPaused.
    std::atomic<bool> paused_{false}, sendBlocked_{false};
    // Worker thread only.
    Phase phase_ = Phase::Connecting;
    std::mt19937 rng_;
    std::string key_, request_;
    std::optional<beast::http::response_parser<beast::http::empty_body>> reply_;
    beast::flat_buffer in_;
    std::string message_;
    bool inMessage_ = false, messageText_ = false;
    bool readPending_ = false, failed_ = false, sentClose_ = false, pingSent_ = false;
    std::deque<std::string> out_;
    // The sum of the frame sizes in `out_`, including the one being written.
    std::size_t outBytes_ = 0;
    // How the connection ended, held back until the frames read before the end are handled.
    std::optional<std::string> endError_;
    Clock::time_point lastActivity_;
};

}  // namespace

// A setting that yields no value leaves the default of its limit in place.
HallWebSocket::Limits HallWebSocket::Limits::FromSettings() {
    Limits l;
    if (auto v = EnvInteger("ZENTHO_HALL_MAX_FRAME", false)) l.maxFrame = static_cast<std::size_t>(*v);
    if (auto v = EnvInteger("ZENTHO_HALL_QUEUE_BYTES", false)) l.queueBytes = static_cast<std::size_t>(*v);
    // Capped at 24 hours while still 64 bits wide. Narrowed directly, 5000000000 would turn into
    // 705032704.
    auto ms = [](std::int64_t v) { return static_cast<std::uint32_t>(std::min<std::int64_t>(v, 86400000)); };
    if (auto v = EnvInteger("ZENTHO_HALL_CONNECT_MS", false)) l.connectMs = ms(*v);
    if (auto v = EnvInteger("ZENTHO_HALL_CLOSE_MS", false)) l.closeMs = ms(*v);
    if (auto v = EnvInteger("ZENTHO_HALL_IDLE_MS", true)) l.idleMs = ms(*v);
    if (auto v = EnvInteger("ZENTHO_HALL_FRAME_MESSAGES", false))
        l.messagesPerFrame = static_cast<std::size_t>(*v);
    if (auto v = EnvInteger("ZENTHO_HALL_FRAME_BYTES", false)) l.frameBytes = static_cast<std::size_t>(*v);
    return l;
}

std::unique_ptr<HallWebSocket> HallWebSocket::Create(const std::string& url, Handlers handlers) {
    return Create(url, std::move(handlers), Limits::FromSettings());
}

std::unique_ptr<HallWebSocket> HallWebSocket::Create(const std::string& url, Handlers handlers,
                                                     Limits limits) {
    auto address = ParseLocalAddress(url);
    // Thrown before a socket or thread exists. Creating only checks the address; the connection
    // starts with Connect.
    if (!address) throw std::invalid_argument("the hall socket connects only to this machine: " + url);
    return std::make_unique<BeastHallSocket>(std::move(*address), std::move(handlers), limits);
}

struct LoopbackHallServer::Impl {
    asio::io_context ioc;
    // Port 0 lets the system pick a free one, which port() reports. The acceptor listens from here
    // on, so a client can connect even before the server thread reaches its accept.
    tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::thread thread;
    std::atomic<bool> stop{false};
    // Guards the script, the raw peer, the target and the connection count. The flags and counters
    // below are atomic and can be polled without it.
    mutable std::mutex mutex;
    std::vector<std::string> frames;
    std::optional<int> closeCode;
    std::string closeReason;
    std::vector<std::uint8_t> byteFrame;
    std::string target;
    int connections = 0;
    std::optional<RawPeer> raw;
    std::atomic<bool> peerConnected{false};
    std::atomic<int> chunksWritten{0}, pingsSeen{0}, closesSeen{0};

    // The raw peer's connection, run on `ioc` by the server thread.
    struct RawSession {
        explicit RawSession(tcp::socket s) : socket(std::move(s)) {}
        tcp::socket socket;
        RawPeer peer;
        beast::flat_buffer in;
        std::deque<std::pair<std::string, bool>> out;  // bytes, and whether they are a scripted chunk
        bool writing = false, started = false, chunksDone = false;
        int index = 0;
    };

    // Keeps one write running at a time. A new chunk is fetched only when nothing else waits, so
    // pongs go out ahead of further chunks. `next` gets 0, 1, 2 and so on until it returns
    // nothing.
    void RawWrite(const std::shared_ptr<RawSession>& r) {
        if (r->writing) return;
        if (r->out.empty() && r->started && !r->chunksDone) {
            auto chunk = r->peer.next ? r->peer.next(r->index) : std::nullopt;
            if (chunk) {
                ++r->index;
                r->out.emplace_back(std::move(*chunk), true);
            } else {
                r->chunksDone = true;
            }
        }
        if (r->out.empty()) return;
        r->writing = true;
        asio::async_write(r->socket, asio::buffer(r->out.front().first),
                          [this, r](beast::error_code ec, std::size_t) {
                              r->writing = false;
                              if (ec) return;
                              // Counted once the whole chunk has gone to the local TCP stack, so
                              // the count stands still when the client no longer reads.
                              if (r->out.front().second) ++chunksWritten;
                              r->out.pop_front();
                              RawWrite(r);
                          });
    }

    // Reads the client's masked frames: answers pings (when asked to), counts closes, never answers them.
    void RawRead(const std::shared_ptr<RawSession>& r) {
        r->socket.async_read_some(r->in.prepare(64 * 1024), [this, r](beast::error_code ec, std::size_t n) {
            r->in.commit(n);
            if (ec) {
                beast::error_code ignored;
                r->socket.close(ignored);
                peerConnected = false;
                return;
            }
            for (;;) {
                const auto d = r->in.data();
                const auto* p = static_cast<const std::uint8_t*>(d.data());
                const std::size_t size = d.size();
                // A peer that never answers the upgrade throws the request away and reads on only
                // to notice the client leaving.
                if (!r->peer.answerUpgrade) {
                    r->in.consume(size);
                    break;
                }
                if (size < 2) break;
                std::size_t header = 2;
                std::uint64_t len = p[1] & 0x7F;
                if (len == 126) {
                    if (size < 4) break;
                    len = (std::uint64_t{p[2]} << 8) | p[3];
                    header = 4;
                } else if (len == 127) {
                    if (size < 10) break;
                    len = 0;
                    for (int i = 2; i < 10; ++i) len = (len << 8) | p[i];
                    header = 10;
                }
                const bool masked = p[1] & 0x80;
                const std::size_t maskAt = header;
                if (masked) header += 4;
                if (size < header + len) break;
                std::string payload(reinterpret_cast<const char*>(p + header), static_cast<std::size_t>(len));
                if (masked)
                    for (std::size_t i = 0; i < payload.size(); ++i)
                        payload[i] ^= static_cast<char>(p[maskAt + i % 4]);
                const std::uint8_t op = p[0] & 0x0F;
                r->in.consume(header + static_cast<std::size_t>(len));
                if (op == 0x9) {
                    ++pingsSeen;
                    if (r->peer.answerPings)
                        r->out.emplace_back(LoopbackHallServer::Frame(0xA, payload), false);
                    // Chunks are held back until this many pings were seen; RawWrite below then
                    // starts them.
                    if (pingsSeen >= r->peer.pingsFirst) r->started = true;
                } else if (op == 0x8) {
                    ++closesSeen;
                    if (r->peer.answersClose) {
                        beast::error_code ignored;
                        r->socket.close(ignored);
                        peerConnected = false;
                        return;
                    }
                }
            }
            RawWrite(r);
            RawRead(r);
        });
    }

    void ServeRaw(tcp::socket socket, RawPeer peer) {
        auto r = std::make_shared<RawSession>(std::move(socket));
        r->peer = std::move(peer);
        if (r->peer.answerUpgrade) {
            beast::error_code ec;
            // Wraps the socket by reference, only for the handshake. Afterwards the session writes
            // raw bytes to the same socket, which lets a script send frames that Beast itself
            // would not produce.
            websocket::stream<tcp::socket&> ws(r->socket);
            beast::http::request<beast::http::string_body> req;
            beast::http::read(r->socket, r->in, req, ec);
            if (!ec) ws.accept(req, ec);
            if (ec) {
                peerConnected = false;
                return;
            }
            {
                std::lock_guard lock(mutex);
                target = std::string(req.target());
                ++connections;
            }
            r->started = r->peer.pingsFirst <= 0;
        }
        // An upgraded peer with readsFrames off never reads, so the client's frames back up in the
        // TCP buffers.
        if (r->peer.readsFrames || !r->peer.answerUpgrade) RawRead(r);
        RawWrite(r);
        // A run that has ended leaves the context stopped, and the next one would return at once.
        // The destructor sets `stop` before it stops the context, so if this restart undoes that
        // stop, the check that follows still sees the flag.
        ioc.restart();
        if (stop) return;
        ioc.run();
    }

    // Serves one connection after the other; a second client waits in the listen queue until the
    // first has gone.
    void Serve() {
        while (!stop) {
            beast::error_code ec;
            tcp::socket socket(ioc);
            acceptor.accept(socket, ec);
            if (ec || stop) return;
            std::optional<RawPeer> rawPeer;
            {
                std::lock_guard lock(mutex);
                // Copied under the lock, so a new script takes effect with the next connection and
                // leaves the running one alone.
                rawPeer = raw;
            }
            if (rawPeer) {
                peerConnected = true;
                ServeRaw(std::move(socket), std::move(*rawPeer));
                peerConnected = false;
                continue;
            }
            websocket::stream<tcp::socket> ws(std::move(socket));
            beast::flat_buffer buffer;
            beast::http::request<beast::http::string_body> req;
            // The request is read separately and then passed to accept, which makes its target
            // available to lastTarget.
            beast::http::read(ws.next_layer(), buffer, req, ec);
            if (ec) continue;
            ws.accept(req, ec);
            if (ec) continue;
            std::vector<std::string> script;
            std::optional<int> code;
            std::string reason;
            std::vector<std::uint8_t> bytes;
            {
                std::lock_guard lock(mutex);
                target = std::string(req.target());
                ++connections;
                script = frames;
                code = closeCode;
                reason = closeReason;
                bytes = byteFrame;
            }
            ws.text(true);
            for (const auto& f : script) {
                ws.write(asio::buffer(f), ec);
                if (ec) break;
            }
            if (!ec && !bytes.empty()) {
                ws.binary(true);
                ws.write(asio::buffer(bytes), ec);
                ws.text(true);
            }
            if (!ec && code)
                ws.close(websocket::close_reason(static_cast<websocket::close_code>(*code), reason), ec);
            // Wait for the client to go (or to answer the close).
            while (!ec) {
                // Reading also makes Beast answer the client's pings and its close. The loop ends
                // with the error that a closed connection gives.
                beast::flat_buffer sink;
                ws.read(sink, ec);
            }
        }
    }
};

LoopbackHallServer::LoopbackHallServer() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([this] { impl_->Serve(); });
}

LoopbackHallServer::~LoopbackHallServer() {
    // Before the wake-up connection below, so that the accept it releases finds the flag set and
    // Serve returns.
    impl_->stop = true;
    impl_->ioc.stop();  // ends a raw session
    // Wakes a blocking accept.
    beast::error_code ec;
    tcp::socket poke(impl_->ioc);
    poke.connect(impl_->acceptor.local_endpoint(), ec);
    // A scripted session sits in a blocking read that none of the steps above ends, so its client
    // must have disconnected for this to return.
    impl_->thread.join();
}

std::uint16_t LoopbackHallServer::port() const {
    return impl_->acceptor.local_endpoint().port();
}

// Replaces the whole script for later connections. It has no effect once ScriptRaw was called,
// because Serve looks for a raw peer first.
void LoopbackHallServer::Script(std::vector<std::string> textFrames, std::optional<int> closeCode,
                                std::string closeReason, std::vector<std::uint8_t> byteFrame) {
    std::lock_guard lock(impl_->mutex);
    impl_->frames = std::move(textFrames);
    impl_->closeCode = closeCode;
    impl_->closeReason = std::move(closeReason);
    impl_->byteFrame = std::move(byteFrame);
}

void LoopbackHallServer::ScriptRaw(RawPeer peer) {
    std::lock_guard lock(impl_->mutex);
    impl_->raw = std::move(peer);
}

// Builds the bytes of one frame, valid or not. `declaredLength` goes into the header in place of
// the real size: three payload bytes declared as 1000 give 126, 0x03, 0xE8 and then just the three
// bytes.
std::string LoopbackHallServer::Frame(std::uint8_t opcode, const std::string& payload, bool fin, bool masked,
                                      std::optional<std::uint64_t> declaredLength) {
    const std::uint64_t len = declaredLength.value_or(payload.size());
    std::string f;
    f.push_back(static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0F)));
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    // Picks the shortest length form: 125 fits in the second byte, 126 takes two more bytes and
    // 65536 takes eight.
    if (len < 126) {
        f.push_back(static_cast<char>(maskBit | static_cast<char>(len)));
    } else if (len <= 0xFFFF) {
        f.push_back(static_cast<char>(maskBit | 126));
        f.push_back(static_cast<char>(len >> 8));
        f.push_back(static_cast<char>(len & 0xFF));
    } else {
        f.push_back(static_cast<char>(maskBit | 127));
        for (int i = 7; i >= 0; --i) f.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
    }
    // A fixed key, so the same arguments give the same bytes.
    const char key[4] = {1, 2, 3, 4};
    if (!masked) return f + payload;
    f.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) f.push_back(static_cast<char>(payload[i] ^ key[i % 4]));
    return f;
}

// Follows raw peers only; a scripted connection leaves it false.
bool LoopbackHallServer::peerConnected() const {
    return impl_->peerConnected;
}

int LoopbackHallServer::chunksWritten() const {
    return impl_->chunksWritten;
}

int LoopbackHallServer::pingsSeen() const {
    return impl_->pingsSeen;
}

int LoopbackHallServer::closesSeen() const {
    return impl_->closesSeen;
}

std::string LoopbackHallServer::lastTarget() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->target;
}

// Counts completed upgrades. Failed handshakes and raw peers that leave the upgrade unanswered are
// not included.
int LoopbackHallServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

}  // namespace Engine
