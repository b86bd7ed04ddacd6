#pragma once
// What the first opening of a page reached from home would pay for (its artwork decoded, its
// texts' glyphs drawn, its code paged in), paid while home stands idle instead. Each warm-up
// runs once a process, one a turn of the main loop, a while after home appeared; those not yet
// run wait while home is not shown. Main thread only.
#include <functional>
#include <string>

namespace plat {
class View;
}

class TKWarmUp {
public:
    static constexpr double kDelay = 0.5;  // seconds after home appeared
    static constexpr double kStep = 0.1;   // seconds between two warm-ups

    // Adds a warm-up; one of a name already added takes its place (and has run when it had).
    static void add(const std::string& name, std::function<void()> warm);
    // Home appeared: those not yet run start after kDelay, kStep apart, each only while
    // `shown` still says home is what the passenger sees.
    static void start(const void* home, std::function<bool()> shown);
    // Home is leaving: those not yet run wait for its next appearing.
    static void stop(const void* home);

    // Draws a view once, off the screen, keeping nothing of the drawing.
    static void draw(plat::View& view);

    static bool hasRun(const std::string& name);
    // Forgets every warm-up, run or not (tests start from none).
    static void clear();
};
