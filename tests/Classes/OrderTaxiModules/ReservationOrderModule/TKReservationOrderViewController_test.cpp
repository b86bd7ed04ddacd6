/*
 * Drives the reservation page through its real UI against the dev API server on a virtual clock.
 * The fixture builds a window, a navigation controller and a page stack with the home page at its
 * root. It issues a token for a phone number from the server world and loads that world's config
 * into the global setting. Each test opens the page as the home page would, then taps buttons,
 * turns picker wheels and hands back picked places. It then reads what the page left behind: the
 * shared pre-order in the global setting, the p_preorder requests the server received, alert and
 * toast texts, analytics events and the plist records in the order disk cache. TearDown resets the
 * same singletons SetUp and the tests touch so one test's state doesn't reach the next.
 */
#include "Classes/OrderTaxiModules/ReservationOrderModule/TKReservationOrderViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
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
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/WaitResponseModules/ReservationWaitResponseModule/TKROWaitResViewController.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextMeasure.h"
#include "support/ApiServerTest.h"
#include "support/DrawnLines.h"
#include "support/UiDriver.h"

namespace {

using tuka::dev::World;
using tuka::test::UiDriver;
using ReservationPage = TKReservationOrderViewController;

// Phone number the dev server issues the passenger token for in SetUp; it is also stored as the
// setting's phone number.
constexpr const char* kResvPhone = "13800138001";
// The passenger's own location. Both values are exact binary fractions, so the sent request
// carries them as exactly 39.906250 and 116.406250.
constexpr TKCoordinate kResvHere{39.90625, 116.40625};

// Parameters a request must carry (nullopt: must not carry).
using Expected = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Builds a place as the address picker hands it back. The source decides how the page treats the
// coordinates, as PlacesGetCoordinatesByTheirSource shows. Leaving lat and lng out makes the page
// look the place up by name, as in APlaceWithoutCoordinatesIsLookedUpByNameInItsCity.
std::shared_ptr<TKAddrRecommendModel> place(const std::string& name, const std::string& address, int source,
                                            std::optional<std::string> lat = std::nullopt,
                                            std::optional<std::string> lng = std::nullopt) {
    auto model = std::make_shared<TKAddrRecommendModel>();
    model->setName(name);
    model->setAddress(address);
    model->setAddrRecommendSource(source);
    model->setLat(std::move(lat));
    model->setLng(std::move(lng));
    // Every place is in the city SetUp makes current, so the place search is asked for that city.
    model->setBmkCity(std::string("北京"));
    return model;
}

// The reservation page on a page stack over a root page, in a window with a navigation
// controller, the client talking to the dev server; Beijing time on the virtual clock, starting
// on 5 March 2026 at 21:58.
class ReservationPageTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        // The zone is set before the virtual clock because at() converts local wall time through
        // the current zone, so the clock starts at 21:58 local on day 5.
        plat::Clock::setTimeZone("Asia/Shanghai");
        plat::Clock::useVirtual(at(5, 21, 58).seconds);
        // Clears platform state a previous test may have left: device, application, touches,
        // alerts, animation records and queued prompts.
        plat::Device::current().reset();
        plat::Application::shared().reset();
        plat::TouchDispatcher::shared().reset();
        plat::AlertView::dismissAll();
        plat::ViewAnimation::clearRecords();
        PromptCenter::sharedInstance()->removeAllPrompt();

        // The token and config come from the server's own world, so the client's requests
        // authenticate against the same server that later records them.
        server_.withWorld([this](World& world) {
            token_ = world.issueToken(kResvPhone);
            config_ = world.config;
        });
        auto setting = TKGlobalSetting::sharedInstance();
        setting->savePassengerToken(token_);
        setting->setPhoneNumber(std::string(kResvPhone));
        setting->setNetworkStatus(2);
        // Loads the server config into the global setting; the service cities and their tips come
        // from it.
        useConfig(config_);
        setting->setCurrentCity("北京");
        setting->removeLastOrderId();
        LocationService::sharedInstance()->setCoor({});
        TKMapViewManager::sharedInstance()->mapView();
        TKCurrentAddressService::sharedInstance()->setApiAccess(std::make_shared<TKApiAccess>());
        LocationService::sharedInstance()->setCoor(kResvHere);

