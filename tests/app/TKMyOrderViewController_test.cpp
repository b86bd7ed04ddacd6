// The order history in the side menu, against the dev server on the virtual clock: pages pulled
// one at a time with the counts, the stored waiting orders when the network fails, and each
// kind of order reopened in its page on the home page.
#include "Classes/MoreModules/TKMyOrderViewController.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKShowFinishController.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/MoreModules/View/TKOrderCell.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/PointAnnotation.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitRetryViewController.h"
#include "Classes/WaitTaxiModules/ReservationWaitTaxiModule/TKReservationWaitTaxiViewController.h"
#include "app/MenuFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/map/MapView.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"

namespace {

using tuka::dev::Order;
using tuka::dev::World;
using tuka::test::UiDriver;

constexpr const char* kHistoryPhone = "13800138123";

std::string historyDateTime(plat::Date d) {
    const plat::LocalTime t = plat::Clock::local(d);
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

class MyOrderTest : public tuka::test::MenuFixture {
protected:
    void TearDown() override {
        settleRequests();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setPassengerUserModel(nullptr);
        setting->savePassengerToken(std::nullopt);
        setting->setDoneOrder(nullptr);
        setting->setWaitOrder(nullptr);
        setting->setOrderStatus(nullptr);
        setting->setPreOrder(nullptr);
        setting->setCurrentScreenImg(nullptr);
        MenuFixture::TearDown();
    }

public:

    void logInForReal() { logIn(kHistoryPhone); }

    // Finished orders, the newest last: n of them, numbered in their start names.
    void seedFinished(int n, int status = Order::kEnded, bool rated = false, int cmtStyle = 0) {
        server.withWorld([&](World& world) {
            for (int i = 0; i < n; ++i) {
                Order o;
                o.phone = kHistoryPhone;
                o.from = fmt::format("起点{}", i);
                o.to = fmt::format("终点{}", i);
                o.tip = i % 3;
                o.status = status;
                o.rated = rated;
                o.cmtStyle = cmtStyle;
                o.comment = "师傅绕路";
                o.driverId = world.drivers.front().did;
                // Ended ones the passenger cancelled after the taking: each is a no-show.
                if (status == Order::kEnded) o.cancelType = 1;
                world.addOrder(std::move(o));
            }
        });
    }
    // A reservation still to be served (5 while nobody took it, 1 once a driver has).
    std::string seedReservation(bool taken) {
        std::string oid;
        server.withWorld([&](World& world) {
            Order o;
            o.phone = kHistoryPhone;
            o.reservation = true;
            o.from = "西单";
            o.to = "首都机场";
            o.tip = 5;
            o.area = 1;
            o.time = historyDateTime(plat::Date::now().addingSeconds(7200));
            o.status = taken ? Order::kTaken : Order::kWaiting;
            if (taken) o.driverId = world.drivers.front().did;
            oid = world.addOrder(std::move(o)).oid;
        });
        return oid;
    }

    void openHistory() {
        menu->selectIndexRow(1);
        UiDriver::runUntilIdle();
        settleRequests();
        UiDriver::layout();
    }

    // The passenger pulls the list up well past its end and lets go.
    void pull() {
        auto& table = *orders->orderTable();
        const plat::Rect b = table.bounds();
        const float end = std::max(0.0f, table.contentSize().height - b.height());
        table.setContentOffset({0, end});
        UiDriver::dragScrollView(table, {0, -120});
        UiDriver::runUntilIdle();
    }

    std::vector<std::string> historyRequests() const {
        std::vector<std::string> pages;
        for (const auto& r : server.requests("p_history")) pages.push_back(r.param("pagenum").value_or("?"));
        return pages;
    }
    std::shared_ptr<TKOrderViewController> homeTop() const {
        return root->navigationBarTK() ? root->navigationBarTK()->topOrderViewController() : nullptr;
    }
};

}  // namespace

// 25 finished orders come in pages of 10, 10 and 5; the fourth pull finds an empty page and the
// list ends. A pull while a page loads asks for nothing more, and every order shows once.
TEST_F(MyOrderTest, PagesLoadOneAtATimeWithTheCounts) {
    logInForReal();
    seedFinished(25);
    seedReservation(false);
    build();
    openHistory();
    EXPECT_EQ(historyRequests(), std::vector<std::string>{"0"});
    EXPECT_EQ(orders->lbOrderCount()->text(), std::optional<std::string>("订单：26"));
    EXPECT_EQ(orders->lbMisCount()->text(), std::optional<std::string>("爽约：25"));
    EXPECT_EQ(orders->waitArr().size(), 1u);
    EXPECT_EQ(orders->orderArr().size(), 10u);
    EXPECT_EQ(orders->pageIdx(), 1);

    // Two pulls before the reply: one request.
    pull();
    EXPECT_TRUE(orders->isLoading());
    pull();
    settleRequests();
    EXPECT_EQ(historyRequests(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(orders->orderArr().size(), 20u);

    pull();
    settleRequests();
    EXPECT_EQ(orders->orderArr().size(), 25u);
    EXPECT_FALSE(orders->noMoreOrders());
    pull();
    settleRequests();
    EXPECT_TRUE(orders->noMoreOrders());
    EXPECT_EQ(historyRequests(), (std::vector<std::string>{"0", "1", "2", "3"}));
    pull();
    settleRequests();
    EXPECT_EQ(historyRequests().size(), 4u);  // the list has ended

    std::set<std::string> oids;
    for (const auto& o : orders->orderArr()) oids.insert(o->oid().value_or(""));
    EXPECT_EQ(oids.size(), 25u);
    EXPECT_EQ(orders->orderTable()->numberOfRowsInSection(1), 25);
}

// Orders that end between two pulls shift the server's pages: the order that moves onto the
// next page is still listed once.
TEST_F(MyOrderTest, ShiftedPagesListAnOrderOnce) {
    logInForReal();
    seedFinished(12);
    build();
    openHistory();
    ASSERT_EQ(orders->orderArr().size(), 10u);
    seedFinished(3);  // three newer orders push three of page 0 onto page 1
    pull();
    settleRequests();
    std::set<std::string> oids;
    for (const auto& o : orders->orderArr()) oids.insert(o->oid().value_or(""));
    EXPECT_EQ(oids.size(), orders->orderArr().size());
    EXPECT_EQ(orders->orderArr().size(), 12u);
}

// A reply that comes after the screen went away belongs to the old list: it is dropped, and
// coming back starts at page 0 with fresh counts.
TEST_F(MyOrderTest, LateReplyForAClosedScreenIsDropped) {
    logInForReal();
    seedFinished(15);
    build();
    openHistory();
    pull();
    ASSERT_TRUE(orders->isLoading());
    menu->selectIndexRow(3);  // away before page 1 arrives
    UiDriver::runUntilIdle();
    settleRequests();
    EXPECT_TRUE(orders->orderArr().empty());
    EXPECT_EQ(orders->pageIdx(), 0);
    EXPECT_FALSE(orders->isLoading());

    seedFinished(1);
    server.clearRequests();
    openHistory();
    EXPECT_EQ(historyRequests(), std::vector<std::string>{"0"});
    EXPECT_EQ(orders->orderArr().size(), 10u);
    EXPECT_EQ(orders->lbOrderCount()->text(), std::optional<std::string>("订单：16"));
}

// No orders at all: the counts, no table, the picture in the middle; pulling does nothing.
TEST_F(MyOrderTest, NoOrdersShowsThePictureAndPullingDoesNothing) {
    logInForReal();
    build();
    openHistory();
    EXPECT_TRUE(orders->orderTable()->isHidden());
    auto empty = orders->view()->viewWithTag(TKMyOrderViewController::kEmptyTag);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->frame().size.width, 300);
    EXPECT_EQ(orders->lbOrderCount()->text(), std::optional<std::string>("订单：0"));
    orders->refreshData();
    settleRequests();
    EXPECT_EQ(historyRequests().size(), 1u);
}

// A refused page shows the server's message in an untitled alert and keeps the lists.
TEST_F(MyOrderTest, ARefusedPageShowsTheServersMessageAndTheNextPullAsksAgain) {
    logInForReal();
    seedFinished(12);
    build();
    openHistory();
    ASSERT_EQ(orders->orderArr().size(), 10u);
    server.setErrno("p_history", 1001, "系统忙碌中");
    pull();
    settleRequests();
    EXPECT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(UiDriver::findByText("系统忙碌中"));
    EXPECT_EQ(orders->orderArr().size(), 10u);
    EXPECT_EQ(orders->pageIdx(), 1);
    EXPECT_FALSE(orders->isLoading());
    if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
    UiDriver::advance(1.0);
    EXPECT_FALSE(TKAlertView::isShow());
    server.clearScript("p_history");
    pull();
    settleRequests();
    EXPECT_EQ(orders->orderArr().size(), 12u);
}

// An invalid token shows the server's message as well; the base's log-out comes on top of it.
TEST_F(MyOrderTest, AnInvalidTokenShowsItsMessageAndLogsOut) {
    logInForReal();
    build();
    server.setErrno("p_history", 101, "登录已失效，请重新登录");
    openHistory();
    UiDriver::advance(1.0);
    EXPECT_TRUE(TKAlertView::isShow());
    EXPECT_TRUE(UiDriver::findByText("登录已失效，请重新登录"));
    EXPECT_FALSE(TKGlobalSetting::sharedInstance()->hasLogin());
    if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
    UiDriver::advance(1.0);
}

// An order cancelled before any driver took it, opened after a reservation with its route:
// the closed-order view shows the server's closing line next to its icon, and the map keeps
// nothing of the order looked at before.
TEST_F(MyOrderTest, AnOrderCancelledBeforeAnyDriverShowsItsClosingLineAndNoOldRoute) {
    logInForReal();
    server.withWorld([](World& world) {
        Order o;
        o.phone = kHistoryPhone;
        o.from = "西直门";
        o.to = "中关村";
        o.status = Order::kEnded;
        o.cancelType = 1;
        world.addOrder(std::move(o));
    });
    const std::string reservation = seedReservation(true);
    server.withWorld([&](World& world) {
        Order& o = world.orders.at(reservation);
        o.lat = 39.9087;
        o.lng = 116.3975;
        o.toLat = 40.0799;
        o.toLng = 116.6031;
    });
    build();
    openHistory();
    ASSERT_TRUE(UiDriver::tapRow(*orders->orderTable(), {0, 0}));
    UiDriver::runUntilIdle();
    auto waitPage = homeTop();
    ASSERT_TRUE(std::dynamic_pointer_cast<TKReservationWaitTaxiViewController>(waitPage));
    UiDriver::advance(1.0);
    const auto& map = TKMapViewManager::sharedInstance()->mapView();
    ASSERT_FALSE(map->overlays().empty());  // the reservation's route

    waitPage->backToMyOrderButtonClicked(*plat::Button::create());
    UiDriver::advance(1.0);
    settleRequests();
    ASSERT_EQ(reveal->contentViewController(), navs[1]);
    ASSERT_EQ(orders->orderArr().size(), 1u);
    ASSERT_TRUE(UiDriver::tapRow(*orders->orderTable(), {1, 0}));
    UiDriver::runUntilIdle();
    UiDriver::advance(1.0);
    auto closed = std::dynamic_pointer_cast<TKShowFinishController>(homeTop());
    ASSERT_TRUE(closed);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->doneOrder()->harmony(), 2);
    ASSERT_TRUE(closed->iconView());
    EXPECT_EQ(closed->textLabel()->text().value_or(""), "您在司机接单前取消了订单");
    EXPECT_TRUE(map->overlays().empty());
    for (const auto& a : map->annotations()) {
        auto point = std::dynamic_pointer_cast<PointAnnotation>(a);
        EXPECT_FALSE(point && (point->annotationType() == PointAnnotation::kRouteStart ||
                               point->annotationType() == PointAnnotation::kRouteEnd));
    }
}

// With the network down the waiting section shows the stored orders still ahead, the finished
// section stays empty, and a short notice says so.
TEST_F(MyOrderTest, OfflineFallsBackToTheStoredWaitingOrders) {
    logInForReal();
    auto ahead = std::make_shared<TKWaitOrderModel>();
    ahead->setOid(std::string("W1"));
    ahead->setTime(historyDateTime(plat::Date::now().addingSeconds(3600)));
    ahead->setFrom(std::string("西单"));
    ahead->setWaitstatus(5);
    auto past = std::make_shared<TKWaitOrderModel>();
    past->setOid(std::string("W0"));
    past->setTime(historyDateTime(plat::Date::now().addingSeconds(-3600)));
    TKOrderHelper::saveHistoryWaitOrder({ahead, past});
    build();
    server.stop();
    openHistory();
    ASSERT_EQ(orders->waitArr().size(), 1u);
    EXPECT_EQ(orders->waitArr()[0]->oid(), std::optional<std::string>("W1"));
    EXPECT_TRUE(orders->orderArr().empty());
    EXPECT_FALSE(orders->isLoading());
    auto hud = plat::ProgressHUD::forView(orders->view());
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), TKMyOrderViewController::kFailureText);
    UiDriver::advance(2.5);
    EXPECT_FALSE(plat::ProgressHUD::forView(orders->view()));
    auto cell = std::dynamic_pointer_cast<TKOrderCell>(orders->orderTable()->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lbComState()->text(), std::optional<std::string>("等待中"));
}

