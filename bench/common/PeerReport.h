// Side-by-side summary for the benchmark programs. A case is measured as `<Name>_Ours` and `<Name>_Peer`
// (same arguments, same thread count), or as two differently named benchmarks paired with Pair(). Each
// benchmark runs three times unless the command line says otherwise, the repetitions of all benchmarks
// shuffled together so ours and the peer share the machine's moods, and the medians are compared. After
// the usual table the program prints one line per case (ours, peer, ours ÷ peer, aim; each figure with the
// lowest and highest of its repetitions in brackets, the ratio's range from the repetitions paired in
// their order) and one summary line naming the cases short of their aims. Cases that count bytes compare
// throughput (higher is better); the others compare time per iteration (lower is better). Each row also goes
// to the file named by ZENTHO_BENCH_REPORT for `make bench`'s closing table.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/common/Watchdog.h"

namespace Zentho::bench {

struct Figure {
    double ns = 0;             // time per iteration
    double cpuNs = 0;          // CPU time per iteration
    double bytesPerSec = 0;    // 0 when the benchmark counts no bytes
    std::vector<Figure> reps;  // each repetition, in the order they ran; empty for a single run
};

inline Figure FigureOf(const benchmark::BenchmarkReporter::Run& r) {
    Figure f;
    const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
    f.cpuNs = r.GetAdjustedCPUTime() * toNs;
    f.ns = r.run_name.time_type.empty() ? f.cpuNs : r.GetAdjustedRealTime() * toNs;
    if (auto it = r.counters.find("bytes_per_second"); it != r.counters.end()) f.bytesPerSec = it->second;
    return f;
}

class PeerReporter : public benchmark::ConsoleReporter {
  public:
    // Called after each benchmark's runs are reported, e.g. to drain a writer thread.
    std::function<void()> afterRun;

    void ReportRuns(const std::vector<Run>& runs) override {
        // The repetitions come first, then their aggregates: Google's table shows the aggregates, the
        // repetitions only feed the ranges.
        std::vector<Run> shown;
        for (const Run& r : runs) {
            const bool repeated = r.run_type == Run::RT_Iteration && r.repetitions > 1;
            if (!repeated || r.error_occurred) shown.push_back(r);
            if (repeated && !r.error_occurred) reps_[r.run_name.str()].push_back(FigureOf(r));
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
        for (const Run& r : runs) {
            if (r.error_occurred) {
                // A case that could not finish is the program's failure; a short row is not.
                if (std::find(errored_.begin(), errored_.end(), r.run_name.str()) == errored_.end())
                    errored_.push_back(r.run_name.str());
                continue;
            }
            // With repetitions only the median counts; a single run counts as it is.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            Figure f = FigureOf(r);
            if (auto it = reps_.find(r.run_name.str()); it != reps_.end()) f.reps = it->second;
            byName_[r.run_name.str()] = f;
            byName_[r.run_name.function_name] = f;
            std::string side;
            const std::string key = CaseKey(r, side);
            if (side.empty()) continue;
            if (order_.insert({key, order_.size()}).second) keys_.push_back(key);
            (side == "Ours" ? ours_ : peer_)[key] = f;
        }
        if (afterRun) afterRun();
    }

    // Aims by case-name prefix, printed beside the ratio: "<=" for time, ">=" for throughput.
    void Aim(std::string prefix, double ratio) { aims_.emplace_back(std::move(prefix), ratio); }

    // Two benchmarks of different names compared as one case (time ratio, lower is better, unless both
    // count bytes). `aim` <= 0: none. Names are run names ("BM_X/iterations:3") or function names.
    void Pair(std::string label, std::string ours, std::string peer, double aim = 0) {
        pairs_.push_back({std::move(label), std::move(ours), std::move(peer), aim});
    }

    // A figure with an absolute aim (no peer), e.g. "2.07 ms" against "< 2 ms".
    void Value(const std::string& label, const std::string& figure, const std::string& aim, bool met) {
        rows_.push_back({label, figure, "-", NAN, aim, met ? "yes" : "no", {}});
    }

    // A figure shown for its shape (e.g. one size of a scaling row): no peer, no aim.
    void Note(const std::string& label, const std::string& figure) {
        rows_.push_back({label, figure, "-", NAN, "-", "-", {}});
    }

    // The median figure of a benchmark by run or function name; null when it did not run.
    const Figure* Find(const std::string& name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : &it->second;
    }

    void PrintSummary() {
        std::vector<Row> rows;
        for (const std::string& key : keys_) {
            auto o = ours_.find(key);
            auto p = peer_.find(key);
            if (o == ours_.end() || p == peer_.end()) continue;
            double aim = 0;
            for (const auto& [prefix, value] : aims_)
                if (key.compare(0, prefix.size(), prefix) == 0) aim = value;
            rows.push_back(Compare(key, o->second, p->second, aim));
        }
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return NaturalLess(a.label, b.label); });
        for (const PairSpec& s : pairs_) {
            const Figure* o = Find(s.ours);
            const Figure* p = Find(s.peer);
            if (o && p) rows.push_back(Compare(s.label, *o, *p, s.aim));
        }
        rows.insert(rows.end(), rows_.begin(), rows_.end());

