// Hall frames: 10,000 boss-key frames from a loopback hall, each turned into a bus event on the main thread
// by the QQ hall controller, beside a Beast blocking read loop of the same frames that parses each as JSON
// and hands it to a listener; ours again with the debug line off, to show the line and its echo apart.
// Avatar cut: decode a 1024 x 1024 PNG, cut it to a 128 x 128 circle and encode it, beside an stb decode of
// the same PNG plus the encode of a 128 x 128 image (the floor).

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <functional>
#include <nlohmann/json.hpp>

#include "bench/common/PeerReport.h"
#include "engine/host/HallWebSocket.h"
#include "engine/loop/Clock.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "engine/render/Texture.h"
#include "foundation/LoggerHelper.h"
#include "platform/GalleryUtil.h"
#include "platform/hall/QQHallHomeController.h"
#include "runtime/CSEventTool.h"

namespace {

constexpr int kFrames = 10000;

std::vector<std::string> BossKeyFrames() {
    std::vector<std::string> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(i % 2 ? R"({"cmd":"boss_key","show":1})" : R"({"cmd":"boss_key","show":0})");
    return frames;
}

// The frames' payload bytes per pass: counted as bytes, so the summary line compares throughput.
std::int64_t FrameBytes() {
    std::int64_t n = 0;
    for (const auto& f : BossKeyFrames()) n += static_cast<std::int64_t>(f.size());
    return n;
}

void HallFramesRun(benchmark::State& state) {
    Engine::LoopbackHallServer hall;
    hall.Script(BossKeyFrames());
    Engine::SystemClock& clock = Engine::SystemClock::Instance();
    Engine::Player player(clock);
    int seen = 0;
    auto count = CSEventTool::EventBack([&seen](const ObjectArray&) { ++seen; });
    double a = CSEventTool::Add("FORCE_MAX_WINDOW", count);
    double b = CSEventTool::Add("FORCE_MIN_WINDOW", count);
    for (auto _ : state) {
        seen = 0;
        Zentho::Sys::QQHallHomeController qq;
        qq.openId = "bench";
        qq.Port = std::to_string(hall.port());
        qq.ConnectToQQHall();
        while (seen < kFrames) player.Step(0);
        qq.OnAppQuit();
    }
    CSEventTool::Remove("FORCE_MAX_WINDOW", a);
    CSEventTool::Remove("FORCE_MIN_WINDOW", b);
    state.SetBytesProcessed(state.iterations() * FrameBytes());
}

void HallFrames_Ours(benchmark::State& state) {
    HallFramesRun(state);
}

// The same with the debug level off: no "Receive:" line, so no console echo of it; the rest of the case
// apart from the line.
void HallFramesNoDebugLine(benchmark::State& state) {
    using Zentho::util::LoggerHelper;
    using Zentho::util::LogLevel;
    const LogLevel levels = LoggerHelper::CurrentLogLevels.load();
    LoggerHelper::CurrentLogLevels =
        static_cast<LogLevel>(static_cast<int>(levels) & ~static_cast<int>(LogLevel::DEBUG));
    HallFramesRun(state);
    LoggerHelper::CurrentLogLevels = levels;
}

void HallFrames_Peer(benchmark::State& state) {
    namespace beast = boost::beast;
    namespace asio = boost::asio;
    Engine::LoopbackHallServer hall;
    hall.Script(BossKeyFrames());
    // Each frame parsed as JSON and handed to a listener, as ours hands it to the bus.
    int seen = 0;
    const std::function<void(int)> listener = [&seen](int show) { seen += show == 1 ? 2 : 1; };
    for (auto _ : state) {
        asio::io_context ioc;
        beast::websocket::stream<asio::ip::tcp::socket> ws(ioc);
        ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), hall.port()});
        ws.handshake("127.0.0.1", "/websocket/bench");
        beast::flat_buffer buffer;
        for (int i = 0; i < kFrames; ++i) {
            ws.read(buffer);
            const auto* data = static_cast<const char*>(buffer.data().data());
            const auto j = nlohmann::json::parse(data, data + buffer.size(), nullptr, false);
            if (j.is_object() && j.value("cmd", "") == "boss_key") listener(j.value("show", 0));
            buffer.consume(buffer.size());
        }
    }
    benchmark::DoNotOptimize(seen);
    state.SetBytesProcessed(state.iterations() * FrameBytes());
}

std::vector<std::uint8_t> BigPng() {
    Engine::Texture t(1024, 1024);
    std::vector<Engine::Color32> px(1024 * 1024);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x)
            px[static_cast<std::size_t>(y) * 1024 + x] = {static_cast<std::uint8_t>(x),
                                                          static_cast<std::uint8_t>(y),
                                                          static_cast<std::uint8_t>(x ^ y), 255};
    t.SetPixels32(px);
    return t.EncodeToPNG();
}

void AvatarCut_Ours(benchmark::State& state) {
    auto png = BigPng();
    for (auto _ : state) {
        Engine::Texture picked(2, 2);
        picked.LoadImage(png);
        auto cut = Zentho::Sys::GalleryUtil::CircleCut(picked, 128);
        benchmark::DoNotOptimize(cut->EncodeToPNG());
    }
}

void AvatarCut_Peer(benchmark::State& state) {
    auto png = BigPng();
    for (auto _ : state) {
        Engine::Texture picked(2, 2);
        picked.LoadImage(png);
        Engine::Texture small(128, 128);
        benchmark::DoNotOptimize(small.EncodeToPNG());
    }
}

BENCHMARK(HallFrames_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HallFrames_Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HallFramesNoDebugLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AvatarCut_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(AvatarCut_Peer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return Zentho::bench::RunAll(argc, argv, [](Zentho::bench::PeerReporter& r) {
        r.Aim("HallFrames", 0.8);
        r.Pair("HallFrames without the debug line", "HallFramesNoDebugLine", "HallFrames_Peer", 0);
        r.Aim("AvatarCut", 1.3);
    });
}
