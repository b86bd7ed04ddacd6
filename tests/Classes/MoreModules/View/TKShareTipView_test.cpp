#include "Classes/MoreModules/View/TKShareTipView.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TextMeasure.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

constexpr float kOriginY = 144;

class ShareTipViewTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        host = plat::View::create({0, 0, 320, 568});
        host->setBackgroundColor(plat::Color::rgb(0xE8, 0xEE, 0xE0));
        window->addSubview(host);
        tip = TKShareTipView::create({0, kOriginY, 320, 115});
        host->addSubview(tip);
    }
    void TearDown() override {
        tip.reset();
        window.reset();
        UiTest::TearDown();
    }
    static float textHeight(const std::string& text) {
        return plat::text::measure(text, plat::Font::system(13), {208, 1000}).height;
    }
    static std::shared_ptr<TKSnsContentModel> content(int iconType, const std::string& picUrl = "") {
        return TKSnsContentModel::parseDataFromJson({{"errno", 0},
                                                     {"title", "和朋友分享您的行程吧"},
                                                     {"icon_type", iconType},
                                                     {"icon_name", "马上分享"},
                                                     {"pic_url", picUrl}});
    }

    std::shared_ptr<plat::Window> window;
    plat::ViewPtr host;
    std::shared_ptr<TKShareTipView> tip;
};

// The items stack from the top, the panel rests closed with only the handle below its open top,
// and opens and closes on a tap of the handle.
TEST_F(ShareTipViewTest, ItemsStackAndThePanelRestsClosedUnderItsHandle) {
    EXPECT_EQ(tip->frame().height(), 17);
    int clicks = 0;
    tip->addItemWithSnsContentModel(content(0), false, [&] { ++clicks; });
    const float h1 = textHeight("和朋友分享您的行程吧");
    auto first = tip->items().at(0);
    EXPECT_EQ(first->detailBg()->frame(), plat::Rect(62, 7.5f, 243, h1 + 49));
    EXPECT_EQ(first->frame(), plat::Rect(0, 0, 320, 7.5f + h1 + 49));
    EXPECT_EQ(first->shareButton()->title(plat::control::Normal), std::optional<std::string>("马上分享"));
    EXPECT_EQ(first->shareButton()->frame(), plat::Rect(243 - 14 - 70, 9 + h1 + 5, 70, 24));
    const float panel1 = 17 + 5 + first->frame().height();
    EXPECT_EQ(tip->frame().height(), panel1);
    // Closed: the handle alone shows below the open position's top.
    EXPECT_EQ(tip->frame().maxY(), kOriginY + 17);
    EXPECT_EQ(tip->handleView()->frame(), plat::Rect((320 - 38) / 2.0f, panel1 - 17, 38, 17));
    EXPECT_EQ(tip->backgroundView()->frame().height(), panel1 - 17 + 4.5f);

    // The arrival text without a button: a bubble as wide as its text, and no block to run.
    const std::string arrival = "师傅快到了，请到路边等待";
    tip->addItemWithText(arrival, true, [&] { clicks += 100; });
    auto second = tip->items().at(1);
    EXPECT_EQ(second->frame().y(), first->frame().height());
    const plat::Size measured = plat::text::measure(arrival, plat::Font::system(13), {208, 1000});
    EXPECT_EQ(second->detailBg()->frame().size, plat::Size(measured.width + 30, measured.height + 20));
    EXPECT_FALSE(second->shareClickBlock());
    EXPECT_EQ(tip->frame().height(), panel1 + second->frame().height());
    EXPECT_EQ(tip->frame().maxY(), kOriginY + 17);
    EXPECT_EQ(tip->itemTexts(), (std::vector<std::string>{"和朋友分享您的行程吧", arrival}));

    // A tap on the handle drops it open with the bounce; the button runs its block.
    UiDriver::tap(*tip->handleView());
    UiDriver::advance(1.0);
    EXPECT_TRUE(tip->opened());
    EXPECT_EQ(tip->frame().y(), kOriginY);
    UiDriver::tap(*first->shareButton());
    EXPECT_EQ(clicks, 1);
    UiDriver::tap(*tip->handleView());
    UiDriver::advance(1.0);
    EXPECT_FALSE(tip->opened());
    EXPECT_EQ(tip->frame().maxY(), kOriginY + 17);
}

// Any item drags the whole panel; released moving down it settles open.
TEST_F(ShareTipViewTest, AnItemDragsThePanel) {
    tip->addItemWithText(std::string("师傅快到了，请到路边等待"), true, nullptr);
    auto item = tip->items().at(0);
    ASSERT_EQ(item->gestureRecognizers().size(), 1u);
    auto pan = std::dynamic_pointer_cast<plat::PanGestureRecognizer>(item->gestureRecognizers().front());
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->maximumNumberOfTouches(), 1);
    UiDriver::drivePan(*pan, {{0, 10}, {0, 30}, {0, 60}}, {0, 400});
    UiDriver::advance(1.0);
    EXPECT_TRUE(tip->opened());
    EXPECT_EQ(tip->frame().y(), kOriginY);
}

// An activity item is as high as its fixed picture whatever comes; a picture that cannot come
// (or an address that is no web address) leaves the placeholder, and a tap runs the block.
TEST_F(ShareTipViewTest, ActivityItemsKeepTheirSizeAndPlaceholder) {
    for (const char* url : {"", "file:///etc/passwd", "http://127.0.0.1:9/none.png"}) {
        SCOPED_TRACE(url);
        auto panel = TKShareTipView::create({0, kOriginY, 320, 115});
        host->addSubview(panel);
        int taps = 0;
        panel->addActivityItemWithSnsContentModel(content(1, url), [&] { ++taps; });
        UiDriver::finishDownloads();
        auto item = panel->items().at(0);
        EXPECT_EQ(item->frame().height(), 89.5f);
        EXPECT_EQ(item->activityImageView()->frame(), plat::Rect(13, 4, 225, 73));
        EXPECT_EQ(UiDriver::imageName(item->activityImageView()->image()), "default_activity");
        EXPECT_EQ(panel->frame().height(), 17 + 5 + 89.5f);
        item->tkImageViewTapAction();
        EXPECT_EQ(taps, 1);
        panel->removeFromSuperview();
    }
}

// Written to docs/example-share-tip.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(ShareTipViewTest, ExampleShareTip) {
    tip->addItemWithSnsContentModel(content(0), false, nullptr);
    tip->addItemWithText(std::string("师傅快到了，请到路边等待"), true, nullptr);
    tip->addActivityItemWithSnsContentModel(content(1), nullptr);
    tip->dropDownAnimate();
    UiDriver::advance(1.0);
    UiDriver::finishDownloads();
    UiDriver::layout();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writeScreenPng(dir + "/example-share-tip.png", 2));
}

}  // namespace
