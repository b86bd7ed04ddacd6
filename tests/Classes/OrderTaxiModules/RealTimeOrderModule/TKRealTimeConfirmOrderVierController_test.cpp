/*
 * Runs the real-time confirm order page against the dev API server and checks what it sends,
 * stores and shows. The fixture resets the shared singletons (global setting, location, map
 * manager, prompts, alerts), puts a logged-in passenger in a known city at a known position, and
 * builds a window with a navigation controller and a page stack over a root page. A repeating
 * one-second timer calls polling() on the top page, which lets the tests count the page's ticks
 * while it waits for an address. Helpers open the page as the home page would, pick a tip stop and
 * tap the send button, then read the server's recorded requests, the order plist records on disk,
 * the alert's labels, the toasts and the analytics events reported since SetUp. The tests cover
 * the page's own state, request parameters for each call type, refusals, waiting for an address,
 * login, failed or late replies, and a rendered screenshot.
 */
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "support/ApiServerTest.h"
#include "support/UiDriver.h"

namespace {

using tuka::dev::World;
using tuka::test::UiDriver;
using ConfirmPage = TKRealTimeConfirmOrderVierController;

// The phone the dev world issues the token for; SetUp stores both, and orders must carry that
// token as "token".
constexpr const char* kConfirmPhone = "13800138000";
// Stored under "tokenStr" in user defaults; every order must carry it as "tokenstr".
constexpr const char* kConfirmPushToken = "push-0123456789abcdef";
// Where the passenger stands; exact in single precision, so "%f" reads "39.906250".
constexpr TKCoordinate kConfirmHere{39.90625, 116.40625};
// The recording a voice call stores as record data; the uploaded "__x_voice" file must equal these
// bytes exactly.
const plat::Data kConfirmVoice{'#', '!', 'A', 'M', 'R', '\n', 0x3c, 0x48, 0xf5, 0x1f};

// How open() sets the page up: Voice stores a recording and gives no destination model; Text and
// Slide give the guomao() destination and set their own flag.
enum class ConfirmCall { Voice, Text, Slide };

// Parameters a request must carry (nullopt: must not carry).
using Expected = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The confirm page on a page stack over a root page, in a window with a navigation controller
// (for the HUD and the login screen), the client talking to the dev server. The home page's
// one-second tick is a timer of the fixture that does what the home page does.
class ConfirmPageTest : public tuka::test::ApiServerTest {
protected:
    // Shared platform state is reset first so that devices, touches, alerts and animations left by
    // an earlier test cannot reach this one.
    void SetUp() override {
        ApiServerTest::SetUp();
        plat::Device::current().reset();
        plat::Application::shared().reset();
        plat::TouchDispatcher::shared().reset();
        plat::AlertView::dismissAll();
        plat::ViewAnimation::clearRecords();
        PromptCenter::sharedInstance()->removeAllPrompt();

        // config_ is copied here because useCity() below builds every city setup from it.
        server_.withWorld([this](World& world) {
            token_ = world.issueToken(kConfirmPhone);
            config_ = world.config;
        });
        auto setting = TKGlobalSetting::sharedInstance();
        setting->savePassengerToken(token_);
        setting->setPhoneNumber(std::string(kConfirmPhone));
        setting->setChannel(std::string("1001"));
        setting->setNetworkStatus(2);
        plat::UserDefaults::standard().setString("tokenStr", std::string(kConfirmPushToken));
        // Call type 0 with three tip stops, so the slider reads "0元", "5元", "10元" and stop 1 means
        // a tip of 5.
        useCity(0, {0, 5, 10});
        closeAlert();
        // lastOrderId must start empty because the tests check it against the new order's id.
        setting->removeLastOrderId();
        // The map, made before the passenger has a position, asks for no address of its own:
        // the tests decide when one is known.
        LocationService::sharedInstance()->setCoor({});
        TKMapViewManager::sharedInstance()->mapView();
        // The address service starts without a request under way.
        TKCurrentAddressService::sharedInstance()->setApiAccess(std::make_shared<TKApiAccess>());
        // From here on orders report this position as lat "39.906250" and lng "116.406250".
        LocationService::sharedInstance()->setCoor(kConfirmHere);

        window = plat::Window::create();
        window->makeKeyAndVisible();
        // An empty root controller; the navigation controller exists to host the HUD and to
        // present the login screen, which the login test finds as its presented controller.
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        host = plat::View::create({0, 0, 320, 568});
        window->addSubview(host);
        home = TKOrderViewController::create(host, nav);
        // The page stack sits over the root page; its bar view goes into host so tests can tap its
        // left button and read its title.
        stack = TKNavigationBar::create(home, host);
        host->addSubview(stack->navigationBarView());

        // Fires once per second of advanced time; tick() advances exactly one second so each call
        // fires it once, and a page that does not want polling is left alone.
        tickTimer = plat::RunLoop::main().schedule(1.0, true, [this] {
            auto top = stack ? stack->topOrderViewController() : nullptr;
            if (top && top->shouldUsePollingTimer()) top->polling();
        });
        // Baseline for newEvents(), so only events reported after SetUp are compared.
        eventsBefore = TukAnalytics::reportedEvents().size();
    }

