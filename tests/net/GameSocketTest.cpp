// The legacy socket: polled stage callbacks, and every registered frame delivered twice (typed, then raw).

#include "net/GameSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/devserver/DevServer.h"
#include "foundation/LoggerHelper.h"
#include "proto/core/ByteCmd.h"
#include "proto/core/Message.h"

namespace {

using Zentho::devserver::GamePeer;
using Zentho::devserver::ServerFrame;
using Zentho::net::GameSocket;

// Polls getCmd (which also raises the stage callbacks) until `n` commands arrived; bounded.
std::vector<GameSocket::CmdPtr> Drain(GameSocket& s, size_t n, int boundMs = 60000) {
    std::vector<GameSocket::CmdPtr> out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (out.size() < n && std::chrono::steady_clock::now() < until) {
        if (auto c = s.getCmd())
            out.push_back(std::move(c));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return out;
}

TEST(GameSocket, RegisteredFramesArriveTypedThenRawAndUnknownOnesRawOnly) {
    std::vector<std::string> lines;
    std::mutex m;
    Zentho::util::LoggerHelper::testDebugLog = [&](const std::string& l, Zentho::util::LogLevel) {
        std::lock_guard lk(m);
        lines.push_back(l);
    };
    GamePeer peer;
    ASSERT_NE(peer.Listen(), 0);
    GameSocket socket;
    int connected = 0, closed = 0;
    socket.OnConnected = [&] { ++connected; };
    socket.OnClosed = [&] { ++closed; };
    socket.start("127.0.0.1", peer.port());
    // Queued while connecting (start empties the queues): written once the connect completes, in order.
    socket.sendRaw({'h', 'i', '\r', '\n', '\r', '\n'});
    auto cmd = std::make_shared<Cmd::ByteCmd>();
    cmd->cmdVal = 3;
    cmd->paramVal = 4;
    cmd->data.emplace();
    socket.sendCmd(cmd);
    ASSERT_TRUE(peer.WaitFrames(1));
    EXPECT_EQ(peer.Preambles().at(0), "hi\r\n\r\n");
    EXPECT_EQ(peer.Frames().at(0).byCmd, 3);

    auto verify = Cmd::Message::Create(1, 1);
    ASSERT_TRUE(verify);
    verify->record().setUInt32("version", 7);
    const std::string body = verify->Encode();
    std::vector<uint8_t> bytes = ServerFrame(1, 1, std::vector<uint8_t>(body.begin(), body.end()));
    auto unknown = ServerFrame(27, 1, {9});  // no group 27
    bytes.insert(bytes.end(), unknown.begin(), unknown.end());
    ASSERT_TRUE(peer.WaitConnections(1));
    peer.Broadcast(bytes);

    auto got = Drain(socket, 3);
    ASSERT_EQ(got.size(), 3u);
    auto* typed = dynamic_cast<Cmd::Message*>(got[0].get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->name(), "stUserVerifyVerCmd");
    EXPECT_EQ(typed->record().getUInt32("version"), 7u);
    auto* raw = dynamic_cast<Cmd::ByteCmd*>(got[1].get());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->cmdVal, 1u);
    EXPECT_EQ(std::string(raw->data->begin(), raw->data->end()), body);
    auto* rawUnknown = dynamic_cast<Cmd::ByteCmd*>(got[2].get());
    ASSERT_NE(rawUnknown, nullptr);
    EXPECT_EQ(rawUnknown->cmdVal, 27u);
    EXPECT_EQ(connected, 1);

    peer.CloseAll();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (closed == 0 && std::chrono::steady_clock::now() < until) {
        socket.getCmd();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(socket.stage(), GameSocket::Stage::END);
    socket.getCmd();
    EXPECT_EQ(closed, 1);  // each callback is raised once
    Zentho::util::LoggerHelper::testDebugLog = nullptr;
    std::lock_guard lk(m);
    int unknownLines = 0;
    for (const auto& l : lines) unknownLines += l.find("unknown cmd type:27,1") != std::string::npos;
    EXPECT_EQ(unknownLines, 1);
}

TEST(GameSocket, AnIPv6LiteralCannotBeReachedAndAnUnknownNameFailsStart) {
    GameSocket socket;
    int closed = 0;
    socket.OnClosed = [&] { ++closed; };
    socket.start("::1", 1);  // the IPv4 client cannot take the address: the stage becomes CLOSED
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (closed == 0 && std::chrono::steady_clock::now() < until) {
        socket.getCmd();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(closed, 1);
    GameSocket other;
    EXPECT_THROW(other.start("no-such-host.invalid", 1), std::runtime_error);
}

// A loopback listener that never accepts, its one-place queue taken: a further connect stays pending.
class FullListener {
  public:
    FullListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), len) != 0 || ::listen(fd_, 0) != 0) return;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(filler_, reinterpret_cast<sockaddr*>(&sa), len) != 0) port_ = 0;
    }
    ~FullListener() {
        ::close(filler_);
        ::close(fd_);
    }
    uint16_t port() const { return port_; }

  private:
    int fd_ = -1, filler_ = -1;
    uint16_t port_ = 0;
};

// Disposed or destroyed while its connect is pending, the socket does not hold its owner for the kernel's
// connect time-out: Dispose ends the connect (the stage reaches CLOSED), the destructor returns.
TEST(GameSocket, DisposeEndsAPendingConnect) {
    FullListener full;
    ASSERT_NE(full.port(), 0);
    auto* socket = new GameSocket();
    int closed = 0;
    socket->OnClosed = [&closed] { ++closed; };
    socket->start("127.0.0.1", full.port());
    EXPECT_EQ(socket->stage(), GameSocket::Stage::CONNECTING);
    socket->Dispose();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (socket->stage() != GameSocket::Stage::END && std::chrono::steady_clock::now() < until) {
        socket->getCmd();  // raises the stage callbacks
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(socket->stage(), GameSocket::Stage::END);
    EXPECT_EQ(closed, 1);

    socket->start("127.0.0.1", full.port());
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([socket, done] {
        delete socket;
        done->set_value();
    }).detach();
    // Bounded only so that a broken build ends; the kernel would hold a blocking connect for minutes.
    EXPECT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
