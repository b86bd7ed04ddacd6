/*
 * Drives the closed-order page end to end on a 320 by 568 screen at scale 2. A fixture builds a
 * window, a host view, a root order controller and a navigation stack. closed() seeds the global
 * setting with a done order and an order status, and open() pushes the page and waits out its
 * animation. Tests read the page's icon, label, bottom panel and driver card, follow the driver
 * photo to the driver page and back, tap the bar's back button, and render the screen to a PNG.
 * Teardown clears the shared order state so each test starts from what closed() puts in.
 */
#include "Classes/FinishOrderModule/TKShowFinishController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;

// Serves as the stack's delegate and counts how often the page asks to switch to the order
// history; returning true accepts each switch.
class HistoryHome : public TKOrderViewControllerDelegate {
public:
    bool orderViewControllerSwitchToMyOrder(TKOrderViewController&) override {
        ++switches;
        return true;
    }
    int switches = 0;
};

class ClosedOrderTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Sets the screen before any view is made, so frames can be checked against 320, 568 and
        // the 64-pt bar.
        plat::Device::current().setScreen(320, 568, 2);
        window = plat::Window::create();
        window->makeKeyAndVisible();
        host = plat::View::create({0, 0, 320, 568});
        host->setBackgroundColor(plat::Color::rgb(0xEE, 0xEC, 0xE6));
        window->addSubview(host);
        base = TKOrderViewController::create(host, {});
        stack = TKNavigationBar::create(base, host);
        host->addSubview(stack->navigationBarView());
        home = std::make_shared<HistoryHome>();
        stack->setDelegate(home);
    }
    void TearDown() override {
        // Releases the page before the stack and root that hold it, then empties the shared
        // setting: it outlives the fixture, and a done order or status left there would feed the
        // next test's page.
        page.reset();
        stack.reset();
        base.reset();
        window.reset();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setOrderStatus(nullptr);
        setting->setDoneOrder(nullptr);
        setting->setCurrentScreenImg(nullptr);
        UiTest::TearDown();
    }

    // The order the history picked: closed in the given way, with its text and driver.
    static void closed(int harmony, const std::string& text) {
        auto done = std::make_shared<TKDoneOrderModel>();
        done->setHarmony(harmony);
        done->setCompTxt(text);
        TKGlobalSetting::sharedInstance()->setDoneOrder(done);
        // The driver card takes its driver from this status, parsed from a JSON object carrying
        // errno and a driver entry.
        auto status = TKOrderStatusModel::parseDataFromJson(
            {{"errno", 0}, {"driver", {{"did", "D1001"}, {"name", "王师傅"}, {"card", "京B12345"}}}});
        TKGlobalSetting::sharedInstance()->setOrderStatus(status);
    }
    void open() {
        page = TKShowFinishController::create(host, {});
        stack->pushViewController(page, true, base);
        // Half a second covers the push animation so frames are final when the test reads them.
        UiDriver::advance(0.5);
    }

    std::shared_ptr<plat::Window> window;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> base;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<HistoryHome> home;
    std::shared_ptr<TKShowFinishController> page;
};

}  // namespace

