/*
 * Builds the tip panel the way pages do and checks its size per amount list, what each mode builds
 * and where, how amounts become slider titles after a caption, and default preselection. It also
 * checks what is reported on change and send, and how a new model rebuilds the slider but keeps
 * the button. SetUp creates the audio manager before clearing recorded sounds, so the sound check
 * sees only the test's own clicks. TearDown drops the shared config model that one test installs.
 * The last test renders a panel with over-long amounts to a PNG file.
 */
#include "Classes/OrderTaxiModules/View/TKTipView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// A tip list of amount strings with an optional caption title.
std::shared_ptr<TKTipListModel> makeTipList(std::vector<std::string> amounts, std::optional<std::string> title = {}) {
    auto model = std::make_shared<TKTipListModel>();
    model->setList(std::move(amounts));
    model->setTipTitle(std::move(title));
    return model;
}

class TipReports : public TKTipViewDelegate {
public:
    // Each report keeps the slider index it carried, in order.
    void tipViewSenderClicked(TKTipView&, int index) override { sent.push_back(index); }
    void tipViewChangedTip(TKTipView&, int index) override { changed.push_back(index); }
    std::vector<int> sent, changed;
};

class TipViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        AudioManager::sharedInstance();
        AudioSimulator::shared().clearPlayedSounds();
        window = Window::create();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The config model lives in a global setting, so it is cleared to keep it from reaching
        // later tests.
        TKGlobalSetting::sharedInstance()->setConfigModel(nullptr);
        UiTest::TearDown();
    }

    // As the pages build it: size, default, model, delegate, then onto the screen's bottom.
    std::shared_ptr<TKTipView> make(const std::shared_ptr<TKTipListModel>& list, int mode, int defaultSelected = 0) {
        // Mode 2 always takes the reservation size; the other modes size by the list: 320 by 140
        // with amounts, 320 by 62 with none or a null list.
        const Size size = mode == 2 ? TKTipView::sizeInReservation() : TKTipView::sizeByModel(list);
        // y = 568 minus the height puts the panel on the bottom edge of a 568-point screen.
        auto view = TKTipView::create({{0, 568 - size.height}, size});
        // Zero stands for no default, so the setter is only called for a nonzero amount, and
        // always before setModel.
        if (defaultSelected) view->setDefaultSelected(defaultSelected);
        view->setModel(list, mode);
        view->setDelegate(reports);
        window->addSubview(view);
        UiDriver::layout();
        return view;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<TipReports> reports = std::make_shared<TipReports>();
};

TEST_F(TipViewTest, PanelSizesFollowTheAmounts) {
    EXPECT_EQ(TKTipView::sizeByModel(makeTipList({"0", "5"})), Size(320, 140));
    EXPECT_EQ(TKTipView::sizeByModel(makeTipList({})), Size(320, 62));
    EXPECT_EQ(TKTipView::sizeByModel(nullptr), Size(320, 62));
    EXPECT_EQ(TKTipView::sizeInReservation(), Size(320, 140));
}

TEST_F(TipViewTest, EachModeBuildsItsSliderButtonAndHeader) {
    // A config parsed from a reply with only errno 0; the header strip is expected to show its
    // real-time recall tip.
    auto config = TKConfigModel::parseDataFromJson(Value{{"errno", 0}});
    ASSERT_TRUE(config);
    TKGlobalSetting::sharedInstance()->setConfigModel(config);
    struct Case {
        int mode;
        bool amounts;
        bool slider;  // built
        bool shown;   // and visible
        std::optional<std::string> button;
        float buttonY;
        std::optional<float> headerY;
    };
    // With amounts the button sits at y 90 below the slider. Without a slider it is centred in the
    // 62-point panel: (62 - 41) / 2 + 3 = 13.5. Mode 1 adds a header strip, at -20 with amounts
    // and -28 without, and modes 4 and -1 build nothing.
    const Case cases[] = {
        {0, true, true, true, "确认发送", 90, std::nullopt},
        {0, false, false, false, "确认发送", (62 - 41) / 2.0f + 3, std::nullopt},
        {1, true, true, true, "重发", 90, -20},
        {1, false, false, false, "重发", (62 - 41) / 2.0f + 3, -28},
        {2, true, true, true, "确认发送", 90, std::nullopt},
        {2, false, true, false, "确认发送", 90, std::nullopt},  // built, hidden, the button still at 90
        {3, true, true, true, "重发", 90, std::nullopt},
        {3, false, false, false, "重发", (62 - 41) / 2.0f + 3, std::nullopt},
        {4, true, false, false, std::nullopt, 0, std::nullopt},
        {-1, true, false, false, std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.amounts ? " with amounts" : " without"));
        auto view = make(c.amounts ? makeTipList({"0", "5", "10"}) : makeTipList({}), c.mode);
        EXPECT_EQ(view->tipSlider() != nullptr, c.slider);
        // The caption label is built exactly when the slider is.
        EXPECT_EQ(view->tipLabel() != nullptr, c.slider);
        if (view->tipSlider()) {
            EXPECT_EQ(UiDriver::isShown(*view->tipSlider()), c.shown);
            EXPECT_EQ(UiDriver::isShown(*view->tipLabel()), c.shown);
        }
        ASSERT_EQ(view->sendButton() != nullptr, c.button.has_value());
        if (c.button) {
            EXPECT_EQ(view->sendButton()->title(control::Normal), c.button);
            // x = (320 - 202) / 2 = 59, so the 202-wide button is centred.
            EXPECT_EQ(view->sendButton()->frame(), Rect((320 - 202) / 2.0f, c.buttonY, 202, 41));
        }
        ASSERT_EQ(view->headerViews().size(), c.headerY ? 1u : 0u);
        if (c.headerY) {
            auto strip = view->headerViews().front();
            // A negative y puts the 33-point strip above the panel's own top edge.
            EXPECT_EQ(strip->frame(), Rect(0, *c.headerY, 320, 33));
            ASSERT_EQ(strip->subviews().size(), 1u);
            EXPECT_EQ(strip->subviews().front()->displayedText(), config->getRealTimeRecallTip());
        }
        view->removeFromSuperview();
    }
}

