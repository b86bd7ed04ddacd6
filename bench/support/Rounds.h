#pragma once
// Variants compared in alternating rounds, so that a load that comes and goes on a shared
// machine falls on all of them alike: round r runs each group's variants once, starting at
// variant r (A B C, B C A, C A B, ...). Every (variant, round) is one Google Benchmark run named
// "group/variant/round:r"; the reporter keeps each run's time, and a program then prints per
// variant the median and range over the rounds, and per comparison the median and range of the
// ratios taken within each round (both sides measured next to each other).
//
// "--rounds=N" on the command line sets the number of rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tuka::bench {

// Takes "--rounds=N" out of the arguments (call before benchmark::Initialize).
inline int roundsFromArgs(int& argc, char** argv, int fallback) {
    int rounds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return rounds;
}

struct Variant {
    std::string name;
    std::function<void(benchmark::State&)> run;
};

class Rounds {
public:
    void add(std::string group, std::vector<Variant> variants) {
        groups_.emplace_back(std::move(group), std::move(variants));
    }

    // Registers every round of every group; `each` configures each run (unit, iterations, clock).
    template <class Each>
    void registerAll(int rounds, Each each) const {
        for (int r = 0; r < rounds; ++r) {
            for (const auto& [group, variants] : groups_) {
                const std::size_t n = variants.size();
                for (std::size_t i = 0; i < n; ++i) {
                    const Variant& v = variants[(i + static_cast<std::size_t>(r)) % n];
                    const std::string name = group + "/" + v.name + "/round:" + std::to_string(r);
                    each(benchmark::RegisterBenchmark(name.c_str(), v.run));
                }
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::vector<Variant>>> groups_;
};

struct Spread {
    double median = 0, low = 0, high = 0;
    int count = 0;
};

inline Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    s.count = static_cast<int>(n);
    return s;
}

class RoundsReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { Real, Cpu };
    explicit RoundsReporter(Clock clock) : clock_(clock) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const std::string& name = run.run_name.function_name;
            const auto at = name.rfind("/round:");
            if (at == std::string::npos) continue;
            Measured& m = measured_[name.substr(0, at)];
            const int round = std::atoi(name.c_str() + at + 7);
            m.time[round] = clock_ == Clock::Real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            m.cpu[round] = run.GetAdjustedCPUTime();
            for (const auto& [counter, value] : run.counters) m.counters[counter][round] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A variant's time per iteration (in its run's unit) over the rounds.
    Spread time(const std::string& group, const std::string& variant) const {
        return spreadOf(values(find(group, variant).time));
    }
    // The CPU time per iteration, whichever clock the reporter reads.
    Spread cpuTime(const std::string& group, const std::string& variant) const {
        return spreadOf(values(find(group, variant).cpu));
    }
    Spread counter(const std::string& group, const std::string& variant, const std::string& counter) const {
        const auto& counters = find(group, variant).counters;
        const auto it = counters.find(counter);
        return it == counters.end() ? Spread{} : spreadOf(values(it->second));
    }
    // The variant's time over the floor's, round by round.
    Spread ratio(const std::string& group, const std::string& variant, const std::string& floor) const {
        return ratioOf(find(group, variant).time, find(group, floor).time, false);
    }
    // The floor's time over the variant's (a rate as a share of the floor's rate).
    Spread rateShare(const std::string& group, const std::string& variant, const std::string& floor) const {
        return ratioOf(find(group, variant).time, find(group, floor).time, true);
    }
    Spread cpuRatio(const std::string& group, const std::string& variant, const std::string& floor) const {
        return ratioOf(find(group, variant).cpu, find(group, floor).cpu, false);
    }
    Spread counterRatio(const std::string& group, const std::string& variant, const std::string& floor,
                        const std::string& counter) const {
        const auto& a = find(group, variant).counters;
        const auto& b = find(group, floor).counters;
        const auto ia = a.find(counter), ib = b.find(counter);
        if (ia == a.end() || ib == b.end()) return {};
        return ratioOf(ia->second, ib->second, false);
    }

    static std::string show(const Spread& s, const char* format) {
        if (s.count == 0) return "-";
        char text[128];
        const std::string f = std::string(format) + " (" + format + "-" + format + ")";
        std::snprintf(text, sizeof text, f.c_str(), s.median, s.low, s.high);
        return text;
    }

private:
    using PerRound = std::map<int, double>;
    struct Measured {
        PerRound time, cpu;
        std::map<std::string, PerRound> counters;
    };

    const Measured& find(const std::string& group, const std::string& variant) const {
        static const Measured kNone;
        const auto it = measured_.find(group + "/" + variant);
        return it == measured_.end() ? kNone : it->second;
    }
    static std::vector<double> values(const PerRound& perRound) {
        std::vector<double> out;
        for (const auto& [round, value] : perRound) out.push_back(value);
        return out;
    }
    static Spread ratioOf(const PerRound& a, const PerRound& b, bool inverse) {
        std::vector<double> ratios;
        for (const auto& [round, value] : a) {
            const auto it = b.find(round);
            if (it == b.end() || value <= 0 || it->second <= 0) continue;
            ratios.push_back(inverse ? it->second / value : value / it->second);
        }
        return spreadOf(std::move(ratios));
    }

    Clock clock_;
    std::map<std::string, Measured> measured_;
};

}  // namespace tuka::bench
