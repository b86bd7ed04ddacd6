/*
 * Drives the side menu controller inside the MenuFixture's reveal container. In this container
 * navs[0] is home and navs[1] to navs[3] are the three rows, and a local dev server serves the
 * API. Tests cover table geometry by system version and screen, and which screen takes offline
 * processing after each switch. They also cover the unfinished-order badge and the phone label
 * driven by notifications, and the activity banner built from the p_activityinfo reply. Local
 * reminders of reservations come last, ending with one that arrives while a real-time order is
 * under way. build() creates the menu before it is touched. Tests whose launch depends on a login
 * or a server reply set these up before calling it.
 */
#include "app/TKMenuViewController.h"

#include "Classes/Model/RequestModel/TKActivityInfoModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "app/MenuFixture.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "Signing.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using tuka::test::UiDriver;

class MenuTest : public tuka::test::MenuFixture {};

// Row 0, home, is zero high, rows 1 to 3 are 45 points each, and the menu view is 273 points wide.
TEST_F(MenuTest, RowsHeaderAndFooterGeometry) {
    build();
    auto& table = *menu->menuTableView();
    EXPECT_EQ(table.rectForRow({0, 0}).height(), 0);
    for (int row = 1; row < 4; ++row) EXPECT_EQ(table.rectForRow({0, row}).height(), 45) << row;
    EXPECT_EQ(menu->view()->frame().width(), 273);

    struct Case {
        const char* version;
        double w, h, scale;
        float header, footer, bannerY;
    };
    // The header is 87 on system 7 and 67 on system 6, which is 20 points less. Only a 320 by 568
    // screen at scale 2 gets a 300 footer with the banner at y 150. Every other screen gets 225
    // and 80.
    const Case cases[] = {
        {"7.1", 320, 568, 2, 87, 300, 150},
        {"6.1", 320, 568, 2, 67, 300, 150},
        {"7.0", 320, 480, 2, 87, 225, 80},
        {"6.0", 320, 568, 1, 67, 225, 80},  // same points, but not a 640 by 1136 mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.h) + "@" + std::to_string(c.scale));
        plat::Device::current().setSystemVersion(c.version);
        plat::Device::current().setScreen(c.w, c.h, c.scale);
        EXPECT_EQ(menu->tableViewHeightForHeader(table, 0), c.header);
        EXPECT_EQ(menu->tableViewHeightForFooter(table, 0), c.footer);
    }
    // A null header entry has no header.
    auto other = TKMenuViewController::create(nullptr, nullptr, {std::nullopt}, {}, {});
    EXPECT_EQ(other->tableViewHeightForHeader(table, 0), 0);
    // The banner's place is fixed when the footer is first made (a 320x480@2 screen now).
    auto small = TKMenuViewController::create(nullptr, nullptr, {std::nullopt}, {}, {});
    small->footerView();
    EXPECT_EQ(small->bannerView()->frame().y(), 80);
}

// Rows are tapped through the UI, so the sidebar is opened before each tap, and the 0.3 second
// advance lets the slide finish. Visiting rows 1, 2, 3 and then 2 and 1 again shows that leaving a
// screen clears its offline flag, not only that entering one sets it.
TEST_F(MenuTest, EachRowSwitchesTheContentAndOnlyItProcessesOffline) {
    // Logged in: a logged-out order list would bring up the login page over the menu.
    logIn("13800138000");
    build();
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    EXPECT_TRUE(root->shouldProcessOffline());  // the first appearance selected home
    std::vector<std::string> shown = UiDriver::visibleTexts();
    for (const char* text : {"我的订单", "告诉好友", "设置"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), text), shown.end()) << text;

    for (int row : {1, 2, 3, 2, 1}) {
        SCOPED_TRACE(row);
        reveal->toggleSidebar(true, 0);
        ASSERT_TRUE(UiDriver::tapRow(*menu->menuTableView(), {0, row}));
        UiDriver::advance(0.3);
        EXPECT_EQ(reveal->contentViewController(), navs[row]);
        EXPECT_FALSE(reveal->isSidebarShowing());
        EXPECT_EQ(root->shouldProcessOffline(), false);
        EXPECT_EQ(orders->shouldProcessOffline(), row == 1);
        EXPECT_EQ(share->shouldProcessOffline(), row == 2);
        EXPECT_EQ(settings->shouldProcessOffline(), row == 3);
    }
    // Row 0 is never visible; selecting it in code brings home back.
    menu->selectRowAtIndexPath({0, 0}, false, plat::TableViewScrollPosition::Top);
    UiDriver::runUntilIdle();
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    EXPECT_TRUE(root->shouldProcessOffline());
    EXPECT_FALSE(orders->shouldProcessOffline());
}

