#pragma once
// The main loop's longest wait: a thread keeps one probe posted to the main run loop at a time
// and keeps the longest any probe waited to run. Between probes it pauses `gap`; with no gap a
// probe is always waiting, so that work of a millisecond on the main thread (a tap run by the
// bench itself, then the loop's own work) shows as a wait of that millisecond. Under valgrind
// it probes nothing, so that counting a main thread's instructions counts no probes.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "support/InstructionCount.h"

namespace tuka::bench {

class MainLoopProbe {
public:
    using Clock = std::chrono::steady_clock;
    explicit MainLoopProbe(std::chrono::microseconds gap = std::chrono::microseconds(0)) : gap_(gap) {
        if (underValgrind()) return;
        thread_ = std::thread([this] { run(); });
        // The first probe is posted before the measured work starts.
        while (!posted_) std::this_thread::yield();
    }
    ~MainLoopProbe() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    MainLoopProbe(const MainLoopProbe&) = delete;
    MainLoopProbe& operator=(const MainLoopProbe&) = delete;
    // Seconds.
    double longest() const { return longest_->load(); }

private:
    void run() {
        while (!stop_) {
            const auto posted = Clock::now();
            auto waited = std::make_shared<std::atomic<bool>>(false);
            plat::RunLoop::main().post([longest = longest_, posted, waited] {
                const double wait = std::chrono::duration<double>(Clock::now() - posted).count();
                double was = longest->load();
                while (wait > was && !longest->compare_exchange_weak(was, wait)) {
                }
                *waited = true;
            });
            posted_ = true;
            // One probe at a time: a late one is the wait, not a queue of them.
            while (!*waited && !stop_) std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (gap_.count() > 0) std::this_thread::sleep_for(gap_);
        }
    }
    std::chrono::microseconds gap_;
    std::atomic<bool> stop_{false}, posted_{false};
    std::shared_ptr<std::atomic<double>> longest_ = std::make_shared<std::atomic<double>>(0);
    std::thread thread_;
};

}  // namespace tuka::bench
