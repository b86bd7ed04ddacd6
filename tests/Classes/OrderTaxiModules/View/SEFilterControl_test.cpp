/*
 * Tests the tip panel's price slider, SEFilterControl, by building it in a key window and driving
 * it with simulated taps and drags through UiDriver. Each test checks where the stops, titles,
 * knob and track images land, which stop a tap or drag selects, and which ValueChanged and
 * TouchUpInside events fire, in order. They also cover disabled stops, tick sounds played through
 * AudioManager, and how the control unhooks its knob. SliderTest resets the sound setting and the
 * played-sound log before each test, so every test starts with sounds on and an empty log.
 */
#include "Classes/OrderTaxiModules/View/SEFilterControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/foundation/UserDefaults.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// The text colour that marks the highlighted title; highlightedTitle finds the selected stop by
// comparing each label against it.
const Color kSliderOrange = Color::rgb(0xFF, 0x7F, 0x01);

// Builds n titles in steps of 5, so n = 3 gives "0元", "5元", "10元"; tests compare labels against
// this same list.
std::vector<std::string> sliderTitles(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(std::to_string(i * 5) + "元");
    return out;
}

class SliderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Creating the shared instance here makes the simulator's log record the slider's tick
        // sounds from the very first action.
        AudioManager::sharedInstance();  // the interface sounds reach the simulator through it
        // Removing the key restores the default sound setting, which the tick test shows is on, so
        // one test's switch-off does not silence the next.
        UserDefaults::standard().remove("isSoundOn");
        AudioSimulator::shared().clearPlayedSounds();
        window = Window::create();
        window->makeKeyAndVisible();
    }

    // The tip panel's slider: 205 wide at x 100.
    std::shared_ptr<SEFilterControl> make(int n) {
        // The frame asks for 35 high, but the geometry test expects the control to come back 70
        // high.
        auto c = SEFilterControl::create({100, 18, 205, 35}, sliderTitles(n));
        // Both handlers append to events in firing order, which is how the tests see "changed"
        // reported twice around "up" on a tap.
        c->addAction([this](Control&, const Event*) { events.push_back("changed"); }, control::ValueChanged);
        c->addAction([this](Control&, const Event*) { events.push_back("up"); }, control::TouchUpInside);
        window->addSubview(c);
        UiDriver::layout();
        return c;
    }

    // A tap in the titles' row at x (control coordinates), clear of the knob.
    static void tapAt(SEFilterControl& c, float x) { UiDriver::tap(UiDriver::screenPoint(c, {x, 12})); }

    // Presses the knob in its middle, moves the finger to each x and lets go at the last.
    static void dragKnob(SEFilterControl& c, const std::vector<float>& xs) {
        // Starting at the knob's own centre is what makes diffPoint half the knob's 34-point
        // width, that is 17.
        const Point start = c.handler()->center();
        std::vector<Point> points{start};
        for (float x : xs) points.push_back({x, start.y + 4});
        UiDriver::drag(c, points);
    }

    // Returns the one orange title, or -1 if none is orange. It also checks that the orange label
    // is raised to y 10 and every other label sits at y 15.
    static int highlightedTitle(SEFilterControl& c) {
        int found = -1;
        for (int i = 0; i < static_cast<int>(c.titlesArr().size()); ++i) {
            auto label = c.titleLabel(i);
            if (label && label->textColor() == kSliderOrange) {
                EXPECT_EQ(found, -1) << "two titles highlighted";
                EXPECT_FLOAT_EQ(label->center().y, 10);
                found = i;
            } else if (label) {
                EXPECT_FLOAT_EQ(label->center().y, 15);
            }
        }
        return found;
    }

    static std::vector<std::string> ticks() {
        std::vector<std::string> out;
        for (auto& name : UiDriver::playedSoundNames())
            if (name.rfind("tip_", 0) == 0) out.push_back(name);
        // Clearing the log here means each call returns only the ticks since the previous call.
        AudioSimulator::shared().clearPlayedSounds();
        return out;
    }

    std::shared_ptr<Window> window;
    std::vector<std::string> events;
};