TEST_F(TipViewTest, AmountsBecomeYuanTitlesAfterTheCaption) {
    struct Case {
        std::vector<std::string> amounts;
        std::optional<std::string> tipTitle;
        std::string caption;
        float captionX;
    };
    // An ASCII colon is appended unless the title already ends in one, and an empty or absent
    // title falls back to the default caption. The caption's x depends on the number of amounts
    // (6, 10, 25, 15, 15), and the slider always starts 90 points to its right.
    const Case cases[] = {
        {{"0", "5", "10", "20"}, "加小费", "加小费:", 6},
        {{"0", "5", "10"}, "加小费：", "加小费：:", 10},  // only an ASCII colon counts
        {{"0", "5"}, "小费:", "小费:", 25},
        {{"0"}, std::string(), "愿加小费:", 15},
        {{"0", "2", "4", "6", "8"}, std::nullopt, "愿加小费:", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        auto view = make(makeTipList(c.amounts, c.tipTitle), 0);
        ASSERT_TRUE(view->tipLabel() && view->tipSlider());
        EXPECT_EQ(view->tipLabel()->text(), c.caption);
        EXPECT_EQ(view->tipLabel()->frame(), Rect(c.captionX, 48, 90, 20));
        EXPECT_EQ(view->tipLabel()->textAlignment(), TextAlignment::Right);
        EXPECT_EQ(view->tipSlider()->frame(), Rect(c.captionX + 90, 18, 205, 70));
        std::vector<std::string> titles;
        // Each amount becomes its slider title with the yuan character appended.
        for (auto& a : c.amounts) titles.push_back(a + "元");
        EXPECT_EQ(view->tipSlider()->titlesArr(), titles);
        EXPECT_EQ(UiDriver::imageName(view->tipSlider()->handler()->image(control::Normal)), "tip_thumb");
        view->removeFromSuperview();
    }
}

TEST_F(TipViewTest, TheDefaultAmountIsPreselectedWithoutAReport) {
    struct Case {
        std::vector<std::string> amounts;
        int defaultSelected;
        int index;
    };
    // defaultSelected is an amount, not an index: 5 picks index 1, 7 matches nothing and leaves 0,
    // and with two 5s the later one, index 2, wins.
    const Case cases[] = {
        {{"0", "5", "10"}, 5, 1}, {{"0", "5", "10"}, 7, 0}, {{"0", "5", "10"}, 0, 0},
        {{"0", "5", "5", "10"}, 5, 2},  // the last equal amount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultSelected);
        reports->changed.clear();
        auto view = make(makeTipList(c.amounts), 3, c.defaultSelected);
        EXPECT_EQ(view->tipSlider()->SelectedIndex(), c.index);
        // Preselection does not reach tipViewChangedTip.
        EXPECT_TRUE(reports->changed.empty());
        view->removeFromSuperview();
    }
}

TEST_F(TipViewTest, SendAndChangeReportTheSliderIndex) {
    auto view = make(makeTipList({"0", "5", "10", "20"}), 0);
    auto slider = view->tipSlider();

    // A tap on a title reports twice, a drag once at release.
    UiDriver::tap(UiDriver::screenPoint(*slider, {slider->getCenterPointForIndex(2).x, 12}));
    EXPECT_EQ(reports->changed, (std::vector<int>{2, 2}));
    // Lets the slide animation finish so the knob is at rest before the drag reads its centre.
    advance(SEFilterControl::kAnimationDuration);
    reports->changed.clear();
    const Point knob = slider->handler()->center();
    // Dragging the knob 53 points right lands on index 3, and only the release reports.
    UiDriver::drag(*slider, {knob, {knob.x + 30, knob.y}, {knob.x + 53, knob.y}});
    EXPECT_EQ(reports->changed, std::vector<int>{3});
    advance(SEFilterControl::kAnimationDuration);

    AudioSimulator::shared().clearPlayedSounds();
    ASSERT_TRUE(UiDriver::tapText("确认发送"));
    // The send carries the slider's current index, 3, and plays exactly one click.
    EXPECT_EQ(reports->sent, std::vector<int>{3});
    EXPECT_EQ(UiDriver::playedSoundNames(), std::vector<std::string>{"sfx_click"});
    EXPECT_FALSE(view->isWait());

    // Raising the disabled stops above the selection moves it and reports.
    reports->changed.clear();
    view->setSelectedIndex(0);
    view->setDisableMaxIndex(1);
    // setSelectedIndex(0) reports 0; raising the disabled maximum to 1 then pushes the selection
    // up to 1 and reports that too.
    EXPECT_EQ(reports->changed, (std::vector<int>{0, 1}));
    EXPECT_EQ(slider->SelectedIndex(), 1);

    // Without amounts every send reports 0.
    view->removeFromSuperview();
    reports->sent.clear();
    // With no amounts there is no slider, and the send still reports index 0.
    auto empty = make(makeTipList({}), 0);
    ASSERT_TRUE(UiDriver::tapText("确认发送"));
    EXPECT_EQ(reports->sent, std::vector<int>{0});
}

TEST_F(TipViewTest, PagesRetitleResizeAndRebuildThePanel) {
    auto view = make(makeTipList({"0", "5", "10"}), 2);
    auto button = view->sendButton();
    // Only a size is given; the button stays centred, (320 - 260) / 2 = 30, and keeps its y of 90.
    view->setComfirmButtonFrame({260, 41});
    EXPECT_EQ(button->frame(), Rect(30, 90, 260, 41));
    view->setConfirmButtonTitle("确定");
    EXPECT_EQ(button->title(control::Normal), "确定");

    // Another city: the slider is rebuilt, the button kept with its title.
    auto firstSlider = view->tipSlider();
    // The same view gets a new list in the same mode.
    view->setModel(makeTipList({"0", "10", "20", "30"}), 2);
    EXPECT_EQ(view->sendButton(), button);
    EXPECT_EQ(button->title(control::Normal), "确定");
    EXPECT_NE(view->tipSlider(), firstSlider);
    // The old slider is detached, and the window then holds a single slider and a single caption,
    // so nothing is left behind.
    EXPECT_EQ(firstSlider->superview(), nullptr);
    EXPECT_EQ(view->tipSlider()->titlesArr().size(), 4u);
    EXPECT_EQ(UiDriver::findByClass("SEFilterControl").size(), 1u);
    EXPECT_EQ(UiDriver::findAll([](const View& v) { return v.displayedText() == "愿加小费:"; }).size(), 1u);

    // Without amounts in mode 2 they hide; the delegate is a plain weak reference.
    view->setModel(makeTipList({}), 2);
    // As in the mode table, mode 2 without amounts keeps the slider built but hidden.
    EXPECT_FALSE(UiDriver::isShown(*view->tipSlider()));
    reports.reset();
    // The tap after the delegate is released must still complete.
    ASSERT_TRUE(UiDriver::tapText("确定"));
}

}  // namespace

