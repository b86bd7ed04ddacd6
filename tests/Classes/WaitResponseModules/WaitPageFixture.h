#pragma once
// A real-time waiting page on a page stack inside a window, its order on a dev server, and the
// home page's tick driven by hand on the virtual clock.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "DevServer.h"
#include "platform/audio/AudioSimulator.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "support/PumpUntil.h"
#include "support/UiDriver.h"

namespace tuka::test {

// The home container: keeps the messages it is asked to show.
class RecordingHome : public TKOrderViewControllerDelegate {
public:
    bool orderViewControllerShowMsg(TKOrderViewController&, const std::string& msg) override {
        messages.push_back(msg);
        return true;
    }
    std::vector<std::string> messages;
};

class WaitPageTest : public UiTest {
protected:
    static constexpr const char* kPhone = "13800138000";
    static constexpr double kLat = 39.9087, kLng = 116.3975;

    void SetUp() override {
        UiTest::SetUp();
        plat::AudioSimulator::shared().clearPlayedSounds();
        plat::Analytics::shared().reset();
        ASSERT_GT(server.start(0), 0);
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        server.withWorld([this](tuka::dev::World& world) {
            world.takeAtPoll = 0;
            token = world.issueToken(kPhone);
            tuka::dev::Order order;
            order.phone = kPhone;
            order.lat = kLat;
            order.lng = kLng;
            order.tip = 5;
            oid = world.addOrder(order).oid;
            reached = world.orders[oid].reached;
        });
        LocationService::sharedInstance()->setCoor({kLat, kLng});
        configure(3);
        setting->setCurrentCity("北京市");
        setting->savePassengerToken(token);
        setting->saveOrderOid(oid);
        setting->setOrderStatus(nullptr);
        setting->setNetworkStatus(2);

        window = plat::Window::create();
        window->makeKeyAndVisible();
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        host = plat::View::create({0, 0, 320, 568});
        nav->view()->addSubview(host);
        root = TKOrderViewController::create(host, nav);
        stack = TKNavigationBar::create(root, host);
        host->addSubview(stack->navigationBarView());
        home = std::make_shared<RecordingHome>();
        stack->setDelegate(home);

        startWait();
    }

    // A new waiting page for the order, as the confirm page sets it up and pushes it.
    void startWait() {
        page = TKRealTimeWaitResponseViewController::create(host, nav);
        page->setTextCall(true);
        page->setSlideCall(false);
        page->setCurrentTip(5);
        page->setOrderType(TKOrderType::RealTimeText);
        stack->pushViewController(page, true, root);
        advance(TKNavigationBar::kAnimationDuration);
        // The tip slider ticks as it shows the tip sent; the page's own sounds come after.
        plat::AudioSimulator::shared().clearPlayedSounds();
    }
    // Back to the home page and a fresh order, nothing scripted.
    void restartWait() {
        stack->popToRootViewAnimated(false);
        advance(TKNavigationBar::kAnimationDuration);
        for (const char* method : {"p_changetip", "p_cancelorder", "p_getorderstatus"}) server.clearScript(method);
        server.clearRequests();
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        server.withWorld([this](tuka::dev::World& world) {
            tuka::dev::Order order = world.orders[oid];
            order.status = tuka::dev::Order::kWaiting;
            order.driverId.clear();
            order.tip = 5;
            oid = world.addOrder(order).oid;
        });
        setting->saveOrderOid(oid);
        setting->setOrderStatus(nullptr);
        home->messages.clear();
        toasts();
        startWait();
    }
    // A reply of the operation with that errno and message, carrying the fleet's first driver
    // when asked.
    plat::Value scriptedReply(int code, const std::string& message, bool withDriver) {
        plat::Value reply{{"errno", code}, {"errmsg", message}, {"status", 1}, {"driver_num", 3}};
        if (withDriver)
            server.withWorld([&reply](tuka::dev::World& world) {
                reply["driver"] = world.driverJson(world.drivers.front(), std::pair(kLat + 0.01, kLng));
            });
        return reply;
    }

    void TearDown() override {
        closeAlert();
        PromptCenter::sharedInstance()->removeAllPrompt();
        page.reset();
        stack.reset();
        root.reset();
        window.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        setting->setOrderStatus(nullptr);
        setting->saveOrderOid(std::nullopt);
        setting->savePassengerToken(std::nullopt);
        setting->setConfigModel(nullptr);
        setting->setCurrentCity("");
        setting->setTip(0);
        setting->setNetworkStatus(0);
        TKLocalNotifier::sharedInstance()->setLocalNotifierData({});
        plat::Settings::update([](plat::Settings& s) { s.apiBase.clear(); });
        server.stop();
        // The usage events and sounds of the page stay with this test.
        plat::Analytics::shared().reset();
        plat::AudioSimulator::shared().clearPlayedSounds();
        UiTest::TearDown();
    }