// ---- geometry ----

TEST_F(SliderTest, StopsTitlesAndKnobSitWhereTheTipPanelDrawsThem) {
    struct Case {
        int n;
        std::vector<float> stops;
        float slot;
    };
    // In every row the slot equals (205 − 51) / (n − 1): 154 for 2 stops, 77 for 3, 51.33 for 4,
    // 38.5 for 5. With 2 to 4 stops the first stop is at 19, but with 5 it is at 25. With 5 stops
    // the spacing, 38.75, differs from the slot width.
    const Case cases[] = {
        {2, {19, 119}, 154},
        {3, {19, 96, 173}, 77},
        {4, {19, 72.33f, 125.66f, 178.99f}, 51.33f},
        {5, {25, 63.75f, 102.5f, 141.25f, 180}, 38.5f},  // the general rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        auto s = make(c.n);
        EXPECT_EQ(s->frame(), Rect(100, 18, 205, 70));  // always 70 high
        EXPECT_NEAR(s->oneSlotSize(), c.slot, 0.01);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(s->getCenterPointForIndex(i).x, c.stops[i], 0.01);
            EXPECT_FLOAT_EQ(s->getHandleCenterPointForIndex(i).y, 41);
            auto label = s->titleLabel(i);
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), sliderTitles(c.n)[i]);
            EXPECT_NEAR(label->center().x, c.stops[i], 0.01);
            EXPECT_NEAR(label->frame().width(), c.slot, 0.01);
            EXPECT_FLOAT_EQ(label->frame().height(), 25);
        }
        EXPECT_EQ(highlightedTitle(*s), 0);
        // Index -1 yields x 0 at y 38, the same row that getSelectedTitleInPoint is probed on
        // below.
        EXPECT_EQ(s->getCenterPointForIndex(-1), Point(0, 38));
        EXPECT_EQ(s->handler()->frame().size, Size(34, 35));
        // Each case removes its control before the next one is built in the same frame.
        s->removeFromSuperview();
    }
}

// The nearer stop wins everywhere, including the bands where counting slots of oneSlotSize
// from x 25 would pick the farther one (marked "slots").
TEST_F(SliderTest, EveryPositionBelongsToTheNearerStop) {
    struct Case {
        int n;
        float x;
        int stop;
    };
    // With 2 stops the midpoint is (19 + 119) / 2 = 69, so 68.9 goes to stop 0 and 69 to stop 1.
    // Take x 80: (80 − 25) / 154 ≈ 0.36 would count into slot 0, yet 80 is 39 from stop 1 and 61
    // from stop 0, so stop 1 wins.
    const Case cases[] = {
        {2, 0, 0},     {2, 19, 0},    {2, 68.9f, 0}, {2, 69, 1},  // halfway rounds up
        {2, 80, 1},    {2, 101, 1},  // slots: 0
        {2, 119, 1},   {2, 205, 1},
        {3, 57, 0},    {3, 60, 1},    {3, 63, 1},    // slots: 0
        {3, 96, 1},    {3, 134, 1},   {3, 136, 2},   {3, 140, 2},  // slots: 1
        {3, 173, 2},   {3, 205, 2},
        {4, 45, 0},    {4, 47, 1},    {4, 50, 1},    // slots: 0
        {4, 98, 1},    {4, 100, 2},   {4, 101.5f, 2},  // slots: 1
        {4, 152, 2},   {4, 153, 3},   // slots: 2
        {4, 179, 3},   {4, 205, 3},
        {5, 44, 0},    {5, 45, 1},    {5, 160.5f, 3}, {5, 160.7f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " stops, x " << c.x);
        auto s = make(c.n);
        EXPECT_EQ(s->getSelectedTitleInPoint({c.x, 38}), c.stop);
        s->removeFromSuperview();
    }
}