    void TearDown() override {
        // Stopped first so no polling runs on a page being released during teardown.
        tickTimer->invalidate();
        // The address service keeps retrying a failed request; let its last one end here.
        server_.clearScript("p_reversegeocoding");
        // Bounded to five one-second steps so a request that keeps failing cannot hang teardown.
        for (int i = 0; i < 5 && TKCurrentAddressService::sharedInstance()->doingGetAddress(); ++i) {
            advance(1.0);
            settle();
        }
        PromptCenter::sharedInstance()->removeAllPrompt();
        closeAlert();
        plat::AlertView::dismissAll();
        // Pages are released before the window and navigation controller that show them.
        page.reset();
        stack.reset();
        home.reset();
        window.reset();
        nav.reset();
        // Every setting the tests change is put back, so the next test starts with no order,
        // token, city, address, tip or recording.
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setIsOrdering(false);
        setting->resetRealTimeOrderParam();
        setting->savePassengerToken(std::nullopt);
        setting->setConfigModel(nullptr);
        setting->setCurrentCity(std::string());
        setting->setCurrentCityModel(nullptr);
        setting->setCurrentAddress(nullptr);
        setting->setCurrentDisplayAddress(nullptr);
        setting->setCurrentUid(std::nullopt);
        setting->setCurrentCoType(0);
        setting->setTip(0);
        setting->setRecordData(std::nullopt);
        setting->setVoiceTime(0);
        setting->setShowLogining(false);
        setting->removeLastOrderId();
        // Removing the map makes the next SetUp create a fresh one while the position is still
        // empty.
        TKMapViewManager::sharedInstance()->removeMapview();
        LocationService::sharedInstance()->setCoor({});
        plat::TouchDispatcher::shared().reset();
        plat::Application::shared().reset();
        ApiServerTest::TearDown();
    }

    // The city the passenger is in: its call type and tip amounts.
    void useCity(int callType, const std::vector<int>& tips) {
        // The server's own config with the first city's call type, refusal message and tip list
        // replaced, and errno 0 as in a successful reply.
        plat::Value config = config_;
        config["errno"] = 0;
        config["city"][0]["call_type"] = callType;
        config["city"][0]["call_msg"] = "本市暂只支持文字叫车";
        config["city"][0]["tip"] = tips;
        auto setting = TKGlobalSetting::sharedInstance();
        auto model = TKConfigModel::parseDataFromJson(config);
        ASSERT_TRUE(model);
        setting->setConfigModel(model);
        setting->setCurrentCity("北京");
        // Only the city name is kept, so no city model left from an earlier call stays in effect.
        setting->setCurrentCityModel(nullptr);
    }

    // The current address of the passenger's position, from the server, kept in the shared
    // state as the address service keeps it.
    void knowAddress() {
        // Calls the API directly and expects exactly one delegate answer, then saves it the way
        // the address service does; afterwards the current address is a valid string.
        delegate_->calls.clear();
        api_->getReverseGeoCodingByLat(static_cast<float>(kConfirmHere.latitude),
                                       static_cast<float>(kConfirmHere.longitude));
        settle();
        ASSERT_EQ(delegate_->calls.size(), 1u);
        auto model = delegate_->calls.front().as<TKReverseGeoCodingModel>();
        ASSERT_TRUE(model && model->isValid());
        TKGlobalSetting::sharedInstance()->innerSaveGeoModel(model);
        ASSERT_TRUE(TKGlobal::isValidString(TKGlobalSetting::sharedInstance()->getCurrentAddress()));
    }

    // The destination of text and slide calls; its fields become to_name, to_address, "to"
    // (address then name) and tlat "39.906250" / tlng "116.468750".
    static std::shared_ptr<TKAddressModel> guomao() {
        auto model = std::make_shared<TKAddressModel>();
        model->setDisplayName(std::string("国贸"));
        model->setAddr(std::string("朝阳区建国门外大街1号"));
        model->setLat(39.90625f);
        model->setLng(116.46875f);
        return model;
    }

    // As the home page opens it.
    void open(ConfirmCall call) {
        auto setting = TKGlobalSetting::sharedInstance();
        // The recording and its length must be stored before the page exists; the length goes out
        // as voicetime "3.500000".
        if (call == ConfirmCall::Voice) {
            setting->setRecordData(kConfirmVoice);
            setting->setVoiceTime(3.5f);
        }
        page = ConfirmPage::create(host, nav);
        page->setModel(call == ConfirmCall::Voice ? nullptr : guomao());
        page->setTextCall(call == ConfirmCall::Text);
        page->setSlideCall(call == ConfirmCall::Slide);
        // Pushed with animation; waiting the bar's animation time and settling puts the page on
        // top with its appearance work done.
        stack->pushViewController(page, true, home);
        advance(TKNavigationBar::kAnimationDuration);
        settle();
    }