// Each kind of order opens its page on the home page, with the shared state that page reads;
// the history slides away behind its screenshot.
TEST_F(MyOrderTest, EachOrderKindReopensInItsPage) {
    logInForReal();
    struct Case {
        const char* name;
        std::function<void(MyOrderTest&)> seed;
        plat::IndexPath row;
        std::function<bool(const std::shared_ptr<TKOrderViewController>&)> isPage;
    };
    auto is = [](auto* sample) {
        using Page = std::remove_pointer_t<decltype(sample)>;
        return [](const std::shared_ptr<TKOrderViewController>& p) { return std::dynamic_pointer_cast<Page>(p) != nullptr; };
    };
    const std::vector<Case> cases = {
        // Its wait page, opened from here, shows the resend screen over itself at once.
        {"reservation nobody took", [](MyOrderTest& t) { t.seedReservation(false); }, {0, 0},
         is(static_cast<TKROWaitRetryViewController*>(nullptr))},
        {"reservation taken", [](MyOrderTest& t) { t.seedReservation(true); }, {0, 0},
         is(static_cast<TKReservationWaitTaxiViewController*>(nullptr))},
        {"ended and rated", [](MyOrderTest& t) { t.seedFinished(1, Order::kEnded, true); }, {1, 0},
         is(static_cast<TKShowFinishController*>(nullptr))},
        {"ended without a rating", [](MyOrderTest& t) { t.seedFinished(1, Order::kEnded); }, {1, 0},
         is(static_cast<TKShowFinishController*>(nullptr))},
        {"rated as a complaint", [](MyOrderTest& t) { t.seedFinished(1, Order::kAboard, true, 1); }, {1, 0},
         is(static_cast<TKShowFinishController*>(nullptr))},
        {"ridden, not yet rated", [](MyOrderTest& t) { t.seedFinished(1, Order::kAboard); }, {1, 0},
         is(static_cast<TKEvaluateDriverViewController*>(nullptr))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.withWorld([](World& world) { world.orders.clear(); });
        c.seed(*this);
        build();
        openHistory();
        ASSERT_TRUE(orders->orderTable()->cellForRow(c.row));
        ASSERT_TRUE(UiDriver::tapRow(*orders->orderTable(), c.row));
        UiDriver::runUntilIdle();
        EXPECT_EQ(TKGlobalSetting::sharedInstance()->entrance(), 1);
        EXPECT_EQ(reveal->contentViewController(), navs[0]);
        EXPECT_TRUE(c.isPage(homeTop())) << (homeTop() ? typeid(*homeTop()).name() : "none");
        UiDriver::advance(1.0);
        EXPECT_EQ(TKGlobalSetting::sharedInstance()->currentScreenImg(), nullptr);
        if (auto stack = root->navigationBarTK()) stack->popToRootViewAnimated(false);
        UiDriver::runUntilIdle();
        menu.reset();
        window.reset();
        navs.clear();
    }
}

// Picking sets the shared order state as the pages read it: a reservation nobody took keeps the
// driver of the shared status; a taken one brings its driver; a finished one becomes doneOrder.
TEST_F(MyOrderTest, PickingFillsTheSharedOrderState) {
    logInForReal();
    const std::string waiting = seedReservation(false);
    seedFinished(1, Order::kEnded, true);
    build();
    openHistory();
    auto setting = TKGlobalSetting::sharedInstance();
    auto keptDriver = std::make_shared<TKDriverModel>();
    auto status = std::make_shared<TKOrderStatusModel>();
    status->setDriver(keptDriver);
    setting->setOrderStatus(status);
    std::vector<std::string> posted;
    std::vector<plat::ObserverToken> tokens;
    for (const char* name : {"kOrderWaitResponse", "kOrderWaitOnboard", "kOrderShowComment", "kOrderConsultClosed"})
        tokens.push_back(plat::NotificationCenter::defaultCenter().addObserver(
            name, [&posted, name](const plat::Notification&) { posted.push_back(name); }));

    orders->tableViewDidSelectRow(*orders->orderTable(), {0, 0});
    EXPECT_EQ(posted, std::vector<std::string>{"kOrderWaitResponse"});
    EXPECT_EQ(setting->orderStatus()->driver(), keptDriver);
    EXPECT_EQ(setting->getOrderOid(), std::optional<std::string>(waiting));
    auto pre = setting->preOrder();
    ASSERT_TRUE(pre);
    EXPECT_EQ(pre->oid(), std::optional<std::string>(waiting));
    EXPECT_EQ(pre->from(), std::optional<std::string>("西单"));
    EXPECT_EQ(pre->tip(), 5);
    EXPECT_EQ(pre->timeCon(), TKDateUtil::dateCompare(*pre->time()) + " " + *TKDateUtil::timeWithDateTime(*pre->time()));
    EXPECT_EQ(setting->waitOrder()->oid(), std::optional<std::string>(waiting));
    EXPECT_NE(setting->currentScreenImg(), nullptr);

    posted.clear();
    orders->tableViewDidSelectRow(*orders->orderTable(), {1, 0});
    EXPECT_EQ(posted, std::vector<std::string>{"kOrderConsultClosed"});
    ASSERT_TRUE(setting->doneOrder());
    EXPECT_EQ(setting->doneOrder()->harmony(), 1);
    EXPECT_EQ(setting->getOrderOid(), setting->doneOrder()->oid());
    ASSERT_TRUE(setting->orderStatus()->driver());
    EXPECT_EQ(setting->orderStatus()->driver(), setting->doneOrder()->driver());
}

// The cells of each kind: states, colours of the time, the tip, and the short row of a voice
// order without a destination.
TEST_F(MyOrderTest, CellsShowEachKindOfOrder) {
    logInForReal();
    server.withWorld([](World& world) {
        Order ended;
        ended.phone = kHistoryPhone;
        ended.reservation = true;
        ended.from = "国贸";
        ended.to = "南站";
        ended.status = Order::kEnded;
        world.addOrder(std::move(ended));
    });
    seedReservation(true);
    seedFinished(1, Order::kEnded, true);
    seedFinished(1, Order::kAboard);
    server.withWorld([](World& world) {
        Order voice;
        voice.phone = kHistoryPhone;
        voice.input = 0;
        voice.from = "我在西单大悦城门口";
        voice.status = Order::kAboard;
        voice.rated = true;
        world.addOrder(std::move(voice));
    });
    build();
    openHistory();
    auto& table = *orders->orderTable();
    auto cell = [&](plat::IndexPath ip) { return std::dynamic_pointer_cast<TKOrderCell>(table.cellForRow(ip)); };
    auto waiting = cell({0, 0});
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->lbComState()->text(), std::optional<std::string>("待出发"));
    EXPECT_EQ(waiting->lbTime()->frame().x(), 60);
    EXPECT_EQ(waiting->lbPrice()->text(), std::optional<std::string>("小费 5 元"));
    EXPECT_EQ(waiting->lbPrice()->frame().x(), 117);
    EXPECT_TRUE(waiting->textView()->isHidden());

    // Newest first: the voice order, the ridden one, the ended one, the ended reservation;
    // real-time orders show their start as text, a reservation its two addresses.
    struct Row {
        int row;
        const char* state;
        float height;
        bool textShown;
    };
    for (const Row& r : {Row{0, "已评价", 71, true}, Row{1, "未评价", 96, true}, Row{2, "已关闭", 96, true},
                        Row{3, "已关闭", 96, false}}) {
        SCOPED_TRACE(r.state);
        auto done = cell({1, r.row});
        ASSERT_TRUE(done);
        EXPECT_EQ(done->lbComState()->text(), std::optional<std::string>(r.state));
        EXPECT_EQ(done->lbTime()->frame().x(), 83);
        EXPECT_EQ(table.rectForRow({1, r.row}).height(), r.height);
        EXPECT_EQ(done->textView()->isHidden(), !r.textShown);
        EXPECT_EQ(done->lbPreStart()->isHidden(), r.textShown);
        EXPECT_EQ(done->imgEnd()->isHidden(), r.height == 71);
        EXPECT_EQ(done->imgRight()->frame().y(), r.height == 71 ? 43 : 53);
    }
}

