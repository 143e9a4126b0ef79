// Round trip of one small command, and receive throughput of server frames with 32 B, 512 B, 4 KiB and
// 64 KiB bodies over loopback: the game socket (send thread, receive thread reassembling frames) beside a
// bare blocking-socket client on the same kind of peer, which is the floor (shown for information), and
// beside the hand-off peer, which also hands each frame as its own command to another thread (the aim).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/PeerReport.h"

#include "app/devserver/DevServer.h"
#include "net/Endpoint.h"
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

void BM_RoundTrip_Peer(benchmark::State& state) {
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
BENCHMARK(BM_RoundTrip_Peer)->UseRealTime();

void BM_RoundTrip_Ours(benchmark::State& state) {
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
    socket.start(*Zentho::net::Endpoint::Parse("127.0.0.1", std::int64_t{peer.port()}));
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
BENCHMARK(BM_RoundTrip_Ours)->UseRealTime()->Iterations(20);

// Server frames of one body size, about 1 MiB of them per batch (at least 16 frames). 65533 is the largest
// body a server frame can carry.
std::vector<uint8_t> Batch(size_t body, int& frames) {
    auto f = ServerFrame(5, 1, std::vector<uint8_t>(body, 1));
    frames = static_cast<int>(std::max<size_t>(16, (size_t{1} << 20) / f.size()));
    std::vector<uint8_t> batch;
    batch.reserve(f.size() * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) batch.insert(batch.end(), f.begin(), f.end());
    return batch;
}

// What the bare client hands on per frame: an owned command with its ids and its own copy of the body, as
// the game socket hands each frame on as its own shared command.
struct PeerCmd {
    uint8_t byCmd = 0;
    uint8_t byParam = 0;
    std::vector<uint8_t> body;
};

// Cuts the whole frames at the front of `in` (its first `have` bytes), hands each (its header first) to
// `take` and moves what is left to the front; the count of frames cut.
template <typename Take>
int CutFrames(std::vector<uint8_t>& in, size_t& have, const Take& take) {
    size_t at = 0;
    int n = 0;
    while (have - at >= 6) {
        const size_t len = 4 + (static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8);
        if (have - at < len) break;
        take(in.data() + at, len);
        at += len;
        ++n;
    }
    std::memmove(in.data(), in.data() + at, have - at);
    have -= at;
    return n;
}

// The floor: a bare blocking client that reads what the socket has (up to 128 KiB at a time), cuts it into
// frames by their headers and copies each body once into a command its consumer reads; the command and its
// body's storage are reused from frame to frame, so the floor allocates nothing per frame. (The thread
// hand-over is left out: the game socket reads on its own thread by design.)
void BM_Receive_Peer(benchmark::State& state) {
    const size_t body = static_cast<size_t>(state.range(0));
    GamePeer peer;
    peer.Listen();
    int fd = Connect(peer.port());
    const std::string pre = "x\r\n\r\n";
    ::send(fd, pre.data(), pre.size(), 0);
    peer.WaitConnections(1);
    int frames = 0;
    const auto batch = Batch(body, frames);
    std::vector<uint8_t> in(128 << 10);  // room for the largest frame and what follows it
    PeerCmd cmd;
    cmd.body.reserve(64 << 10);
    for (auto _ : state) {
        std::thread t([&] { peer.Broadcast(batch); });
        int got = 0;
        size_t have = 0;
        while (got < frames) {
            ssize_t r = ::recv(fd, in.data() + have, in.size() - have, 0);
            if (r <= 0) break;
            have += static_cast<size_t>(r);
            got += CutFrames(in, have, [&](const uint8_t* frame, size_t len) {
                cmd.byParam = frame[4];
                cmd.byCmd = frame[5];
                cmd.body.assign(frame + 6, frame + len);
                benchmark::DoNotOptimize(cmd.body.data());
                benchmark::ClobberMemory();
            });
        }
        t.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
    ::close(fd);
}

void BM_Receive_Ours(benchmark::State& state) {
    const size_t body = static_cast<size_t>(state.range(0));
    GamePeer peer;
    peer.Listen();
    Zentho::net::GameSocket2 socket;
    std::atomic<bool> up{false};
    socket.SetCallbacks([&] { up = true; }, nullptr);
    socket.start(*Zentho::net::Endpoint::Parse("127.0.0.1", std::int64_t{peer.port()}));
    while (!up) std::this_thread::yield();
    peer.WaitConnections(1);
    int frames = 0;
    const auto batch = Batch(body, frames);
    for (auto _ : state) {
        std::thread t([&] { peer.Broadcast(batch); });
        int got = 0;
        while (got < frames) {
            if (socket.getCmd())
                ++got;
            else
                std::this_thread::yield();
        }
        t.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
}
// The same reads and cuts on a thread of their own, each frame handed to the taking thread as its own
// command through a locked queue: the least a design that hands every frame to the main thread does.
void BM_ReceiveHandOff(benchmark::State& state) {
    const size_t body = static_cast<size_t>(state.range(0));
    GamePeer peer;
    peer.Listen();
    int fd = Connect(peer.port());
    const std::string pre = "x\r\n\r\n";
    ::send(fd, pre.data(), pre.size(), 0);
    peer.WaitConnections(1);
    int frames = 0;
    const auto batch = Batch(body, frames);
    std::mutex lock;
    std::deque<std::shared_ptr<PeerCmd>> queue;
    for (auto _ : state) {
        std::thread t([&] { peer.Broadcast(batch); });
        std::thread reader([&] {
            std::vector<uint8_t> in(128 << 10);
            int cut = 0;
            size_t have = 0;
            while (cut < frames) {
                ssize_t r = ::recv(fd, in.data() + have, in.size() - have, 0);
                if (r <= 0) break;
                have += static_cast<size_t>(r);
                cut += CutFrames(in, have, [&](const uint8_t* frame, size_t len) {
                    auto cmd = std::make_shared<PeerCmd>();
                    cmd->byParam = frame[4];
                    cmd->byCmd = frame[5];
                    cmd->body.assign(frame + 6, frame + len);
                    std::lock_guard g(lock);
                    queue.push_back(std::move(cmd));
                });
            }
        });
        int got = 0;
        while (got < frames) {
            std::shared_ptr<PeerCmd> cmd;
            {
                std::lock_guard g(lock);
                if (!queue.empty()) {
                    cmd = std::move(queue.front());
                    queue.pop_front();
                }
            }
            if (cmd) {
                benchmark::DoNotOptimize(cmd->body.data());
                ++got;
            } else {
                std::this_thread::yield();
            }
        }
        reader.join();
        t.join();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(batch.size()));
    ::close(fd);
}

BENCHMARK(BM_Receive_Ours)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(4096)->Arg(65533)->UseRealTime();
BENCHMARK(BM_Receive_Peer)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(4096)->Arg(65533)->UseRealTime();
BENCHMARK(BM_ReceiveHandOff)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Arg(4096)->Arg(65533)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        // Beside the floor (one thread, one reused command) for information; the aim is the hand-off peer.
        for (const char* n : {"32", "64", "128", "512", "4096", "65533"})
            r.Pair(std::string("BM_Receive/") + n + " beside the hand-off peer",
                   std::string("BM_Receive_Ours/") + n + "/real_time",
                   std::string("BM_ReceiveHandOff/") + n + "/real_time", 1.0);
    });
}