// ---- taps ----

TEST_F(SliderTest, TapsSelectTheNearerStopAndReportTwice) {
    struct Case {
        int n;
        float x;
        int stop;
    };
    const Case cases[] = {
        {2, 119, 1}, {2, 75, 1},  {2, 60, 0},  {3, 173, 2}, {3, 60, 1},  {3, 137, 2},
        {3, 19, 0},  {4, 178, 3}, {4, 100, 2}, {4, 47, 1},  {4, 204, 3}, {4, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " stops, tap at " << c.x);
        auto s = make(c.n);
        events.clear();
        tapAt(*s, c.x);
        EXPECT_EQ(s->SelectedIndex(), c.stop);
        // A tap reports a change before and after the touch-up.
        EXPECT_EQ(events, (std::vector<std::string>{"changed", "up", "changed"}));
        EXPECT_EQ(highlightedTitle(*s), c.stop);
        // Selection and highlight change at once; only the knob's move is animated, so its
        // position is checked after the animation time.
        advance(SEFilterControl::kAnimationDuration);
        EXPECT_EQ(s->handler()->center(), s->getHandleCenterPointForIndex(c.stop));
        s->removeFromSuperview();
    }
}

// ---- drags ----

TEST_F(SliderTest, ADraggedKnobSnapsToTheNearerStopAndReportsOnceAtRelease) {
    struct Case {
        int n;
        std::vector<float> path;  // finger positions after pressing the knob at stop 0
        int stop;
    };
    const Case cases[] = {
        {2, {60, 119}, 1},          {2, {75}, 1},           {2, {40, 66}, 0},
        {2, {300}, 1},              {3, {60}, 1},           {3, {100, 137}, 2},
        {3, {173, 120}, 1},         {3, {-40}, 0},          {4, {47}, 1},
        {4, {130, 100}, 2},         {4, {153}, 3},          {4, {178.99f, 160, 150}, 2},
        {4, {72.33f}, 1},           {4, {125.66f}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " stops, released at " << c.path.back());
        auto s = make(c.n);
        events.clear();
        dragKnob(*s, c.path);
        EXPECT_EQ(s->SelectedIndex(), c.stop);
        // A drag reports no change while moving, only one change after the touch-up.
        EXPECT_EQ(events, (std::vector<std::string>{"up", "changed"}));
        // The title shows the stop the knob went to.
        EXPECT_EQ(highlightedTitle(*s), c.stop);
        advance(SEFilterControl::kAnimationDuration);
        EXPECT_EQ(s->handler()->center(), s->getHandleCenterPointForIndex(c.stop));
        s->removeFromSuperview();
    }
}

TEST_F(SliderTest, TheKnobStaysUnderTheFingerAndWithinTheStops) {
    auto s = make(4);
    const Point start = s->handler()->center();
    // The final false keeps the finger down, so the following touchMove and touchUp calls continue
    // the same touch.
    UiDriver::drag(*s, {start, {start.x + 30, start.y}}, false);
    EXPECT_FLOAT_EQ(s->handler()->center().x, start.x + 30);
    EXPECT_FLOAT_EQ(s->diffPoint().x, 17);  // pressed in the knob's middle
    UiDriver::touchMove(UiDriver::screenPoint(*s, {400, start.y}));
    // The knob is clamped to the first and last stops, 19 and 178.99 with 4 stops, however far the
    // finger goes.
    EXPECT_NEAR(s->handler()->center().x, 178.99, 0.01);
    UiDriver::touchMove(UiDriver::screenPoint(*s, {-50, start.y}));
    EXPECT_FLOAT_EQ(s->handler()->center().x, 19);
    UiDriver::touchUp(UiDriver::screenPoint(*s, {-50, start.y}));
    EXPECT_EQ(s->SelectedIndex(), 0);
}

