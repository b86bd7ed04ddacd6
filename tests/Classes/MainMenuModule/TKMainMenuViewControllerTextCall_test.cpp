// The home page's address picker against the dev server, on the virtual clock: a text call to
// a picked destination up to the order the server receives, the home and company addresses set
// on the way to a slide call (geocoded by the map kit), and the two corrections.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/PointAnnotation.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/LocationMapService/TKRecordBubble.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/map/RouteSearch.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/ApiServerTest.h"
#include "support/UiDriver.h"

namespace {

using tuka::dev::World;
using tuka::test::UiDriver;
using ConfirmPage = TKRealTimeConfirmOrderVierController;

constexpr const char* kTextCallPhone = "13800138456";
constexpr TKCoordinate kTextCallHere{39.90625, 116.40625};
constexpr double kPickerClose = 0.4;

class HomeTextCallTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        plat::Device::current().reset();
        plat::Device::current().setScreen(320, 568, 2);
        plat::Application::shared().reset();
        plat::TouchDispatcher::shared().reset();
        plat::AlertView::dismissAll();
        plat::ViewAnimation::clearRecords();
        PromptCenter::sharedInstance()->removeAllPrompt();
        plat::UserDefaults::standard().setInteger(TKMainMenuViewController::kGuideCountKey, 2);
        // The text button in full, not under the call button.
        plat::UserDefaults::standard().setInteger(TKMainMenuBottomView::kVoiceTypeKey, 2);

        plat::Value config;
        server_.withWorld([&](World& world) {
            token = world.issueToken(kTextCallPhone);
            config = world.config;
        });
        config["errno"] = 0;
        config["city"][0]["call_type"] = 0;
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setConfigModel(TKConfigModel::parseDataFromJson(config));
        setting->setCurrentCity("北京");
        setting->savePassengerToken(token);
        setting->setPhoneNumber(std::string(kTextCallPhone));
        LocationService::sharedInstance()->setCoor({});
        TKMapViewManager::sharedInstance()->mapView();
        TKCurrentAddressService::sharedInstance()->setApiAccess(std::make_shared<TKApiAccess>());
        LocationService::sharedInstance()->setCoor(kTextCallHere);

        window = plat::Window::create();
        window->makeKeyAndVisible();
        nav = plat::NavigationController::create(std::make_shared<plat::ViewController>());
        window->setRootViewController(nav);
        container = plat::View::create(window->bounds());
        window->addSubview(container);
        auto map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame({0, 44, 320, container->bounds().height() - 44});
        container->addSubview(map);
        home = TKMainMenuViewController::create(container, nav);
        stack = TKNavigationBar::create(home, container);
        container->addSubview(stack->navigationBarView());
        home->viewWillAppearTK(false);
        home->viewDidAppearTK(false);
        settle();
        eventsBefore = TukAnalytics::reportedEvents().size();
    }
    void TearDown() override {
        PromptCenter::sharedInstance()->removeAllPrompt();
        if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
        plat::AlertView::dismissAll();
        settle();
        stack.reset();
        home.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        window.reset();
        nav.reset();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setIsOrdering(false);
        setting->resetRealTimeOrderParam();
        setting->savePassengerToken(std::nullopt);
        setting->setCommonAddressModel(nullptr);
        setting->setCurrentAddress(nullptr);
        setting->setCurrentDisplayAddress(nullptr);
        setting->setConfigModel(nullptr);
        setting->setCurrentCity(std::string());
        LocationService::sharedInstance()->setCoor({});
        plat::RouteSearch::reset();
        plat::UserDefaults::standard().remove(TKMainMenuViewController::kGuideCountKey);
        plat::UserDefaults::standard().remove(TKMainMenuBottomView::kVoiceTypeKey);
        plat::TouchDispatcher::shared().reset();
        plat::Application::shared().reset();
        ApiServerTest::TearDown();
    }

    // The address of the passenger's position, as the address service keeps it.
    void knowAddress() {
        delegate_->calls.clear();
        api_->getReverseGeoCodingByLat(static_cast<float>(kTextCallHere.latitude), static_cast<float>(kTextCallHere.longitude));
        settle();
        ASSERT_EQ(delegate_->calls.size(), 1u);
        TKGlobalSetting::sharedInstance()->innerSaveGeoModel(delegate_->calls[0].as<TKReverseGeoCodingModel>());
        ASSERT_TRUE(TKGlobalSetting::sharedInstance()->getCurrentAddress());
    }
    std::shared_ptr<TKPOIView> picker() const { return home->poiView(); }
    // The picker's opening cross-dissolve and its first replies.
    void opened() {
        settle();
        advance(kPickerClose);
        UiDriver::layout();
    }
    std::size_t pages() const { return stack->pages().size(); }
    std::shared_ptr<ConfirmPage> confirmPage() const {
        return std::dynamic_pointer_cast<ConfirmPage>(stack->topOrderViewController());
    }
    std::vector<std::string> newEvents() const {
        auto all = TukAnalytics::reportedEvents();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(eventsBefore, all.size())), all.end()};
    }
    static std::shared_ptr<TKAddressModel> saved(const char* tag) {
        auto list = TKGlobalSetting::sharedInstance()->commonAddressModel();
        return list ? list->getNameByTag(std::string(tag)) : nullptr;
    }
    static std::shared_ptr<TKAddrRecommendModel> typed(const std::string& text) {
        auto model = std::make_shared<TKAddrRecommendModel>();
        model->setName(text);
        model->setAddress(text);
        return model;
    }
    static std::string param(const tuka::dev::RecordedRequest& r, const char* name) {
        return r.param(name).value_or("<absent>");
    }

    std::string token;
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::NavigationController> nav;
    plat::ViewPtr container;
    std::shared_ptr<TKMainMenuViewController> home;
    std::shared_ptr<TKNavigationBar> stack;
    std::size_t eventsBefore = 0;
};

}  // namespace