        window = plat::Window::create();
        window->makeKeyAndVisible();
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        // The 320×568-point host stands in for the screen. Form frames are measured in it: a
        // 44-point bar leaves 524 points for the form.
        host = plat::View::create({0, 0, 320, 568});
        window->addSubview(host);
        home = TKOrderViewController::create(host, nav);
        // The stack's navigation bar view is added to the host before any page is pushed; the
        // first test checks that pushed forms end up beneath it.
        stack = TKNavigationBar::create(home, host);
        host->addSubview(stack->navigationBarView());
        // Analytics events are global and accumulate across tests, so only those after this count
        // belong to the test.
        eventsBefore = TukAnalytics::reportedEvents().size();
    }

    // Closes prompts and alerts before releasing the page, stack, home and window. It then puts
    // back the setting fields, map view, location, touches and time zone the tests change. The
    // server is torn down last.
    void TearDown() override {
        PromptCenter::sharedInstance()->removeAllPrompt();
        closeAlert();
        plat::AlertView::dismissAll();
        page.reset();
        stack.reset();
        home.reset();
        window.reset();
        nav.reset();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setIsOrdering(false);
        setting->resetRealTimeOrderParam();
        setting->savePassengerToken(std::nullopt);
        setting->setConfigModel(nullptr);
        setting->setCurrentCity(std::string());
        setting->setTip(0);
        setting->removeLastOrderId();
        TKMapViewManager::sharedInstance()->removeMapview();
        LocationService::sharedInstance()->setCoor({});
        plat::TouchDispatcher::shared().reset();
        plat::Application::shared().reset();
        plat::Clock::setTimeZone("");
        ApiServerTest::TearDown();
    }

    // Turns a local wall time on day d of the fixture's month into a Date in the current zone. For
    // example, at(5, 23, 30) is half past eleven at night on day 5. A failed conversion marks the
    // test failed without stopping it.
    static plat::Date at(int d, int h, int mi) {
        plat::LocalTime t;
        t.year = 2026, t.month = 3, t.day = d, t.hour = h, t.minute = mi;
        plat::Date out;
        EXPECT_TRUE(plat::Clock::fromLocal(t, out));
        return out;
    }

    // Adds errno 0 so the config reads as a successful reply before parsing. The ASSERT returns
    // only from this helper, so a caller goes on after a parse failure, though the test is already
    // failed.
    static void useConfig(plat::Value config) {
        config["errno"] = 0;
        auto model = TKConfigModel::parseDataFromJson(config);
        ASSERT_TRUE(model);
        TKGlobalSetting::sharedInstance()->setConfigModel(model);
    }

    // As the home page opens it.
    void open() {
        // Clears the shared real-time order parameters, so nothing from an earlier open is
        // prefilled in the new form.
        TKGlobalSetting::sharedInstance()->resetRealTimeOrderParam();
        page = ReservationPage::create(host, nav);
        stack->pushViewController(page, true, home);
        // The push is animated, so the clock is run past the bar's animation before settling.
        advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
    // The form is the page's view. It is null once the page has been popped or the wait page has
    // come in.
    std::shared_ptr<TKReservationView> form() const { return page->view(); }

    // Taps the first item whose title matches. A missing title fails the test, with the title as
    // the message.
    static void tapToolbar(const plat::Toolbar& bar, const std::string& title) {
        for (const auto& item : bar.items())
            if (item->title() == title) {
                UiDriver::tap(*const_cast<plat::Toolbar&>(bar).viewForItem(item));
                return;
            }
        ADD_FAILURE() << title;
    }
    // Opens the departure picker, turns its wheels to the rows and confirms.
    void pickTime(int dayRow, int hourRow, int minuteRow) {
        UiDriver::tap(*form()->btnTime());
        // The picker must finish sliding up before its wheels are turned.
        advance(TKReservationView::kPickerDuration);
        auto& wheel = *form()->datePicker()->datePicker();
        UiDriver::spinPicker(wheel, 0, dayRow);
        UiDriver::spinPicker(wheel, 1, hourRow);
        UiDriver::spinPicker(wheel, 2, minuteRow);
        tapToolbar(*form()->datePicker()->toolbar(), "确定");
        // Runs out the closing slide, so the form shows the confirmed time when the caller reads
        // it.
        advance(TKReservationView::kPickerDuration);
    }
    // Opens the address picker from the start (0) or destination (1) button and picks the place.
    void pickPlace(int tag, const std::shared_ptr<TKAddrRecommendModel>& model) {
        UiDriver::tap(tag == 0 ? *form()->btnStart() : *form()->btnEnd());
        advance(TKReservationView::kPOIDuration);
        settle();
        ASSERT_TRUE(form()->poiView());
        ASSERT_TRUE(form()->poiView()->superview());
        // Tag 0 fills the start and tag 1 the destination, matching the button tapped above.
        form()->poiView(*form()->poiView(), model, tag);
        // Settling before the closing animation lets any place search reply arrive while the
        // picker is still up.
        settle();
        advance(TKReservationView::kPOIDuration);
    }
    // Only taps; the request completes on a later settle(), so callers can inspect the moment
    // before the reply.
    void send() { UiDriver::tap(*form()->tipView()->sendButton()); }
    // A complete form: tomorrow 9:30, start and destination with coordinates.
    void fillForm() {
        pickTime(1, 9, 3);
        // Both places carry coordinates, and sources 0 and 2 keep them, so no place search is
        // made.
        pickPlace(0, place("天安门广场", "北京市东城区东长安街", 0, "39.908722", "116.397499"));
        pickPlace(1, place("国贸", "北京市朝阳区建国门外大街1号", 2, "39.909000", "116.458800"));
    }

    // The number of p_preorder requests the server has received. Tests compare it before and after
    // to tell whether a reservation left.
    std::size_t preOrders() const { return server_.requests("p_preorder").size(); }
    // Non-null only when the stack's top order page is the reservation wait page, which a
    // successful send pushes.
    std::shared_ptr<TKROWaitResViewController> waitPage() const {
        return std::dynamic_pointer_cast<TKROWaitResViewController>(stack->topOrderViewController());
    }
    // Reads a plist from the order disk cache, or nullopt if it is absent. While a request is out,
    // order.plist holds the pending reservation; after an order id arrives, the record is under
    // <oid>.plist.
    static std::optional<plat::Value> orderRecord(const std::string& name) {
        return plat::plist::readFile(plat::file::join(TKOrderHelper::getOrderDiskCache(), name));
    }
    static void closeAlert() {
        // Presses cancel with a throwaway button, then runs the main loop until idle so the
        // dismissal completes before the next check.
        if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
        plat::RunLoop::main().runUntilIdle();
    }
    // Joins every non-empty label inside the current alert, each bracketed, in find order. For
    // example, "[message][button]" is the shape of the expected strings. Returns empty when no
    // alert is up.
    static std::string alertText() {
        auto alert = TKAlertView::current();
        if (!alert) return {};
        std::string texts;
        for (auto& v : UiDriver::findAll(
                 [&](const plat::View& v) {
                     return v.isDescendantOf(alert.get()) && dynamic_cast<const plat::Label*>(&v);
                 },
                 false))
            if (!v->displayedText().empty()) texts += "[" + v->displayedText() + "]";
        return texts;
    }
    // Returns the queued prompt messages, with nil ones as "<nil>", and empties the queue, so the
    // next call sees only newer toasts.
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }
    std::vector<std::string> newEvents() const {
        auto all = TukAnalytics::reportedEvents();
        // The min keeps the slice inside the vector: if fewer events exist than were counted at
        // SetUp, the result is empty instead of reading past the end.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(eventsBefore, all.size())), all.end()};
    }
    // Looks only at direct subviews that are labels with non-empty text, bracketed in subview
    // order. For the time button this gives "[day word][date][time]".
    static std::string labelsOf(const plat::View& view) {
        std::string out;
        for (const auto& v : view.subviews())
            if (auto label = std::dynamic_pointer_cast<plat::Label>(v); label && !label->text().value_or("").empty())
                out += "[" + *label->text() + "]";
        return out;
    }

    // The server-issued token. Logged-out tests remove it from the setting and put it back to
    // complete the login.
    std::string token_;
    plat::Value config_;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    plat::ViewPtr host;
    std::shared_ptr<TKOrderViewController> home;
    std::shared_ptr<TKNavigationBar> stack;
    // Null until open(). It stays set after the page is popped, so tests can check that its view
    // was released.
    std::shared_ptr<ReservationPage> page;
    std::size_t eventsBefore = 0;
};