    // Taps the slider's title of that stop, then the send button.
    void send(std::optional<int> tipIndex = std::nullopt) {
        // Without a tip index the slider keeps its current stop; with one, the tap lands at that
        // stop's centre x, 12 points down, and the filter's animation is run out before the send
        // button is tapped.
        auto tips = page->tipView();
        ASSERT_TRUE(tips);
        if (tipIndex) {
            auto slider = tips->tipSlider();
            ASSERT_TRUE(slider);
            UiDriver::tap(UiDriver::screenPoint(*slider, {slider->getCenterPointForIndex(*tipIndex).x, 12}));
            advance(SEFilterControl::kAnimationDuration);
        }
        // Fails the test when no "确认发送" button can be found.
        ASSERT_TRUE(UiDriver::tapText("确认发送"));
    }

    // One tick of the home page, and what it started.
    void tick() {
        advance(1.0);
        settle();
    }

    // Counts the new-order requests the server has received, including refused ones.
    std::size_t newOrders() const { return server_.requests("p_neworder").size(); }
    std::shared_ptr<TKRealTimeWaitResponseViewController> waitPage() const {
        // Null when the top page is not the wait page, which the tests use to tell whether the
        // page moved on.
        return std::dynamic_pointer_cast<TKRealTimeWaitResponseViewController>(stack->topOrderViewController());
    }
    static std::optional<plat::Value> orderRecord(const std::string& name) {
        // nullopt when the file is missing; the tests read "order.plist" as the pending record and
        // "<oid>.plist" as the record after success.
        return plat::plist::readFile(plat::file::join(TKOrderHelper::getOrderDiskCache(), name));
    }
    static void closeAlert() {
        // Cancels any alert left open through its cancel handler with a throwaway button, then
        // lets the run loop finish what that started.
        if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
        plat::RunLoop::main().runUntilIdle();
    }
    // Answers the alert as the passenger would, once its dimming has run.
    static void answerAlert(const std::string& button = "确定") {
        // The 0.3 seconds let the alert's dimming run before the button is tapped; afterwards no
        // alert may remain.
        advance(0.3);
        EXPECT_TRUE(UiDriver::tapText(button));
        runUntilIdle();
        EXPECT_FALSE(TKAlertView::isShow());
    }
    static std::string alertText() {
        auto alert = TKAlertView::current();
        if (!alert) return {};
        std::string texts;
        for (auto& v : UiDriver::findAll(
                 [&](const plat::View& v) {
                     // Only labels inside the current alert count.
                     return v.isDescendantOf(alert.get()) && dynamic_cast<const plat::Label*>(&v);
                 },
                 false))
            if (!v->displayedText().empty()) texts += "[" + v->displayedText() + "]";
        return texts;
    }
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        // A prompt without a message reads "<nil>"; the prompts are then cleared, so each call
        // returns only those shown since the last call.
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }
    std::vector<std::string> newEvents() const {
        auto all = TukAnalytics::reportedEvents();
        // min() keeps the start inside the list if fewer events exist than the baseline.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(eventsBefore, all.size())), all.end()};
    }

    std::string token_;
    plat::Value config_;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    plat::ViewPtr host;
    // Stands where the home page is: the root of the page stack.
    std::shared_ptr<TKOrderViewController> home;  // the home page's place
    std::shared_ptr<TKNavigationBar> stack;
    std::shared_ptr<ConfirmPage> page;
    plat::TimerPtr tickTimer;
    std::size_t eventsBefore = 0;
};

// ---- the page ----

TEST_F(ConfirmPageTest, MakingThePageMarksAnOrderAndGoingBackClearsIt) {
    auto setting = TKGlobalSetting::sharedInstance();
    EXPECT_FALSE(setting->isOrdering());
    open(ConfirmCall::Voice);
    // Making and showing the page marks an order in progress and sets the map to the voice confirm
    // state.
    EXPECT_TRUE(setting->isOrdering());
    EXPECT_EQ(TKMapViewManager::sharedInstance()->orderType(), TKOrderType::RealTimeVoice);
    EXPECT_EQ(TKMapViewManager::sharedInstance()->commonState(), TKMapState::ConfirmVoice);
    EXPECT_EQ(stack->navigationBarView()->titleView()->displayedText(), "确认叫车");
    ASSERT_TRUE(page->tipView());
    // With tip stops the panel is 140 high and rests on the bottom: 568 - 140 = 428.
    EXPECT_EQ(page->tipView()->frame(), plat::Rect(0, 568 - 140, 320, 140));
    EXPECT_EQ(page->tipView()->tipSlider()->titlesArr(), (std::vector<std::string>{"0元", "5元", "10元"}));

    // The back button pops the page, clears the order mark and reports the back event without
    // sending anything.
    UiDriver::tap(*stack->navigationBarView()->leftButton());
    advance(TKNavigationBar::kAnimationDuration);
    EXPECT_FALSE(setting->isOrdering());
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"vc_order_page", "vc_order_back"}));
    EXPECT_EQ(newOrders(), 0u);
}

