/*
 * Exercises the complaint form. A list of reasons becomes buttons for all but the last entry, the
 * last becomes the text box's placeholder, and a delegate records what the send button reports. A
 * chosen button and typed text exclude each other, which shows in the colours and in the index
 * sent, -1 for typed text. The keyboard raises the whole form by 230 pt. Icons are set only when
 * the list has one more image than there are buttons, and the complaint text view's label height
 * stays between 40 and 100 pt.
 */
#include "Classes/FinishOrderModule/View/TKOptionView.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/FinishOrderModule/View/TKShowCompView.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

// Records each report as index and content, in order of arrival.
class Reports : public TKOptionViewDelegate {
public:
    void optionView(TKOptionView&, std::int32_t index, const std::string& content) override {
        got.emplace_back(index, content);
    }
    std::vector<std::pair<int, std::string>> got;
};

class TKOptionViewTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        form = TKOptionView::create({0, 64, 320, 504});
        window->addSubview(form);
        reports = std::make_shared<Reports>();
        form->setDelegate(reports);
        // Four entries give three buttons; the fourth becomes the box's placeholder.
        setReasons({"黑车", "多收费", "绕路", "其他投诉理由"});
    }
    void TearDown() override {
        form.reset();
        window.reset();
        UiTest::TearDown();
    }
    void setReasons(const std::vector<std::string>& texts) {
        std::vector<std::shared_ptr<TKIDDescriptionModel>> list;
        for (std::size_t i = 0; i < texts.size(); ++i)
            list.push_back(TKIDDescriptionModel::parseDataWithID(static_cast<std::int32_t>(i), texts[i]));
        form->setModel(list);
        form->setTipText("打车之中碰到什么问题？");
        form->setButtonText("提交投诉");
        // Lays the form out so button and box frames exist before a test reads them.
        UiDriver::layout();
    }
    std::shared_ptr<UIPlaceHolderTextView> box() const { return form->finishTextView()->textView(); }
    // After the form has settled from the keyboard's coming or going.
    void send() {
        // Waits out the keyboard animation before tapping send and again after, since the form
        // moves while the keyboard comes or goes.
        UiDriver::advance(0.4);
        UiDriver::tap(*form->sendButton());
        UiDriver::advance(0.4);
    }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKOptionView> form;
    std::shared_ptr<Reports> reports;
};

TEST_F(TKOptionViewTest, AChosenButtonAndTheTextBoxExcludeEachOther) {
    const auto& buttons = form->arrayButtons();
    ASSERT_EQ(buttons.size(), 3u);
    UiDriver::tap(*buttons[1]);
    EXPECT_EQ(form->selectedIndex(), 1);
    // A chosen button shows the form's red title, and the box greys its text on the face colour.
    EXPECT_EQ(buttons[1]->titleColor(plat::control::Normal), std::optional(TKOptionView::redColor()));
    EXPECT_EQ(box()->textColor(), plat::Color::rgb(0xB3, 0xB3, 0xB3));
    EXPECT_EQ(box()->backgroundColor(), std::optional(TKOptionView::faceColor()));

    // Typing takes the choice away; the report carries -1 and the text.
    UiDriver::tap(*box());
    EXPECT_EQ(form->selectedIndex(), -1);
    EXPECT_EQ(buttons[1]->titleColor(plat::control::Normal), std::optional(plat::Color::gray()));
    EXPECT_EQ(box()->textColor(), TKOptionView::redColor());
    UiDriver::typeText("空调不开");
    send();
    ASSERT_EQ(reports->got.size(), 1u);
    EXPECT_EQ(reports->got[0], std::make_pair(-1, std::string("空调不开")));

    // A button after typing: its title is reported and the typed text stays, greyed.
    UiDriver::tap(*buttons[2]);
    UiDriver::tap(*buttons[2]);  // touching the chosen one again keeps it
    EXPECT_EQ(form->selectedIndex(), 2);
    // Choosing a button ends text entry, so nothing keeps focus.
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    send();
    ASSERT_EQ(reports->got.size(), 2u);
    EXPECT_EQ(reports->got[1], std::make_pair(2, std::string("绕路")));
    EXPECT_EQ(box()->text(), "空调不开");
    // The report carries the button's title, and the typed text is kept but greyed.
    EXPECT_EQ(box()->textColor(), plat::Color::rgb(0xB3, 0xB3, 0xB3));
}

