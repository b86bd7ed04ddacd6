/*
 * Checks the placeholder text view's length limit and its hint label through a simulated keyboard.
 * The fixture focuses a view limited to 140 units, with a Counter delegate that records each
 * length the view reports. Length is counted in UTF-16 units, so a character outside the basic
 * plane counts as two, and the cut never splits it.
 */
#include "Classes/TuKaKit/CommonView/UIPlaceHolderTextView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Records every reported length in order, so a case can check both how many reports came and their
// values.
class Counter : public UIPlaceHolderTextViewDelegate {
public:
    void placeHolderTextView(UIPlaceHolderTextView&, std::int32_t n) override { counts.push_back(n); }
    std::vector<std::int32_t> counts;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class PlaceHolderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        view = UIPlaceHolderTextView::create({10, 60, 300, 120});
        view->setPlaceholder("说点什么吧");
        view->setTextLimit(140);
        view->setPlaceHolderTextViewDelegate(counter);
        window->addSubview(view);
        // The tap makes the view first responder, so simulated typing and pasting reach it; the
        // assertion stops the case if it does not.
        UiDriver::tap(*view);
        ASSERT_EQ(UiDriver::firstResponder(), view);
    }
    float hintAlpha() const { return view->placeHolderLabel()->alpha(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<UIPlaceHolderTextView> view;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
};

TEST_F(PlaceHolderTest, PastedChineseIsCutToTheLimitInUtf16Units) {
    struct Case {
        std::string paste;
        std::string kept;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    // In the two-unit cases, 139 'a' plus the pair makes 141 units, so the pair is dropped and 139
    // remain. With 138 'a' the pair fits at exactly 140, and only 'b' is cut.
    const Case cases[] = {
        {repeat("叫", 150), repeat("叫", 140)},
        {repeat("车", 140), repeat("车", 140)},
        // The 140th unit would split a pair: the pair goes.
        {repeat("a", 139) + emoji + "b", repeat("a", 139)},
        {repeat("a", 138) + emoji + "b", repeat("a", 138) + emoji},
    };
    for (const Case& k : cases) {
        // Each case starts empty with a cleared record, so one paste must give exactly one report,
        // equal to the kept length.
        view->setText("");
        counter->counts.clear();
        UiDriver::pasteText(k.paste);
        EXPECT_EQ(view->text(), k.kept);
        EXPECT_EQ(counter->counts, std::vector<std::int32_t>{static_cast<std::int32_t>(utf16Length(k.kept))});
    }
}

TEST_F(PlaceHolderTest, CompositionMayRunPastTheLimitUntilItEnds) {
    view->setTextLimit(5);
    UiDriver::typeText("我要去");
    // The limit of 5 is held off while marked text is pending: three characters plus seven pinyin
    // letters make 10 units, and 10 is reported.
    view->setMarkedText("jichang");  // pinyin still being composed: not cut
    EXPECT_EQ(utf16Length(view->text()), 10u);
    EXPECT_EQ(counter->counts.back(), 10);
    // Committing puts four characters in place of the marked text; 3 + 4 = 7 units are cut to the
    // first 5, and 5 is reported.
    UiDriver::typeText("机场大厅");  // the chosen characters replace the composition
    EXPECT_EQ(view->text(), "我要去机场");
    EXPECT_EQ(counter->counts.back(), 5);
}

TEST_F(PlaceHolderTest, HintShowsWhileEmpty) {
    render::renderView(*view);  // the label takes the hint when the view draws
    EXPECT_EQ(view->placeHolderLabel()->text(), "说点什么吧");
    EXPECT_EQ(view->placeHolderLabel()->tag(), 999);
    EXPECT_FLOAT_EQ(hintAlpha(), 1);
    UiDriver::typeText("好");
    // As soon as there is text the hint is hidden by alpha, not removed, and it shows again once
    // the text is empty.
    EXPECT_FLOAT_EQ(hintAlpha(), 0);
    UiDriver::deleteBackward();
    EXPECT_FLOAT_EQ(hintAlpha(), 1);
}

TEST_F(PlaceHolderTest, OtherTextViewsAndAnEmptyHint) {
    UiDriver::typeText("你好");
    counter->counts.clear();
    auto other = TextView::create({10, 200, 300, 100});
    window->addSubview(other);
    // Typing into another text view still makes the delegate report, once per letter. Each report
    // is this view's own length of 2, which stays unchanged.
    UiDriver::tap(*other);
    UiDriver::typeText("abc");
    EXPECT_EQ(counter->counts, (std::vector<std::int32_t>{2, 2, 2}));  // its own, unchanged length

    // An empty placeholder turns off both the limit and the delegate. The later setTextLimit(3)
    // does not bring them back, so the paste is kept whole.
    view->setPlaceholder("");
    counter->counts.clear();
    view->setTextLimit(3);
    UiDriver::tap(*view);
    UiDriver::pasteText("一二三四五");
    EXPECT_EQ(view->text(), "你好一二三四五");  // no limit, no delegate
    EXPECT_TRUE(counter->counts.empty());
}

}  // namespace
