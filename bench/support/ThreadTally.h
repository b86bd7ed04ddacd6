#pragma once
// What /proc says of a running process: its status fields and its threads' counts.
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tuka::bench {

// A number field of a /proc status file ("VmRSS" in kB, "voluntary_ctxt_switches"); -1 if none.
inline double statusField(const std::string& statusPath, const std::string& field) {
    std::ifstream in(statusPath);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atof(line.c_str() + field.size() + 1);
    return -1;
}

// What a process's threads used since the tally began: run time from the scheduler's nanosecond
// counts (the tick counts of /proc/<pid>/stat are too coarse for a process that wakes for
// microseconds) and wakes (each wait that ended is one voluntary switch). A thread that ends
// takes its counts out of /proc, and the client's idle workers do end, so each thread's last
// counts seen are kept; watch() samples often, and a thread that ends loses only what it used
// since the last sample.
class ThreadTally {
public:
    explicit ThreadTally(pid_t pid) : dir_("/proc/" + std::to_string(pid) + "/task") { sample(true); }

    void sample() { sample(false); }
    double cpuSeconds() const { return total(&Counts::runNs) / 1e9; }
    double wakes() const { return total(&Counts::switches); }

    static void watch(std::vector<ThreadTally*> tallies, std::chrono::duration<double> length) {
        const auto end = std::chrono::steady_clock::now() + length;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            std::this_thread::sleep_for(std::min<std::chrono::duration<double>>(end - now, std::chrono::milliseconds(100)));
            for (auto* t : tallies) t->sample();
        }
    }

private:
    struct Counts {
        double runNs = 0, switches = 0;
    };
    struct Thread {
        Counts first, last;
    };

    void sample(bool atStart) {
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator(dir_, error)) {
            std::ifstream in(task.path() / "schedstat");
            unsigned long long runNs = 0;
            if (!(in >> runNs)) continue;  // ended meanwhile
            const double switches = std::max(0.0, statusField((task.path() / "status").string(), "voluntary_ctxt_switches"));
            const Counts now{double(runNs), switches};
            const std::string id = task.path().filename().string();
            auto found = threads_.find(id);
            if (found == threads_.end()) {
                // Born within the tally: all it used counts.
                threads_.emplace(id, Thread{atStart ? now : Counts{}, now});
            } else if (now.runNs < found->second.last.runNs) {
                // The id went to a new thread.
                ended_.runNs += found->second.last.runNs - found->second.first.runNs;
                ended_.switches += found->second.last.switches - found->second.first.switches;
                found->second = Thread{Counts{}, now};
            } else {
                found->second.last = now;
            }
        }
    }
    double total(double Counts::*field) const {
        double sum = ended_.*field;
        for (const auto& [id, t] : threads_) sum += t.last.*field - t.first.*field;
        return sum;
    }

    std::string dir_;
    std::map<std::string, Thread> threads_;
    Counts ended_;
};

}  // namespace tuka::bench