TEST_F(ConfirmPageTest, WithoutAmountsThePanelIsLowAndSendsNoTip) {
    // An empty tip list gives a 62-high panel at 506 with no slider, and the order goes out with
    // tip "0".
    useCity(0, {});
    knowAddress();
    open(ConfirmCall::Voice);
    EXPECT_EQ(page->tipView()->frame(), plat::Rect(0, 568 - 62, 320, 62));
    EXPECT_EQ(page->tipView()->tipSlider(), nullptr);
    send();
    settle();
    ASSERT_EQ(newOrders(), 1u);
    EXPECT_EQ(lastRequest("p_neworder").param("tip"), "0");
}

// ---- sending ----

TEST_F(ConfirmPageTest, AVoiceOrderGoesOutWithItsRecordingAndLeadsToTheWaitPage) {
    knowAddress();
    open(ConfirmCall::Voice);
    auto setting = TKGlobalSetting::sharedInstance();
    // Stop 1 of {0, 5, 10} is a tip of 5.
    send(1);

    // The recovery record is on disk as the request leaves, and the HUD shows.
    const auto pending = orderRecord("order.plist");
    // Read before settle(): the pending record is written before the reply arrives.
    ASSERT_TRUE(pending);
    EXPECT_EQ((*pending)["input"], "0");
    EXPECT_EQ((*pending)["tip"], "5");
    EXPECT_EQ((*pending)["from_name"], setting->getDisplayCurrentAddress().value_or("<none>"));
    EXPECT_EQ(UiDriver::hudText(), "正在发送订单");
    settle();

    ASSERT_EQ(newOrders(), 1u);
    const auto request = lastRequest("p_neworder");
    // The default address is the server's plain text, without a detail address.
    const std::string name = setting->getDisplayCurrentAddress().value_or("<none>");
    EXPECT_FALSE(setting->getDisplayDetailAddress());
    // Without a detail address, from_address is absent and "from" is the plain name.
    const Expected expected = {
        {"input", "0"},         {"lat", "39.906250"},   {"lng", "116.406250"}, {"tip", "5"},
        {"nettype", "2"},       {"token", token_},      {"channel", "1001"},   {"tokenstr", kConfirmPushToken},
        {"from_name", name},    {"from_address", std::nullopt}, {"from", name}, {"voicetime", "3.500000"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(request.param(key), value) << key;
    // A voice call without a destination carries no destination or cancel fields.
    for (const char* absent : {"cancel_oid", "cancel_type", "tlat", "tlng", "to", "to_name"})
        EXPECT_FALSE(request.param(absent).has_value()) << absent;
    ASSERT_TRUE(request.hasFile("__x_voice"));
    for (const auto& file : request.files)
        if (file.name == "__x_voice") {
            EXPECT_EQ(file.content, std::string(kConfirmVoice.begin(), kConfirmVoice.end()));
        }

    // The order is followed: its id kept, the record renamed after it, the wait page on top.
    auto wait = waitPage();
    ASSERT_TRUE(wait);
    const auto oid = setting->getOrderOid();
    ASSERT_TRUE(TKGlobal::isValidString(oid));
    // A voice order's model has type 20; a text order's has 21.
    EXPECT_EQ(setting->orderModel()->type(), 20);
    EXPECT_EQ(setting->lastOrderId(), oid);
    EXPECT_EQ(setting->lastOrderType(), 0);
    // On success the pending record is renamed after the order id, so "order.plist" is gone.
    EXPECT_FALSE(orderRecord("order.plist"));
    const auto record = orderRecord(*oid + ".plist");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["tip"], "5");
    EXPECT_EQ(wait->orderType(), TKOrderType::RealTimeVoice);
    EXPECT_EQ(wait->currentTip(), 5);
    EXPECT_FALSE(wait->innerTextCall());
    EXPECT_FALSE(wait->innerSlideCall());
    EXPECT_EQ(setting->tip(), 5);
    EXPECT_TRUE(setting->isOrdering());
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_EQ(newEvents(), (std::vector<std::string>{"vc_order_page", "vc_order_confirm"}));
}

TEST_F(ConfirmPageTest, ATypedOrderGoesOutWithItsDestination) {
    knowAddress();
    auto setting = TKGlobalSetting::sharedInstance();
    // The passenger picked a nearby place as his start: it has a detail address and a place id.
    auto geo = setting->currentAddress();
    ASSERT_GE(geo->list().size(), 2u);
    geo->saveUserSelectModel(geo->list()[1]);
    setting->saveCurrentAddressUid(geo->list()[1]->uid(), geo->list()[1]->cotype());
    ASSERT_TRUE(setting->getDisplayDetailAddress());
    ASSERT_TRUE(setting->currentUid());
    setting->setTUid(std::string("uid-guomao"));
    setting->setTCoType(2);
    open(ConfirmCall::Text);
    EXPECT_EQ(TKMapViewManager::sharedInstance()->orderType(), TKOrderType::RealTimeText);
    EXPECT_EQ(TKMapViewManager::sharedInstance()->commonState(), TKMapState::ConfirmText);
    // With a destination the page asks for the current address once.
    EXPECT_TRUE(page->hasReverseGeoCoding());
    // Two reverse-geocoding requests: one from knowAddress() and one from the page.
    EXPECT_EQ(server_.requests("p_reversegeocoding").size(), 2u);

    // Stop 2 is a tip of 10; the pending record already names the destination before the reply.
    send(2);
    ASSERT_EQ(orderRecord("order.plist").value_or(plat::Value())["to_name"], "国贸");
    settle();
    ASSERT_EQ(newOrders(), 1u);
    const auto request = lastRequest("p_neworder");
    const std::string name = setting->getCurrentAddress().value_or("<none>");
    const std::string detail = setting->getDisplayDetailAddress().value_or("<none>");
    // "from" joins detail and name in that order, and "to" joins address and name the same way.
    const Expected expected = {
        {"input", "1"},         {"lat", "39.906250"},  {"lng", "116.406250"},
        {"tip", "10"},          {"nettype", "2"},      {"token", token_},
        {"channel", "1001"},    {"tokenstr", kConfirmPushToken}, {"from_name", name},
        {"from_address", detail}, {"from", detail + name}, {"to_name", "国贸"},
        {"to_address", "朝阳区建国门外大街1号"}, {"to", "朝阳区建国门外大街1号国贸"},
        {"tlat", "39.906250"},  {"tlng", "116.468750"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(request.param(key), value) << key;
    EXPECT_FALSE(request.hasFile("__x_voice"));
    EXPECT_FALSE(request.param("cancel_oid").has_value());
    // The start's identifiers are the current address's; the pending record keeps both ends'.
    EXPECT_EQ(setting->fUid(), setting->currentUid());
    EXPECT_EQ(setting->fCoType(), setting->currentCoType());
    EXPECT_EQ((*orderRecord(*setting->getOrderOid() + ".plist"))["fuid"], *setting->currentUid());
    const auto record = orderRecord(*setting->getOrderOid() + ".plist");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["tuid"], "uid-guomao");
    EXPECT_EQ((*record)["tcotype"], "2");

    auto wait = waitPage();
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->orderType(), TKOrderType::RealTimeText);
    EXPECT_EQ(wait->currentTip(), 10);
    EXPECT_TRUE(wait->innerTextCall());
    EXPECT_EQ(setting->orderModel()->type(), 21);
    // A text call reports only its confirm event, not the page events a voice call reports.
    EXPECT_EQ(newEvents(), std::vector<std::string>{"tc_order_confirm"});

    // Back on the confirm page later, the address is not asked for again.
    stack->popViewControllerAnimated(true);
    advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(server_.requests("p_reversegeocoding").size(), 2u);
}

TEST_F(ConfirmPageTest, ATextOnlyCityRefusesVoiceCallsWithItsMessage) {
    // Call type 1 with a refusal message: the voice case is refused with that message while text
    // and slide calls go out with their own events.
    useCity(1, {0, 5, 10});
    knowAddress();
    struct Case {
        ConfirmCall call;
        bool sent;
        const char* event;
    };
    for (const Case& c : {Case{ConfirmCall::Voice, false, nullptr}, Case{ConfirmCall::Text, true, "tc_order_confirm"},
                          Case{ConfirmCall::Slide, true, "sc_order_confirm"}}) {
        SCOPED_TRACE(static_cast<int>(c.call));
        server_.clearRequests();
        open(c.call);
        // Reset after open() so only events from the send are compared.
        eventsBefore = TukAnalytics::reportedEvents().size();
        send(1);
        settle();
        // The chosen tip is stored even when the order is then refused.
        EXPECT_EQ(TKGlobalSetting::sharedInstance()->tip(), 5);  // fixed before any check
        EXPECT_EQ(newOrders(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_TRUE(waitPage());
            EXPECT_EQ(newEvents(), std::vector<std::string>{c.event});
        } else {
            EXPECT_EQ(alertText(), "[本市暂只支持文字叫车][确定]");
            EXPECT_EQ(UiDriver::hud(), nullptr);
            EXPECT_TRUE(newEvents().empty());
            answerAlert();
        }
        // Popped without animation and released so the next case makes a fresh page.
        stack->popToRootViewAnimated(false);
        page.reset();
    }
}

TEST_F(ConfirmPageTest, OnlyAPositionWithBothCoordinatesBelowOneIsRefused) {
    knowAddress();
    struct Case {
        TKCoordinate position;
        bool sent;
    };
    // Refused only when both coordinates are below one: (0.5, 120) and (39.9, 0.5) go out, (0.5,
    // 0.99) and (0, 0) get an alert.
    for (const Case& c : {Case{{0.5, 120.0}, true}, Case{{39.9, 0.5}, true}, Case{{0.5, 0.99}, false},
                          Case{{0, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.position.latitude << "," << c.position.longitude);
        server_.clearRequests();
        open(ConfirmCall::Text);
        settle();
        // The position changes after the page has opened, just before sending.
        LocationService::sharedInstance()->setCoor(c.position);
        send();
        settle();
        EXPECT_EQ(newOrders(), c.sent ? 1u : 0u);
        EXPECT_EQ(TKAlertView::isShow(), !c.sent);
        if (TKAlertView::isShow()) answerAlert();
        stack->popToRootViewAnimated(false);
        page.reset();
    }
}

TEST_F(ConfirmPageTest, TipIndexesOutsideTheCityListSendNoTip) {
    knowAddress();
    // Stops 3 and 7 lie past the three-stop list and -1 before it; each sends tip "0" and the wait
    // page shows 0.
    for (int index : {3, 7, -1}) {
        SCOPED_TRACE(index);
        server_.clearRequests();
        open(ConfirmCall::Voice);
        // Called directly because the slider cannot produce these indexes.
        page->tipViewSenderClicked(*page->tipView(), index);
        settle();
        ASSERT_EQ(newOrders(), 1u);
        EXPECT_EQ(lastRequest("p_neworder").param("tip"), "0");
        EXPECT_EQ(waitPage()->currentTip(), 0);
        stack->popToRootViewAnimated(false);
        page.reset();
    }
}

// ---- waiting for the current address ----

TEST_F(ConfirmPageTest, WithoutAnAddressTheTwelfthTickGivesUp) {
    // The server refuses every address request, so the current address stays unknown and the page
    // polls with the HUD up.
    server_.setErrno("p_reversegeocoding", 5, "busy");
    open(ConfirmCall::Voice);
    send();
    EXPECT_EQ(UiDriver::hudText(), "正在发送订单");
    EXPECT_TRUE(page->shouldUsePollingTimer());
    // Ticks 1 to 11 each raise the wait count by one without an alert.
    for (int i = 1; i <= 11; ++i) {
        tick();
        EXPECT_EQ(page->waitCurrentPosCount(), i);
    }
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_EQ(UiDriver::hudText(), "正在发送订单");
    // The twelfth tick gives up: alert shown, HUD gone, polling stopped, count back to 0, and no
    // pending record or order.
    tick();
    EXPECT_EQ(alertText(), "[似乎不知道您的位置，请稍等再试试看~][确定]");
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_FALSE(page->shouldUsePollingTimer());
    EXPECT_EQ(page->waitCurrentPosCount(), 0);
    EXPECT_GE(server_.requests("p_reversegeocoding").size(), 2u);  // asked, and retried meanwhile
    EXPECT_EQ(newOrders(), 0u);
    EXPECT_FALSE(orderRecord("order.plist"));
    tick();
    EXPECT_EQ(newOrders(), 0u);
}

TEST_F(ConfirmPageTest, TheOrderGoesOnTheFirstTickAfterTheAddressArrives) {
    // An address from the server, held back until the test lets it arrive; meanwhile the
    // server does not answer the page's own request for it.
    knowAddress();
    auto setting = TKGlobalSetting::sharedInstance();
    // The address is saved aside and cleared so the page must wait for it.
    const auto answer = setting->currentAddress();
    setting->setCurrentAddress(nullptr);
    setting->setCurrentDisplayAddress(nullptr);
    server_.setErrno("p_reversegeocoding", 5, "busy");
    open(ConfirmCall::Voice);
    send();
    for (int i = 0; i < 3; ++i) tick();
    // Three ticks counted while the address is missing.
    EXPECT_EQ(page->waitCurrentPosCount(), 3);

    // Saving the address sends nothing by itself; the next tick sends the order and stops polling,
    // and later ticks send no second order.
    setting->innerSaveGeoModel(answer);
    EXPECT_EQ(newOrders(), 0u);
    tick();
    ASSERT_EQ(newOrders(), 1u);
    EXPECT_FALSE(page->shouldUsePollingTimer());
    EXPECT_TRUE(waitPage());
    EXPECT_EQ(lastRequest("p_neworder").param("from_name"), setting->getDisplayCurrentAddress());
    tick();
    EXPECT_EQ(newOrders(), 1u);
}

TEST_F(ConfirmPageTest, LoggedOutWithoutAnAddressGetsTheGpsErrorAndNoLogin) {
    // Token removed from both the setting and user defaults, so the passenger is logged out.
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::nullopt);
    plat::UserDefaults::standard().remove("token");
    open(ConfirmCall::Voice);
    send();
    EXPECT_TRUE(TKAlertView::isShow());
    // Either GPS message may show; in both cases no login is presented, polling stays off and the
    // HUD is gone.
    EXPECT_TRUE(alertText().find("定位服务没有开启") != std::string::npos ||
                alertText().find("似乎不知道您的位置") != std::string::npos)
        << alertText();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_FALSE(page->shouldUsePollingTimer());
    EXPECT_EQ(UiDriver::hud(), nullptr);
}

// ---- login ----

TEST_F(ConfirmPageTest, LoggedOutThePassengerLogsInAndTheOrderGoesHalfASecondLater) {
    knowAddress();
    auto setting = TKGlobalSetting::sharedInstance();
    // Logged out with a known address: sending presents the login screen instead of an order.
    setting->savePassengerToken(std::nullopt);
    plat::UserDefaults::standard().remove("token");
    open(ConfirmCall::Voice);
    send(2);
    advance(0.5);
    settle();
    EXPECT_EQ(newOrders(), 0u);
    auto navigation = std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController());
    ASSERT_TRUE(navigation);
    auto login = std::dynamic_pointer_cast<TKLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    // Enter type 4 marks a login started by this page, whose delegate is the page itself.
    EXPECT_EQ(login->loginEnterType(), 4);
    EXPECT_EQ(login->delegate().lock(), page);

    // Another enter type is not this page's.
    setting->savePassengerToken(token_);
    // A success with enter type 3 sends nothing even after a second.
    page->loginViewControllerSuccessed(*login, 3);
    advance(1.0);
    settle();
    EXPECT_EQ(newOrders(), 0u);

    page->loginViewControllerSuccessed(*login, 4);
    advance(0.2);
    page->loginViewControllerSuccessed(*login, 4);  // reported twice: still one order
    ASSERT_TRUE(page->progressHUD());
    EXPECT_EQ(page->progressHUD()->labelText(), "正在发送订单");
    nav->dismissViewController(true);  // the login screen closes after reporting
    // 0.2 + 0.4 seconds after the first report nothing has gone; 0.1 seconds later, half a second
    // after the second report, exactly one order goes with the restored token and tip "10".
    advance(0.4);
    settle();
    EXPECT_EQ(newOrders(), 0u);
    advance(0.1);
    settle();
    ASSERT_EQ(newOrders(), 1u);
    EXPECT_EQ(lastRequest("p_neworder").param("token"), token_);
    EXPECT_EQ(lastRequest("p_neworder").param("tip"), "10");
    EXPECT_TRUE(waitPage());
    // A further second sends no second order.
    advance(1.0);
    settle();
    EXPECT_EQ(newOrders(), 1u);
}

TEST_F(ConfirmPageTest, APageGoneBeforeTheDelayedSendSendsNothing) {
    knowAddress();
    open(ConfirmCall::Voice);
    auto login = TKLoginViewController::create();
    // The page is popped and released right after the login success, so its delayed send finds no
    // page and nothing goes out.
    page->loginViewControllerSuccessed(*login, 4);
    stack->popToRootViewAnimated(false);
    page.reset();
    advance(1.0);
    settle();
    EXPECT_EQ(newOrders(), 0u);
}

// ---- replies ----

TEST_F(ConfirmPageTest, RefusedAndUnreadableRepliesKeepThePageAndItsRecord) {
    knowAddress();
    open(ConfirmCall::Voice);
    struct Case {
        const char* name;
        std::function<void(tuka::dev::DevServer&)> script;
        std::string alert;
        std::vector<std::string> toasts;
    };
    const Case cases[] = {
        {"refused", [](auto& s) { s.setErrno("p_neworder", 1010, "当前城市暂未开通"); }, "[当前城市暂未开通][确定]", {}},
        {"refused without a message", [](auto& s) { s.setErrno("p_neworder", 1010, ""); }, "[系统忙碌中][确定]", {}},
        {"not JSON", [](auto& s) { s.setRawBody("p_neworder", "<html>busy</html>"); }, "", {"联网失败"}},
        {"no order id", [](auto& s) { s.setReply("p_neworder", {{"errno", 0}}); }, "", {"联网失败"}},
        {"server error", [](auto& s) { s.setStatus("p_neworder", 502, "bad gateway"); }, "", {"联网失败"}},
        // Nobody listens at the address: the toast comes once per appearance of the page.
        {"no connection", [](auto&) { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }, "",
         {"网络出问题咯，请检查网络~"}},
        {"no connection again", [](auto&) { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.script(server_);
        // The page stays on top after each failure, so sending again is a fresh attempt on the
        // same page.
        send();
        settle();
        // The API base is restored right after each case so the next case and the final send reach
        // the dev server.
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server_.apiBase(); });
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(stack->topOrderViewController(), page);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        EXPECT_FALSE(TKGlobal::isValidString(TKGlobalSetting::sharedInstance()->getOrderOid()));
        EXPECT_FALSE(TKGlobalSetting::sharedInstance()->lastOrderId());
        // After every failure there is no order id and the pending record stays on disk.
        EXPECT_TRUE(orderRecord("order.plist"));
        if (TKAlertView::isShow()) answerAlert();
        // Clearing the script lets the next case start from the server's default reply.
        server_.clearScript("p_neworder");
    }
    // The passenger sends again.
    send();
    settle();
    EXPECT_TRUE(waitPage());
    EXPECT_FALSE(orderRecord("order.plist"));
}

// The passenger leaves while the order is under way: what comes back during the slide or after
// it (the reply, or a connection that fails) changes nothing and says nothing.
TEST_F(ConfirmPageTest, AReplyAfterThePassengerLeftChangesNothing) {
    struct Case {
        const char* name;
        bool connects;
    };
    for (const Case& c : {Case{"a reply 0.2 s into the slide", true}, Case{"no connection, at once", false}}) {
        SCOPED_TRACE(c.name);
        knowAddress();
        open(ConfirmCall::Voice);
        server_.clearRequests();
        // The reply is held for 0.2 seconds so the back tap and the slide happen before it
        // arrives.
        server_.setDelay("p_neworder", 0.2);
        if (!c.connects) plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; });
        send();
        UiDriver::tap(*stack->navigationBarView()->leftButton());
        advance(TKNavigationBar::kAnimationDuration);
        settle();
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server_.apiBase(); });
        // With a connection the request reaches the server once; without one it never does, and in
        // both cases no order id, toast or HUD remains and the record stays.
        EXPECT_EQ(newOrders(), c.connects ? 1u : 0u);
        EXPECT_TRUE(stack->isRootViewController());
        EXPECT_FALSE(TKGlobal::isValidString(TKGlobalSetting::sharedInstance()->getOrderOid()));
        EXPECT_TRUE(orderRecord("order.plist"));
        EXPECT_TRUE(toasts().empty());
        EXPECT_EQ(UiDriver::hud(), nullptr);
        page.reset();
    }
}

