/*
 * Puts a 306 by 70 pt comment view into a window in its not-rated state and drives it by touch and
 * typing. Touching the stars moves it to editing, which grows it, gives the text box focus and
 * shows the submit button. Setting it back to not rated clears the score but keeps the text. The
 * box takes at most 140 UTF-16 units in one paragraph, and the rated state locks the stars and
 * shows the text in a 45-pt scrolling area.
 */
#include "Classes/FinishOrderModule/View/TKCommentView.h"

#include <gtest/gtest.h>

#include "platform/foundation/Value.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "support/DrawnLines.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

class TKCommentViewTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        comment = TKCommentView::create({7, 200, 306, 70});
        window->addSubview(comment);
        comment->setCommentStatus(TKCommentView::kNotRated);
        // Lets the state change's animation end before a test reads what is shown.
        UiDriver::advance(0.3);
    }
    void TearDown() override {
        comment.reset();
        window.reset();
        UiTest::TearDown();
    }
    // Touches the third star and lets go.
    void touchStars() {
        auto stars = comment->starControl();
        // The tap lands at the control's centre, half its width across and half its height down,
        // which the tests read as the third star and a score of 3.
        UiDriver::tap(UiDriver::screenPoint(*stars, {stars->bounds().width() * 0.5f, stars->bounds().height() / 2}));
        UiDriver::advance(0.3);
    }
    std::shared_ptr<plat::TextView> box() const { return comment->commentInputView()->commentTextView(); }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKCommentView> comment;
};

TEST_F(TKCommentViewTest, TouchingTheStarsOpensTheBoxAndLeavingKeepsTheText) {
    // The view reports 70 when not rated, 180 while editing and 120 once rated.
    EXPECT_EQ(comment->heightForView(), 70);
    EXPECT_TRUE(UiDriver::isShown(*comment->starControl()));
    EXPECT_FALSE(UiDriver::isShown(*comment->commentButton()));
    touchStars();
    EXPECT_EQ(comment->commentStatus(), TKCommentView::kEditing);
    EXPECT_EQ(comment->heightForView(), 180);
    EXPECT_EQ(comment->commentScore(), 3);
    EXPECT_TRUE(UiDriver::isShown(*comment->commentButton()));
    EXPECT_EQ(comment->commentButton()->title(plat::control::Normal), std::optional<std::string>("提交评价"));
    EXPECT_EQ(UiDriver::firstResponder(), box());
    UiDriver::typeText("师傅很好");
    // Once the box holds typed text the placeholder hides.
    EXPECT_FALSE(UiDriver::isShown(*comment->commentInputView()->placeHolderLabel()));

    // Touching again while editing stays in the state.
    touchStars();
    EXPECT_EQ(comment->commentStatus(), TKCommentView::kEditing);

    // Leaving editing resets the score to 0 and drops focus, but keeps the typed text, hidden
    // along with the input view.
    comment->setCommentStatus(TKCommentView::kNotRated);
    UiDriver::advance(0.3);
    EXPECT_EQ(comment->commentScore(), 0);
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_EQ(comment->commentText(), "师傅很好");
    EXPECT_FALSE(UiDriver::isShown(*comment->commentInputView()));
}