// The text button opens the picker with the server's recommendations for the current position;
// a picked destination opens the confirm page only after the picker has closed, and the order
// that reaches the server goes to that destination, without coordinates.
TEST_F(HomeTextCallTest, ATextOrderToAPickedDestination) {
    knowAddress();
    server_.clearRequests();
    ASSERT_TRUE(UiDriver::tap(*home->mainMenuBottomView()->textButton()));
    opened();
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->apiAddressRecommendType(), TKPOIView::kTypeDestination);
    EXPECT_EQ(picker()->superview(), container);
    EXPECT_EQ(picker()->frame().y(), 20.0f);
    const auto recommend = lastRequest("p_addrrecommend");
    EXPECT_EQ(param(recommend, "qtype"), "2");
    EXPECT_EQ(param(recommend, "from"), *TKGlobalSetting::sharedInstance()->getCurrentAddress());
    ASSERT_GE(picker()->tableView()->numberOfRowsInSection(TKPOIView::kSectionSuggest), 2);
    const auto destination = picker()->arrSuggest()->list()[1];

    ASSERT_TRUE(UiDriver::tapRow(*picker()->tableView(), {TKPOIView::kSectionSuggest, 1}));
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->tUid(), destination->uid());
    EXPECT_EQ(home->textEndAddress(), destination);
    advance(kPickerClose - 0.05);
    EXPECT_EQ(pages(), 1u) << "nothing opens while the picker closes";
    advance(0.05);
    EXPECT_EQ(picker(), nullptr);
    ASSERT_EQ(pages(), 2u);
    auto page = confirmPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->innerTextCall());
    advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(TKMapViewManager::sharedInstance()->orderType(), TKOrderType::RealTimeText);

    ASSERT_TRUE(UiDriver::tapText("确认发送"));
    advance(1.0);
    settle();
    ASSERT_EQ(server_.requests("p_neworder").size(), 1u);
    const auto order = lastRequest("p_neworder");
    EXPECT_EQ(param(order, "input"), "1");
    EXPECT_EQ(param(order, "token"), token);
    EXPECT_EQ(param(order, "to_name"), destination->name().value_or("?"));
    EXPECT_EQ(param(order, "to_address"), destination->displayAddress().value_or("?"));
    EXPECT_EQ(param(order, "from_name"), *TKGlobalSetting::sharedInstance()->getCurrentAddress());
    EXPECT_EQ(param(order, "tlat"), "<absent>");
    EXPECT_EQ(param(order, "tlng"), "<absent>");
    EXPECT_FALSE(order.hasFile("__x_voice"));
    const auto events = newEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "tc_call_now"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "tc_cancel"), events.end());
}

