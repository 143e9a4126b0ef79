// Console output plus each benchmark's real and CPU time per iteration by name, for the ratio lines a program
// prints after its table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace Zentho::bench {

class TimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            time[r.benchmark_name()] = r.GetAdjustedRealTime();
            cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> time;
    std::map<std::string, double> cpu;  // CPU time per iteration: steadier than wall time on a shared disk
};

}  // namespace Zentho::bench