TEST_F(TKOptionViewTest, TheReturnKeyClosesTheKeyboardAndTypesNothing) {
    UiDriver::tap(*box());
    ASSERT_EQ(UiDriver::firstResponder(), box());
    UiDriver::typeText("太慢");
    // Return is refused as input and only closes the keyboard; the box and the finish text view's
    // content both keep the typed text.
    EXPECT_FALSE(UiDriver::pressReturn());
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_EQ(box()->text(), "太慢");
    EXPECT_EQ(form->finishTextView()->content(), "太慢");
}

TEST_F(TKOptionViewTest, TheKeyboardRaisesTheWholeForm) {
    const float buttonTop = form->arrayButtons()[0]->frame().y();
    const float boxTop = form->finishTextView()->frame().y();
    const float sendTop = form->sendButton()->frame().y();
    UiDriver::tap(*box());
    UiDriver::advance(0.3);
    EXPECT_TRUE(form->hasKeyBoard());
    // With the keyboard up every part moves up 230 pt: the tip label goes from 25 to -205, and it
    // returns to 25 when the keyboard leaves.
    EXPECT_EQ(form->tipLabel()->frame().y(), -205);
    EXPECT_EQ(form->arrayButtons()[0]->frame().y(), buttonTop - 230);
    EXPECT_EQ(form->finishTextView()->frame().y(), boxTop - 230);
    EXPECT_EQ(form->sendButton()->frame().y(), sendTop - 230);
    box()->resignFirstResponder();
    UiDriver::advance(0.3);
    EXPECT_FALSE(form->hasKeyBoard());
    EXPECT_EQ(form->tipLabel()->frame().y(), 25);
    EXPECT_EQ(form->finishTextView()->frame().y(), boxTop);
}

TEST_F(TKOptionViewTest, IconsGoOnlyWithOneImageMoreThanButtons) {
    auto icon = plat::Image::named("finish_icon_unnormal");
    // Two images for three buttons do not match, so no icon is set; four images, one more than the
    // buttons, set the same image on each button.
    form->setImageList({icon, icon});
    EXPECT_EQ(form->arrayButtons()[0]->iconImageView()->image(), nullptr);
    form->setImageList({icon, icon, icon, icon});
    for (auto& b : form->arrayButtons()) EXPECT_EQ(b->iconImageView()->image(), icon);
}

TEST_F(TKOptionViewTest, TwoEntriesGiveOneButtonAndThePlaceholder) {
    setReasons({"黑车", "其他"});
    ASSERT_EQ(form->arrayButtons().size(), 1u);
    EXPECT_EQ(box()->placeholder(), "其他");
    // With neither a button chosen nor text typed, sending shows an alert and reports nothing.
    send();
    EXPECT_TRUE(TKAlertView::isShow()) << "nothing chosen, nothing typed";
    EXPECT_TRUE(reports->got.empty());
}

class TKShowCompViewTest : public tuka::test::UiTest {};

TEST_F(TKShowCompViewTest, TheComplaintTextTakesBetween40And100Points) {
    struct Case {
        std::string text;
        float minHeight, maxHeight;
    } cases[] = {
        {"", 40, 40},
        {"绕路", 40, 40},
        {std::string(30, 'x') + "司机一路上都在打电话，还绕了很远的路，最后多收了二十块钱，态度也很差，"
                                "问他为什么绕路还骂人，希望你们认真处理这件事情，谢谢",
         41, 100},
        {std::string(2000, 'w'), 100, 100},
    };
    // Empty and short texts keep the 40-pt minimum, and the 30 letters plus a long sentence grow
    // past that to at most 100. The 2000 letters stop at 100. In each case the apology label
    // starts 10 pt below the complaint text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        auto view = TKShowCompView::create({0, 64, 320, 568}, c.text);
        const plat::Rect text = view->compLabel()->frame();
        EXPECT_GE(text.height(), c.minHeight);
        EXPECT_LE(text.height(), c.maxHeight);
        EXPECT_EQ(view->apologyLabel()->frame().y(), text.maxY() + 10);
    }
}

}  // namespace
