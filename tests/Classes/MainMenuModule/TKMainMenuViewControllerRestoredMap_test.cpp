// An order brought back by the home page after the process was killed shows the map as its page
// showed it before the kill: a real-time order taken through the wait for responses on the dev
// server, the process's memory dropped (the map and its facade with it), then home's first
// appearance on the same sandbox.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../WaitResponseModules/WaitPageFixture.h"
#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "platform/foundation/Services.h"

namespace {

using tuka::test::UiDriver;

struct Camera {
    plat::Coordinate2D center;
    plat::CoordinateSpan span;
    float zoom = 0;
};

class RestoredMapTest : public tuka::test::WaitPageTest {
protected:
    void SetUp() override {
        WaitPageTest::SetUp();
        plat::UserDefaults::standard().setInteger(TKMainMenuViewController::kGuideCountKey, 2);
        TKCurrentAddressService::sharedInstance()->setApiAccess(std::make_shared<TKApiAccess>());
        placeMap();
    }
    void TearDown() override {
        homePage.reset();
        auto& defaults = plat::UserDefaults::standard();
        for (const char* key : {"TK_kCrashSign", "TK_kOrderMapView"}) defaults.remove(key);
        defaults.remove(TKMainMenuViewController::kGuideCountKey);
        TKOrderHelper::removeCrashOrder();
        WaitPageTest::TearDown();
    }
    // The one map under the pages, as the home container places it.
    void placeMap() {
        auto map = TKMapViewManager::sharedInstance()->mapView();
        map->setFrame({0, 44, 320, host->bounds().height() - 44});
        host->insertSubview(map, 0);
    }
    static Camera camera() {
        const auto& map = TKMapViewManager::sharedInstance()->mapView();
        return {map->centerCoordinate(), map->region().span, map->zoomLevel()};
    }
    // The passenger calls with two taxis listed around, the farther 1.5 km away, and a driver
    // takes the order: the wait for the taxi, reached through the order flow.
    void takeOrder() {
        stack->popToRootViewAnimated(false);
        advance(TKNavigationBar::kAnimationDuration);
        std::vector<std::shared_ptr<TKDriverModel>> taxis;
        for (const double metres : {600.0, 1500.0}) {
            auto taxi = std::make_shared<TKDriverModel>();
            taxi->setLat(static_cast<float>(kLat + metres / 111195.0));
            taxi->setLng(static_cast<float>(kLng));
            taxis.push_back(taxi);
        }
        TKMapViewManager::sharedInstance()->updateDrivers(taxis, true);
        advance(1);
        server.withWorld([](tuka::dev::World& world) { world.takeAtPoll = 1; });
        restartWait();
        for (int i = 0; i < 10 && !top<TKRealTimeWaitTaxiViewController>(); ++i) tick();
        ASSERT_TRUE(top<TKRealTimeWaitTaxiViewController>());
        advance(2);  // the camera's steps
    }
    // The process ends at once: nothing of it stays but its files and defaults. The next one
    // starts on the same sandbox and its home page appears.
    void killAndStart() {
        page.reset();
        stack.reset();
        root.reset();
        TKMapViewManager::sharedInstance()->removeMapview();
        plat::Singleton<TKMapViewManager>::replace(nullptr);
        setting->setOrderStatus(nullptr);
        setting->saveOrderOid(std::nullopt);
        LocationService::sharedInstance()->setCoor({});
        placeMap();
        homePage = TKMainMenuViewController::create(host, {});
        stack = TKNavigationBar::create(homePage, host);
        host->addSubview(stack->navigationBarView());
        settle();
        advance(2);
    }

    std::shared_ptr<TKMainMenuViewController> homePage;
};

void expectSameView(const Camera& restored, const Camera& before) {
    EXPECT_NEAR(restored.center.latitude, before.center.latitude, 1e-5);
    EXPECT_NEAR(restored.center.longitude, before.center.longitude, 1e-5);
    EXPECT_NEAR(restored.span.latitudeDelta, before.span.latitudeDelta, before.span.latitudeDelta * 0.01);
    EXPECT_NEAR(restored.span.longitudeDelta, before.span.longitudeDelta, before.span.longitudeDelta * 0.01);
    EXPECT_NEAR(restored.zoom, before.zoom, 0.01);
}

}  // namespace

// Killed on 等待接驾: the restarted client's wait frames the taxi's approach at the street level
// the wait had, although no nearby taxis were listed in the new process.
TEST_F(RestoredMapTest, WaitForTheTaxiKeepsItsStreetLevelAcrossAKill) {
    takeOrder();
    const Camera before = camera();
    EXPECT_GT(before.zoom, 15);

    killAndStart();
    ASSERT_TRUE(top<TKRealTimeWaitTaxiViewController>());
    expectSameView(camera(), before);
}

// Killed on 支付与评价 after boarding: the restarted evaluation page shows the map as it was.
TEST_F(RestoredMapTest, EvaluationPageKeepsItsViewAcrossAKill) {
    takeOrder();
    ASSERT_TRUE(UiDriver::tapText("我已上车"));
    advance(0.5);
    ASSERT_TRUE(UiDriver::tapText("确认上车"));
    advance(2);
    ASSERT_TRUE(top<TKEvaluateDriverViewController>());
    const Camera before = camera();

    killAndStart();
    ASSERT_TRUE(top<TKEvaluateDriverViewController>());
    expectSameView(camera(), before);
}
