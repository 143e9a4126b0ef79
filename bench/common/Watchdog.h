// A bound on every benchmark case: each call of a case's function must return within
// ZENTHO_BENCH_CASE_SECONDS (180 unless set), or the program prints the case's name, adds a "stuck" row to
// the report file and exits with status 3, so one stuck case cannot hang a whole `make bench`.
//
// Cases registered with BENCHMARK(...) are watched without further ado: the macro is redefined below to
// wrap the function. Cases registered at run time wrap their callable with Watched(name, fn).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace Zentho::bench {

// The program's short name ("bench_net"), set by Initialize from argv[0].
inline std::string& ProgramName() {
    static std::string name = "bench";
    return name;
}

// Rows for `make bench`'s closing table go to the file named by ZENTHO_BENCH_REPORT, one per line:
// program, case, ours, peer, ratio, aim, met, separated by tabs.
inline void AppendReportRow(const std::string& row) {
    const char* path = std::getenv("ZENTHO_BENCH_REPORT");
    if (!path || !*path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\t%s\n", ProgramName().c_str(), row.c_str());
        std::fclose(f);
    }
}

class Watchdog {
  public:
    static Watchdog& Get() {
        static Watchdog* w = new Watchdog;  // never destroyed: its thread outlives static destruction
        return *w;
    }

    void Enter(const char* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (active_++ == 0) {
            name_ = name;
            since_ = std::chrono::steady_clock::now();
        }
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { Watch(); });
            thread_.detach();
        }
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--active_ == 0) name_ = nullptr;
    }
    int bound() const { return bound_; }

  private:
    Watchdog() {
        if (const char* s = std::getenv("ZENTHO_BENCH_CASE_SECONDS"); s && std::atoi(s) > 0)
            bound_ = std::atoi(s);
    }

    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            if (!name_ || std::chrono::steady_clock::now() - since_ < std::chrono::seconds(bound_)) continue;
            std::fflush(stdout);
            std::fprintf(stderr, "%s: case %s did not finish within %d s; stopping\n", ProgramName().c_str(),
                         name_, bound_);
            std::fflush(stderr);
            AppendReportRow(std::string(name_) + "\t-\t-\t-\t-\tstuck");
            std::_Exit(3);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    int active_ = 0;  // threads of a threaded case inside its function
    const char* name_ = nullptr;
    std::chrono::steady_clock::time_point since_;
    int bound_ = 180;
};

// Marks one call of a case's function; the name must outlive the call.
class Watch {
  public:
    explicit Watch(const char* name) { Watchdog::Get().Enter(name); }
    ~Watch() { Watchdog::Get().Leave(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
};

// A run-time registered case's callable under the watchdog.
template <typename Fn>
auto Watched(std::string name, Fn fn) {
    return [name = std::move(name), fn = std::move(fn)](benchmark::State& state) mutable {
        Watch watch(name.c_str());
        fn(state);
    };
}

// The registered name as a template argument, so the wrapper stays a plain function.
template <std::size_t N>
struct CaseName {
    char text[N];
    constexpr CaseName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <CaseName Name, auto Fn>
void WatchedCase(benchmark::State& state) {
    Watch watch(Name.text);
    Fn(state);
}

}  // namespace Zentho::bench

#undef BENCHMARK
#define BENCHMARK(...)                                                                                  \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) =                                                            \
        (::benchmark::internal::RegisterBenchmarkInternal(new ::benchmark::internal::FunctionBenchmark( \
            #__VA_ARGS__, &::Zentho::bench::WatchedCase<#__VA_ARGS__, &__VA_ARGS__>)))
