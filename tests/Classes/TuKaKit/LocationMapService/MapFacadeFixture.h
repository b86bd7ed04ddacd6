#pragma once
// The map facade on a window of its own, with the passenger and the driver placed by hand.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "support/PlatformTest.h"
#include "support/UiDriver.h"
#include "platform/foundation/Settings.h"

namespace tuka::test {

// Metres per degree of latitude on the facade's sphere (radius 6378700 m).
// Where the passenger stands in these tests: central Beijing.
inline const TKCoordinate kPassenger{39.9087, 116.3975};

// The tables below list the numbers of the declaration table.
inline TKOrderType asOrderType(int n) { return static_cast<TKOrderType>(n); }
inline TKMapState asMapState(int n) { return static_cast<TKMapState>(n); }

inline double degreesForMetres(double metres) { return metres / (6378700.0 * M_PI / 180.0); }

class MapFacadeTest : public PlatformTest {
public:
    void SetUp() override {
        PlatformTest::SetUp();
        // Requests the facade makes on its own go nowhere unless a test runs a server.
        plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; });
        window = plat::Window::create();
        window->makeKeyAndVisible();
        map = manager->mapView();
        recorder = std::make_shared<Recorder>(manager);
        map->setDelegate(recorder);
        window->addSubview(map);
        runUntilIdle();
    }
    void TearDown() override {
        manager->removeMapview();
        window.reset();
        plat::Settings::update([](plat::Settings& s) { s.apiBase = ""; });
        PlatformTest::TearDown();
    }

    static void placePassenger(TKCoordinate c) { LocationService::sharedInstance()->setCoor(c); }
    static void placeDriver(double latitude, double longitude) {
        auto status = TKOrderStatusModel::parseDataFromJson(plat::Value::object());
        auto pos = TKOrderStatusPosModel::parseDataFromJson(plat::Value{{"lat", latitude}, {"lng", longitude}});
        ASSERT_TRUE(status && pos);
        status->setPos(pos);
        TKGlobalSetting::sharedInstance()->setOrderStatus(status);
    }
    // The position as the facade reads it: single precision, widened.
    static plat::Coordinate2D driverAsRead(double latitude, double longitude) {
        return {static_cast<float>(latitude), static_cast<float>(longitude)};
    }

    // Stands between the map and the facade and notes the pending camera step after each
    // ended region change.
    struct Recorder : plat::MapViewDelegate {
        explicit Recorder(std::shared_ptr<TKMapViewManager> m) : manager(std::move(m)) {}
        plat::AnnotationViewPtr mapViewViewForAnnotation(plat::MapView& map, const plat::AnnotationPtr& a) override {
            return manager->mapViewViewForAnnotation(map, a);
        }
        plat::OverlayViewPtr mapViewViewForOverlay(plat::MapView& map, const plat::OverlayPtr& o) override {
            return manager->mapViewViewForOverlay(map, o);
        }
        void mapViewRegionDidChangeAnimated(plat::MapView& map, bool animated) override {
            manager->mapViewRegionDidChangeAnimated(map, animated);
            steps.push_back(manager->animateType());
        }
        void mapViewDidSelectAnnotationView(plat::MapView& map, const plat::AnnotationViewPtr& v) override {
            manager->mapViewDidSelectAnnotationView(map, v);
        }
        void mapViewDidDeselectAnnotationView(plat::MapView& map, const plat::AnnotationViewPtr& v) override {
            manager->mapViewDidDeselectAnnotationView(map, v);
        }
        void mapViewOnClickedMapBlank(plat::MapView& map, plat::Coordinate2D c) override {
            manager->mapViewOnClickedMapBlank(map, c);
        }
        std::shared_ptr<TKMapViewManager> manager;
        std::vector<int> steps;
    };

    // Runs the clock until the map has settled; answers the pending camera step after each
    // ended region change since the last call (one entry per report).
    // Reports that came before (inside a drag, say) count too.
    std::vector<int> runChain() {
        advance(3);
        return std::exchange(recorder->steps, {});
    }

    std::vector<PointAnnotationPtr> annotationsOfType(int type) const {
        std::vector<PointAnnotationPtr> out;
        for (const auto& a : map->annotations())
            if (auto p = std::dynamic_pointer_cast<PointAnnotation>(a); p && p->annotationType() == type)
                out.push_back(p);
        return out;
    }

    std::shared_ptr<TKMapViewManager> manager = TKMapViewManager::sharedInstance();
    std::shared_ptr<plat::Window> window;
    plat::MapViewPtr map;
    std::shared_ptr<Recorder> recorder;
};

}  // namespace tuka::test