// ---- the page ----

TEST_F(ReservationPageTest, ThePageHoldsTheFormAndGoingBackClearsTheDeparture) {
    auto setting = TKGlobalSetting::sharedInstance();
    open();
    // Opening marks the passenger as ordering and puts the shared map manager into reservation
    // mode with an idle map.
    EXPECT_TRUE(setting->isOrdering());
    EXPECT_EQ(TKMapViewManager::sharedInstance()->orderType(), TKOrderType::Reservation);
    EXPECT_EQ(TKMapViewManager::sharedInstance()->commonState(), TKMapState::Idle);
    EXPECT_EQ(stack->navigationBarView()->titleView()->displayedText(), "预约叫车");
    ASSERT_TRUE(form());
    // Below the 44-point bar and filling the rest of the host: 568 - 44 = 524.
    EXPECT_EQ(form()->frame(), plat::Rect(0, 44, 320, 524));
    // Under the bar, in the page's super view.
    const auto& views = host->subviews();
    const auto formAt = std::find(views.begin(), views.end(), form());
    const auto barAt = std::find(views.begin(), views.end(), stack->navigationBarView());
    ASSERT_NE(formAt, views.end());
    // An earlier index among the host's subviews means the form is drawn under the bar.
    EXPECT_LT(formAt, barAt);
    // The current city is a service city: its name in orange and its tips.
    EXPECT_EQ(form()->btnCity()->title(plat::control::Normal), "北京");
    EXPECT_EQ(form()->btnCity()->titleColor(plat::control::Normal), plat::Color::rgb(0xFF, 0x7F, 0x01));
    // Beijing is served, so it has a city model and index 1. Its tips 0/5/10 come from the server
    // config.
    EXPECT_EQ(form()->cityIdx(), 1);
    EXPECT_EQ(form()->tipView()->tipSlider()->titlesArr(), (std::vector<std::string>{"0元", "5元", "10元"}));
    EXPECT_EQ(form()->btnStart()->customLabel()->text(), "从哪里出发");
    EXPECT_EQ(form()->btnEnd()->customLabel()->text(), "到哪里去");

    // Tomorrow at 9:30, counted from 21:58 on day 5, which lands on day 6.
    pickTime(1, 9, 3);
    EXPECT_EQ(setting->preOrder()->time(), "2026-03-06 09:30:00");
    auto oldForm = form();
    // The back button pops the page. Ordering ends, the shared departure is cleared, the form
    // leaves its superview and the page drops it.
    UiDriver::tap(*stack->navigationBarView()->leftButton());
    advance(TKNavigationBar::kAnimationDuration);
    EXPECT_FALSE(setting->isOrdering());
    EXPECT_FALSE(setting->preOrder()->time());
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_EQ(oldForm->superview(), nullptr);
    EXPECT_EQ(page->view(), nullptr);
    const auto events = newEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "rc_order_back"), events.end());
    // Going back sends nothing to the server.
    EXPECT_EQ(preOrders(), 0u);

    // A later form starts without a time.
    open();
    EXPECT_FALSE(form()->dateTime());
    EXPECT_EQ(form()->btnTime()->title(plat::control::Normal), "什么时候出发");
}

