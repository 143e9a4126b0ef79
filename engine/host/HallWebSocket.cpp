// The only file that includes Beast (it compiles slowly): the hall client and the loopback hall server.

#include "engine/host/HallWebSocket.h"

#include <atomic>
#include <charconv>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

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
    if (!rest.starts_with(":")) return std::nullopt;
    rest.remove_prefix(1);
    std::size_t slash = rest.find('/');
    std::string_view portText = rest.substr(0, slash);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || end != portText.data() + portText.size() || portText.empty() || port < 1 ||
        port > 65535)
        return std::nullopt;
    a.port = static_cast<std::uint16_t>(port);
    a.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    return a;
}

namespace {

class BeastHallSocket : public HallWebSocket {
  public:
    BeastHallSocket(Address address, Handlers handlers)
        : address_(std::move(address)), shared_(std::make_shared<Shared>()) {
        shared_->handlers = std::move(handlers);
    }
    ~BeastHallSocket() override { Close(); }

    void Connect() override {
        if (state_ != State::New) return;
        player_ = Player::Current();
        if (!player_) throw std::logic_error("the hall socket needs a running Player");
        state_ = State::Connecting;
        ws_.emplace(ioc_);
        worker_ = std::thread([this] {
            tcp::endpoint ep(asio::ip::make_address(address_.host), address_.port);
            beast::get_lowest_layer(*ws_).async_connect(ep, [this](beast::error_code ec) {
                if (ec) return Fail(ec);
                ws_->async_handshake(address_.host + ":" + std::to_string(address_.port), address_.target,
                                     [this](beast::error_code hec) {
                                         if (hec) return Fail(hec);
                                         Deliver([](BeastHallSocket& s, Shared& sh) {
                                             s.state_ = State::Open;
                                             if (sh.handlers.onOpen) sh.handlers.onOpen();
                                         });
                                         Read();
                                     });
            });
            ioc_.run();
        });
    }

    void Close() override {
        shared_->alive = false;
        ioc_.stop();
        if (worker_.joinable()) worker_.join();
        ws_.reset();
        state_ = State::Closed;
    }

    State state() const override { return state_; }

  private:
    struct Shared {
        Handlers handlers;
        std::atomic<bool> alive{true};
    };

    // Runs `fn` on the main thread unless the socket was closed in between.
    template <class F>
    void Deliver(F fn) {
        auto shared = shared_;
        player_->Post([this, shared, fn = std::move(fn)] {
            if (shared->alive) fn(*this, *shared);
        });
    }

    void Read() {
        ws_->async_read(buffer_, [this](beast::error_code ec, std::size_t) {
            if (ec == websocket::error::closed) {
                auto reason = ws_->reason();
                int code = static_cast<int>(reason.code);
                std::string text(reason.reason.data(), reason.reason.size());
                Deliver([code, text](BeastHallSocket& s, Shared& sh) {
                    s.state_ = State::Closed;
                    if (sh.handlers.onClose) sh.handlers.onClose(code, text);
                });
                return;
            }
            if (ec) return Fail(ec);
            auto data = buffer_.data();
            const auto* p = static_cast<const std::uint8_t*>(data.data());
            if (ws_->got_text()) {
                std::string text(reinterpret_cast<const char*>(p), data.size());
                Deliver([text = std::move(text)](BeastHallSocket&, Shared& sh) {
                    if (sh.handlers.onText) sh.handlers.onText(text);
                });
            } else {
                std::vector<std::uint8_t> bytes(p, p + data.size());
                Deliver([bytes = std::move(bytes)](BeastHallSocket&, Shared& sh) {
                    if (sh.handlers.onBytes) sh.handlers.onBytes(bytes);
                });
            }
            buffer_.consume(buffer_.size());
            Read();
        });
    }

    void Fail(const beast::error_code& ec) {
        std::string message = ec.message();
        Deliver([message](BeastHallSocket& s, Shared& sh) {
            s.state_ = State::Closed;
            if (sh.handlers.onError) sh.handlers.onError(message);
        });
    }

    Address address_;
    std::shared_ptr<Shared> shared_;
    Player* player_ = nullptr;
    asio::io_context ioc_;
    std::optional<websocket::stream<beast::tcp_stream>> ws_;
    beast::flat_buffer buffer_;
    std::thread worker_;
    std::atomic<State> state_{State::New};
};

}  // namespace

std::unique_ptr<HallWebSocket> HallWebSocket::Create(const std::string& url, Handlers handlers) {
    auto address = ParseLocalAddress(url);
    if (!address) throw std::invalid_argument("the hall socket connects only to this machine: " + url);
    return std::make_unique<BeastHallSocket>(std::move(*address), std::move(handlers));
}

struct LoopbackHallServer::Impl {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::thread thread;
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<std::string> frames;
    std::optional<int> closeCode;
    std::string closeReason;
    std::vector<std::uint8_t> byteFrame;
    std::string target;
    int connections = 0;

    void Serve() {
        while (!stop) {
            beast::error_code ec;
            tcp::socket socket(ioc);
            acceptor.accept(socket, ec);
            if (ec || stop) return;
            websocket::stream<tcp::socket> ws(std::move(socket));
            beast::flat_buffer buffer;
            beast::http::request<beast::http::string_body> req;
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
    impl_->stop = true;
    // Wakes a blocking accept.
    beast::error_code ec;
    tcp::socket poke(impl_->ioc);
    poke.connect(impl_->acceptor.local_endpoint(), ec);
    impl_->thread.join();
}

std::uint16_t LoopbackHallServer::port() const {
    return impl_->acceptor.local_endpoint().port();
}

void LoopbackHallServer::Script(std::vector<std::string> textFrames, std::optional<int> closeCode,
                                std::string closeReason, std::vector<std::uint8_t> byteFrame) {
    std::lock_guard lock(impl_->mutex);
    impl_->frames = std::move(textFrames);
    impl_->closeCode = closeCode;
    impl_->closeReason = std::move(closeReason);
    impl_->byteFrame = std::move(byteFrame);
}

std::string LoopbackHallServer::lastTarget() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->target;
}

int LoopbackHallServer::connections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->connections;
}

}  // namespace Engine
