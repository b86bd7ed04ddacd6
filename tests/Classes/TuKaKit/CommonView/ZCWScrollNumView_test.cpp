/*
 * Checks the rolling number display, made of a number view and its digit windows. The number view
 * splits a value into windows, with units at index 0. Each digit view scrolls a strip of digits,
 * one per text line, behind a clipped window one digit high. didConfigFinish must run before the
 * windows exist. setNumber then prepares a strip per window according to the animation type, and
 * committing moves the strip so its last line shows. The helpers read a strip back from the
 * label's text and check that a committed strip has its bottom line in the window.
 */
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/CommonView/ZCWScrollNumView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewAnimation.h"
#include "support/UiDriver.h"

using plat::Rect;

namespace {

class ScrollNum : public tuka::test::UiTest {
protected:
    // A nonzero start value is applied with kReplace and zero duration, so a case starts from a
    // committed one-line strip; 0 leaves the view as built.
    static std::shared_ptr<ZCWScrollNumView> make(unsigned digits, Rect frame, unsigned value = 0) {
        auto v = ZCWScrollNumView::create(frame);
        v->setNumberSize(digits);
        v->didConfigFinish();
        if (value) v->setNumber(value, ZCWScrollNumView::kReplace, 0);
        return v;
    }
    // Splits the label text on newlines. The final segment is always pushed, so text ending in a
    // newline would give an extra empty line.
    static std::vector<std::string> lines(const ZCWScrollDigitView& d) {
        std::vector<std::string> out;
        std::string text = d.label()->text().value_or(""), line;
        for (char c : text) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        out.push_back(line);
        return out;
    }
    // The digit the window shows once its strip has been committed: the strip's last line.
    static std::string shown(const ZCWScrollDigitView& d) {
        const auto l = lines(d);
        const float y = d.label()->frame().y();
        // A committed strip has its bottom edge on the window's: y is one digit height minus the
        // strip height. For example, a 3-line strip with line height h sits at h - 3h = -2h.
        EXPECT_FLOAT_EQ(y, d.oneDigitHeight() - d.label()->frame().height());
        return l.back();
    }
};

TEST_F(ScrollNum, DigitWindowsSitRightToLeftWithTheSpacing) {
    // Three windows fit into 62 points, each 18 wide with 2 points between them, laid out from the
    // right.
    auto v = make(3, {0, 0, 62, 30});
    ASSERT_EQ(v->numberViews().size(), 3u);
    // Units sit at 62 - 2 - 18 = 42, and each higher digit is 20 further left. A y of 2 and a
    // height of 26 leave 2 points above and below in the 30-high view.
    const float xs[] = {42, 22, 2};  // units, tens, hundreds
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->numberViews()[i]->frame(), Rect(xs[i], 2, 18, 26)) << i;
    }
    // The one-line window is one "8" of the font high, centred in the digit view.
    const plat::Size eight = plat::text::measure("8", plat::Font::system(14));
    auto& units = *v->numberViews()[0];
    EXPECT_FLOAT_EQ(units.oneDigitHeight(), eight.height);
    // The label's superview is the window: it is sized to one "8" and centred in the 18 x 26 digit
    // view, and its clipping hides the rest of the strip.
    EXPECT_EQ(units.label()->superview()->frame(),
              Rect((18 - eight.width) / 2, (26 - eight.height) / 2, eight.width, eight.height));
    EXPECT_TRUE(units.label()->superview()->clipsToBounds());
}

TEST_F(ScrollNum, OnlyTheLowestDigitsShow) {
    auto v = make(2, {0, 0, 40, 30});
    // Two windows keep the whole value 123 but show only 2 and 3. Asking for a digit beyond the
    // number's length gives 0.
    v->setNumber(123, ZCWScrollNumView::kFromLast, 0);
    EXPECT_EQ(v->numberValue(), 123u);
    EXPECT_EQ(shown(*v->numberViews()[0]), "3");
    EXPECT_EQ(shown(*v->numberViews()[1]), "2");
    EXPECT_EQ(ZCWScrollNumView::digitFromNum(123, 5), 0u);
}