// Each case sets one more field than the one before it, so the alert shows which check is made
// first. "empty time" lacks a city and a start too, yet the time alert is shown. "no city" lacks
// everything after it, yet only the city alert is shown.
TEST_F(ReservationPageTest, TheChecksRefuseInTheirOrder) {
    open();
    struct Case {
        const char* name;
        std::optional<std::string> time, city, from, fromAddress, to, toAddress;
        const char* message;  // nullptr: sent
    };
    const std::string tomorrow = "2026-03-06 09:30:00";
    const Case cases[] = {
        {"no time", std::nullopt, "北京", "国贸", "", "三里屯", "", "[请选择出发时间][确定]"},
        {"empty time", "", std::nullopt, std::nullopt, "", std::nullopt, "", "[请选择出发时间][确定]"},
        {"a time gone by", "2026-03-05 21:50:00", "北京", "国贸", "", "三里屯", "", "[请选择出发时间][确定]"},
        {"no city", tomorrow, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[请设置城市][确定]"},
        {"no start", tomorrow, "北京", "", "", "三里屯", "", "[请选择出发地][确定]"},
        {"no destination", tomorrow, "北京", "国贸", "", std::nullopt, std::nullopt, "[请选择目的地][确定]"},
        {"same names", tomorrow, "北京", "国贸", "建国门外大街1号", "国贸", "建国路88号", "[出发地与目的地不能相同][确定]"},
        {"a start known by its address", tomorrow, "北京", "", "建国门外大街1号", "三里屯", "", nullptr},
        {"two ends known by their addresses", tomorrow, "北京", "", "建国门外大街1号", "", "三里屯路19号", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = preOrders();
        // Calls the page's check-and-send entry directly, bypassing the form. Only the time, the
        // city, and the start and destination names and addresses vary between cases.
        page->preDateTime(c.time, 1, c.from, c.fromAddress, std::nullopt, 0, c.to, c.toAddress, std::nullopt, 0, 5,
                          std::string("明天 9:30:00"), c.city);
        settle();
        if (c.message) {
            // A refusal shows the alert and sends nothing. The alert is closed so the next case's
            // alertText doesn't read a stale box.
            EXPECT_EQ(alertText(), c.message);
            EXPECT_EQ(preOrders(), before);
            closeAlert();
        } else {
            EXPECT_EQ(alertText(), "");
            EXPECT_EQ(preOrders(), before + 1);
            // A send pushes the wait page. Popping to root and reopening gives the next case a
            // fresh page.
            ASSERT_TRUE(waitPage());
            stack->popToRootViewAnimated(false);
            open();
        }
    }
}

// ---- sending ----

TEST_F(ReservationPageTest, ASentReservationCarriesTheFormToTheServer) {
    open();
    fillForm();
    auto setting = TKGlobalSetting::sharedInstance();
    // Index 2 is the third of Beijing's tips [0, 5, 10], so the tip becomes 10. The point is
    // turned from slider to screen coordinates before tapping.
    UiDriver::tap(UiDriver::screenPoint(*form()->tipView()->tipSlider(),
                                        {form()->tipView()->tipSlider()->getCenterPointForIndex(2).x, 12}));
    advance(1);
    send();

    // The recovery record is on disk as the request leaves, and the HUD shows.
    const auto pending = orderRecord("order.plist");
    ASSERT_TRUE(pending);
    EXPECT_EQ((*pending)["timeCon"], "明天 9:30:00");
    EXPECT_EQ((*pending)["time"], "2026-03-06 09:30:00");
    EXPECT_EQ((*pending)["tip"], "10");
    EXPECT_EQ((*pending)["flat"], "39.908722");
    // The destination longitude was picked as 116.458800 but the record holds 116.458801, so the
    // record's coordinates go through a rounding on the way.
    EXPECT_EQ((*pending)["tlng"], "116.458801");
    EXPECT_EQ(UiDriver::hudText(), "正在发送订单");
    settle();

    ASSERT_EQ(preOrders(), 1u);
    const auto request = lastRequest("p_preorder");
    // Time is sent as the relative text, not as the absolute departure. Lat and lng are the
    // passenger's own location, not the start.
    const Expected expected = {
        {"time", "明天 9:30:00"},
        {"area", "1"},
        {"tip", "10"},
        {"token", token_},
        {"from_name", "天安门广场"},
        {"from_address", "北京市东城区东长安街"},
        {"to_name", "国贸"},
        {"to_address", "北京市朝阳区建国门外大街1号"},
        {"lat", "39.906250"},
        {"lng", "116.406250"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(request.param(key), value) << key;
    // apptime is the moment of sending, still on day 5; only its date part is compared.
    EXPECT_EQ(request.param("apptime").value_or("").substr(0, 11), "2026-03-05 ");
    // Nothing is being replaced, so no cancel_oid is sent.
    EXPECT_FALSE(request.param("cancel_oid").has_value());

    // The server read the departure as the passenger meant it.
    auto wait = waitPage();
    ASSERT_TRUE(wait);
    const auto oid = setting->getOrderOid();
    ASSERT_TRUE(TKGlobal::isValidString(oid));
    server_.withWorld([&](World& world) {
        // The tolerances allow for the coordinate rounding seen in the record.
        const auto* order = world.findOrder(*oid);
        ASSERT_TRUE(order);
        EXPECT_TRUE(order->reservation);
        EXPECT_EQ(order->time, "2026-03-06 09:30:00");
        EXPECT_EQ(order->area, 1);
        EXPECT_NEAR(order->lat, 39.908722, 1e-5);
        EXPECT_NEAR(order->toLng, 116.4588, 1e-4);
    });
    EXPECT_EQ(wait->currentTip(), 10);
    EXPECT_EQ(setting->lastOrderId(), oid);
    EXPECT_EQ(setting->lastOrderType(), 1);
    EXPECT_FALSE(setting->isClickRecall());
    // Once the reply gives an order id, order.plist is gone and the record is stored under the id
    // instead.
    EXPECT_FALSE(orderRecord("order.plist"));
    EXPECT_TRUE(orderRecord(*oid + ".plist"));
    EXPECT_EQ(setting->preOrder()->cityName(), "北京");
    EXPECT_EQ(setting->preOrder()->cityIdx(), 1);
    EXPECT_EQ(UiDriver::hud(), nullptr);
    // The form goes once the wait page is in.
    advance(TKNavigationBar::kAnimationDuration);
    EXPECT_EQ(page->view(), nullptr);
    const auto events = newEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "rc_order_confirm"), events.end());
}

TEST_F(ReservationPageTest, PickedBeforeMidnightAndSentAfterItNamesTheRightDay) {
    // The clock starts at 23:30 on day 5, so "tomorrow" at pick time is day 6.
    plat::Clock::useVirtual(at(5, 23, 30).seconds);
    open();
    fillForm();  // tomorrow (the 6th) at 9:30
    EXPECT_EQ(form()->dateTimePreOrderApiFormat(), "明天 9:30:00");
    // After 35 minutes it is 00:05 on day 6. The word is worked out when sending, not when
    // picking, so the same departure becomes today.
    advance(35 * 60);  // 00:05 on the 6th: the departure is today now
    send();
    settle();
    ASSERT_EQ(preOrders(), 1u);
    EXPECT_EQ(lastRequest("p_preorder").param("time"), "今天 9:30:00");
    auto setting = TKGlobalSetting::sharedInstance();
    // The stored pre-order and its record take the new word. The server still resolves it to the
    // same absolute departure.
    EXPECT_EQ(setting->preOrder()->timeCon(), "今天 9:30:00");
    const auto oid = setting->getOrderOid();
    ASSERT_TRUE(TKGlobal::isValidString(oid));
    const auto record = orderRecord(*oid + ".plist");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["timeCon"], "今天 9:30:00");
    server_.withWorld([&](World& world) {
        const auto* order = world.findOrder(*oid);
        ASSERT_TRUE(order);
        EXPECT_EQ(order->time, "2026-03-06 09:30:00");
    });
}

TEST_F(ReservationPageTest, ADepartureThatPassedBeforeSendingCountsAsNone) {
    plat::Clock::useVirtual(at(5, 23, 30).seconds);
    open();
    fillForm();
    // At 23:30 only 23:50 remains today, so rows 0, 0, 0 give it.
    pickTime(0, 0, 0);  // today 23:50, the only slot left
    EXPECT_EQ(form()->dateTime(), "2026-03-05 23:50:00");
    // At exactly 23:50, a 23:50 departure already counts as gone, so equality is refused as no
    // time.
    advance(20 * 60);  // 23:50
    send();
    settle();
    EXPECT_EQ(alertText(), "[请选择出发时间][确定]");
    EXPECT_EQ(preOrders(), 0u);
    // A refused send writes no pending record.
    EXPECT_FALSE(orderRecord("order.plist"));
    closeAlert();

    // Picking again offers tomorrow's slots and sends.
    pickTime(0, 9, 3);
    EXPECT_EQ(form()->dateTime(), "2026-03-06 09:30:00");
    send();
    settle();
    EXPECT_EQ(preOrders(), 1u);
    EXPECT_TRUE(waitPage());
}

// ---- login ----

TEST_F(ReservationPageTest, LoggedOutThePassengerLogsInAndTheReservationGoesHalfASecondLater) {
    auto setting = TKGlobalSetting::sharedInstance();
    // Both the in-memory token and the stored one are removed, so neither can be found.
    setting->savePassengerToken(std::nullopt);
    plat::UserDefaults::standard().remove("token");
    open();
    fillForm();
    send();
    // Half a second after the tap, the login is up, presented in its own navigation controller,
    // and nothing has been sent.
    advance(0.5);
    settle();
    EXPECT_EQ(preOrders(), 0u);
    auto navigation = std::dynamic_pointer_cast<plat::NavigationController>(nav->presentedViewController());
    ASSERT_TRUE(navigation);
    auto login = std::dynamic_pointer_cast<TKLoginViewController>(navigation->topViewController());
    ASSERT_TRUE(login);
    // The login is opened with enter type 5, with this page as its delegate.
    EXPECT_EQ(login->loginEnterType(), 5);
    EXPECT_EQ(login->delegate().lock(), page);
    // The filled reservation waits for the login.
    EXPECT_EQ(setting->preOrder()->from(), "天安门广场");

    setting->savePassengerToken(token_);
    // A success reported with enter type 4 is ignored: nothing is sent even a second later.
    page->loginViewControllerSuccessed(*login, 4);  // another screen's login
    advance(1.0);
    settle();
    EXPECT_EQ(preOrders(), 0u);

    // Type 5 matches the login this page opened. The HUD shows at once, but the request leaves
    // half a second later: none after 0.4 seconds, one after 0.5.
    page->loginViewControllerSuccessed(*login, 5);
    ASSERT_TRUE(page->progressHUD());
    EXPECT_EQ(page->progressHUD()->labelText(), "正在发送订单");
    nav->dismissViewController(true);
    advance(0.4);
    settle();
    EXPECT_EQ(preOrders(), 0u);
    advance(0.1);
    settle();
    ASSERT_EQ(preOrders(), 1u);
    EXPECT_EQ(lastRequest("p_preorder").param("token"), token_);
    EXPECT_TRUE(waitPage());
}

// Dismissing the login without a success leaves the page on top, and nothing is sent even two
// seconds later.
TEST_F(ReservationPageTest, AnAbandonedLoginSendsNothing) {
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::nullopt);
    plat::UserDefaults::standard().remove("token");
    open();
    fillForm();
    send();
    advance(0.5);
    ASSERT_TRUE(nav->presentedViewController());
    nav->dismissViewController(true);
    advance(2);
    settle();
    EXPECT_EQ(preOrders(), 0u);
    EXPECT_EQ(stack->topOrderViewController(), page);
}