// ---- disabled stops ----

TEST_F(SliderTest, DisabledStopsCannotBeChosen) {
    auto s = make(4);
    events.clear();
    // Stops below index 2 become disabled; the selection at 0 lies below that, so it is moved up.
    s->setDisableMaxIndex(2);
    // The selection is raised at once, without animation, and reported once.
    EXPECT_EQ(s->SelectedIndex(), 2);
    EXPECT_EQ(s->handler()->center(), s->getHandleCenterPointForIndex(2));
    EXPECT_EQ(events, std::vector<std::string>{"changed"});
    EXPECT_EQ(highlightedTitle(*s), 2);

    // A tap on a disabled stop selects the current stop again, still reporting twice.
    for (float x : {19.0f, 72.33f}) {
        events.clear();
        tapAt(*s, x);
        EXPECT_EQ(s->SelectedIndex(), 2);
        EXPECT_EQ(events, (std::vector<std::string>{"changed", "up", "changed"}));
    }
    advance(SEFilterControl::kAnimationDuration);

    // The knob does not go left of stop 2.
    dragKnob(*s, {60, 19});
    EXPECT_EQ(s->SelectedIndex(), 2);
    advance(SEFilterControl::kAnimationDuration);
    EXPECT_EQ(s->handler()->center(), s->getHandleCenterPointForIndex(2));

    // It goes right, and back between 2 and 3.
    dragKnob(*s, {178.99f});
    EXPECT_EQ(s->SelectedIndex(), 3);
    advance(SEFilterControl::kAnimationDuration);
    // 140 lies between stop 2 at 125.66 and stop 3 at 178.99, closer to 125.66, so the knob
    // settles back on 2.
    dragKnob(*s, {140});
    EXPECT_EQ(s->SelectedIndex(), 2);

    // A lower disabled index leaves a higher selection alone.
    events.clear();
    s->setDisableMaxIndex(1);
    EXPECT_EQ(s->SelectedIndex(), 2);
    EXPECT_TRUE(events.empty());
    // Selecting in code does not look at the disabled stops.
    s->setSelectedIndex(0, false);
    EXPECT_EQ(s->SelectedIndex(), 0);
}

TEST_F(SliderTest, TheLineAndCirclesShowTheDisabledStops) {
    struct Case {
        int n;
        int disabled;
        std::vector<std::string> images;
    };
    // A gray line piece appears only when the disabled index is above 0, and disabled circles use
    // the "01" image names. With 5 disabled on 3 stops, every circle is disabled.
    const Case cases[] = {
        {4, -1, {"price_line_orange", "price_circle_l", "price_circle_m", "price_circle_m", "price_circle_r"}},
        {4, 0, {"price_line_orange", "price_circle_l01", "price_circle_m", "price_circle_m", "price_circle_r"}},
        {4, 2,
         {"price_line_gray", "price_line_orange", "price_circle_l01", "price_circle_m01", "price_circle_m02",
          "price_circle_r"}},
        {4, 3,
         {"price_line_gray", "price_line_orange", "price_circle_l01", "price_circle_m01", "price_circle_m01",
          "price_circle_r"}},
        {3, 5, {"price_line_gray", "price_line_orange", "price_circle_l01", "price_circle_m01", "price_circle_r01"}},
        {2, -1, {"price_line_orange", "price_circle_l", "price_circle_r"}},
        {5, -1, {}},  // only two to four stops are drawn
        {1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " stops, disabled below " << c.disabled);
        auto s = make(c.n);
        s->setDisableMaxIndex(c.disabled);
        std::vector<std::string> images;
        for (auto& piece : s->trackPieces()) images.push_back(piece.image);
        EXPECT_EQ(images, c.images);
        s->removeFromSuperview();
    }

    auto s = make(4);
    s->setDisableMaxIndex(2);
    const auto pieces = s->trackPieces();
    ASSERT_EQ(pieces.size(), 6u);
    // The line pieces and the circles all centre vertically on y 38.5: 35 + 7 / 2 and 28.5 + 20 /
    // 2.
    const Rect expected[] = {{19, 35, 116.66f, 7},         {125.66f, 35, 53.33f, 7},   {9.5f, 28.5f, 21, 20},
                             {62.33f, 28.5f, 22, 20}, {115.66f, 28.5f, 22, 20}, {169.49f, 28.5f, 21, 20}};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i].image);
        EXPECT_NEAR(pieces[i].rect.x(), expected[i].x(), 0.01);
        EXPECT_NEAR(pieces[i].rect.y(), expected[i].y(), 0.01);
        EXPECT_NEAR(pieces[i].rect.width(), expected[i].width(), 0.01);
        EXPECT_NEAR(pieces[i].rect.height(), expected[i].height(), 0.01);
    }
}

