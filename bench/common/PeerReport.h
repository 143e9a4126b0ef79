// Side-by-side summary for the benchmark programs. A case is measured twice, as `<Name>_Ours` and
// `<Name>_Peer` (same arguments, same thread count); after the usual table the program prints one line per
// case with both figures and ours ÷ peer, so the gap shows at a glance. Cases that count bytes compare
// throughput (higher is better); the others compare time per iteration (lower is better). Each benchmark runs
// three times unless the command line says otherwise, and the medians are compared.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Zentho::bench {

struct Figure {
    double ns = 0;           // time per iteration
    double bytesPerSec = 0;  // 0 when the benchmark counts no bytes
};

class PeerReporter : public benchmark::ConsoleReporter {
  public:
    // Called after each run, e.g. to drain a writer thread before the next benchmark.
    std::function<void()> afterRun;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // With repetitions only the median counts; a single run counts as it is.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            std::string side;
            const std::string key = CaseKey(r, side);
            if (side.empty()) continue;
            Figure f;
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            f.ns = (r.run_name.time_type.empty() ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime()) * toNs;
            if (auto it = r.counters.find("bytes_per_second"); it != r.counters.end())
                f.bytesPerSec = it->second;
            if (order_.insert({key, order_.size()}).second) keys_.push_back(key);
            (side == "Ours" ? ours_ : peer_)[key] = f;
        }
        if (afterRun) afterRun();
    }

    // Aims by case-name prefix, printed beside the ratio: "<=" for time, ">=" for throughput.
    void Aim(std::string prefix, double ratio) { aims_.emplace_back(std::move(prefix), ratio); }

    void PrintSummary() const {
        bool header = false;
        for (const std::string& key : keys_) {
            auto o = ours_.find(key);
            auto p = peer_.find(key);
            if (o == ours_.end() || p == peer_.end()) continue;
            if (!header) {
                std::printf("\n%-44s %14s %14s  %s\n", "case (ours beside peer)", "ours", "peer",
                            "ours/peer");
                header = true;
            }
            const bool rate = o->second.bytesPerSec > 0 && p->second.bytesPerSec > 0;
            char a[32], b[32];
            double ratio;
            if (rate) {
                Rate(a, o->second.bytesPerSec);
                Rate(b, p->second.bytesPerSec);
                ratio = o->second.bytesPerSec / p->second.bytesPerSec;
            } else {
                Time(a, o->second.ns);
                Time(b, p->second.ns);
                ratio = o->second.ns / p->second.ns;
            }
            std::string aim;
            for (const auto& [prefix, value] : aims_)
                if (key.compare(0, prefix.size(), prefix) == 0) {
                    char t[48];
                    std::snprintf(t, sizeof t, "   (aim %s %.2f%s)", rate ? ">=" : "<=", value,
                                  (rate ? ratio >= value : ratio <= value) ? "" : ", missed");
                    aim = t;
                }
            std::printf("%-44s %14s %14s  %6.2fx %s%s\n", key.c_str(), a, b, ratio, rate ? "speed" : "time ",
                        aim.c_str());
        }
        std::fflush(stdout);
    }

  private:
    // "BM_Send_Ours/8/threads:1" and "BM_Send_Peer/8/threads:1" are one case, "BM_Send/8".
    static std::string CaseKey(const Run& r, std::string& side) {
        std::string fn = r.run_name.function_name;
        for (const char* s : {"Ours", "Peer"}) {
            const std::size_t n = std::strlen(s) + 1;
            if (fn.size() > n && fn.compare(fn.size() - n, n, std::string("_") + s) == 0) {
                side = s;
                fn.resize(fn.size() - n);
                break;
            }
        }
        if (!r.run_name.args.empty()) fn += "/" + r.run_name.args;
        if (r.threads > 1) fn += "/threads:" + std::to_string(r.threads);
        return fn;
    }
    static void Time(char* out, double ns) {
        if (ns < 1e4)
            std::snprintf(out, 32, "%.1f ns", ns);
        else if (ns < 1e7)
            std::snprintf(out, 32, "%.1f us", ns / 1e3);
        else
            std::snprintf(out, 32, "%.2f ms", ns / 1e6);
    }
    static void Rate(char* out, double bps) {
        if (bps < 1e9)
            std::snprintf(out, 32, "%.1f MB/s", bps / 1e6);
        else
            std::snprintf(out, 32, "%.2f GB/s", bps / 1e9);
    }

    std::map<std::string, std::size_t> order_;
    std::vector<std::string> keys_;
    std::map<std::string, Figure> ours_, peer_;
    std::vector<std::pair<std::string, double>> aims_;
};

// Three repetitions and their medians unless the command line asks for something else.
inline void Initialize(int* argc, char** argv) {
    static std::vector<char*> args;
    args.assign(argv, argv + *argc);
    bool reps = false;
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) reps = true;
    static char repFlag[] = "--benchmark_repetitions=3";
    static char aggFlag[] = "--benchmark_report_aggregates_only=true";
    if (!reps) {
        args.push_back(repFlag);
        args.push_back(aggFlag);
    }
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(argc, args.data());
}

// Runs everything with the side-by-side summary at the end.
inline int RunAll(int argc, char** argv, const std::function<void(PeerReporter&)>& setup = {}) {
    Initialize(&argc, argv);
    PeerReporter reporter;
    if (setup) setup(reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}

}  // namespace Zentho::bench