// The icon by kind of closing, and the icon and the 200-pt label centred as one block from the
// text's one-line width; a kind without an icon shows the text alone.
TEST_F(ClosedOrderTest, IconAndTextByKindOfClosing) {
    struct Case {
        int harmony;
        const char* text;
        const char* icon;  // empty: none
        plat::Rect iconAt;
        float textShift;
    };
    const std::string longText = "司机与乘客协商一致后关闭了这个订单并且说明了很长很长的原因";
    // Kinds 1 to 3 each have an icon with its own frame, and kind 3 also moves the label 6 pt
    // left. Kind 0 and kind 4 show no icon. The empty text is measured as 0 wide, and the long
    // text checks that centring still uses its one-line width.
    const Case cases[] = {
        {1, "协商关闭", "consult_icon", {0, 22, 21, 18}, 0},
        {2, "投诉关闭", "complain_icon", {4, 22, 14, 18}, 0},
        {3, "特殊情况关闭", "special_icon", {0, 24, 13, 18}, -6},
        {0, "已关闭", "", {}, 0},
        {4, "", "", {}, 0},
        {1, longText.c_str(), "consult_icon", {0, 22, 21, 18}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.harmony) + " " + c.text);
        closed(c.harmony, c.text);
        open();
        const auto shown = UiDriver::visibleTexts();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "关闭订单"), shown.end());
        const std::string text = c.text;
        const float w = text.empty() ? 0 : plat::text::measure(text, plat::Font::system(16)).width;
        // The block is the 30-pt icon slot plus the text's one-line width at 16 pt, centred in 320
        // pt. For a text 100 pt wide, x0 is (320 - 130) / 2 = 95 and the label starts at 125, or
        // 119 for kind 3. The slot counts even when no icon shows.
        const float x0 = (320 - (w + 30)) / 2;
        auto label = page->textLabel();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text().value_or(""), text);
        EXPECT_FLOAT_EQ(label->frame().x(), x0 + 30 + c.textShift);
        EXPECT_FLOAT_EQ(label->frame().width(), 200);
        if (*c.icon) {
            ASSERT_TRUE(page->iconView());
            ASSERT_TRUE(page->iconView()->image());
            EXPECT_EQ(page->iconView()->image()->name(), c.icon);
            EXPECT_FLOAT_EQ(page->iconView()->frame().x(), x0 + c.iconAt.x());
            EXPECT_EQ(page->iconView()->frame().y(), c.iconAt.y());
            EXPECT_EQ(page->iconView()->frame().size.width, c.iconAt.width());
        } else {
            EXPECT_FALSE(page->iconView());
        }
        // The panel sits on the bottom edge; the card just under the bar.
        ASSERT_TRUE(page->bottomView());
        EXPECT_EQ(page->bottomView()->frame().maxY(), 568);
        EXPECT_EQ(page->bottomView()->frame().height(), 62);
        ASSERT_TRUE(page->driverView());
        EXPECT_EQ(page->driverView()->frame().y(), 64);
        // Popping to the root ends each case, so the next one pushes a fresh page onto the same
        // stack; once the pop settles the card must have left the view tree.
        stack->popToRootViewAnimated(false);
        UiDriver::runUntilIdle();
        EXPECT_FALSE(page->driverView()->superview());
    }
}

// The driver's photo opens his page and is counted; coming back shows the card afresh.
TEST_F(ClosedOrderTest, DriverPhotoOpensTheDriversPage) {
    closed(2, "投诉关闭");
    open();
    auto card = page->driverView();
    ASSERT_TRUE(card && card->superview());
    // Called once before the tap, its result unused; only the list read after the tap is checked.
    TukAnalytics::reportedEvents();
    card->headClick();
    UiDriver::advance(0.5);
    auto driverPage = std::dynamic_pointer_cast<TKDriverController>(stack->topOrderViewController());
    ASSERT_TRUE(driverPage);
    const auto events = TukAnalytics::reportedEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "tk_result_driver"), events.end());
    // While the driver page is on top the card is off screen; after popping back the page shows a
    // driver card again, along with the bottom panel.
    EXPECT_FALSE(card->superview());
    stack->popViewControllerAnimated(true);
    UiDriver::advance(0.5);
    ASSERT_EQ(stack->topOrderViewController(), page);
    ASSERT_TRUE(page->driverView());
    EXPECT_TRUE(page->driverView()->superview());
    EXPECT_TRUE(page->bottomView());
}

// The back button does not go back to ordering: the side menu switches to the history and the
// stack returns to its root.
TEST_F(ClosedOrderTest, BackReturnsToTheHistory) {
    closed(1, "协商关闭");
    open();
    auto back = stack->navigationBarView()->leftButton();
    ASSERT_TRUE(back);
    // The tap goes through the delegate: exactly one switch is counted and the stack is back at
    // its root controller.
    UiDriver::tap(*back);
    UiDriver::runUntilIdle();
    EXPECT_EQ(home->switches, 1);
    EXPECT_EQ(stack->topOrderViewController(), base);
}

// docs/example-closed.png: a complaint-closed order with its driver card.
TEST_F(ClosedOrderTest, PictureOfTheClosedOrder) {
    closed(2, "司机未到上车地点");
    open();
    // A further second lets later animations settle before the whole screen is drawn at scale 2.
    UiDriver::advance(1.0);
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // The picture goes to TUKA_DOCS_DIR when it is set and not empty, else to the sandbox's
    // temporary directory; the directory is created if needed.
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-closed.png"));
}
