// The logger beside spdlog, the same lines on both sides: the caller's type and method before a message
// built from format arguments, written to a day file that is flushed after every line (as ours must).
//   Caller cost: what one LoggerHelper::Info call costs its caller (the file I/O happens on the writer
//   thread) beside spdlog's asynchronous daily-file logger, with 1, 2, 4 and 8 calling threads.
//   End to end: the time until a batch of lines from 1, 2, 4 or 8 threads is in the file, ours waiting for
//   its writer, spdlog's until the file holds every line.

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/PeerReport.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"
#include "foundation/StringTools.h"

namespace {

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

// Both queues hold the same number of these lines (ours counts bytes, spdlog slots), with room for a whole
// burst of kIterations lines, and both are drained before each run: neither side waits for its writer.
constexpr int kIterations = 200000;
constexpr std::size_t kQueueLines = 1u << 18;
constexpr int kBatch = 2000;  // lines per end-to-end round
fs::path g_root;
std::shared_ptr<spdlog::logger> g_spd;
fs::path g_spdFile;

// The values of one line; the zone differs per thread so neither side can fold the text.
struct Line {
    static constexpr int kPlayer = 10086;
    static constexpr int kGold = 42;
};

struct Caller {
    // The caller text both sides print comes from this method.
    static void Ours(int zone, int frame) {
        LoggerHelper::Info(StringTools::AppendString("player ", Line::kPlayer, " entered zone ", zone,
                                                     ", gold=", Line::kGold, ", frame=", frame));
    }
    static void Peer(int zone, int frame) {
        SPDLOG_LOGGER_INFO(g_spd, "player {} entered zone {}, gold={}, frame={}", Line::kPlayer, zone,
                           Line::kGold, frame);
    }
};

// Every line already handed over is written and flushed when this returns.
void DrainOurs();

// spdlog has no "written" signal: wait until its file has stopped growing and its queue is empty.
void DrainPeer();

// Both writers idle before a run starts (the runs of all cases are shuffled together); the other threads
// wait at the loop's start until thread 0 is done.
void DrainBoth(const benchmark::State& state) {
    if (state.thread_index() != 0) return;
    DrainOurs();
    DrainPeer();
}

void BM_LoggerCallerCost_Ours(benchmark::State& state) {
    const int zone = static_cast<int>(state.thread_index()) + 1;
    int i = 0;
    DrainBoth(state);
    auto* w = LoggerHelper::logWriter();
    const std::size_t woken = w ? w->wakeups() : 0;
    for (auto _ : state) Caller::Ours(zone, i++ & 1023);
    // How often a caller woke the writer: once a burst, not once a line.
    if (w && state.thread_index() == 0)
        state.counters["wakeups/1k lines"] = benchmark::Counter(
            1000.0 * static_cast<double>(w->wakeups() - woken) /
            static_cast<double>(state.iterations() * static_cast<std::int64_t>(state.threads())));
}

// Lines come in bursts a frame apart (16 lines 0.1 ms apart, then 4 ms of quiet): the writer is woken about
// once a burst, not once a line.
void BM_LoggerBursts_Ours(benchmark::State& state) {
    auto* w = LoggerHelper::logWriter();
    DrainOurs();
    const std::size_t woken = w ? w->wakeups() : 0;
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 16; ++k) {
            Caller::Ours(1, i++ & 1023);
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::microseconds(100));  // a frame's lines, spread out
            state.ResumeTiming();
        }
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        state.ResumeTiming();
    }
    if (w)
        state.counters["wakeups/burst"] = benchmark::Counter(static_cast<double>(w->wakeups() - woken) /
                                                             static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LoggerBursts_Ours)->Iterations(300);

void BM_LoggerCallerCost_Peer(benchmark::State& state) {
    const int zone = static_cast<int>(state.thread_index()) + 1;
    int i = 0;
    DrainBoth(state);
    for (auto _ : state) Caller::Peer(zone, i++ & 1023);
}