// ---- replies ----

TEST_F(ReservationPageTest, RefusedAndFailedRepliesKeepThePageAndItsRecord) {
    open();
    fillForm();
    struct Case {
        const char* name;
        std::function<void(tuka::dev::DevServer&)> script;
        std::string alert;
        std::vector<std::string> toasts;
    };
    // The two errno 1010 cases differ only in the message; an empty message is replaced by a
    // fallback alert text. A success reply without an order id gives a toast, not an alert.
    const Case cases[] = {
        {"refused", [](auto& s) { s.setErrno("p_preorder", 1010, "当前城市暂未开通预约"); }, "[当前城市暂未开通预约][确定]", {}},
        {"refused without a message", [](auto& s) { s.setErrno("p_preorder", 1010, ""); }, "[系统忙碌中][确定]", {}},
        {"no order id", [](auto& s) { s.setReply("p_preorder", {{"errno", 0}}); }, "", {"系统错误"}},
        {"no connection", [](auto&) { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }, "",
         {"联网失败"}},
        {"no connection again", [](auto&) { plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; }); }, "",
         {"联网失败"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case scripts the server, or the client's API base, before its send.
        c.script(server_);
        send();
        settle();
        // The API base is restored right after each send, so the next case and the final resend
        // reach the dev server.
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server_.apiBase(); });
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(stack->topOrderViewController(), page);
        EXPECT_EQ(UiDriver::hud(), nullptr);
        // After every failure no order id is stored, and the pending record stays on disk.
        EXPECT_FALSE(TKGlobal::isValidString(TKGlobalSetting::sharedInstance()->getOrderOid()));
        EXPECT_TRUE(orderRecord("order.plist"));
        closeAlert();
        // Drops the case's script so the next case starts from normal replies.
        server_.clearScript("p_preorder");
    }
    // Nothing was cleared: the passenger sends again.
    send();
    settle();
    EXPECT_TRUE(waitPage());
}

// ---- the form ----

TEST_F(ReservationPageTest, ACurrentCityOutsideTheServiceAsksForACityFirst) {
    TKGlobalSetting::sharedInstance()->setCurrentCity("深圳");
    open();
    // The city is not served, so it has no model. The button asks for a city, but the form keeps
    // the current city's name.
    EXPECT_EQ(form()->btnCity()->title(plat::control::Normal), "设置城市");
    EXPECT_EQ(form()->cityName(), "深圳");
    EXPECT_FALSE(form()->cityModel());
    // Without a city model the start button only toasts, and the address picker isn't created.
    UiDriver::tap(*form()->btnStart());
    EXPECT_EQ(toasts(), std::vector<std::string>{"请先设置预约城市"});
    EXPECT_FALSE(form()->poiView());
    EXPECT_EQ(form()->btnCity()->titleColor(plat::control::Normal), plat::Color::fromFloats(0.5f, 0.5f, 0.5f, 0.7f));
    // The page's city check passes on the current city's name; the start is what is missing.
    pickTime(1, 9, 3);
    send();
    EXPECT_EQ(alertText(), "[请选择出发地][确定]");
    closeAlert();

    // The city picker opens on the first city; confirming Shanghai sets it, with its tips.
    UiDriver::tap(*form()->btnCity());
    advance(TKReservationView::kPickerDuration);
    EXPECT_TRUE(form()->isCityPickerShown());
    // The city picker sits flush with the bottom of the 524-point form.
    EXPECT_EQ(form()->cityPicker()->frame().y(), 524 - TKReservationView::kCityPickerHeight);
    // Row 1 of the configured cities is Shanghai, whose index is 2 and whose tips are 0/3/5/8 in
    // the server config.
    UiDriver::spinPicker(*form()->cityPicker()->pickerView(), 0, 1);
    tapToolbar(*form()->cityPicker()->toolbar(), "确定");
    advance(TKReservationView::kPickerDuration);
    EXPECT_FALSE(form()->isCityPickerShown());
    EXPECT_EQ(form()->btnCity()->title(plat::control::Normal), "上海");
    EXPECT_EQ(form()->cityIdx(), 2);
    EXPECT_EQ(form()->tipView()->tipSlider()->titlesArr(), (std::vector<std::string>{"0元", "3元", "5元", "8元"}));
    UiDriver::tap(*form()->btnStart());
    advance(TKReservationView::kPOIDuration);
    EXPECT_TRUE(form()->poiView() && form()->poiView()->superview());
    // The address picker opened afterwards searches in the newly chosen city.
    EXPECT_EQ(form()->poiView()->cityModel()->name(), "上海");
}