// Two true posts leave one badge, so the badge is never added twice. A false post removes it, and
// a second false post changes nothing.
TEST_F(MenuTest, UnfinishedOrderBadge) {
    build();
    auto cell = menu->menuTableView()->cellForRow({0, 1});
    ASSERT_NE(cell, nullptr);
    auto badges = [&] {
        int n = 0;
        // Badges are counted by the kTodoTag tag among the row cell's subviews.
        for (auto& s : cell->subviews()) n += s->tag() == TKMenuViewController::kTodoTag;
        return n;
    };
    auto& center = plat::NotificationCenter::defaultCenter();
    center.post("TK_kUnfinishTip", true);
    center.post("TK_kUnfinishTip", true);
    EXPECT_EQ(badges(), 1);
    // The badge sits at x 114, y 8 and is 15 by 12 points.
    EXPECT_EQ(menu->imgTodo()->frame(), plat::Rect(114, 8, 15, 12));
    center.post("TK_kUnfinishTip", false);
    EXPECT_EQ(badges(), 0);
    center.post("TK_kUnfinishTip", false);  // nothing left to remove
    EXPECT_EQ(badges(), 0);
}

// Ten UTF-16 units or more keep the token and the stored phone. Eleven and ten digits keep them
// and nine digits drop them. "1380013😀" is seven digits plus two units, nine in all, and drops
// them, while "13800138😀" is eight plus two, ten, and keeps them.
TEST_F(MenuTest, LoginShowsThePhoneAndShortNumbersDropTheStoredToken) {
    build();
    auto& defaults = plat::UserDefaults::standard();
    struct Case {
        const char* phone;
        bool keepsToken;
    };
    // Lengths count characters as UTF-16 units: nine full-width digits are 27 bytes but nine
    // characters; a character beyond the BMP counts two.
    for (const Case& c : {Case{"13800138000", true}, Case{"138001380", false}, Case{"1380013800", true},
                          Case{"１３８００１３８０", false}, Case{"1380013😀", false}, Case{"13800138😀", true}}) {
        SCOPED_TRACE(c.phone);
        // Both values are stored again in each case, so a drop in one case cannot decide the next.
        defaults.setString("token", std::string("stored"));
        defaults.setString("phoneNumber", std::string(c.phone));
        logIn(c.phone);
        // The login change notification is what refreshes the label and applies the length rule.
        plat::NotificationCenter::defaultCenter().post("ID_kChangeUserLogin");
        EXPECT_EQ(menu->lbPhone()->text(), std::optional<std::string>(c.phone));
        EXPECT_EQ(defaults.string("token").has_value(), c.keepsToken);
        EXPECT_EQ(defaults.string("phoneNumber").has_value(), c.keepsToken);
    }
}

TEST_F(MenuTest, MenuButtonOfASideScreenSlidesBackHome) {
    build();
    // The menu opens only for a passenger who is logged in; my orders asks the server for them.
    std::string issued;
    server.withWorld([&](tuka::dev::World& world) { issued = world.issueToken("13800138000"); });
    logIn("13800138000");
    TKGlobalSetting::sharedInstance()->passengerUserModel()->setToken(issued);
    // Counts kBackToRoot posts across both screens.
    int backToRoot = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kBackToRoot", [&](const plat::Notification&) { ++backToRoot; });
    for (auto& screen : std::vector<std::shared_ptr<TKMoreBaseViewController>>{orders, settings}) {
        SCOPED_TRACE(screen->className());
        menu->selectIndexRow(screen == orders ? 1 : 3);
        UiDriver::runUntilIdle();
        // On a side screen, revealSidebar goes back to home rather than showing the menu.
        screen->revealSidebar();
        EXPECT_EQ(reveal->contentViewController(), navs[0]);
        // Home shows the side screen's screenshot sliding away, then forgets it.
        EXPECT_NE(TKGlobalSetting::sharedInstance()->currentScreenImg(), nullptr);
        UiDriver::advance(0.3);
        EXPECT_EQ(TKGlobalSetting::sharedInstance()->currentScreenImg(), nullptr);
    }
    EXPECT_EQ(backToRoot, 1);  // only from my orders
}