// A tip amount too wide for its stop shrinks down to 8 points and is then cut in the middle;
// the other titles keep their 14 points. docs/example-tip-long-amount.png shows the panel.
TEST_F(TipViewTest, ALongAmountShrinksThenIsCutInTheMiddle) {
    // "100000" is wide enough to need a smaller font, and the twelve-digit amount still overflows
    // at 8 points.
    auto view = make(makeTipList({"0", "5", "100000", "123456789012"}, "加小费"), 0);
    auto slider = view->tipSlider();
    ASSERT_TRUE(slider);
    // The width of the first title label is the slot every title's text must fit in.
    const float slot = slider->titleLabel(0)->bounds().width();
    const float sizes[] = {14, 14, 0, 8};  // 0: shrunk between 8 and 14
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto title = slider->titleLabel(i);
        ASSERT_TRUE(title);
        const Font f = title->fittedFont();
        if (sizes[i] > 0) {
            EXPECT_EQ(f.size, sizes[i]);
        } else {
            EXPECT_LT(f.size, 14);
            EXPECT_GT(f.size, 8);
        }
        EXPECT_LE(title->textRect().width(), slot);
    }
    // Rendered at scale 2; the file goes to TUKA_DOCS_DIR when that is set and non-empty,
    // otherwise to the sandbox's temporary directory.
    const PixelBuffer px = render::renderView(*view, 2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : Sandbox::temporary();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writePng(px, dir + "/example-tip-long-amount.png"));
}