TEST_F(ReservationPageTest, AnotherCityClearsTheChosenPlacesAndTheSameCityKeepsThem) {
    open();
    pickPlace(0, place("国贸", "北京市朝阳区建国门外大街1号", 0, "39.909000", "116.458800"));
    pickPlace(1, place("三里屯", "北京市朝阳区三里屯路19号", 0, "39.932500", "116.454700"));
    auto cityByName = [](const std::string& name) {
        return TKGlobalSetting::sharedInstance()->findCityModel(name);
    };
    // Calls the city picker's delegate method directly. Choosing the city already set keeps both
    // picked places.
    form()->cityPickerView(*form()->cityPicker(), cityByName("北京"));
    EXPECT_EQ(form()->btnStart()->customLabel()->text(), "国贸");
    EXPECT_TRUE(form()->toAddrRecommendModel());
    // A different city clears both picked places and resets the buttons to their prompts.
    form()->cityPickerView(*form()->cityPicker(), cityByName("广州"));
    EXPECT_EQ(form()->btnStart()->customLabel()->text(), "从哪里出发");
    EXPECT_EQ(form()->btnEnd()->customLabel()->text(), "到哪里去");
    EXPECT_FALSE(form()->fromAddrRecommendModel());
    EXPECT_FALSE(form()->toAddrRecommendModel());
    EXPECT_EQ(form()->cityName(), "广州");
    // The coordinates stay in the shared reservation until the next picks.
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->preOrder()->latf(), "39.909000");
}

TEST_F(ReservationPageTest, OnlyOnePickerShowsAtATime) {
    open();
    UiDriver::tap(*form()->btnTime());
    advance(TKReservationView::kPickerDuration);
    EXPECT_TRUE(form()->isDatePickerShown());
    // Unlike the city picker, the date picker stops 20 points above the form's bottom.
    EXPECT_EQ(form()->datePicker()->frame().y(), 524 - TKReservationView::kDatePickerHeight - 20);
    // Opening the city picker takes the date picker down.
    UiDriver::tap(*form()->btnCity());
    advance(TKReservationView::kPickerDuration);
    EXPECT_FALSE(form()->isDatePickerShown());
    EXPECT_TRUE(form()->isCityPickerShown());
    // Cancel closes the picker and keeps the city.
    tapToolbar(*form()->cityPicker()->toolbar(), "取消");
    advance(TKReservationView::kPickerDuration);
    EXPECT_FALSE(form()->isCityPickerShown());
    EXPECT_EQ(form()->cityName(), "北京");

    // Without configured cities the city picker stays closed.
    plat::Value config = config_;
    config["city"] = plat::Value::array();
    useConfig(config);
    UiDriver::tap(*form()->btnCity());
    EXPECT_EQ(toasts(), std::vector<std::string>{"城市列表为空"});
    EXPECT_FALSE(form()->isCityPickerShown());
}

// Escape on either picker presses its toolbar's "取消": the picker goes down and nothing is
// chosen. A box in front that names no way back keeps the key from the picker behind it.
TEST_F(ReservationPageTest, EscapeOnAPickerPressesItsCancel) {
    open();
    // With no picker up, nothing takes the key, so pressing Escape reports unhandled.
    EXPECT_FALSE(UiDriver::pressEscape());  // nothing is up
    const struct {
        const char* what;
        std::function<std::shared_ptr<plat::Button>()> button;
        std::function<bool()> shown;
        std::function<plat::PickerView&()> wheel;
    } pickers[] = {
        {"city", [&] { return form()->btnCity(); }, [&] { return form()->isCityPickerShown(); },
         [&]() -> plat::PickerView& { return *form()->cityPicker()->pickerView(); }},
        {"departure", [&] { return form()->btnTime(); }, [&] { return form()->isDatePickerShown(); },
         [&]() -> plat::PickerView& { return *form()->datePicker()->datePicker(); }},
    };
    for (const auto& p : pickers) {
        SCOPED_TRACE(p.what);
        UiDriver::tap(*p.button());
        advance(TKReservationView::kPickerDuration);
        ASSERT_TRUE(p.shown());
        // The wheel is turned off its first row, so a cancel that applied the wheel would change
        // the city or set a time.
        UiDriver::spinPicker(p.wheel(), 0, 1);

        // An alert-level window becomes key. Escape goes unhandled and the picker behind it stays
        // up.
        auto box = plat::Window::create();
        box->setWindowLevel(plat::Window::LevelAlert);
        box->makeKeyAndVisible();
        EXPECT_FALSE(UiDriver::pressEscape());
        EXPECT_TRUE(p.shown());
        box->setHidden(true);
        box.reset();
        // The host window is made key again before Escape reaches the picker.
        window->makeKeyWindow();

        EXPECT_TRUE(UiDriver::pressEscape());
        advance(TKReservationView::kPickerDuration);
        EXPECT_FALSE(p.shown());
        // The wheel was turned, yet nothing is chosen: the city is still Beijing and there is no
        // time.
        EXPECT_EQ(form()->cityName(), "北京");
        EXPECT_EQ(form()->dateTime(), std::nullopt);
        EXPECT_FALSE(UiDriver::pressEscape());  // down, it no longer hears the key
    }
}