TEST_F(MenuTest, OrderOpenedFromMyOrdersSlidesHomeInBehindTheScreenshot) {
    build();
    menu->selectIndexRow(1);
    UiDriver::runUntilIdle();
    TKGlobalSetting::sharedInstance()->setCurrentScreenImg(plat::Image::named("menu_logo"));
    // The current screenshot and a mask are laid over the container, and the content switches to
    // home at once. After 0.25 seconds both are removed, the screenshot is forgotten and the
    // content view rests at x 0.
    menu->moreBaseViewControllerAddImageView(*orders);
    ASSERT_NE(menu->maskImageView(), nullptr);
    EXPECT_TRUE(menu->maskImageView()->superview());
    EXPECT_TRUE(menu->maskView()->superview());
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    UiDriver::advance(0.25);
    EXPECT_EQ(menu->maskImageView(), nullptr);
    EXPECT_FALSE(menu->maskView()->superview());
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->currentScreenImg(), nullptr);
    EXPECT_FLOAT_EQ(reveal->contentView()->frame().x(), 0);
}

TEST_F(MenuTest, LostLoginOnASideScreenPresentsLoginOverHomeAndHomeCanAskForMyOrders) {
    build();
    menu->selectIndexRow(2);
    UiDriver::runUntilIdle();
    // The login is lost while the share screen is showing.
    plat::NotificationCenter::defaultCenter().post("InvalidTokenNotification");
    UiDriver::advance(0.5);
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    auto presented = std::dynamic_pointer_cast<plat::NavigationController>(root->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto login = std::dynamic_pointer_cast<TKLoginViewController>(presented->viewControllers().front());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->loginEnterType(), 2);
    // The login page is dismissed first, so that home can switch the content in the next step.
    root->dismissViewController(false);
    UiDriver::runUntilIdle();

    // Home asking for my orders selects row 1's navigation controller and gives it offline
    // processing.
    root->orderViewControllerSwitchToMyOrder();
    UiDriver::runUntilIdle();
    EXPECT_EQ(reveal->contentViewController(), navs[1]);
    EXPECT_TRUE(orders->shouldProcessOffline());
}

TEST_F(MenuTest, ActivityBannerFromTheServerAndItsTap) {
    logIn("13800138000");
    // The banner picture is served by the dev server's photo endpoint, with a sig parameter built
    // from the server's salt.
    const std::string picture = server.apiBase() + "/p_getdriverphoto?driverId=D1001&sig=" +
                                tuka::dev::signature({{"driverId", "D1001"}}, server.salt());
    server.setReply("p_activityinfo", {{"errno", 0}, {"errmsg", ""}, {"code", 1},
                                       {"redirect", "http://www.tukadache.com/activity/1001"},
                                       {"pic_url", picture}, {"activity_title", "途卡活动"}});
    build();
    // The footer stays hidden until an activity reply arrives.
    EXPECT_TRUE(menu->footerView()->isHidden());
    // The activity request object exists only after this wait, so the request starts late rather
    // than at build.
    UiDriver::advance(3.0);
    ASSERT_NE(menu->apiAccess(), nullptr);
    settleRequests();
    ASSERT_FALSE(menu->footerView()->isHidden());
    // The placeholder is shown until the picture download finishes.
    EXPECT_EQ(UiDriver::imageName(menu->bannerView()->image()), "menu_default_activity");
    UiDriver::finishDownloads();
    ASSERT_NE(menu->bannerView()->image(), nullptr);
    EXPECT_NE(menu->bannerView()->image()->name(), "menu_default_activity");
    EXPECT_EQ(server.requests("p_activityinfo").size(), 1u);

    // The sidebar must be open for the banner to be tapped.
    reveal->toggleSidebar(true, 0);
    UiDriver::tap(*menu->bannerView());
    UiDriver::advance(0.3);
    auto page = std::dynamic_pointer_cast<TKActionViewController>(contentRoot());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->contentUrlString(), std::optional<std::string>("http://www.tukadache.com/activity/1001"));
    EXPECT_EQ(page->navTitle(), std::optional<std::string>("途卡活动"));
    // The activity page takes offline processing from home. A row selected later takes it away
    // again.
    EXPECT_TRUE(page->shouldProcessOffline());
    EXPECT_FALSE(root->shouldProcessOffline());
    EXPECT_FALSE(reveal->isSidebarShowing());
    // A row replaces the activity page.
    menu->selectIndexRow(3);
    UiDriver::runUntilIdle();
    EXPECT_FALSE(page->shouldProcessOffline());
    EXPECT_EQ(reveal->contentViewController(), navs[3]);
}

