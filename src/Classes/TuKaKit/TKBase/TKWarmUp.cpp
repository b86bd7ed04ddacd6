/*
 * Keeps a process-wide list of named warm-ups and runs them one per main-loop turn while home is
 * shown. start cancels any pending step for that home and schedules runNext after kDelay. Each
 * runNext marks the first unrun entry, calls it, and reschedules itself after kStep while any
 * entries remain. stop cancels the pending step and drops the shown check, so nothing runs until
 * the next start. After the last warm-up, freed allocator and font pages are handed back.
 */
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"

#include <malloc.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"

namespace {

constexpr const char* kKey = "warmUp";

struct Entry {
    std::string name;
    std::function<void()> warm;
    bool run = false;
};

struct State {
    std::vector<Entry> entries;
    std::function<bool()> shown;
};

State& state() {
    static State s;
    return s;
}

bool anyLeft() {
    const auto& entries = state().entries;
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return !e.run; });
}

void runNext(const void* home) {
    auto& s = state();
    // Without a shown check, or with home not showing, the chain ends without rescheduling, and
    // the unrun entries wait for the next start.
    if (!s.shown || !s.shown()) return;
    auto next = std::find_if(s.entries.begin(), s.entries.end(), [](const Entry& e) { return !e.run; });
    if (next == s.entries.end()) return;
    next->run = true;
    auto warm = next->warm;  // a warm-up may add others
    if (warm) warm();
    if (anyLeft()) {
        // Each step is tagged with home and kKey, so start and stop for the same home can cancel
        // it.
        plat::RunLoop::main().performAfter(TKWarmUp::kStep, [home] { runNext(home); }, home, kKey);
        return;
    }
    // What the drawing touched and let go of: the allocator's free pages, and the font files'
    // pages about the glyphs read (the glyphs themselves are kept drawn).
    malloc_trim(0);
    plat::text::releaseFontPages();
}

}  // namespace

void TKWarmUp::add(const std::string& name, std::function<void()> warm) {
    auto& entries = state().entries;
    auto same = std::find_if(entries.begin(), entries.end(), [&name](const Entry& e) { return e.name == name; });
    // Replacing keeps the run flag, so a name that has already run is not run again with the new
    // function.
    if (same != entries.end()) same->warm = std::move(warm);
    else entries.push_back({name, std::move(warm), false});
}

void TKWarmUp::start(const void* home, std::function<bool()> shown) {
    auto& s = state();
    s.shown = std::move(shown);
    // A pending step is cancelled first, so calling start twice never leaves two chains running
    // side by side.
    plat::RunLoop::main().cancelPerform(home, kKey);
    if (anyLeft()) plat::RunLoop::main().performAfter(kDelay, [home] { runNext(home); }, home, kKey);
}

void TKWarmUp::stop(const void* home) {
    plat::RunLoop::main().cancelPerform(home, kKey);
    state().shown = nullptr;
}

void TKWarmUp::draw(plat::View& view) {
    (void)plat::render::renderView(view);
}

bool TKWarmUp::hasRun(const std::string& name) {
    const auto& entries = state().entries;
    return std::any_of(entries.begin(), entries.end(), [&name](const Entry& e) { return e.name == name && e.run; });
}

void TKWarmUp::clear() {
    state() = State{};
}
