#pragma once
// How time passes for the order demo. Headless against the in-process dev server it moves the
// virtual clock and keeps the server's world on the same time; against another server, or in
// the desktop window, it runs the loop on the real clock (the window drawing each turn). Either
// way a wait ends as soon as what it waits for shows, or when its limit has passed.
#include <functional>
#include <memory>
#include <optional>

namespace plat {
class DesktopWindow;
}

class DemoPace {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Called after every move of the virtual clock (the dev server's world follows it).
    using ClockFollower = std::function<void(double now)>;

    // Virtual time, for a run against a server in this process, from the real now or, given, a
    // fixed start (seconds since 1970: every run draws the same clocks).
    static std::shared_ptr<DemoPace> createVirtual(ClockFollower follower, std::optional<double> start = {});
    // Real time; with a window the loop turns through it, so the person sees every frame.
    static std::shared_ptr<DemoPace> createReal(std::shared_ptr<plat::DesktopWindow> window);
    explicit DemoPace(Passkey) {}

    bool isVirtual() const { return virtual_; }
    // Lets seconds pass: animations run, due timers fire, replies are handled.
    void pass(double seconds);
    // Lets what is under way now finish (requests, work on other queues) without moving the
    // virtual clock; on the real clock, a short turn of the loop.
    void settle();
    // Waits until done() holds, up to limit seconds of the clock in use; false after the limit
    // (or once closed).
    bool waitFor(const std::function<bool()>& done, double limit);
    // The window was closed or the program asked to end: every wait ends at once.
    bool closed() const { return closed_; }

private:
    void turn(double seconds);

    bool virtual_ = true;
    bool closed_ = false;
    ClockFollower follower_;
    std::shared_ptr<plat::DesktopWindow> window_;
};
