#pragma once
// One finger on the screen and the event that carries it.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace plat {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    TouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    // In the view's coordinates; null: the window's.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    Point locationInWindow() const { return location_; }
    // A speed given by a test for the end of a drag (points per second, window axes).
    std::optional<Point> injectedVelocity() const { return injectedVelocity_; }

private:
    friend class TouchDispatcher;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0;
    Point location_, previous_;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
    std::optional<Point> injectedVelocity_;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

class Event {
public:
    TouchSet touches;
    double timestamp = 0;
    TouchPtr anyTouch() const { return touches.empty() ? nullptr : touches.front(); }
};

}  // namespace plat
