#pragma once
// The passenger's current address, asked of the operator's server ("p_reversegeocoding") for
// the position of LocationService: at most one request at a time, again after every move of
// 100 m, and retried 1.0 s after any failure until an answer comes. An answer goes into the
// shared state, is announced as "NotificationGetCurrentCity" (object: the city) and stored under
// the user default "current_city"; on the home page the map facade, registered as the
// delegate, pops the address bubble. One instance; main thread only.
#include <memory>
#include <optional>

#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/DataCenter/TKOrderType.h"
#include "Classes/TuKaKit/LocationMapService/TKMapUtils.h"

class TKApiAccess;

// What the home page's map offers for the address bubble. The map facade registers itself.
class TKCurrentAddressDelegate {
public:
    virtual ~TKCurrentAddressDelegate() = default;
    // The map's state; the bubble pops only on the home page (idle).
    virtual TKMapState currentAddressMapState() = 0;
    // Shows the bubble over the passenger with the address just saved. launchTiming is set
    // once per process, on the first answer that gets here: the facade then ends the launch
    // timing.
    virtual void currentAddressShowBubble(bool launchTiming) = 0;
};

class TKCurrentAddressService : public TKApiAccessDelegate,
                                public std::enable_shared_from_this<TKCurrentAddressService> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kNotificationGetCurrentCity = "NotificationGetCurrentCity";
    static constexpr const char* kCurrentCityKey = "current_city";
    static constexpr double kRetryDelay = 1.0;       // seconds
    static constexpr float kUpdateDistance = 100.0f; // metres

    explicit TKCurrentAddressService(Passkey);
    static std::shared_ptr<TKCurrentAddressService> sharedInstance();

    // One request for the current position, unless one is in flight (then dropped).
    void currentAddress();
    // The 100-m rule, run on every accepted fix: asks for the address when no request point
    // is stored yet, or when the position lies 100 m or more from the last request point,
    // which then moves there. Answers whether it asked.
    bool updateLocationView();

    std::weak_ptr<TKCurrentAddressDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKCurrentAddressDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TKApiAccess> apiAccess() const { return apiAccess_; }
    // A new client: the old one's request, if any, is forgotten.
    void setApiAccess(std::shared_ptr<TKApiAccess> api);
    bool doingGetAddress() const { return doingGetAddress_; }
    TKCoordinate lastUpdateCoor() const { return lastUpdateCoor_; }
    void setLastUpdateCoor(TKCoordinate c) { lastUpdateCoor_ = c; }

    void tkApiAccessReverseGeoCodingModel(TKApiAccess& api, Ptr<TKReverseGeoCodingModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error,
                                          int type) override;

private:
    void retryLater();

    std::shared_ptr<TKApiAccess> apiAccess_;
    std::weak_ptr<TKCurrentAddressDelegate> delegate_;
    bool doingGetAddress_ = false;
    bool launchTimingDone_ = false;
    TKCoordinate lastUpdateCoor_;
};