// Both ends found the same way: the writer asked to write out what it holds, then its file watched until
// its queue is empty and the file has not grown over three looks.
template <typename Queued>
void WaitStill(const fs::path& file, Queued queued) {
    std::uintmax_t last = 0;
    for (int still = 0; still < 3;) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        if (queued() == 0 && size == last)
            ++still;
        else
            still = 0;
        last = size;
        std::this_thread::yield();
    }
}

void DrainOurs() {
    auto* w = LoggerHelper::logWriter();
    if (!w) return;
    w->Flush();
    WaitStill(w->dayLogFile(), [] { return 0; });
}

void DrainPeer() {
    g_spd->flush();
    WaitStill(g_spdFile, [] { return spdlog::thread_pool()->queue_size(); });
}

template <void (*Log)(int, int)>
void EndToEndRound(int threads) {
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([t, threads] {
            for (int i = 0; i < kBatch / threads; ++i) Log(t + 1, i & 1023);
        });
    for (auto& c : callers) c.join();
}

void BM_LoggerEndToEnd_Ours(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    DrainBoth(state);
    for (auto _ : state) {
        EndToEndRound<Caller::Ours>(threads);
        DrainOurs();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The peer's end is read from the file itself: its queue empty and the file no longer growing.
void BM_LoggerEndToEnd_Peer(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    DrainBoth(state);
    for (auto _ : state) {
        EndToEndRound<Caller::Peer>(threads);
        DrainPeer();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

#define CALLER_COST(fn)                                                    \
    BENCHMARK(fn)->Iterations(kIterations)->Threads(1)->UseRealTime();     \
    BENCHMARK(fn)->Iterations(kIterations / 2)->Threads(2)->UseRealTime(); \
    BENCHMARK(fn)->Iterations(kIterations / 4)->Threads(4)->UseRealTime(); \
    BENCHMARK(fn)->Iterations(kIterations / 8)->Threads(8)->UseRealTime()
CALLER_COST(BM_LoggerCallerCost_Ours);
CALLER_COST(BM_LoggerCallerCost_Peer);
BENCHMARK(BM_LoggerEndToEnd_Ours)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoggerEndToEnd_Peer)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    g_root = fs::temp_directory_path() / ("zentho-bench-logging-" + std::to_string(::getpid()));
    fs::create_directories(g_root);
    Zentho::util::FileUtilNew::SetDataRootOverride(g_root.string());
    Zentho::Sys::LocalConfig::noDebug = false;  // every line goes to the file, as in a debug run

    // The bound in bytes that holds kQueueLines of the lines measured here.
    std::size_t lineBytes = 0;
    LoggerHelper::testDebugLog = [&lineBytes](const std::string& line, Zentho::util::LogLevel) {
        lineBytes = line.size();
    };
    Caller::Ours(8, 1023);
    LoggerHelper::testDebugLog = nullptr;
    Zentho::util::LogWriter::QueueLimit = kQueueLines * lineBytes;
    Zentho::util::LogWriter::DayLimit = std::size_t{1} << 62;  // every line measured is written
    spdlog::init_thread_pool(kQueueLines, 1);
    g_spdFile = g_root / "spdlog" / "log.txt";
    g_spd = spdlog::create_async<spdlog::sinks::daily_file_sink_mt>("peer", g_spdFile.string(), 0, 0);
    // The daily sink names its file by date: find it after the first line.
    g_spd->set_pattern("%Y-%m-%d %H:%M:%S,%e [INFO]: %!(): %v");
    g_spd->flush_on(spdlog::level::info);  // flushed after every line, as ours
    g_spd->info("warm-up");
    LoggerHelper::Info("warm-up", false);
    DrainOurs();
    for (int i = 0; i < 1000 && !fs::exists(g_spdFile); ++i) {
        for (const auto& e : fs::directory_iterator(g_root / "spdlog")) g_spdFile = e.path();
        if (!fs::exists(g_spdFile)) std::this_thread::yield();
    }

    Zentho::bench::RunAll(argc, argv,
                          [](Zentho::bench::PeerReporter& r) { r.Aim("BM_LoggerCallerCost", 1.5); });
    LoggerHelper::Release();
    spdlog::shutdown();
    std::error_code ec;
    fs::remove_all(g_root, ec);
    return 0;
}
