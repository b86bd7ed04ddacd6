/*
 * Moves time for the demo in one of two modes fixed at creation. Virtual mode installs a virtual
 * clock and advances the main run loop in 0.1 s slices. After each slice it tells the follower the
 * new time, then settles the loop, the three HTTP clients and the page process. Real mode installs
 * the real clock and turns the loop, or the window, for the time asked. waitFor checks its
 * condition between such passes until it holds, its limit passes or the run is closed; closed_
 * never goes back to false.
 */
#include "DemoPace.h"

#include <algorithm>

#include "app/TKClientProgram.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/PageProcess.h"

namespace {

// The virtual clock moves in slices this long, so timers and animations run as they would.
constexpr double kVirtualSlice = 0.1;
// The real clock: a wait looks again this often.
constexpr double kRealSlice = 0.02;

}  // namespace

std::shared_ptr<DemoPace> DemoPace::createVirtual(ClockFollower follower, std::optional<double> start) {
    auto pace = std::make_shared<DemoPace>(Passkey{});
    pace->virtual_ = true;
    pace->follower_ = std::move(follower);
    plat::Clock::useVirtual(start.value_or(plat::Clock::now()));
    // The follower is told the start time at once, so the world begins on the same clock.
    if (pace->follower_) pace->follower_(plat::Clock::now());
    return pace;
}

std::shared_ptr<DemoPace> DemoPace::createReal(std::shared_ptr<plat::DesktopWindow> window) {
    auto pace = std::make_shared<DemoPace>(Passkey{});
    pace->virtual_ = false;
    pace->window_ = std::move(window);
    plat::Clock::useReal();
    return pace;
}

void DemoPace::settle() {
    if (!virtual_) {
        turn(kRealSlice);
        return;
    }
    // Several rounds, because work that one pass finishes, such as a handled reply, can start more
    // work that the next pass drains.
    for (int round = 0; round < 4; ++round) {
        plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
        plat::HttpClient::shared().waitUntilIdle();
        plat::HttpClient::downloads().waitUntilIdle();
        plat::HttpClient::pages().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
        if (auto pages = plat::PageProcess::existing()) pages->waitUntilIdle();
    }
}

void DemoPace::turn(double seconds) {
    // Ctrl-C (or SIGTERM) ends the run as a closed window does.
    if (TKClientProgram::closeRequested()) closed_ = true;
    if (closed_) return;
    if (window_) {
        const double end = plat::Clock::monotonic() + seconds;
        // A window step can return early, so the time left is measured again on each turn; false
        // from step means the window was closed.
        for (double left = seconds; left > 0; left = end - plat::Clock::monotonic()) {
            if (!window_->step(left)) {
                closed_ = true;
                return;
            }
        }
        return;
    }
    // A condition that never holds makes the loop run for the whole time.
    plat::RunLoop::main().runUntil([] { return false; }, seconds);
}

void DemoPace::pass(double seconds) {
    if (!virtual_) {
        turn(seconds);
        return;
    }
    // Slices of at most 0.1 s: pass(0.25) makes 0.1, 0.1 and 0.05. The 1e-9 margin keeps rounding
    // in the running sum from adding a needless tiny slice.
    for (double done = 0; done < seconds - 1e-9 && !closed_;) {
        if (TKClientProgram::closeRequested()) closed_ = true;
        const double slice = std::min(kVirtualSlice, seconds - done);
        plat::RunLoop::main().advance(slice);
        done += slice;
        if (follower_) follower_(plat::Clock::now());
        settle();
    }
}

bool DemoPace::waitFor(const std::function<bool()>& done, double limit) {
    const double start = plat::Clock::monotonic();
    settle();
    while (!done()) {
        // Between checks, a virtual wait passes 0.5 s and a real one turns the loop for 0.02 s.
        if (closed_ || plat::Clock::monotonic() - start >= limit) return false;
        if (virtual_) {
            pass(kVirtualSlice * 5);
        } else {
            turn(kRealSlice);
        }
    }
    return true;
}