        std::printf("\n%-46s %28s %28s %22s  %-10s %s\n", "case", "ours", "peer", "ratio", "aim", "met");
        std::vector<std::string> short_;
        for (const Row& r : rows) {
            std::string ratio = "-";
            if (!std::isnan(r.ratio))
                ratio = WithRange(r.ratio, r.ratios,
                                  [](char* out, double x) { std::snprintf(out, 32, "%.2fx", x); });
            std::printf("%-46s %28s %28s %22s  %-10s %s\n", r.label.c_str(), r.ours.c_str(), r.peer.c_str(),
                        ratio.c_str(), r.aim.c_str(), r.met.c_str());
            if (r.met == "no") short_.push_back(r.label);
            AppendReportRow(r.label + "\t" + r.ours + "\t" + r.peer + "\t" + ratio + "\t" + r.aim + "\t" +
                            r.met);
        }
        std::string names;
        for (const std::string& n : short_) names += (names.empty() ? "" : ", ") + n;
        std::printf("%s: %zu cases, %zu short of their aims%s%s\n", ProgramName().c_str(), rows.size(),
                    short_.size(), short_.empty() ? "" : ": ", names.c_str());
        for (const std::string& e : errored_) {
            std::printf("%s: %s did not finish\n", ProgramName().c_str(), e.c_str());
            AppendReportRow(e + "\t-\t-\t-\t-\tdid not finish");
        }
        std::fflush(stdout);
    }

    // Cases that ended with an error instead of a figure.
    const std::vector<std::string>& errored() const { return errored_; }

  private:
    struct Row {
        std::string label, ours, peer;
        double ratio;
        std::string aim, met;
        std::vector<double> ratios;  // per repetition pair, when both sides were repeated
    };
    std::vector<std::string> errored_;
    struct PairSpec {
        std::string label, ours, peer;
        double aim;
    };

    // "12.3 ns [11.9, 13.0]": the median, then the lowest and highest repetition.
    template <typename Fmt>
    static std::string WithRange(double median, const std::vector<double>& reps, Fmt fmt) {
        char m[32];
        fmt(m, median);
        std::string out = m;
        if (reps.size() > 1) {
            char lo[32], hi[32];
            fmt(lo, *std::min_element(reps.begin(), reps.end()));
            fmt(hi, *std::max_element(reps.begin(), reps.end()));
            out += std::string(" [") + lo + ", " + hi + "]";
        }
        return out;
    }

