/*
 * Asks for the passenger's address and handles the answer. updateLocationView applies the distance
 * gate, then calls currentAddress. currentAddress creates the client on first use and sends one
 * request, with doingGetAddress_ blocking a second one. Both reply callbacks clear that flag. A
 * failure schedules a single delayed retry that calls currentAddress again. A successful answer is
 * saved, posted and stored, and may pop the bubble through the delegate.
 */
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"

#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

namespace {
// Tags the pending retry so that cancelPerform can find and replace it.
constexpr const char* kRetryKey = "currentAddress";
}  // namespace

TKCurrentAddressService::TKCurrentAddressService(Passkey) {}

std::shared_ptr<TKCurrentAddressService> TKCurrentAddressService::sharedInstance() {
    return plat::Singleton<TKCurrentAddressService>::instance(
        [] { return std::make_shared<TKCurrentAddressService>(Passkey{}); });
}

void TKCurrentAddressService::setApiAccess(std::shared_ptr<TKApiAccess> api) {
    // The old client's request answers nobody now: nothing is under way on the new one.
    if (apiAccess_) apiAccess_->setDelegate({});
    doingGetAddress_ = false;
    apiAccess_ = std::move(api);
    if (apiAccess_) apiAccess_->setDelegate(weak_from_this());
}

void TKCurrentAddressService::currentAddress() {
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    OVLogVerbose("LocationInstance.coor lat = {:f}, lng = {:f}", coor.latitude, coor.longitude);
    // The client is created lazily with this service as its delegate; setApiAccess can replace it
    // later.
    if (!apiAccess_) apiAccess_ = std::make_shared<TKApiAccess>(weak_from_this());
    if (doingGetAddress_) return;
    doingGetAddress_ = true;
    // The coordinates are narrowed to single precision for the request.
    apiAccess_->getReverseGeoCodingByLat(static_cast<float>(coor.latitude), static_cast<float>(coor.longitude));
}

bool TKCurrentAddressService::updateLocationView() {
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    // A stored point counts only when both coordinates are positive, so the first call always
    // asks. Example: a stored point 80 m away returns false, and one 120 m away moves the point
    // and asks.
    if (lastUpdateCoor_.latitude > 0 && lastUpdateCoor_.longitude > 0) {
        const auto distance = static_cast<float>(
            TKMapUtils::disLon(lastUpdateCoor_.longitude, lastUpdateCoor_.latitude, coor.longitude, coor.latitude));
        if (distance < kUpdateDistance) return false;
    }
    // The point moves even if currentAddress then drops the call because a request is already in
    // flight, so that position is not asked for until the next 100 m.
    lastUpdateCoor_ = coor;
    currentAddress();
    return true;
}

void TKCurrentAddressService::retryLater() {
    plat::RunLoop& loop = plat::RunLoop::main();
    // Cancelling the earlier retry keeps at most one pending, so repeated failures do not stack
    // retries.
    loop.cancelPerform(this, kRetryKey);
    const std::weak_ptr<TKCurrentAddressService> weak = weak_from_this();
    loop.performAfter(
        kRetryDelay,
        [weak] {
            // If the service is gone when the delay ends, the retry is skipped.
            if (auto self = weak.lock()) self->currentAddress();
        },
        this, kRetryKey);
}

void TKCurrentAddressService::tkApiAccessReverseGeoCodingModel(TKApiAccess&, Ptr<TKReverseGeoCodingModel> model) {
    // The flag is cleared first, so the retry, or any new call, can send again.
    doingGetAddress_ = false;
    if (!model || model->errorCode() != 0) {
        retryLater();
        return;
    }
    const std::optional<std::string>& city = model->city();
    auto setting = TKGlobalSetting::sharedInstance();
    setting->saveCurrentAddress(model, city);
    plat::NotificationCenter::defaultCenter().post(kNotificationGetCurrentCity,
                                                   city ? plat::Value(*city) : plat::Value());
    auto& defaults = plat::UserDefaults::standard();
    // With no city, the stored default is left as it was; the notification then carries an empty
    // value.
    if (city) defaults.setString(kCurrentCityKey, city);
    defaults.synchronize();

    auto delegate = delegate_.lock();
    // The bubble pops only when the delegate is still alive, the map is idle and isRecord is
    // false.
    if (!delegate || delegate->currentAddressMapState() != TKMapState::Idle || setting->isRecord()) return;
    // launchTiming is true only for the first answer that gets past the check above.
    const bool launchTiming = !launchTimingDone_;
    launchTimingDone_ = true;
    delegate->currentAddressShowBubble(launchTiming);
}

// A transport failure waits like an error reply: retried at once, the requests would follow one
// another back to back while the network is down, each adding to the exception log.
void TKCurrentAddressService::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&,
                                                               int type) {
    // Failures of other request types are ignored and leave the flag set.
    if (type != TKApiRequestType::kReverseGeoCoding) return;
    doingGetAddress_ = false;
    retryLater();
}
