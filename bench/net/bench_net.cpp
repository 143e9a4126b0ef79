// Round trip of one small command and receive throughput of 64 KiB frames over loopback: the game socket
// (send thread polling every 50 ms, receive thread reassembling frames) beside a bare blocking-socket client
// on the same kind of peer, which is the floor.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "app/devserver/DevServer.h"
#include "net/GameSocket2.h"
#include "proto/core/ByteCmd.h"

namespace {

using Zentho::devserver::Connection;
using Zentho::devserver::GamePeer;
using Zentho::devserver::ServerFrame;

// A peer that echoes each client frame back as a server frame.
GamePeer::Handler Echo() {
    return [](Connection&, const Zentho::devserver::ClientFrame& f) {
        return ServerFrame(f.byCmd, f.byParam, f.body);
    };
}

int Connect(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool ReadN(int fd, uint8_t* p, size_t n) {
    while (n) {
        ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

std::vector<uint8_t> ClientFrame(uint8_t cmd, uint8_t param, size_t bodySize) {
    const uint32_t header = static_cast<uint32_t>(bodySize + 2) | 0x80000000u;
    std::vector<uint8_t> f{static_cast<uint8_t>(header),
                           static_cast<uint8_t>(header >> 8),
                           static_cast<uint8_t>(header >> 16),
                           static_cast<uint8_t>(header >> 24),
                           param,
                           cmd};
    f.resize(f.size() + bodySize, 0x5A);
    return f;
}

void BM_RoundTrip_Floor(benchmark::State& state) {
    GamePeer peer;
    peer.Listen();
    peer.SetHandler(Echo());
    int fd = Connect(peer.port());
    const std::string pre = "tgw_l7_forward\r\nHost:127.0.0.1:1\r\n\r\n";
    ::send(fd, pre.data(), pre.size(), 0);
    auto frame = ClientFrame(5, 1, 16);
    std::vector<uint8_t> reply(6 + 16);
    for (auto _ : state) {
        ::send(fd, frame.data(), frame.size(), 0);
        ReadN(fd, reply.data(), reply.size());
    }
    ::close(fd);
}
BENCHMARK(BM_RoundTrip_Floor)->UseRealTime();

void BM_RoundTrip_GameSocket2(benchmark::State& state) {
    GamePeer peer;
    peer.Listen();
    peer.SetHandler(Echo());
    Zentho::net::GameSocket2 socket;
    std::atomic<bool> up{false};
    socket.SetCallbacks(
        [&] {
            const std::string pre = "tgw_l7_forward\r\nHost:127.0.0.1:1\r\n\r\n";
            socket.sendRaw({pre.begin(), pre.end()});
            up = true;
        },
        nullptr);
    socket.start("127.0.0.1", peer.port());
    while (!up) std::this_thread::yield();
    auto cmd = std::make_shared<Cmd::ByteCmd>();
    cmd->cmdVal = 5;
    cmd->paramVal = 1;
    cmd->data = std::vector<uint8_t>(16, 0x5A);
    for (auto _ : state) {
        socket.sendCmd(cmd);
        while (!socket.getCmd()) std::this_thread::yield();
    }
    state.counters["send_poll_ms"] = Zentho::net::GameSocket2::kSendPollMs;
}
BENCHMARK(BM_RoundTrip_GameSocket2)->UseRealTime()->Iterations(20);

constexpr size_t kBig = 65533;  // the largest body a server frame can carry
constexpr int kFramesPerBatch = 64;

void BM_Receive64K_Floor(benchmark::State& state) {
    GamePeer peer;
    peer.Listen();
    int fd = Connect(peer.port());
    const std::string pre = "x\r\n\r\n";
    ::send(fd, pre.data(), pre.size(), 0);
    peer.WaitConnections(1);
    std::vector<uint8_t> batch;
    auto f = ServerFrame(5, 1, std::vector<uint8_t>(kBig, 1));
    for (int i = 0; i < kFramesPerBatch; ++i) batch.insert(batch.end(), f.begin(), f.end());
    std::vector<uint8_t> buf(f.size());
    for (auto _ : state) {
        std::thread t([&] { peer.Broadcast(batch); });
        for (int i = 0; i < kFramesPerBatch; ++i) ReadN(fd, buf.data(), buf.size());
        t.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
    ::close(fd);
}
BENCHMARK(BM_Receive64K_Floor)->UseRealTime();

void BM_Receive64K_GameSocket2(benchmark::State& state) {
    GamePeer peer;
    peer.Listen();
    Zentho::net::GameSocket2 socket;
    std::atomic<bool> up{false};
    socket.SetCallbacks([&] { up = true; }, nullptr);
    socket.start("127.0.0.1", peer.port());
    while (!up) std::this_thread::yield();
    peer.WaitConnections(1);
    std::vector<uint8_t> batch;
    auto f = ServerFrame(5, 1, std::vector<uint8_t>(kBig, 1));
    for (int i = 0; i < kFramesPerBatch; ++i) batch.insert(batch.end(), f.begin(), f.end());
    for (auto _ : state) {
        std::thread t([&] { peer.Broadcast(batch); });
        int got = 0;
        while (got < kFramesPerBatch) {
            if (socket.getCmd())
                ++got;
            else
                std::this_thread::yield();
        }
        t.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
}
BENCHMARK(BM_Receive64K_GameSocket2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
