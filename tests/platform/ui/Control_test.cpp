/*
 * Tests how controls turn touches into events and how buttons choose values per state. Recorder
 * registers one action for each of the eight touch events on a control. Each action logs the
 * event's name, with "+" when the control is highlighted as the action runs. The ControlEvents
 * fixture shows a window holding a 100×40 custom button at (100, 100), recorded from SetUp.
 * UiDriver points are in the dragged view's own coordinates, as the inside and outside events
 * show. TrackingControl logs its tracking hooks instead of events.
 */
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Gives the short log name for one event bit; any other value reads "other".
std::string name(unsigned e) {
    switch (e) {
        case control::TouchDown: return "down";
        case control::TouchDragInside: return "dragInside";
        case control::TouchDragOutside: return "dragOutside";
        case control::TouchDragEnter: return "enter";
        case control::TouchDragExit: return "exit";
        case control::TouchUpInside: return "upInside";
        case control::TouchUpOutside: return "upOutside";
        case control::TouchCancel: return "cancel";
        default: return "other";
    }
}

class Recorder {
public:
    // Each closure captures its own event bit, because the action itself receives only the control
    // and the event.
    void attach(Control& c) {
        for (unsigned e : {control::TouchDown, control::TouchDragInside, control::TouchDragOutside,
                           control::TouchDragEnter, control::TouchDragExit, control::TouchUpInside,
                           control::TouchUpOutside, control::TouchCancel})
            c.addAction([this, e](Control& c, const Event*) {
                // The "+" shows highlight at the moment the action runs: "down+" means the control
                // is already highlighted when touch-down actions run, and a bare "upInside" means
                // the highlight is cleared before the up actions run.
                events.push_back(name(e) + (c.isHighlighted() ? "+" : ""));
            }, e);
    }
    std::vector<std::string> events;
};

class TrackingControl : public Control {
public:
    // Returning true from beginTracking and continueTracking keeps the touch tracked, so every
    // later move reaches continueTracking.
    explicit TrackingControl(const Rect& frame = {}) : Control(Key{}, frame) {}
    bool beginTracking(const Touch&, const Event&) override {
        calls.push_back("begin");
        return true;
    }
    bool continueTracking(const Touch& t, const Event&) override {
        // Logs x in the control's own coordinates, cut to a whole number.
        calls.push_back("continue " + std::to_string(static_cast<int>(t.locationInView(this).x)));
        return true;
    }
    void endTracking(const Touch*, const Event*) override { calls.push_back("end"); }
    void cancelTracking(const Event*) override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

}  // namespace

class ControlEvents : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        button = Button::create(ButtonType::Custom, {100, 100, 100, 40});
        window->addSubview(button);
        rec.attach(*button);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Button> button;
    Recorder rec;
};

TEST_F(ControlEvents, PressEndingInside) {
    // The first point is the touch-down and the last is the lift, so three points give one down,
    // two drags and one up.
    UiDriver::drag(*button, {{10, 10}, {50, 20}, {90, 30}});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down+", "dragInside+", "dragInside+", "upInside"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlEvents, PressEndingOutsideAfterLeavingAndComingBack) {
    // x = 150 is past the 100-wide button and y = 200 below its 40-high bottom. Each boundary
    // crossing logs exit or enter before that move's drag event, and highlight follows the finger.
    UiDriver::drag(*button, {{10, 10}, {150, 20}, {50, 20}, {50, 200}});
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down+", "exit", "dragOutside", "enter+", "dragInside+", "exit",
                                                    "dragOutside", "upOutside"}));
}

TEST_F(ControlEvents, TapAndDisabledAndWeakTargets) {
    int taps = 0;
    struct Target {
        int hits = 0;
        void hit() { ++hits; }
    };
    auto target = std::make_shared<Target>();
    // The target is held weakly, so resetting the shared_ptr below leaves the button without it.
    button->addTarget(target, &Target::hit, control::TouchUpInside);
    button->addAction([&](Control&, const Event*) { ++taps; }, control::TouchUpInside);
    UiDriver::tap(*button);
    EXPECT_EQ(target->hits, 1);
    EXPECT_EQ(taps, 1);
    target.reset();  // a gone target is skipped, the others still run
    UiDriver::tap(*button);
    EXPECT_EQ(taps, 2);
    button->setEnabled(false);
    UiDriver::tap(*button);
    EXPECT_EQ(taps, 2);
    // A null target removes every action for the event, closures included, so taps stays 2 even
    // after the button is enabled again.
    button->removeTarget(nullptr, control::TouchUpInside);
    button->setEnabled(true);
    UiDriver::tap(*button);
    EXPECT_EQ(taps, 2);
}