// The strip each animation type prepares for the units window.
TEST_F(ScrollNum, StripsByAnimationType) {
    struct Case {
        const char* what;
        unsigned from, to;
        int type;
        std::vector<std::string> strip;
    };
    // kFromLast counts up from the old digit, wrapping past 9. kFromZero rolls up from 0 unless
    // the target is 0, and kReplace shows only the target. kFast is the old digit then the new
    // one. Type 5 records the new value but leaves the old digit showing.
    const std::vector<Case> cases = {
        {"type 2 wraps through 9", 8, 3, ZCWScrollNumView::kFromLast, {"8", "9", "0", "1", "2", "3"}},
        {"type 2 counts up", 3, 8, ZCWScrollNumView::kFromLast, {"3", "4", "5", "6", "7", "8"}},
        {"type 1 rolls up from 0", 5, 2, ZCWScrollNumView::kFromZero, {"0", "1", "2"}},
        {"type 1 to 0 only replaces", 5, 0, ZCWScrollNumView::kFromZero, {"0"}},
        {"type 0 replaces in place", 5, 7, ZCWScrollNumView::kReplace, {"7"}},
        {"type 4 is one step", 5, 7, ZCWScrollNumView::kFast, {"5", "7"}},
        {"type 5 prepares nothing", 5, 7, 5, {"5"}},
    };
    for (const auto& c : cases) {
        auto v = make(1, {0, 0, 20, 30}, c.from);
        // Each case uses a fresh one-window view; the strip's label must be its line count times
        // one digit height tall.
        v->setNumber(c.to, c.type, 0.5);
        auto& d = *v->numberViews()[0];
        EXPECT_EQ(lines(d), c.strip) << c.what;
        EXPECT_FLOAT_EQ(d.label()->frame().height(), static_cast<float>(c.strip.size()) * d.oneDigitHeight())
            << c.what;
        EXPECT_EQ(shown(d), c.strip.back()) << c.what;
        EXPECT_EQ(v->numberValue(), c.to) << c.what;
    }
}