// ---- the screen ----

// The confirm page over the map, written to docs/example-confirm.png (with TUKA_DOCS_DIR set)
// for a person to look at.
TEST_F(ConfirmPageTest, ExampleConfirmPage) {
    // Four tip stops; the map goes under everything at index 0, a black 20-high strip sits at the
    // top and the bar is white.
    useCity(0, {0, 5, 10, 20});
    knowAddress();
    auto map = TKMapViewManager::sharedInstance()->mapView();
    window->insertSubview(map, 0);
    auto strip = plat::View::create({0, 0, 320, 20});
    strip->setBackgroundColor(plat::Color::black());
    host->addSubview(strip);
    stack->navigationBarView()->setBackgroundColor(plat::Color::white());
    // The home page hands the map the destination it opens the page with.
    auto setting = TKGlobalSetting::sharedInstance();
    // A recommend model is created if missing so the destination can be set on it.
    if (!setting->realTimeOrderModel()) setting->setRealTimeOrderModel(std::make_shared<TKRealTimeOrderModel>());
    setting->realTimeOrderModel()->setAddrRecommendModel(guomao());
    open(ConfirmCall::Text);
    auto slider = page->tipView()->tipSlider();
    UiDriver::tap(UiDriver::screenPoint(*slider, {slider->getCenterPointForIndex(1).x, 12}));
    advance(1.0);
    settle();

    plat::PixelBuffer px = plat::render::renderScreen(2);
    // Scale 2 on a 320-wide screen gives 640 pixels.
    ASSERT_EQ(px.width, 640);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    const std::string path = dir + "/example-confirm.png";
    ASSERT_TRUE(plat::render::writePng(px, path));
    // More than 5000 bytes shows the image holds a drawn screen; the destination and map are then
    // removed so later tests start without them.
    EXPECT_GT(plat::file::size(path).value_or(0), 5000u);
    setting->realTimeOrderModel()->setAddrRecommendModel(nullptr);
    TKMapViewManager::sharedInstance()->removeMapview();
}

}  // namespace
