#pragma once
// Delivers one finger's touches: the front-most visible window that takes the point gets it,
// the gesture recognisers of the touched view and its ancestors see it first, and a
// recogniser that begins (or recognises) with cancelsTouchesInView cancels the view's touch.
// Points are in screen coordinates.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace plat {

class TouchDispatcher {
public:
    static TouchDispatcher& shared();

    // The view that took the touch, or null when no window took it.
    std::shared_ptr<View> begin(Point screenPoint, int tapCount = 1);
    void move(Point screenPoint, std::optional<Point> velocity = std::nullopt);
    void end(Point screenPoint, std::optional<Point> velocity = std::nullopt);
    void cancel();
    bool isTouching() const { return touch_ != nullptr; }
    // The view a touch at the point would reach (nothing is delivered).
    std::shared_ptr<View> viewAt(Point screenPoint) const;

    void reset();

private:
    void deliver(TouchPhase phase);
    void afterRecognizers();

    TouchPtr touch_;
    std::shared_ptr<View> view_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    bool viewGetsTouches_ = false;
};

}  // namespace plat
