// The UI benchmarks' entry: after the run, each figure beside its floor or peer on one line (the median
// when repetitions are asked for).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> time;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !medians_.count(name))
                time[name] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medians_[name] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

  private:
    std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto line = [&](const char* what, const std::string& ours, const std::string& peer, double aim) {
        if (!reporter.time.count(ours) || !reporter.time.count(peer)) return;
        const double a = reporter.time[ours], b = reporter.time[peer];
        std::printf("%-28s ours %.0f ns, peer %.0f ns, ratio %.2f (aim <= %.1f)\n", what, a, b, a / b, aim);
    };
    line("EmojiField.TransformText", "EmojiField_TransformText", "EmojiField_Reg1Floor", 1.5);
    line("ScrollLoopMultiple layout", "ScrollLoopMultiple_Layout", "GridLayoutGroup_Layout", 1.2);
    benchmark::Shutdown();
    return 0;
}
