#pragma once
// A view that turns touches into control events for its targets, and has the states normal,
// highlighted, selected and disabled. Tracking hooks let subclasses follow the finger.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace plat {

namespace control {
enum State : unsigned { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };
enum Events : unsigned {
    TouchDown = 1u << 0,
    TouchDownRepeat = 1u << 1,
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllTouchEvents = 0x00000FFFu,
    AllEvents = 0xFFFFFFFFu,
};
}  // namespace control

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    using Action = std::function<void(Control& sender, const Event* event)>;

    explicit Control(Key, const Rect& frame = {});
    const char* className() const override { return "Control"; }
    void addToFingerprint(Fingerprint& f) const override;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;  // control::State bits
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // Targets. A target given as shared_ptr is held weakly; a plain action is kept as given.
    void addAction(Action action, unsigned events, const void* target = nullptr);
    template <typename T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](Control&, const Event*) {
            if (auto t = weak.lock()) (t.get()->*method)();
        }, events, target.get());
    }
    template <typename T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), unsigned events) {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](Control& c, const Event*) {
            if (auto t = weak.lock()) (t.get()->*method)(c);
        }, events, target.get());
    }
    template <typename T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&, const Event*), unsigned events) {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](Control& c, const Event* e) {
            if (auto t = weak.lock()) (t.get()->*method)(c, e);
        }, events, target.get());
    }
    // Removes the target's actions for those events (null target: every target).
    void removeTarget(const void* target, unsigned events = control::AllEvents);
    std::size_t actionCount(unsigned events = control::AllEvents) const;
    unsigned allControlEvents() const;
    // Runs the actions for each event bit in ascending order, in the order they were added.
    void sendActionsForControlEvents(unsigned events, const Event* event = nullptr);

    // Tracking, for subclasses.
    virtual bool beginTracking(const Touch& touch, const Event& event);
    virtual bool continueTracking(const Touch& touch, const Event& event);
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    // A single tap of a recogniser on another view does not begin over a control.
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) override;

protected:
    virtual void stateDidChange() { setNeedsLayout(); }

private:
    struct Entry {
        const void* target;
        Action action;
        unsigned events;
    };
    std::vector<Entry> entries_;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false, touchActive_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

}  // namespace plat
