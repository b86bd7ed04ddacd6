#pragma once
// The usual console table, keeping each benchmark's time per iteration by its full name
// ("model/1") so that a program can print ratios after the runs. With --benchmark_repetitions
// the median stands for the benchmark.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tuka::bench {

class TimesReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit TimesReporter(Clock clock) : clock_(clock) {}

    // Time per iteration in the benchmark's display unit; 0 when it did not run.
    double time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !medians_.count(name)))
                times_[name] = clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            if (median) medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    Clock clock_;
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

}  // namespace tuka::bench
