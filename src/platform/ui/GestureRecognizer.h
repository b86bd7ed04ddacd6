#pragma once
// Gesture recognisers: they see the touches of their view (and its subviews) before the view,
// and call their actions as their state changes.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace plat {

class View;
class GestureRecognizer;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked when the recogniser is about to leave the possible state; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    static constexpr State Recognized = State::Ended;
    using Action = std::function<void(GestureRecognizer&)>;

    virtual ~GestureRecognizer() = default;
    virtual const char* className() const { return "GestureRecognizer"; }

    // Actions. A target given as shared_ptr is held weakly: its action stops when it is gone.
    void addTarget(Action action);
    template <typename T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(GestureRecognizer&)) {
        std::weak_ptr<T> weak = target;
        addEntry(target.get(), [weak, method](GestureRecognizer& g) {
            if (auto t = weak.lock()) (t.get()->*method)(g);
        });
    }
    template <typename T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
        std::weak_ptr<T> weak = target;
        addEntry(target.get(), [weak, method](GestureRecognizer&) {
            if (auto t = weak.lock()) (t.get()->*method)();
        });
    }
    void removeTarget(const void* target);  // null: every action
    std::size_t targetCount() const { return actions_.size(); }

    State state() const { return state_; }
    // Changes the state and calls the actions for began, changed, ended and cancelled.
    // For subclasses, the touch dispatcher and tests.
    void setState(State s);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    std::weak_ptr<GestureRecognizerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<View> view() const { return view_.lock(); }
    // The last touch location, in the view's coordinates (null: the window's).
    Point locationInView(const View* view) const;
    int numberOfTouches() const { return touching_ ? 1 : 0; }

    // Touch feed, called by the dispatcher.
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesMoved(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    virtual void touchesCancelled(const Touch& touch);
    // Back to the possible state after an end, a failure or a cancel.
    virtual void reset();
    // Asks the delegate and the touched view whether to begin; fails when refused.
    bool shouldBegin();

protected:
    // Only subclasses can make one, so everything else goes through their create.
    struct Key {
        explicit Key() = default;
    };
    GestureRecognizer() = default;
    Point lastWindowPoint_;
    bool touching_ = false;
    std::weak_ptr<View> touchedView_;

private:
    friend class View;
    friend class TouchDispatcher;
    void attachTo(std::weak_ptr<View> view) { view_ = std::move(view); }
    void addEntry(const void* target, Action action);

    struct Entry {
        const void* target;
        Action action;
    };
    std::vector<Entry> actions_;
    State state_ = State::Possible;
    bool enabled_ = true, cancelsTouchesInView_ = true;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::weak_ptr<View> view_;
};

using GestureRecognizerPtr = std::shared_ptr<GestureRecognizer>;

}  // namespace plat
