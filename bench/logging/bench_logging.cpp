// What a caller pays for one LoggerHelper::Info line (the file I/O happens on the writer thread), beside
// spdlog's asynchronous daily-file logger writing the same lines, with 1 and 8 calling threads.
// Prints both figures and their ratio; the aim is a ratio of at most 1.5.

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LogWriter.h"
#include "foundation/LoggerHelper.h"

namespace {

namespace fs = std::filesystem;
using Zentho::util::LoggerHelper;

// Fixed iteration counts keep both queues far from any bound, so neither side ever waits for its writer.
constexpr int kIterations = 200000;
fs::path g_root;
std::shared_ptr<spdlog::logger> g_spd;

void BM_ZenthoInfo(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) LoggerHelper::Info("player 10086 entered zone 7, gold=42, frame=", false), ++i;
    benchmark::DoNotOptimize(i);
    if (state.thread_index() == 0) state.SetLabel("zentho");
}

void BM_SpdlogAsyncInfo(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) g_spd->info("player 10086 entered zone 7, gold=42, frame="), ++i;
    benchmark::DoNotOptimize(i);
    if (state.thread_index() == 0) state.SetLabel("spdlog");
}

// Drain both writers between runs so that one run's backlog never slows the next.
void Drain() {
    if (auto* w = LoggerHelper::logWriter()) w->Flush();
    if (g_spd) g_spd->flush();
}

BENCHMARK(BM_ZenthoInfo)->Iterations(kIterations)->Threads(1)->UseRealTime();
BENCHMARK(BM_SpdlogAsyncInfo)->Iterations(kIterations)->Threads(1)->UseRealTime();
BENCHMARK(BM_ZenthoInfo)->Iterations(kIterations / 8)->Threads(8)->UseRealTime();
BENCHMARK(BM_SpdlogAsyncInfo)->Iterations(kIterations / 8)->Threads(8)->UseRealTime();

// Console output as usual, plus the time per call of every run for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> perCall;  // "BM_x/threads:n" -> ns per call per thread
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.iterations == 0) continue;
            std::string name = r.benchmark_name();
            std::string key = name.substr(0, name.find('/')) + "/threads:" + std::to_string(r.threads);
            perCall[key] = r.GetAdjustedRealTime() * r.threads;  // real time per call as each caller sees it
        }
        Drain();
    }
};

}  // namespace

int main(int argc, char** argv) {
    g_root = fs::temp_directory_path() / ("zentho-bench-logging-" + std::to_string(::getpid()));
    fs::create_directories(g_root);
    Zentho::util::FileUtilNew::SetDataRootOverride(g_root.string());
    Zentho::Sys::LocalConfig::noDebug = false;  // every line goes to the file, as in a debug run

    spdlog::init_thread_pool(1 << 20, 1);
    g_spd = spdlog::create_async<spdlog::sinks::daily_file_sink_mt>(
        "peer", (g_root / "spdlog" / "log.txt").string(), 0, 0);
    g_spd->set_pattern("%Y-%m-%d %H:%M:%S,%e [INFO]: %v");
    LoggerHelper::Info("warm-up", false);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    for (int threads : {1, 8}) {
        std::string t = "/threads:" + std::to_string(threads);
        auto ours = reporter.perCall.find("BM_ZenthoInfo" + t);
        auto peer = reporter.perCall.find("BM_SpdlogAsyncInfo" + t);
        if (ours == reporter.perCall.end() || peer == reporter.perCall.end()) continue;
        std::printf(
            "caller cost, %d thread%s: LoggerHelper.Info %.1f ns, spdlog async %.1f ns, ratio %.2f (aim <= "
            "1.5)\n",
            threads, threads == 1 ? "" : "s", ours->second, peer->second, ours->second / peer->second);
    }
    LoggerHelper::Release();
    spdlog::shutdown();
    std::error_code ec;
    fs::remove_all(g_root, ec);
    return 0;
}