TEST_F(MenuTest, BannerStaysHiddenOrInertForRepliesItMustNotFollow) {
    struct Case {
        const char* name;
        int code;
        std::string picture, redirect;
        bool shows, tapOpens;
    };
    const std::string page = "http://www.tukadache.com/activity/1001";
    // A code other than 1, an empty picture address or a picture outside the accepted schemes
    // keeps the banner hidden. A link outside them still shows the banner, but a tap opens
    // nothing.
    const Case cases[] = {
        {"code other than 1", 2, "http://127.0.0.1:1/a.png", page, false, false},
        {"empty picture address", 1, "", page, false, false},
        {"picture by a foreign scheme", 1, "file:///etc/passwd", page, false, false},
        {"link by a foreign scheme", 1, "http://127.0.0.1:1/a.png", "javascript:alert(1)", true, false},
    };
    logIn("13800138000");
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = TKActivityInfoModel::parseDataFromJson(
            {{"errno", 0}, {"code", c.code}, {"pic_url", c.picture}, {"redirect", c.redirect}});
        ASSERT_NE(model, nullptr);
        // Each case gets a fresh controller on the fixture's reveal and navs, so a banner shown in
        // one case cannot carry into the next.
        auto fresh = TKMenuViewController::create(reveal, nullptr, {std::string("h")}, {navs.begin(), navs.end()}, {});
        fresh->view();
        TKApiAccess api;
        // The delegate method is called directly with a bare API object, so the parsed model
        // reaches the menu without any request.
        fresh->tkApiAccessActivityInfoModel(api, model);
        EXPECT_EQ(!fresh->footerView()->isHidden(), c.shows);
        fresh->tkImageViewTapAction();
        UiDriver::runUntilIdle();
        EXPECT_EQ(std::dynamic_pointer_cast<TKActionViewController>(contentRoot()) != nullptr, c.tapOpens);
    }
    // Bytes that are no picture keep the placeholder.
    server.setRawBody("p_getdriverphoto", "not a picture");
    auto model = TKActivityInfoModel::parseDataFromJson(
        {{"errno", 0}, {"code", 1}, {"pic_url", server.apiBase() + "/p_getdriverphoto?driverId=D1"}, {"redirect", page}});
    TKApiAccess api;
    menu->tkApiAccessActivityInfoModel(api, model);
    UiDriver::finishDownloads();
    EXPECT_EQ(UiDriver::imageName(menu->bannerView()->image()), "menu_default_activity");
}

TEST_F(MenuTest, ReservationReminderOpensHomeWithTheOrder) {
    build();
    menu->selectIndexRow(2);
    UiDriver::runUntilIdle();
    int onboard = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kOrderWaitOnboard", [&](const plat::Notification&) { ++onboard; });
    plat::Value order = {{"oid", "R100"}, {"time", TKDateUtil::currentDate()}, {"type", 22}};
    plat::Value info = {{"kLocalNotifierType", 2}, {"orderModel", order}};
    // Handed over at launch with delay: processed a second later.
    menu->localNotifierInfo(info, true);
    UiDriver::runUntilIdle();
    // Nothing is handled before the one second delay has passed.
    EXPECT_EQ(onboard, 0);
    UiDriver::advance(1.0);
    EXPECT_EQ(onboard, 1);
    // Following the reminder posts kOrderWaitOnboard, brings home back and makes R100 the waiting
    // order.
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    ASSERT_NE(TKGlobalSetting::sharedInstance()->waitOrder(), nullptr);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->waitOrder()->oid(), std::optional<std::string>("R100"));

    // While an order is being made the reminder is not followed; one older than a day neither.
    TKGlobalSetting::sharedInstance()->setIsOrdering(true);
    menu->localNotifierInfo(info, false);
    TKGlobalSetting::sharedInstance()->setIsOrdering(false);
    plat::Value old = {{"oid", "R101"}, {"time", "2000-01-01 08:00:00"}};
    menu->localNotifierInfo({{"kLocalNotifierType", 2}, {"orderModel", old}}, false);
    // A reminder of type 7 makes no one go on board.
    menu->localNotifierInfo({{"kLocalNotifierType", 7}}, false);
    EXPECT_EQ(onboard, 1);
}

