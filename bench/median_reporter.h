#pragma once
// A console reporter that also keeps each benchmark's run, the median one when it was
// repeated, and the range of its repetitions, so that a program can print ratios between
// benchmarks once all have run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace bench_support {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate) {
                auto [range, added] = ranges_.try_emplace(run.run_name.str());
                const double time = run.GetAdjustedRealTime();
                range->second = added ? Range{time, time}
                                      : Range{std::min(range->second.least, time),
                                              std::max(range->second.most, time)};
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            results_[run.run_name.str()] = run;
        }
    }

protected:
    // By the benchmark's name with its arguments ("BM_OpenFile/10000").
    std::map<std::string, Run> results_;
    // The least and the most time of a benchmark's repetitions, in its time unit.
    struct Range {
        double least;
        double most;
    };
    std::map<std::string, Range> ranges_;
};

}  // namespace bench_support
