/*
 * Checks tap and pan recognisers by driving touches through UiDriver onto a TouchLog view that the
 * Gestures fixture places in a key window before each test. Recognisers report to action
 * callbacks, which the tests use to collect states, locations, translations and velocity. The
 * TouchLog records which touch callbacks reached the view itself, so a test can see whether a
 * recogniser cancelled the view's touch or left it to end. Refuser's allow flag is read each time
 * a recogniser asks its delegate whether to begin.
 */
#include <gtest/gtest.h>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;
using State = GestureRecognizer::State;

namespace {
// Each touch phase the view receives is appended to log in arrival order, so tests compare whole
// sequences such as began then cancelled.
class TouchLog : public View {
public:
    explicit TouchLog(const Rect& frame = {}) : View(Key{}, frame) {}
    void touchesBegan(const TouchSet&, const Event&) override { log.push_back("began"); }
    void touchesMoved(const TouchSet&, const Event&) override { log.push_back("moved"); }
    void touchesEnded(const TouchSet&, const Event&) override { log.push_back("ended"); }
    void touchesCancelled(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
};

class Refuser : public GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return allow; }
    bool allow = false;
};
}  // namespace

class Gestures : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        // The handle spans window y 400 to 440, so a tap at window (30, 410) lands inside it at
        // (30, 10) in its own coordinates.
        handle = std::make_shared<TouchLog>(Rect{0, 400, 320, 40});
        window->addSubview(handle);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchLog> handle;
};

TEST_F(Gestures, TapReportsItsLocationAndCancelsTheViewsTouch) {
    Point where;
    std::vector<State> states;
    auto tap = TapGestureRecognizer::create([&](GestureRecognizer& g) {
        states.push_back(g.state());
        where = g.locationInView(handle.get());
    });
    handle->addGestureRecognizer(tap);
    UiDriver::tap(Point{30, 410});
    EXPECT_EQ(states, (std::vector<State>{State::Ended}));
    EXPECT_EQ(where, (Point{30, 10}));
    EXPECT_EQ(handle->log, (std::vector<std::string>{"began", "cancelled"}));
    // A touch that wanders more than 10 points is no tap.
    UiDriver::drag(*handle, {{10, 10}, {40, 10}});
    EXPECT_EQ(states.size(), 1u);
    // A double tap needs two taps within 0.35 s.
    auto dbl = TapGestureRecognizer::create([&](GestureRecognizer&) { states.push_back(State::Changed); });
    dbl->setNumberOfTapsRequired(2);
    handle->removeGestureRecognizer(tap.get());
    handle->addGestureRecognizer(dbl);
    UiDriver::tap(Point{30, 410});
    // The two taps are 0.5 s apart, beyond 0.35 s, so no double tap is seen; the third tap comes
    // 0.2 s after the second and pairs with it.
    UiDriver::advance(0.5);
    UiDriver::tap(Point{30, 410});
    EXPECT_EQ(states.size(), 1u);
    UiDriver::advance(0.2);
    UiDriver::tap(Point{30, 410});
    EXPECT_EQ(states.size(), 2u);
}

TEST_F(Gestures, PanTranslationVelocityAndStates) {
    std::vector<std::pair<State, Point>> seen;
    Point velocity;
    auto pan = PanGestureRecognizer::create([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        seen.push_back({g.state(), p.translationInView(window.get())});
        // A translation past -30 is reset to -30, so the next reading starts from the bound rather
        // than the finger's full travel.
        if (g.state() == State::Changed && p.translationInView(window.get()).y < -30) {
            p.setTranslation({0, -30}, window.get());  // held at a bound
        }
        if (g.state() == State::Ended) velocity = p.velocityInView(window.get());
    });
    pan->setMaximumNumberOfTouches(1);
    handle->addGestureRecognizer(pan);
    // Three steps of -20 give Began at -20 and Changed at -40, which is reset to -30; the last
    // step reads -50, and Ended reports the given velocity.
    UiDriver::pan(*handle, {0, -60}, {0, -500}, 3);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, State::Began);
    EXPECT_EQ(seen[0].second, (Point{0, -20}));
    EXPECT_EQ(seen[1].first, State::Changed);
    EXPECT_EQ(seen[1].second, (Point{0, -40}));
    EXPECT_EQ(seen[2].second, (Point{0, -50}));  // -30 after the reset, moved 20 further
    EXPECT_EQ(seen[3].first, State::Ended);
    EXPECT_EQ(velocity, (Point{0, -500}));
    // The view's touch was cancelled when the pan began.
    EXPECT_EQ(handle->log, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(Gestures, DelegateMayRefuseAndDisabledRecognisersSeeNothing) {
    int actions = 0;
    auto pan = PanGestureRecognizer::create([&](GestureRecognizer&) { ++actions; });
    auto refuser = std::make_shared<Refuser>();
    pan->setDelegate(refuser);
    handle->addGestureRecognizer(pan);
    // With allow false the delegate refuses, so the action never runs and the view's touch reaches
    // touchesEnded.
    UiDriver::pan(*handle, {100, 0}, {0, 0});
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(handle->log.back(), "ended");  // the view kept its touch
    refuser->allow = true;
    pan->setEnabled(false);
    UiDriver::pan(*handle, {100, 0}, {0, 0});
    EXPECT_EQ(actions, 0);
    pan->setEnabled(true);
    UiDriver::pan(*handle, {100, 0}, {0, 0});
    EXPECT_EQ(actions, 5);  // began, three changes, ended
}

TEST_F(Gestures, DriverCanDriveAPanDirectly) {
    std::vector<Point> translations;
    auto pan = PanGestureRecognizer::create([&](GestureRecognizer& g) {
        translations.push_back(static_cast<PanGestureRecognizer&>(g).translationInView(nullptr));
    });
    handle->addGestureRecognizer(pan);
    // The action sees Began at zero, then each given translation, then Ended repeating the last
    // one; afterwards the recogniser is back in Possible.
    UiDriver::drivePan(*pan, {{0, 5}, {0, 12}}, {0, 300});
    EXPECT_EQ(translations, (std::vector<Point>{{0, 0}, {0, 5}, {0, 12}, {0, 12}}));
    EXPECT_EQ(pan->velocityInView(nullptr), (Point{0, 300}));
    EXPECT_EQ(pan->state(), State::Possible);
}