// A departure reminder of a reservation still waiting asks "查看"; the answer opens home with
// the order and closes the menu, "知道了" only closes the alert.
TEST_F(MenuTest, DepartureReminderLookPathOpensHomeWithTheOrder) {
    build();
    menu->selectIndexRow(2);
    reveal->toggleSidebar(true, 0);
    UiDriver::runUntilIdle();
    int onboard = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kOrderWaitOnboard", [&](const plat::Notification&) { ++onboard; });
    // Marks R200 as still waiting; only such an order is offered "查看" below.
    TKOrderHelper::addOrderOid("R200", 1);  // still waiting to leave
    plat::Value order = {{"oid", "R200"}, {"time", TKDateUtil::currentDate()}, {"type", 22}};
    plat::Value info = {{"kLocalNotifierType", 30}, {"orderModel", order}, {"drivername", "王师傅"},
                        {"text", "半小时"}};

    menu->localNotifierInfo(info, false);
    ASSERT_NE(UiDriver::alert(), nullptr);
    // The departure time in the message comes from the reminder's text field.
    EXPECT_EQ(UiDriver::alert()->message(), "您预约的订单将在半小时后出发~");
    ASSERT_TRUE(UiDriver::answerAlert("知道了"));
    UiDriver::runUntilIdle();
    EXPECT_EQ(onboard, 0);
    // "知道了" leaves the share screen in place.
    EXPECT_EQ(reveal->contentViewController(), navs[2]);
    // Escape is "知道了", though "查看" is the alert's cancel button.
    menu->localNotifierInfo(info, false);
    auto reminder = UiDriver::alert();
    ASSERT_NE(reminder, nullptr);
    EXPECT_TRUE(UiDriver::pressEscape());
    UiDriver::advance(0.3);
    EXPECT_FALSE(reminder->isVisible());
    EXPECT_EQ(onboard, 0);
    EXPECT_EQ(reveal->contentViewController(), navs[2]);

    menu->localNotifierInfo(info, false);
    // "查看" posts kOrderWaitOnboard, brings home back, closes the sidebar and records R200 as both
    // the waiting order and the inner order id.
    ASSERT_TRUE(UiDriver::answerAlert("查看"));
    UiDriver::advance(0.3);
    EXPECT_EQ(onboard, 1);
    EXPECT_EQ(reveal->contentViewController(), navs[0]);
    EXPECT_FALSE(reveal->isSidebarShowing());
    ASSERT_NE(TKGlobalSetting::sharedInstance()->waitOrder(), nullptr);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->waitOrder()->oid(), std::optional<std::string>("R200"));
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->innerOrderOid(), std::optional<std::string>("R200"));
}