// A destination picked while the picker closes into a covered home (the driver's page pushed
// 0.2 s into the close) opens nothing and hands nothing over: no order is marked as being
// made, so nothing keeps the client awake or silences a reminder afterwards.
TEST_F(HomeTextCallTest, APickThatClosesUnderACoverLeavesNoOrderBehind) {
    knowAddress();
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setCommonAddressOrderModel(nullptr);
    ASSERT_TRUE(setting->realTimeOrderModel());
    setting->realTimeOrderModel()->setAddrRecommendModel(nullptr);
    ASSERT_TRUE(UiDriver::tap(*home->mainMenuBottomView()->textButton()));
    opened();
    ASSERT_TRUE(picker());
    ASSERT_GE(picker()->tableView()->numberOfRowsInSection(TKPOIView::kSectionSuggest), 1);
    ASSERT_TRUE(UiDriver::tapRow(*picker()->tableView(), {TKPOIView::kSectionSuggest, 0}));
    advance(0.2);
    home->pushDriverPage("D1001");
    auto cover = stack->topOrderViewController();
    ASSERT_NE(cover, home);
    advance(kPickerClose);
    settle();
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(stack->topOrderViewController(), cover);
    EXPECT_EQ(pages(), 2u);
    EXPECT_FALSE(setting->isOrdering());
    EXPECT_EQ(setting->commonAddressOrderModel(), nullptr);
    EXPECT_EQ(setting->realTimeOrderModel()->addrRecommendModel(), nullptr);
}

// Back from the picker opens nothing and is counted; outside the service area nothing opens.
TEST_F(HomeTextCallTest, GoingBackOrBeingOutsideOpensNothing) {
    home->textButtonClicked();
    opened();
    ASSERT_TRUE(picker());
    picker()->cancel();
    advance(kPickerClose);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(pages(), 1u);
    const auto events = newEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "tc_cancel"), events.end());

    TKGlobalSetting::sharedInstance()->setCurrentCity("拉萨");
    home->textButtonClicked();
    advance(kPickerClose);
    EXPECT_EQ(picker(), nullptr);
    EXPECT_TRUE(TKAlertView::isShow());
}

// A first home address typed without a coordinate: saved at once, the slide call opens after
// the picker closed, and the map kit's answer fills the coordinate, which goes to the server.
// With a coordinate the address needs no geocoding and the list is synced 10 s later.
TEST_F(HomeTextCallTest, HomeAndCompanySetOnTheWayToASlideCall) {
    // The map kit holds every geocoding until the test answers it.
    plat::RouteSearch::setGeocodeResponder([](const plat::GeoCodeRequest&) { return std::nullopt; });
    home->createPoiView(TKPOIView::kTypeHome);
    opened();
    home->poiView(*picker(), typed("建国路88号"), TKPOIView::kTypeHome);
    ASSERT_TRUE(saved("家"));
    EXPECT_EQ(saved("家")->lat(), 0.0f);
    ASSERT_TRUE(TKAddressListModel::readDataFromUserDefault());
    ASSERT_EQ(plat::RouteSearch::geocodeRequests().size(), 1u);
    EXPECT_EQ(plat::RouteSearch::geocodeRequests()[0].address, "建国路88号");
    EXPECT_EQ(plat::RouteSearch::geocodeRequests()[0].city, "北京");
    advance(kPickerClose);
    auto page = confirmPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->innerSlideCall());
    EXPECT_EQ(page->innerAddrRecommendModel(), saved("家"));

    ASSERT_TRUE(plat::RouteSearch::answerPendingGeocode({plat::SearchErrorNone, {"建国路88号", {39.9075, 116.4585}}}));
    settle();
    EXPECT_FLOAT_EQ(saved("家")->lat(), 39.9075f);
    auto upload = lastRequest("p_editaddr");
    EXPECT_EQ(param(upload, "name"), "家");
    EXPECT_EQ(param(upload, "addr"), "建国路88号");
    EXPECT_EQ(param(upload, "lat"), "39.907500");
    EXPECT_FLOAT_EQ(TKAddressListModel::readDataFromUserDefault()->getNameByTag(std::string("家"))->lat(), 39.9075f);

    // Company, picked with its coordinate; a failed geocoding of another text changes nothing.
    stack->popToRootViewAnimated(false);
    server_.clearRequests();
    home->createPoiView(TKPOIView::kTypeCompany);
    opened();
    auto company = typed("国贸");
    company->setLat(std::string("39.909"));
    company->setLng(std::string("116.4588"));
    company->setUid(std::string("bj-0006"));
    home->poiView(*picker(), company, TKPOIView::kTypeCompany);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->tUid(), std::optional<std::string>("bj-0006"));
    EXPECT_EQ(plat::RouteSearch::geocodeRequests().size(), 1u);
    advance(kPickerClose);
    ASSERT_TRUE(confirmPage());
    EXPECT_EQ(confirmPage()->innerAddrRecommendModel(), saved("公司"));
    advance(10.0);
    settle();
    EXPECT_EQ(server_.requests("p_getaddrlist").size(), 1u);
    EXPECT_EQ(TKGlobalSetting::sharedInstance()->commonAddressModel()->list().size(), 2u);
}