    // Beijing with the tips 0, 5, 10 and 15 yuan, and the poll interval.
    void configure(int pollInterval) {
        setting->setConfigModel(TKConfigModel::parseDataFromJson(plat::Value{
            {"errno", 0},
            {"poll_interval", pollInterval},
            {"city", plat::Value::array({plat::Value{{"c_id", "1"},
                                                     {"c_name", "北京市"},
                                                     {"tip", plat::Value::array({"0", "5", "10", "15"})}}})}}));
    }

    // Lets every request under way finish and its callbacks run.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }
    // The home page's tick at this moment: polling on the top page that asks for it.
    void tickNow() {
        auto top = stack->topOrderViewController();
        if (top && top->shouldUsePollingTimer()) top->polling();
    }
    // The cancel of the page on top, confirmed, its reply handled (other requests may be held).
    void cancelConfirmed() {
        ASSERT_TRUE(UiDriver::tapText("取消订单"));
        advance(0.3);
        ASSERT_TRUE(UiDriver::tapText("确定取消"));
        ASSERT_TRUE(pumpUntil([] { return !PromptCenter::sharedInstance()->mutableArrayData().empty(); }));
        EXPECT_EQ(toasts(), std::vector<std::string>{"取消订单成功"});
    }
    // What a cancelled order must not leave: a status, the crash record or its sign, a last id.
    void expectNothingOfTheOrderKept() {
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_FALSE(setting->orderStatus());
        EXPECT_NE(plat::UserDefaults::standard().integer("TK_kCrashSign"), 1);
        EXPECT_FALSE(TKOrderHelper::loadCrashOrder());  // a restart shows home
        EXPECT_FALSE(setting->lastOrderId());
        const auto sounds = UiDriver::playedSoundNames();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "taxi_response"), 0);
    }
    // One second of the home page's tick: polling on the top page that asks for it.
    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            advance(1);
            auto top = stack->topOrderViewController();
            if (top && top->shouldUsePollingTimer()) top->polling();
            settle();
        }
    }
    // The "wait" of every status poll the server has seen, in order.
    std::vector<int> polledWaits() const {
        std::vector<int> out;
        for (const auto& r : server.requests("p_getorderstatus")) out.push_back(std::atoi(r.param("wait")->c_str()));
        return out;
    }
    // Notifications scheduled or already shown with that body.
    static int notifications(const std::string& body) {
        int count = 0;
        auto& app = plat::Application::shared();
        for (const auto& n : app.scheduledLocalNotifications()) count += n->alertBody == body;
        for (const auto& n : app.deliveredLocalNotifications()) count += n->alertBody == body;
        return count;
    }
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }
    // Answers the alert box on screen with its cancel button.
    static void closeAlert() {
        for (int i = 0; i < 3 && TKAlertView::isShow(); ++i) {
            auto sender = plat::Button::create();
            TKAlertView::current()->cancelClicked(*sender);
            advance(1);
        }
    }
    // Requests go to a port nobody listens on.
    static void cutTheNetwork() { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }
    // The order ended at the server (what a cancel does there).
    void endOrderOnServer() {
        server.withWorld([this](tuka::dev::World& world) { world.orders[oid].status = tuka::dev::Order::kEnded; });
    }
    bool orderEndedOnServer() {
        bool ended = false;
        server.withWorld([&](tuka::dev::World& world) { ended = world.orders[oid].status == tuka::dev::Order::kEnded; });
        return ended;
    }
    // Runs the loop until only `left` requests of the client are under way (the rest answered
    // and handled), while another is held at the server.
    static bool handledAllBut(std::size_t left) {
        return pumpUntil([left] { return plat::HttpClient::shared().operationCount() <= left; });
    }
    void takeOrderOnServer() {
        server.withWorld([this](tuka::dev::World& world) {
            auto& order = world.orders[oid];
            order.status = tuka::dev::Order::kTaken;
            order.driverId = world.drivers.front().did;
        });
    }
    template <typename T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(stack->topOrderViewController());
    }

    std::shared_ptr<TKGlobalSetting> setting = TKGlobalSetting::sharedInstance();
    tuka::dev::DevServer server;
    std::string token, oid;
    int reached = 0;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> root;
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<RecordingHome> home;
    std::shared_ptr<TKRealTimeWaitResponseViewController> page;
};

}  // namespace tuka::test