// A real-time order, restored on the wait for the taxi, is under way when a reservation's
// reminders come: neither the boarding reminder nor the departure reminder makes the
// reservation the current order (the latter offers no "查看"); the order under way keeps its id,
// its driver, its polls and the end the passenger asks for.
TEST_F(MenuTest, ReminderOfAnotherOrderNeverReplacesTheOneUnderWay) {
    auto setting = TKGlobalSetting::sharedInstance();
    logIn("13800138000");
    std::string current, reserved;
    plat::Value currentDriver, otherDriver;
    // The world holds a taken real-time order with the first driver and a reservation for the same
    // phone with the second driver.
    server.withWorld([&](tuka::dev::World& w) {
        tuka::dev::Order order;
        order.phone = "13800138000";
        order.lat = 39.9087;
        order.lng = 116.3975;
        order.status = tuka::dev::Order::kTaken;
        order.driverId = w.drivers[0].did;
        current = w.addOrder(order).oid;
        currentDriver = w.driverJson(w.drivers[0], std::pair(39.9187, 116.3975));
        otherDriver = w.driverJson(w.drivers[1], std::pair(39.9287, 116.3975));
        tuka::dev::Order reservation = order;
        reservation.reservation = true;
        reservation.driverId = w.drivers[1].did;
        reserved = w.addOrder(reservation).oid;
    });
    // What the wait for responses leaves when the driver took the order, for the restart.
    setting->saveOrderOid(current);
    setting->setOrderStatus(TKOrderStatusModel::parseDataFromJson({{"errno", 0}, {"status", 1}, {"driver", currentDriver}}));
    LocationService::sharedInstance()->setCoor({39.9087, 116.3975});
    TKOrderHelper::toWaitRealOrder(1);
    // Together with the saved order, its status and the location, this leaves the state that
    // build() restores into the real-time wait screen.
    plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
    build();
    UiDriver::advance(1);
    auto stack = root->navigationBarTK();
    ASSERT_TRUE(stack);
    ASSERT_TRUE(std::dynamic_pointer_cast<TKRealTimeWaitTaxiViewController>(stack->topOrderViewController()));
    // The current driver is kept so it can be compared after the reminders.
    const auto driverId = setting->orderStatus()->driver()->did();

    int onboard = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        "kOrderWaitOnboard", [&](const plat::Notification&) { ++onboard; });
    const plat::Value order = {{"oid", reserved}, {"time", TKDateUtil::currentDate()}, {"type", 22}, {"driver", otherDriver}};
    TKOrderHelper::addOrderOid(reserved, 1);
    // A type 2 reminder for the reservation, the kind that made the reserved order current in the
    // earlier test.
    menu->localNotifierInfo({{"kLocalNotifierType", 2}, {"oid", reserved}, {"orderModel", order}}, false);
    menu->localNotifierInfo({{"kLocalNotifierType", 60}, {"oid", reserved}, {"orderModel", order}, {"text", "一小时"}}, false);
    auto notice = UiDriver::alert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->message(), "您预约的订单将在一小时后出发~");
    // While another order is under way, only "知道了" is offered.
    EXPECT_EQ(notice->buttonTitles(), std::vector<std::string>{"知道了"});
    ASSERT_TRUE(UiDriver::answerAlert("知道了"));
    // An answer that would restore it, late: home is no longer on top.
    menu->gotoOrderWaitOnboard(notice->tag());
    UiDriver::advance(1);

    EXPECT_EQ(onboard, 0);
    EXPECT_EQ(setting->getOrderOid(), current);
    EXPECT_EQ(setting->orderStatus()->driver()->did(), driverId);
    EXPECT_TRUE(std::dynamic_pointer_cast<TKRealTimeWaitTaxiViewController>(stack->topOrderViewController()));
    settleRequests();
    server.clearRequests();
    // Ten seconds of status polls must all name the order under way, never the reservation.
    UiDriver::advance(10);
    settleRequests();
    ASSERT_FALSE(server.requests("p_getorderstatus").empty());
    for (const auto& r : server.requests("p_getorderstatus")) EXPECT_EQ(r.param("oid"), current);

    // "我未上车", the driver contacted: the end is asked for the order under way.
    ASSERT_TRUE(UiDriver::tapText("我未上车"));
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    auto finish = std::dynamic_pointer_cast<TKFinishOrderViewController>(stack->topOrderViewController());
    ASSERT_NE(finish, nullptr);
    // A reason is picked in row 2, and "已经联系" then confirms that the driver was contacted.
    UiDriver::tap(*finish->cellAtRow(2)->titleButton());
    UiDriver::advance(0.3);
    UiDriver::tap(*finish->finishButton());
    UiDriver::advance(0.5);
    ASSERT_TRUE(UiDriver::tapText("已经联系"));
    settleRequests();
    ASSERT_EQ(server.requests("p_terminateorder").size(), 1u);
    // The single terminate request names the order under way.
    EXPECT_EQ(server.requests("p_terminateorder")[0].param("oid"), current);
}

}  // namespace
