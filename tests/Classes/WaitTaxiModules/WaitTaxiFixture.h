#pragma once
// The order-flow page stack over the shared map in a window, a home page at its root that
// takes no ticks, a home container that reports boarding to the server, and a dev server on
// 127.0.0.1 with a passenger logged in. takeOrder sends an order and polls until a driver has
// it, leaving the shared state as the wait for responses does.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "DevServer.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/ApiServerTest.h"
#include "support/PumpUntil.h"
#include "support/UiDriver.h"

namespace tuka::test {

class HomeStandIn : public TKOrderViewController {
public:
    static std::shared_ptr<HomeStandIn> make(plat::ViewPtr superView) {
        return std::make_shared<HomeStandIn>(Passkey{}, std::move(superView));
    }
    HomeStandIn(Passkey key, plat::ViewPtr superView) : TKOrderViewController(key, std::move(superView), {}) {}
};

// Reports boarding to the server, as the home container does.
class BoardingReporter : public TKOrderViewControllerDelegate {
public:
    bool orderViewControllerWithOid(TKOrderViewController&, const std::string& oid) override {
        api->setOnCarForOid(oid);
        return true;
    }
    std::shared_ptr<TKApiAccess> api = std::make_shared<TKApiAccess>();
};

class WaitTaxiTest : public UiTest {
protected:
    static constexpr TKCoordinate kHere{39.9087, 116.3975};

    void SetUp() override {
        UiTest::SetUp();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([this](plat::Settings& s) {
            s.apiBase = server.apiBase();
            s.payBase = server.payBase();
            s.navTimeBase = server.navTimeBase();
            s.locationUrl = server.locationUrl();
        });
        std::string token;
        server.withWorld([&](tuka::dev::World& world) { token = world.issueToken("13800138000"); });
        auto setting = TKGlobalSetting::sharedInstance();
        setting->savePassengerToken(token);
        setting->setPhoneNumber(std::string("13800138000"));
        setting->setBackGroundRun(false);
        setting->setOrderStatus(nullptr);
        setConfig(3);
        LocationService::sharedInstance()->setCoor(kHere);

        window = plat::Window::create();
        window->makeKeyAndVisible();
        host = plat::View::create({0, 0, 320, 568});
        window->addSubview(host);
        auto map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame(host->bounds());
        host->addSubview(map);
        home = HomeStandIn::make(host);
        stack = TKNavigationBar::create(home, host);
        host->addSubview(stack->navigationBarView());
        reporter = std::make_shared<BoardingReporter>();
        stack->setDelegate(reporter);
        UiDriver::runUntilIdle();
    }
    void TearDown() override {
        PromptCenter::sharedInstance()->removeAllPrompt();
        stack.reset();
        home.reset();
        // The shared map keeps the taxi's values; later tests expect none.
        auto map = TKMapViewManager::sharedInstance();
        map->setDistance(std::nullopt);
        map->setEstimatedMinite(std::nullopt);
        map->enter3DModel(false);
        map->removeMapview();
        window.reset();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setOrderStatus(nullptr);
        setting->setConfigModel(nullptr);
        setting->setBackGroundRun(false);
        settle();
        server.stop();
        for (const char* name : {"TUKA_API_BASE", "TUKA_PAY_BASE", "TUKA_NAVTIME_BASE", "TUKA_LOCATION_URL"})
            unsetenv(name);
        UiTest::TearDown();
    }

    // A configuration with that poll interval (none: the key left out) and the arrival text.
    static void setConfig(std::optional<int> coorInterval) {
        plat::Value reply{{"errno", 0}, {"wait_tip", "师傅快到了，请到路边等待"}};
        if (coorInterval) reply["coor_interval"] = *coorInterval;
        TKGlobalSetting::sharedInstance()->setConfigModel(TKConfigModel::parseDataFromJson(reply));
    }

    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }

    // Sends an order as the plan says and polls until a driver has it; the shared state then
    // holds the order id, the taken status and the crash record, as after the wait for responses.
    std::string takeOrder(tuka::dev::OrderPlan plan) {
        tuka::dev::Scenario scenario;
        scenario.order = plan;
        server.setScenario(scenario);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto api = std::make_shared<TKApiAccess>(delegate);
        auto setting = TKGlobalSetting::sharedInstance();
        // The order's record as the confirm page keeps it (sending it again reads it).
        TKOrderHelper::saveCommonAddrOrderByToken(setting->getPassengerToken(), 39.9087f, 116.3975f, "北京站", "东城区",
                                                  "uid-f", 1, "国贸", "朝阳区", "uid-t", 2, 0, "1001", std::nullopt, 0);
        api->commonAddrOrderByToken(setting->getPassengerToken(), 39.9087f, 116.3975f, "北京站", "东城区", "uid-f", 1,
                                    "国贸", "朝阳区", "uid-t", 2, 0, "1001", std::nullopt, 0);
        settle();
        auto order = delegate->calls.empty() ? nullptr : delegate->calls.back().as<TKOrderModel>();
        EXPECT_TRUE(order && order->oid());
        const std::string oid = order && order->oid() ? *order->oid() : "";
        TKOrderHelper::renameLastOrderWithOid(oid);
        for (int i = 0; i < 10; ++i) {
            delegate->calls.clear();
            api->getOrderStatusByOid(oid, 0, 0);
            settle();
            auto status = delegate->calls.empty() ? nullptr : delegate->calls.back().as<TKOrderStatusModel>();
            if (status && status->driver()) {
                setting->saveOrderOid(oid);
                setting->setOrderStatus(status);
                TKOrderHelper::addOrderOid(oid, 1);
                TKOrderHelper::updateStrivedTimeForOid(oid);
                TKOrderHelper::toWaitRealOrder(1);
                break;
            }
        }
        EXPECT_TRUE(setting->orderStatus() && setting->orderStatus()->driver()) << "nobody took the order";
        server.clearRequests();
        return oid;
    }