TEST_F(ScrollNum, RandomStripsHaveTheirLengthAndNeverAHugeOne) {
    struct Case {
        unsigned randomLength;
        std::size_t lines;
    };
    // Below 2 counts as 2: the old digit and the new one.
    for (const Case c : {Case{10, 10}, Case{3, 3}, Case{2, 2}, Case{1, 2}, Case{0, 2}}) {
        auto v = make(1, {0, 0, 20, 30}, 4);
        v->setRandomLength(c.randomLength);
        v->setNumber(4, ZCWScrollNumView::kRandom, 0.5);  // rolls even when unchanged
        auto& d = *v->numberViews()[0];
        const auto l = lines(d);
        ASSERT_EQ(l.size(), c.lines) << c.randomLength;
        // A random strip starts with the current digit and ends with the target; random digits
        // appear only between them.
        EXPECT_EQ(l.front(), "4");
        EXPECT_EQ(l.back(), "4");
        for (auto& digit : l) EXPECT_TRUE(digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9');
        EXPECT_FLOAT_EQ(d.label()->frame().height(), static_cast<float>(c.lines) * d.oneDigitHeight());
    }
}

// All changed windows roll in one animation of the given length; unchanged ones stay still.
TEST_F(ScrollNum, ReachesItsValueOnTheClock) {
    auto v = make(3, {0, 0, 62, 30}, 105);
    // Clearing first means any record on a label comes from the setNumber below.
    plat::ViewAnimation::clearRecords();
    const double start = plat::Clock::monotonic();
    // Going from 105 to 128 with kFast over 1 s changes the units and tens, while the hundreds
    // stay.
    v->setNumber(128, ZCWScrollNumView::kFast, 1.0);

    auto rolling = [&](int i) {
        for (auto& r : plat::ViewAnimation::recordsFor(v->numberViews()[i]->label().get()))
            if (r.end() > plat::Clock::monotonic()) return true;
        return false;
    };
    EXPECT_TRUE(rolling(0));   // 5 -> 8
    EXPECT_TRUE(rolling(1));   // 0 -> 2
    EXPECT_FALSE(rolling(2));  // 1 stays
    EXPECT_TRUE(plat::ViewAnimation::recordsFor(v->numberViews()[2]->label().get()).empty());
    for (auto& r : plat::ViewAnimation::recordsFor(v->numberViews()[0]->label().get())) {
        // Records start when setNumber is called, so the changed windows share one start and one
        // duration.
        EXPECT_DOUBLE_EQ(r.start, start);
        EXPECT_DOUBLE_EQ(r.duration, 1.0);
    }

    // At 0.9 s the 1 s roll is still running; after another 0.1 s it has ended exactly.
    tuka::test::UiDriver::advance(0.9);
    EXPECT_TRUE(rolling(0));
    tuka::test::UiDriver::advance(0.1);
    EXPECT_FALSE(rolling(0));
    EXPECT_FALSE(rolling(1));
    EXPECT_EQ(shown(*v->numberViews()[0]), "8");
    EXPECT_EQ(shown(*v->numberViews()[1]), "2");
    EXPECT_EQ(shown(*v->numberViews()[2]), "1");
    EXPECT_EQ(v->numberValue(), 128u);
}

// A rolled digit is drawn pixel for pixel where the same digit set directly is, whatever the
// strip's length, in the panels' font.
TEST_F(ScrollNum, ARolledDigitIsDrawnWhereASetOneIs) {
    // Builds one 18 x 30 window in a 24-point font with a fixed text colour, configured the same
    // way every time so renders can be compared pixel for pixel.
    auto window = [] {
        auto d = ZCWScrollDigitView::create({0, 0, 18, 30});
        d->setDigitFont(plat::Font::system(24));
        d->didConfigFinish();
        d->label()->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
        return d;
    };
    struct Roll {
        const char* name;
        std::function<void(ZCWScrollDigitView&, unsigned)> prepare;
    };
    // Starting from (to + 1) % 10 makes the up-roll go the long way through 9; from 4 to 3 it runs
    // 4 to 9 and then 0 to 3, ten lines.
    const std::vector<Roll> rolls{
        {"up from the next digit, through 9 (10 lines)", [](ZCWScrollDigitView& d, unsigned to) { d.setDigit(to, (to + 1) % 10); }},
        {"up from 0", [](ZCWScrollDigitView& d, unsigned to) { d.setDigit(to, 0); }},
        {"one step", [](ZCWScrollDigitView& d, unsigned to) { d.setDigitFast(to); }},
        {"through random digits (6 lines)", [](ZCWScrollDigitView& d, unsigned to) { d.setRandomScrollDigit(to, 6); }},
    };
    auto row = plat::View::create({0, 0, 2 + 10 * 20, 2 * 34});  // set above, rolled below
    row->setBackgroundColor(plat::Color::white());
    for (unsigned digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        auto set = window();
        set->setDigitAndCommit(digit);
        const plat::PixelBuffer expected = plat::render::renderView(*set, 2);
        std::size_t inked = 0;
        // A pixel counts as inked when its alpha byte, the top 8 bits of ARGB, is non-zero. More
        // than 20 inked pixels shows a digit was drawn.
        for (auto px : expected.argb) inked += (px >> 24) != 0;
        ASSERT_GT(inked, 20u) << "the digit is drawn";
        for (const Roll& roll : rolls) {
            SCOPED_TRACE(roll.name);
            auto rolled = window();
            // Starting five digits away makes sure each roll leaves a different digit.
            rolled->setDigitAndCommit((digit + 5) % 10);
            roll.prepare(*rolled, digit);
            // commitChange inside an animation block moves the strip, and advancing 0.5 s lets
            // that move finish before rendering.
            plat::ViewAnimation::animate(0.5, [&] { rolled->commitChange(); });
            tuka::test::UiDriver::advance(0.5);
            EXPECT_EQ(shown(*rolled), std::to_string(digit));
            const plat::PixelBuffer got = plat::render::renderView(*rolled, 2);
            ASSERT_EQ(got.width, expected.width);
            ASSERT_EQ(got.height, expected.height);
            EXPECT_TRUE(got.argb == expected.argb);
        }
        // Set digits go in a top row at y 2 and rolled ones in a row at y 36, with columns 20
        // points apart, forming the picture written below.
        set->setFrame({2 + 20 * static_cast<float>(digit), 2, 18, 30});
        row->addSubview(set);
        auto rolled = window();
        rolled->setFrame({2 + 20 * static_cast<float>(digit), 36, 18, 30});
        rolled->setDigit(digit, (digit + 1) % 10);
        rolled->commitChange();
        row->addSubview(rolled);
    }
    // Written to docs/example-rolling-digits.png (with TUKA_DOCS_DIR set) for a person to look at.
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Without a non-empty TUKA_DOCS_DIR, the picture goes under PlatformTest::root().
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    EXPECT_TRUE(plat::render::writeViewPng(*row, dir + "/example-rolling-digits.png", 2));
}

TEST_F(ScrollNum, EveryDigitWindowGetsItsOwnBackgroundCopy) {
    auto v = ZCWScrollNumView::create({0, 0, 62, 30});
    v->setNumberSize(3);
    auto tmpl = plat::View::create({0, 0, 10, 10});
    tmpl->setBackgroundColor(plat::Color::rgb(10, 20, 30));
    tmpl->layer().setCornerRadius(3);
    // The template itself is placed in no window. Each window gets a distinct view with the
    // template's colour and corner radius, stretched to 18 x 26.
    v->setDigitBackgroundView(tmpl);
    v->setDigitColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    v->didConfigFinish();
    ASSERT_EQ(v->numberViews().size(), 3u);
    std::vector<plat::View*> seen;
    for (auto& d : v->numberViews()) {
        auto bg = d->backgroundView();
        ASSERT_NE(bg, nullptr);
        EXPECT_NE(bg, tmpl);
        EXPECT_EQ(bg->backgroundColor(), tmpl->backgroundColor());
        EXPECT_EQ(bg->layer().cornerRadius(), 3);
        EXPECT_EQ(bg->frame(), Rect(0, 0, 18, 26));  // fills its window
        EXPECT_EQ(d->label()->textColor(), plat::Color::rgb(0xFF, 0x7F, 0x01));
        for (auto* s : seen) EXPECT_NE(s, bg.get());
        seen.push_back(bg.get());
    }
    // A second build starts over instead of stacking windows.
    v->didConfigFinish();
    int windows = 0;
    // Counts only digit-window subviews, so other subviews do not change the total.
    for (auto& s : v->subviews()) windows += std::dynamic_pointer_cast<ZCWScrollDigitView>(s) ? 1 : 0;
    EXPECT_EQ(windows, 3);
}

}  // namespace