TEST_F(ReservationPageTest, AConfirmedDepartureShowsItsDayDateAndTime) {
    open();
    struct Case {
        int dayRow;
        std::string word, date, dateTime;
    };
    // The day after tomorrow runs first, then today.
    for (const Case& c : {Case{2, "后天", "3月7日", "2026-03-07 09:30:00"}, Case{0, "今天", "3月5日", "2026-03-05 09:30:00"}}) {
        SCOPED_TRACE(c.word);
        // Today's hours start at 22: row 9 there is clamped to 23 o'clock.
        pickTime(c.dayRow, 9, 3);
        if (c.dayRow == 0) {
            EXPECT_EQ(form()->dateTime(), "2026-03-05 23:30:00");
            EXPECT_EQ(labelsOf(*form()->btnTime()), "[今天][3月5日][23:30]");
            EXPECT_EQ(form()->dateTimePreOrderApiFormat(), "今天 23:30:00");
            continue;
        }
        EXPECT_EQ(form()->dateTime(), c.dateTime);
        EXPECT_EQ(TKGlobalSetting::sharedInstance()->preOrder()->time(), c.dateTime);
        EXPECT_EQ(labelsOf(*form()->btnTime()), "[" + c.word + "][" + c.date + "][9:30]");
        EXPECT_EQ(form()->dateTimePreOrderApiFormat(), c.word + " 9:30:00");
        // Once the labels show the choice, the button's own title is empty.
        EXPECT_EQ(form()->btnTime()->title(plat::control::Normal), "");
        EXPECT_FALSE(form()->isDatePickerShown());
    }
}

TEST_F(ReservationPageTest, PlacesGetCoordinatesByTheirSource) {
    struct Case {
        const char* name;
        std::shared_ptr<TKAddrRecommendModel> start, end;
        std::optional<std::string> latf, latt;
    };
    // Source 5 with no address or coordinates stands for a place typed by hand.
    const auto typed = [](const char* name) { return place(name, "", 5); };
    const Case cases[] = {
        {"recommendations keep their texts as they are", place("国贸", "a", 0, "0.0", "1"),
         place("三里屯", "b", 0, "39.9325", "116.4547"), "0.0", "39.9325"},
        {"a suggestion with coordinates", place("国贸", "a", 1, "39.909", "116.4588"),
         place("三里屯", "b", 2, "39.9325", "116.4547"), "39.909", "39.9325"},
        {"typed by hand gets none", typed("国贸"), typed("三里屯"), std::nullopt, std::nullopt},
        {"after a typed start only a recommendation has coordinates", typed("国贸"),
         place("三里屯", "b", 2, "39.9325", "116.4547"), std::nullopt, std::nullopt},
        {"after a typed start a recommendation keeps its own", typed("国贸"),
         place("三里屯", "b", 0, "39.9325", "116.4547"), std::nullopt, "39.9325"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        pickPlace(0, c.start);
        pickPlace(1, c.end);
        const auto order = TKGlobalSetting::sharedInstance()->preOrder();
        EXPECT_EQ(order->latf(), c.latf);
        EXPECT_EQ(order->latt(), c.latt);
        EXPECT_EQ(form()->poiView()->superview(), nullptr);  // closed
        EXPECT_EQ(form()->btnEnd()->customLabel()->text(), c.end->name());
        // The page stamps the current city's id onto the picked destination.
        EXPECT_EQ(c.end->cityID(), "1");
        // None of these places is looked up, not even those left without coordinates.
        EXPECT_TRUE(server_.requests("p_placesearch").empty());
        // Pops the page so each case opens a fresh one.
        stack->popToRootViewAnimated(false);
    }
}

TEST_F(ReservationPageTest, APlaceWithoutCoordinatesIsLookedUpByNameInItsCity) {
    open();
    pickPlace(0, place("国贸", "北京市朝阳区建国门外大街1号", 0, "39.909000", "116.458800"));
    // From the history, without coordinates.
    UiDriver::tap(*form()->btnEnd());
    advance(TKReservationView::kPOIDuration);
    settle();
    // The search is delayed, so the HUD and the open picker can be seen while it runs.
    server_.setDelay("p_placesearch", 0.2);
    // Source 2 without coordinates makes the page search the name in the form's city.
    form()->poiView(*form()->poiView(), place("三里屯", "北京市朝阳区三里屯路19号", 2), 1);
    EXPECT_EQ(UiDriver::hudText(), "加载中");
    EXPECT_TRUE(form()->poiView()->superview());
    settle();
    advance(TKReservationView::kPOIDuration);
    const auto request = lastRequest("p_placesearch");
    EXPECT_EQ(request.param("query"), "三里屯");
    EXPECT_EQ(request.param("city"), "北京");
    const auto order = TKGlobalSetting::sharedInstance()->preOrder();
    // Search results are single-precision floats, formatted with six decimals, so the text is the
    // float's value and need not read 39.932500.
    EXPECT_EQ(order->latt(), fmt::format("{:f}", static_cast<double>(39.9325f)));
    EXPECT_EQ(order->lngt(), fmt::format("{:f}", static_cast<double>(116.4547f)));
    // The start's coordinates are untouched by the destination's search.
    EXPECT_EQ(order->latf(), "39.909000");
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_EQ(form()->poiView()->superview(), nullptr);

    // A place the search does not know keeps its name and gets no coordinates.
    UiDriver::tap(*form()->btnStart());
    advance(TKReservationView::kPOIDuration);
    settle();
    // A source 1 place that the search doesn't know. The start had coordinates before; after this
    // pick it has none.
    form()->poiView(*form()->poiView(), place("无名小路", "", 1), 0);
    settle();
    advance(TKReservationView::kPOIDuration);
    EXPECT_FALSE(order->latf());
    EXPECT_EQ(form()->btnStart()->customLabel()->text(), "无名小路");
    EXPECT_EQ(UiDriver::hud(), nullptr);
    EXPECT_EQ(form()->poiView()->superview(), nullptr);
}

// ---- the screens ----

// The city button's title and a long start place wrap in their buttons, read from the screen's
// pixels, on the 480- and the 568-point screen.
class ReservationScreenTest : public ReservationPageTest, public testing::WithParamInterface<int> {};

// The tall and the short screen of the same width.
INSTANTIATE_TEST_SUITE_P(Heights, ReservationScreenTest, testing::Values(480, 568));

TEST_P(ReservationScreenTest, TheCityButtonShowsItsTitleOnTwoWholeLines) {
    plat::Value config = config_;
    // Adds two served cities with four-character names, reached by rows 3 and 4 of the city
    // picker.
    for (const auto& [id, name] : {std::pair{"4", "乌鲁木齐"}, std::pair{"5", "呼和浩特"}})
        config["city"].push_back(plat::Value{{"c_id", id}, {"c_name", name}, {"c_lat", 40.0}, {"c_lng", 100.0},
                                             {"call_type", 0}, {"call_msg", ""}, {"tip", {0, 5}}, {"tip_title", "小费"}});
    useConfig(config);
    plat::Device::current().setScreen(320, GetParam(), 2);
    TKGlobalSetting::sharedInstance()->setCurrentCity("深圳");  // not served: "设置城市"
    open();
    // Guards the layout the pixel checks rely on: the address image sits at 177 on the 568-point
    // screen and at 140 on the 480-point one.
    ASSERT_EQ(form()->imgAddr()->frame().y(), GetParam() == 568 ? 177 : 140);
    // "设置城市" first, then each new city picked as a passenger does.
    for (const auto& [row, city] : {std::pair{-1, "设置城市"}, std::pair{3, "乌鲁木齐"}, std::pair{4, "呼和浩特"}}) {
        SCOPED_TRACE(city);
        if (row >= 0) {
            UiDriver::tap(*form()->btnCity());
            advance(TKReservationView::kPickerDuration);
            UiDriver::spinPicker(*form()->cityPicker()->pickerView(), 0, row);
            tapToolbar(*form()->cityPicker()->toolbar(), "确定");
            advance(TKReservationView::kPickerDuration);
            ASSERT_FALSE(form()->isCityPickerShown());
        }
        settle();
        auto button = form()->btnCity();
        ASSERT_EQ(button->title(plat::control::Normal), city);
        // Inside the box's border and left of the dividing line.
        const plat::Rect area = UiDriver::screenFrame(*button).inset({8, 3, 8, 3});
        // Finds the text lines drawn in the button's inner area on the screen rendered at scale 2.
        // Exactly two lines, neither cut, means the title wraps without being clipped.
        const auto lines = tuka::test::drawnLines(plat::render::renderScreen(2), area, 2);
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) EXPECT_EQ(line.cut, tuka::test::DrawnLine::Cut::None);
        // The title label is about two line heights tall, within 2 points.
        EXPECT_NEAR(button->titleLabel()->frame().height(), 2 * plat::text::lineHeight(button->titleLabel()->font()), 2);
    }
}