    // The home page's one-second tick: the top page polls when it takes ticks.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            UiDriver::advance(1.0);
            auto top = stack->topOrderViewController();
            if (top && top->shouldUsePollingTimer()) top->polling();
            settle();
        }
    }
    std::size_t statusPolls() const { return server.requests("p_getorderstatus").size(); }
    static std::vector<plat::LocalNotificationPtr> reminders(const std::string& oid) {
        std::vector<plat::LocalNotificationPtr> out;
        for (auto& n : plat::Application::shared().scheduledLocalNotifications())
            if (n->userInfo.is_object() && n->userInfo.value("oid", "") == oid) out.push_back(n);
        return out;
    }

    // How the passenger ends the order on "我未上车": the reason's row and the box's answer
    // that sends the end (the contact question) or follows its reply (the resend offer).
    struct Ending {
        const char* what;
        int row;
        const char* beforeEnd;  // nullptr: no box before the end request
        const char* afterEnd;   // nullptr: the reply goes home by itself
        bool sendsAgain;        // the order goes out again as a new one, whose reply goes home
    };
    static constexpr Ending kEndings[] = {
        {"not needed, the driver contacted", 2, "已经联系", nullptr, false},
        {"agreed, no resend", 0, nullptr, "不用了", false},
    };
    // With a poll of the wait page held at the server, the passenger ends the order on
    // "我未上车"; returns once the end's reply has begun the way home.
    void endTheOrderWithAPollHeld(const std::shared_ptr<TKOrderViewController>& waitPage, const Ending& e) {
        const auto polls = statusPolls();
        server.holdAnswers("p_getorderstatus");
        waitPage->polling();
        ASSERT_TRUE(pumpUntil([&] { return statusPolls() > polls; }));
        ASSERT_TRUE(UiDriver::tapText("我未上车"));
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        auto finish = std::dynamic_pointer_cast<TKFinishOrderViewController>(stack->topOrderViewController());
        ASSERT_NE(finish, nullptr);
        auto cell = finish->cellAtRow(e.row);
        ASSERT_NE(cell, nullptr);
        UiDriver::tap(*cell->titleButton());
        UiDriver::advance(0.3);
        UiDriver::tap(*finish->finishButton());
        if (e.beforeEnd) {
            UiDriver::advance(0.5);
            ASSERT_TRUE(UiDriver::tapText(e.beforeEnd));
        }
        ASSERT_TRUE(pumpUntil([&] { return stack->isRootViewController() || TKAlertView::isShow(); }));
        if (e.afterEnd) {
            UiDriver::advance(0.5);
            ASSERT_TRUE(UiDriver::tapText(e.afterEnd));
        }
        ASSERT_TRUE(pumpUntil([&] { return stack->isRootViewController(); }));
    }
    // The held poll answers as if the taxi had arrived, inside the way home's slide or after it,
    // and the top page gets a tick inside the slide; beforeAnswer runs just before the answer.
    void landThePollOnTheWayHome(const std::string& oid, bool inside, const std::function<void()>& beforeAnswer = {}) {
        const auto land = [&] {
            if (beforeAnswer) beforeAnswer();
            server.withWorld([&](tuka::dev::World& w) { w.orders[oid].status = tuka::dev::Order::kArrived; });
            server.releaseHeld("p_getorderstatus");
            settle();
        };
        UiDriver::advance(0.1);
        if (auto top = stack->topOrderViewController(); top->shouldUsePollingTimer()) top->polling();
        if (inside) land();
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        if (!inside) land();
    }
    // What an ended order must not leave: a poll, a status entry, a reminder, an alert, the crash
    // record or its sign (a restart then shows home).
    void expectTheOrderOver(const std::string& oid, std::size_t polls) {
        EXPECT_EQ(statusPolls(), polls);
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_TRUE(stack->leavingPages().empty());
        EXPECT_EQ(server.requests("p_terminateorder").size(), 1u);
        EXPECT_EQ(TKOrderHelper::statusForOid(oid), -1);
        EXPECT_TRUE(reminders(oid).empty());
        EXPECT_FALSE(TKAlertView::isShow());
        EXPECT_NE(plat::UserDefaults::standard().integer("TK_kCrashSign"), 1);
        EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
        const auto sounds = UiDriver::playedSoundNames();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "taxi_arrive"), 0);
    }

    tuka::dev::DevServer server;
    std::shared_ptr<plat::Window> window;
    plat::ViewPtr host;
    std::shared_ptr<HomeStandIn> home;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<BoardingReporter> reporter;
};

}  // namespace tuka::test