    static Row Compare(const std::string& label, const Figure& o, const Figure& p, double aim) {
        const bool rate = o.bytesPerSec > 0 && p.bytesPerSec > 0;
        Row row{label, "", "", 0, "-", "-", {}};
        auto value = [rate](const Figure& f) { return rate ? f.bytesPerSec : f.ns; };
        auto values = [&](const Figure& f) {
            std::vector<double> v;
            for (const Figure& r : f.reps) v.push_back(value(r));
            return v;
        };
        const std::vector<double> ov = values(o), pv = values(p);
        if (rate) {
            row.ours = WithRange(o.bytesPerSec, ov, Rate);
            row.peer = WithRange(p.bytesPerSec, pv, Rate);
        } else {
            row.ours = WithRange(o.ns, ov, Time);
            row.peer = WithRange(p.ns, pv, Time);
        }
        row.ratio = value(o) / value(p);
        const std::size_t n = std::min(ov.size(), pv.size());
        for (std::size_t i = 0; i < n; ++i) row.ratios.push_back(ov[i] / pv[i]);
        if (aim > 0) {
            char t[32];
            std::snprintf(t, sizeof t, "%s %.2f", rate ? ">=" : "<=", aim);
            row.aim = t;
            row.met = (rate ? row.ratio >= aim : row.ratio <= aim) ? "yes" : "no";
        }
        return row;
    }

    // Names in order with their numbers read as numbers: "BM_X/8" before "BM_X/64".
    static bool NaturalLess(const std::string& a, const std::string& b) {
        std::size_t i = 0, j = 0;
        while (i < a.size() && j < b.size()) {
            if (std::isdigit(static_cast<unsigned char>(a[i])) &&
                std::isdigit(static_cast<unsigned char>(b[j]))) {
                std::size_t ei = i, ej = j;
                while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
                while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
                if (ei - i != ej - j) return ei - i < ej - j;
                if (int c = a.compare(i, ei - i, b, j, ej - j); c != 0) return c < 0;
                i = ei;
                j = ej;
            } else {
                if (a[i] != b[j]) return a[i] < b[j];
                ++i;
                ++j;
            }
        }
        return a.size() - i < b.size() - j;
    }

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

  public:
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

  private:
    std::map<std::string, std::size_t> order_;
    std::vector<std::string> keys_;
    std::map<std::string, Figure> ours_, peer_, byName_;
    std::map<std::string, std::vector<Figure>> reps_;
    std::vector<std::pair<std::string, double>> aims_;
    std::vector<PairSpec> pairs_;
    std::vector<Row> rows_;
};

// Three repetitions, shuffled together, and their medians unless the command line asks otherwise. Every
// repetition reaches the reporter (for the ranges); the console shows the aggregates.
// `interleave` false keeps each benchmark's repetitions together (for cases that need a drain between
// benchmarks, see PeerReporter::afterRun).
inline void Initialize(int* argc, char** argv, bool interleave = true) {
    if (*argc > 0) {
        const char* slash = std::strrchr(argv[0], '/');
        ProgramName() = slash ? slash + 1 : argv[0];
    }
    static std::vector<char*> args;
    args.assign(argv, argv + *argc);
    bool reps = false, order = false;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) reps = true;
        if (std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0) order = true;
    }
    static char repFlag[] = "--benchmark_repetitions=3";
    static char mixFlag[] = "--benchmark_enable_random_interleaving=true";
    if (!reps) args.push_back(repFlag);
    if (!order && interleave) args.push_back(mixFlag);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(argc, args.data());
}

// Runs everything with the side-by-side summary at the end; `after` runs before the summary (for rows
// made from the figures, see PeerReporter::Value and Find).
inline int RunAll(int argc, char** argv, const std::function<void(PeerReporter&)>& setup = {},
                  const std::function<void(PeerReporter&)>& after = {}, bool interleave = true) {
    Initialize(&argc, argv, interleave);
    PeerReporter reporter;
    if (setup) setup(reporter);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (after) after(reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return reporter.errored().empty() ? 0 : 1;
}

}  // namespace Zentho::bench