TEST_F(ControlEvents, TrackingHooksFollowTheFinger) {
    // Placed at y = 300, clear of the button, so the drag reaches only this control.
    auto c = std::make_shared<TrackingControl>(Rect{0, 300, 100, 50});
    window->addSubview(c);
    UiDriver::drag(*c, {{10, 10}, {20, 10}, {30, 10}});
    EXPECT_EQ(c->calls, (std::vector<std::string>{"begin", "continue 20", "continue 30", "end"}));
}

TEST_F(ControlEvents, ATapRecogniserOfASuperviewLeavesButtonsAlone) {
    int tapsOnBackground = 0;
    auto tap = TapGestureRecognizer::create([&](GestureRecognizer&) { ++tapsOnBackground; });
    window->addGestureRecognizer(tap);
    UiDriver::tap(*button);
    EXPECT_EQ(tapsOnBackground, 0);
    EXPECT_EQ(rec.events.back(), "upInside");
    // A window point outside the button reaches the window's recogniser.
    UiDriver::tap(Point{10, 10});
    EXPECT_EQ(tapsOnBackground, 1);
}

TEST_F(ControlEvents, ARecogniserOnTheButtonCancelsItsTouch) {
    int recognized = 0;
    auto tap = TapGestureRecognizer::create([&](GestureRecognizer&) { ++recognized; });
    button->addGestureRecognizer(tap);
    UiDriver::tap(*button);
    EXPECT_EQ(recognized, 1);
    // By default the recogniser claims the touch, so the control sees the down and then a cancel
    // instead of an up.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down+", "cancel"}));
    tap->setCancelsTouchesInView(false);
    rec.events.clear();
    UiDriver::tap(*button);
    EXPECT_EQ(recognized, 2);
    EXPECT_EQ(rec.events, (std::vector<std::string>{"down+", "upInside"}));
}

TEST(Button, PerStateValuesFallBackToNormal) {
    auto b = Button::create();
    b->setTitle("确定");
    b->setTitleColor(Color::rgb(255, 127, 1));
    b->setTitleColor(Color::white(), control::Highlighted);
    // A background image is set only for the highlighted state, so the normal state has none to
    // fall back to.
    b->setBackgroundImage(Image::placeholder("common_button_press", {20, 41}, 2), control::Highlighted);
    EXPECT_EQ(b->currentTitle(), "确定");
    EXPECT_EQ(b->currentTitleColor(), Color::rgb(255, 127, 1));
    EXPECT_EQ(b->currentBackgroundImage(), nullptr);
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitle(), "确定");
    EXPECT_EQ(b->currentTitleColor(), Color::white());
    EXPECT_EQ(UiDriver::imageName(b->currentBackgroundImage()), "common_button_press");
    EXPECT_EQ(b->titleLabel()->textColor(), Color::white());
    b->setHighlighted(false);
    // Selected alone has no colour of its own, so the normal orange returns.
    b->setSelected(true);
    EXPECT_EQ(b->currentTitleColor(), Color::rgb(255, 127, 1));
}

TEST(Button, ImageInsetsPlaceTheImage) {
    auto b = Button::create(ButtonType::Custom, {0, 0, 60, 44});
    b->setImage(Image::placeholder("icon_back", {13, 21}, 2));
    // Insets are top, left, bottom, right: 23.5 + 13 + 23.5 fills the 60-point width and 11.5 + 21
    // + 11.5 the 44-point height.
    b->setImageEdgeInsets({11.5f, 23.5f, 11.5f, 23.5f});
    b->layoutIfNeeded();
    EXPECT_EQ(b->imageView()->frame(), (Rect{23.5f, 11.5f, 13, 21}));
    b->setTitle("返回");
    b->setImageEdgeInsets({});
    b->layoutIfNeeded();
    Rect image = b->imageView()->frame(), title = b->titleLabel()->frame();
    EXPECT_EQ(image.maxX(), title.x());  // side by side, centred together
    // The margins left of the image and right of the title are equal.
    EXPECT_NEAR(image.x() - 0, 60 - title.maxX(), 0.01);
}