TEST_F(TKCommentViewTest, TheBoxHoldsOneParagraphOfAtMost140Characters) {
    touchStars();
    auto input = comment->commentInputView();
    EXPECT_FALSE(input->hasInputText());
    // Spaces only: edited, yet the hint stays.
    UiDriver::typeText("  ");
    // Spaces count as input for hasInputText but do not hide the hint; Return is refused, so no
    // line break enters.
    EXPECT_TRUE(input->hasInputText());
    EXPECT_TRUE(UiDriver::isShown(*input->placeHolderLabel()));
    EXPECT_EQ(comment->commentText(), "  ");
    EXPECT_FALSE(UiDriver::pressReturn());
    EXPECT_EQ(comment->commentText(), "  ");

    std::string text;
    // 138 characters after the two spaces bring the text to exactly 140 UTF-16 units, so a typed
    // letter is taken 0 times.
    for (int i = 0; i < 138; ++i) text += "好";
    EXPECT_TRUE(UiDriver::pasteText(text));
    EXPECT_EQ(plat::utf16Length(comment->commentText()), 140u);
    EXPECT_EQ(UiDriver::typeText("a"), 0);
    // A paste that would pass the limit is refused whole; after a delete one more fits.
    EXPECT_TRUE(UiDriver::deleteBackward());
    EXPECT_FALSE(UiDriver::pasteText("ab"));
    // At 139 units, typing two letters keeps the first and drops the second, ending back at 140.
    EXPECT_EQ(UiDriver::typeText("ab"), 1);
    EXPECT_EQ(plat::utf16Length(comment->commentText()), 140u);
    // Characters outside the basic plane count two.
    EXPECT_TRUE(UiDriver::deleteBackward());
    // An emoji needs two units: at 139 it is refused, and after a second delete (138) it fits,
    // ending at 140.
    EXPECT_EQ(UiDriver::typeText("😀"), 0);
    EXPECT_TRUE(UiDriver::deleteBackward());
    EXPECT_EQ(UiDriver::typeText("😀"), 1);
    EXPECT_EQ(plat::utf16Length(comment->commentText()), 140u);
}

TEST_F(TKCommentViewTest, RatedStarsAreFixedAndALongTextScrolls) {
    comment->setCommentScore(4);
    std::string text = "\"";
    for (int i = 0; i < 60; ++i) text += "师傅开车很稳";
    text += "\"";
    comment->setCommentText(text);
    comment->setCommentStatus(TKCommentView::kRated);
    UiDriver::advance(0.3);
    // Rated shows the title and scrolling area, hides the submit button and disables the stars, so
    // a later touch leaves both the state and the score of 4.
    EXPECT_EQ(comment->heightForView(), 120);
    EXPECT_TRUE(UiDriver::isShown(*comment->titleView()));
    EXPECT_TRUE(UiDriver::isShown(*comment->commentScrollView()));
    EXPECT_FALSE(UiDriver::isShown(*comment->commentButton()));
    EXPECT_FALSE(comment->starControl()->isEnabled());
    EXPECT_EQ(comment->commentScrollView()->frame().height(), 45);
    EXPECT_GT(comment->commentScrollView()->contentSize().height, 45);
    // The scroll content is exactly the label's size, which for this 362-character quoted text is
    // taller than the 45-pt area.
    EXPECT_EQ(comment->commentScrollView()->contentSize(), comment->commentTipLable()->frame().size);
    touchStars();
    EXPECT_EQ(comment->commentStatus(), TKCommentView::kRated);
    EXPECT_EQ(comment->commentScore(), 4);
    // Out of range: only the stored height.
    comment->setCommentStatus(9);
    EXPECT_EQ(comment->heightForView(), 120);
}

// A rated text of three lines is drawn on three lines, each whole, in the scrolling area.
TEST_F(TKCommentViewTest, ARatedTextOfThreeLinesShowsThreeLines) {
    comment->setCommentScore(5);
    const std::string text = "师傅非常准时车内干净整洁服务态度很好路线也熟下次还坐这位师傅的车祝师傅生意兴隆";
    comment->setCommentText(text);
    comment->setCommentStatus(TKCommentView::kRated);
    UiDriver::advance(0.3);
    auto label = comment->commentTipLable();
    // The assert confirms the text really takes three lines at the label's width before drawnLines
    // counts the lines in a scale-2 render; each must be drawn uncut.
    ASSERT_EQ(plat::text::lineCount(text, label->font(), label->bounds().width()), 3);
    const auto lines = tuka::test::drawnLines(plat::render::renderView(*label, 2), label->bounds(), 2);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) EXPECT_EQ(line.cut, tuka::test::DrawnLine::Cut::None);
    // The area shows what its 45 points hold; the rest scrolls into it.
    EXPECT_GT(comment->commentScrollView()->contentSize().height, 45);
}

}  // namespace