// An address upload that cannot reach the server says so with the network toast, as every
// failure of the home page but the unfinished-order count does.
TEST_F(HomeTextCallTest, AnUploadWithoutNetworkShowsTheNetworkToast) {
    plat::RouteSearch::setGeocodeResponder([](const plat::GeoCodeRequest&) { return std::nullopt; });
    home->createPoiView(TKPOIView::kTypeHome);
    opened();
    home->poiView(*picker(), typed("建国路88号"), TKPOIView::kTypeHome);
    PromptCenter::sharedInstance()->removeAllPrompt();
    plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; });
    ASSERT_TRUE(plat::RouteSearch::answerPendingGeocode({plat::SearchErrorNone, {"建国路88号", {39.9075, 116.4585}}}));
    settle();
    std::vector<std::string> shown;
    for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) shown.push_back(e.message.value_or("<nil>"));
    EXPECT_NE(std::find(shown.begin(), shown.end(), TKOrderViewController::kNetFailureText), shown.end());
    EXPECT_FLOAT_EQ(saved("家")->lat(), 39.9075f);
    advance(kPickerClose);
}

// The two corrections: each takes the passenger's pick as the address of his position and
// refreshes the map only once the picker has closed: the passenger's marker, or the start in
// the bubble of the text order being confirmed ("获取中" while no address is shown).
TEST_F(HomeTextCallTest, EachCorrectionActsAfterThePickerClosed) {
    struct Case {
        const char* name;
        bool recordedStart;
        bool displayKnown;
        const char* bubbleFrom;  // empty: the picked place's name
    } cases[] = {
        {"own position", false, true, ""},
        {"start of a text order", true, true, ""},
        {"start with no address shown", true, false, "获取中"},
    };
    auto manager = TKMapViewManager::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        knowAddress();
        auto setting = TKGlobalSetting::sharedInstance();
        if (c.recordedStart) {
            auto destination = std::make_shared<TKAddressModel>();
            destination->setDisplayName(std::string("国贸"));
            destination->setAddr(std::string("北京市朝阳区建国门外大街1号"));
            home->pushRealTimeOrderViewController(destination, true, false);
            advance(TKNavigationBar::kAnimationDuration);
            settle();
            ASSERT_TRUE(std::dynamic_pointer_cast<TKRecordBubble>(manager->recordTextBubble()));
            home->modifyRecordTextClicked();
        } else {
            home->modifyAddressClicked();
        }
        opened();
        ASSERT_TRUE(picker());
        EXPECT_EQ(picker()->apiAddressRecommendType(),
                  c.recordedStart ? TKPOIView::kTypeRecordedStart : TKPOIView::kTypeOwnAddress);
        ASSERT_GE(picker()->tableView()->numberOfRowsInSection(TKPOIView::kSectionReverseGeo), 1);
        if (!c.displayKnown) setting->setCurrentDisplayAddress(nullptr);
        const auto marker = manager->userAnnotation();
        const auto picked = picker()->reverseGeoCodingModel()->list()[0];
        ASSERT_TRUE(UiDriver::tapRow(*picker()->tableView(), {TKPOIView::kSectionReverseGeo, 0}));
        EXPECT_EQ(setting->getCurrentAddress(), picked->displayname());
        EXPECT_EQ(setting->currentUid(), picked->uid());
        EXPECT_EQ(manager->userAnnotation(), marker) << "nothing moves while the picker closes";
        advance(kPickerClose);
        EXPECT_EQ(picker(), nullptr);
        if (c.recordedStart) {
            EXPECT_EQ(pages(), 2u);
            auto bubble = std::dynamic_pointer_cast<TKRecordBubble>(manager->recordTextBubble());
            ASSERT_TRUE(bubble);
            const std::string expected = *c.bubbleFrom ? c.bubbleFrom : picked->displayname().value_or("?");
            // The bubble says the start with " 附近" after it.
            EXPECT_EQ(bubble->fromLabel()->text(), std::optional<std::string>(expected + " 附近"));
            stack->popToRootViewAnimated(false);
            advance(TKNavigationBar::kAnimationDuration);
        } else {
            EXPECT_EQ(pages(), 1u);
            EXPECT_NE(manager->userAnnotation(), marker);
        }
        settle();
        setting->setCurrentAddress(nullptr);
        setting->setCurrentDisplayAddress(nullptr);
    }
}