// Back from an order page to the history: the page's screenshot in currentScreenImg covers the
// list and slides away to the right in 0.2 s, then is forgotten.
TEST_F(MyOrderTest, BackFromAnOrderPageSlidesItsScreenshotAway) {
    logInForReal();
    seedFinished(1);
    build();
    TKGlobalSetting::sharedInstance()->setCurrentScreenImg(plat::Image::named("menu_logo"));
    root->orderViewControllerSwitchToMyOrder();
    UiDriver::runUntilIdle();
    EXPECT_EQ(reveal->contentViewController(), navs[1]);
    auto mask = orders->maskImageView();
    ASSERT_TRUE(mask && mask->superview());
    EXPECT_EQ(mask->frame().y(), -20);
    UiDriver::advance(0.25);
    EXPECT_FALSE(mask->superview());
    EXPECT_FALSE(orders->maskImageView());
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->currentScreenImg(), nullptr);
    settleRequests();
    EXPECT_EQ(orders->orderArr().size(), 1u);
}

// docs/example-history.png: the history with a waiting reservation and finished orders.
TEST_F(MyOrderTest, PictureOfTheHistory) {
    logInForReal();
    seedFinished(2, Order::kEnded, true);
    seedFinished(2, Order::kAboard);
    seedFinished(1, Order::kEnded);
    seedReservation(true);
    build();
    openHistory();
    UiDriver::advance(1.0);
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-history.png"));
}

// Scrolled (as the wheel scrolls it) into the finished orders: their header "已完成订单" stays
// under the counts bar, over the rows passing beneath it
// (docs/example-history-scrolled.png with TUKA_DOCS_DIR set).
TEST_F(MyOrderTest, TheFinishedOrdersHeaderStaysInSightWhileScrolled) {
    logInForReal();
    seedFinished(6, Order::kEnded, true);
    seedReservation(true);
    build();
    openHistory();
    UiDriver::advance(1.0);
    auto table = orders->orderTable();
    ASSERT_TRUE(table);
    const float headerTop = table->rectForHeaderInSection(1).y();
    table->setContentOffset({0, headerTop + 150});
    UiDriver::layout();
    auto header = table->headerViewForSection(1);
    ASSERT_TRUE(header);
    const plat::Rect onScreen = UiDriver::screenFrame(*header);
    EXPECT_EQ(onScreen.y(), UiDriver::screenFrame(*table).y());
    EXPECT_EQ(table->subviews().back(), header);
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-history-scrolled.png"));
}