// ---- tick sounds ----

TEST_F(SliderTest, EachNewlyHighlightedStopTicksOnce) {
    auto s = make(4);
    // Tick names are one-based, so stop 2 plays "tip_3" and stop 0 plays "tip_1".
    EXPECT_TRUE(ticks().empty());  // building highlights stop 0 silently
    s->setSelectedIndex(0, false);
    EXPECT_TRUE(ticks().empty());
    s->setSelectedIndex(2, false);  // in code too
    EXPECT_EQ(ticks(), std::vector<std::string>{"tip_3"});
    // 125.66 is stop 2, already selected, so nothing is newly highlighted and nothing ticks.
    tapAt(*s, 125.66f);
    EXPECT_TRUE(ticks().empty());
    tapAt(*s, 19);
    EXPECT_EQ(ticks(), std::vector<std::string>{"tip_1"});
    advance(SEFilterControl::kAnimationDuration);
    // A drag ticks at each stop it passes.
    dragKnob(*s, {50, 80, 100, 130, 178});
    EXPECT_EQ(ticks(), (std::vector<std::string>{"tip_2", "tip_3", "tip_4"}));

    // The sound switch silences them.
    UserDefaults::standard().setBool("isSoundOn", false);
    // With the switch off the tap still selects stop 0; only the sound is dropped.
    tapAt(*s, 19);
    EXPECT_TRUE(ticks().empty());
    EXPECT_EQ(s->SelectedIndex(), 0);
}

// ---- one title ----

TEST_F(SliderTest, ASingleTitleStaysPutAtItsStop) {
    auto s = make(1);
    // With one title the slot is the full 205 − 51 = 154, and the lone stop sits at x 25.
    EXPECT_FLOAT_EQ(s->oneSlotSize(), 205 - 51);
    EXPECT_FLOAT_EQ(s->getCenterPointForIndex(0).x, 25);
    EXPECT_FLOAT_EQ(s->titleLabel(0)->center().x, 25);
    tapAt(*s, 150);
    EXPECT_EQ(s->SelectedIndex(), 0);
    advance(SEFilterControl::kAnimationDuration);
    dragKnob(*s, {190});
    EXPECT_EQ(s->SelectedIndex(), 0);
    advance(SEFilterControl::kAnimationDuration);
    EXPECT_EQ(s->handler()->center(), Point(25, 41));

    // With no titles, a tap must leave the selection at 0 without failing.
    auto none = make(0);
    tapAt(*none, 100);
    EXPECT_EQ(none->SelectedIndex(), 0);
}

TEST_F(SliderTest, ReleasingTheControlFirstUnhooksTheKnob) {
    auto s = make(3);
    // Holding the knob outside the control lets the test inspect it after the control is
    // destroyed.
    auto knob = s->handler();
    EXPECT_GT(knob->actionCount(), 0u);
    s->removeFromSuperview();
    s.reset();
    // Destroying the control clears every action it added to the knob.
    EXPECT_EQ(knob->actionCount(), 0u);
}

}  // namespace