TEST_P(ReservationScreenTest, ALongStartPlaceWrapsOntoTheButtonsTwoLines) {
    plat::Device::current().setScreen(320, GetParam(), 2);
    open();
    const std::string name = "北京市朝阳区建国门外大街国贸商城北区地下二层停车场东侧出口旁";  // 30 characters
    pickPlace(0, place(name, "北京市朝阳区建国门外大街1号", 0, "39.909000", "116.458800"));
    auto label = form()->btnStart()->customLabel();
    ASSERT_EQ(label->text(), name);
    // The label's frame less the address box's border above it.
    const plat::Rect area = UiDriver::screenFrame(*label).inset({3, 0, 0, 0});
    const auto lines = tuka::test::drawnLines(plat::render::renderScreen(2), area, 2);
    // Two lines fill the 48 points; the rest of the name is cut at the end of the second.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].cut, tuka::test::DrawnLine::Cut::None);
    EXPECT_EQ(lines[1].cut, tuka::test::DrawnLine::Cut::Tail);
    // A short place is one line in the middle.
    pickPlace(0, place("国贸", "北京市朝阳区建国门外大街1号", 0, "39.909000", "116.458800"));
    // The same area now holds one drawn line.
    EXPECT_EQ(tuka::test::drawnLines(plat::render::renderScreen(2), area, 2).size(), 1u);
}

// The form, and the form with each picker up, written to docs/example-reservation*.png (with
// TUKA_DOCS_DIR set) for a person to look at.
TEST_F(ReservationPageTest, ExampleReservationScreens) {
    auto map = TKMapViewManager::sharedInstance()->mapView();
    // The map is placed beneath everything and a black 20-point strip is added at the top, so the
    // picture has a backdrop and a status area.
    window->insertSubview(map, 0);
    auto strip = plat::View::create({0, 0, 320, 20});
    strip->setBackgroundColor(plat::Color::black());
    host->addSubview(strip);
    stack->navigationBarView()->setBackgroundColor(plat::Color::white());
    open();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Falls back to the test's root directory when the variable is unset or empty.
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    auto write = [&](const std::string& name) {
        // Each screenshot first runs out animations and pending work.
        advance(1.0);
        settle();
        plat::PixelBuffer px = plat::render::renderScreen(2);
        // 320 points rendered at scale 2 gives 640 pixels.
        ASSERT_EQ(px.width, 640);
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(plat::render::writePng(px, path));
        EXPECT_GT(plat::file::size(path).value_or(0), 5000u);
    };

    UiDriver::tap(*form()->btnTime());
    advance(TKReservationView::kPickerDuration);
    UiDriver::spinPicker(*form()->datePicker()->datePicker(), 0, 1);
    UiDriver::spinPicker(*form()->datePicker()->datePicker(), 1, 9);
    UiDriver::spinPicker(*form()->datePicker()->datePicker(), 2, 3);
    write("example-reservation-time.png");
    tapToolbar(*form()->datePicker()->toolbar(), "确定");
    advance(TKReservationView::kPickerDuration);

    UiDriver::tap(*form()->btnCity());
    // The city picker is up right after the tap; write() runs out its animation before rendering.
    ASSERT_TRUE(form()->isCityPickerShown());
    write("example-reservation-city.png");
    tapToolbar(*form()->cityPicker()->toolbar(), "确定");
    advance(TKReservationView::kPickerDuration);

    pickPlace(0, place("天安门广场", "北京市东城区东长安街", 0, "39.908722", "116.397499"));
    pickPlace(1, place("首都机场T3航站楼", "北京市顺义区首都机场路", 0, "40.052500", "116.609900"));
    UiDriver::tap(UiDriver::screenPoint(*form()->tipView()->tipSlider(),
                                        {form()->tipView()->tipSlider()->getCenterPointForIndex(1).x, 12}));
    write("example-reservation.png");
    // The map view was inserted into the window above, so it is removed before TearDown.
    TKMapViewManager::sharedInstance()->removeMapview();
}

}  // namespace
