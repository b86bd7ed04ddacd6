#pragma once
// The process-wide source of the passenger's position. It keeps the location hardware mostly
// off: a repeating 3.0-s timer asks for updates and the first fix or failure stops them again.
// An accepted fix is kept as reported (standardCoor, WGS-84) and in the map's coordinate system
// (coor), and announced by "kLocationSucced"; failures are announced by "kLocationFailed" with
// the error (LocationError::toValue()) as object. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"
#include "Classes/TuKaKit/LocationMapService/TKMapUtils.h"
#include "platform/device/LocationManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/map/MapCoordinates.h"

inline constexpr const char* kLocationSucced = "kLocationSucced";
inline constexpr const char* kLocationFailed = "kLocationFailed";
inline constexpr const char* kHeadingChanged = "kHeadingChanged";

class LocationService : public TKLocationSource,
                        public plat::LocationManagerDelegate,
                        public std::enable_shared_from_this<LocationService> {
public:
    struct HeadingData {
        double magneticHeading = 0;
        double trueHeading = 0;
        double x = 0, y = 0, z = 0;
    };

    // Made on first use and never destroyed.
    static std::shared_ptr<LocationService> sharedInstance();
    ~LocationService() override;

    // Both coordinates of coor above 0.1: before the first fix it is 0,0.
    bool checkValidCoor() const override;

    void startHeadingUpdate();
    // The timer's action: asks for location updates unless the application is in the background.
    void startLocationGPSUpdate();
    void startLocationMiniUpdate();
    void stopHeadingUpdate();
    void stopLocationGPSUpdate();
    void stopLocationMiniUpdate();
    // (Re)starts the duty cycle with a fresh timer that fires at once; at most one runs.
    void startAllLocationChange();
    void stopAllLocationChange();

    // Location services are on and this application was not refused (last error code not 1).
    bool locationServicesEnabled() const override;

    TKCoordinate coor() const override { return coor_; }
    void setCoor(TKCoordinate v) { coor_ = v; }
    TKCoordinate standardCoor() const { return standardCoor_; }
    void setStandardCoor(TKCoordinate v) { standardCoor_ = v; }
    const HeadingData& headingData() const { return headingData_; }
    void setHeadingData(const HeadingData& v) { headingData_ = v; }
    const plat::TimerPtr& locateTimer() const { return locateTimer_; }
    void setLocateTimer(plat::TimerPtr v) { locateTimer_ = std::move(v); }
    // When the last fix was accepted.
    const std::optional<plat::Date>& lastDate() const { return lastDate_; }
    void setLastDate(std::optional<plat::Date> v) { lastDate_ = v; }
    // Code of the last error of the location domain; a fix does not clear it.
    std::int32_t CLErrorCode() const { return CLErrorCode_; }
    void setCLErrorCode(std::int32_t v) { CLErrorCode_ = v; }

    // The location manager's callbacks.
    void didUpdateToLocation(plat::LocationManager&, const plat::Location& newLocation,
                             const std::optional<plat::Location>& oldLocation) override;
    void didFailWithError(plat::LocationManager&, const plat::LocationError& error) override;
    void didUpdateHeading(plat::LocationManager&, const plat::Heading& heading) override;

private:
    LocationService() = default;
    void init();

    std::shared_ptr<plat::LocationManager> locationManager_;
    plat::TimerPtr locateTimer_;
    std::optional<plat::Date> lastDate_;
    std::int32_t CLErrorCode_ = 0;
    TKCoordinate coor_;
    TKCoordinate standardCoor_;
    // The last fix converted and where it lands on the map: a passenger at rest reports the
    // same fix every cycle.
    struct Conversion {
        plat::Coordinate2D fix, onMap;
        plat::MapCoordinateSystem system;
    };
    std::optional<Conversion> lastConversion_;
    HeadingData headingData_;
};
