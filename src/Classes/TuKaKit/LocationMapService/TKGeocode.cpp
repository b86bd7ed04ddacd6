/*
 * Turns a search text into a coordinate. create makes the object, then its client with the object
 * as delegate. geocodeWithKey records the text and sends the place search. Both the reply and the
 * failure callback write a record to the saved log, then end in at most one delegate call: success
 * with the first place, or failure.
 */
#include "Classes/TuKaKit/LocationMapService/TKGeocode.h"

#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "orvan-framework/Library/OVExtension.h"
// The record class of the log shares its name with the trace macro: declare it first.
#include "orvan-framework/Library/OVLoger.h"

namespace {

constexpr std::int32_t kNormalLog = 0;
// The lines the saved records have always named for the reply and the failure.
constexpr std::int32_t kReplyLogLine = 64;
constexpr std::int32_t kFailureLogLine = 81;

void savedLog(const std::string& text, const char* function, std::int32_t line) {
    // The record carries this file's name, the given function and the fixed line.
    OVLoger::GetInstance()->addLog(text, __FILE__, function, line, kNormalLog, true);
}

std::string errorDescription(const std::optional<plat::HttpError>& error) {
    // Example: an error with code 404 and message x reads: Error Code=404 "x".
    if (!error) return "(null)";
    return "Error Code=" + std::to_string(error->code()) + " \"" + error->message + "\"";
}

}  // namespace

std::shared_ptr<TKGeocode> TKGeocode::create() {
    auto geocode = std::make_shared<TKGeocode>(Passkey{});
    // The client is made only after the shared pointer exists, so it can receive the geocode as
    // its delegate.
    geocode->apiAccess_ = std::make_shared<TKApiAccess>(geocode);
    return geocode;
}

TKGeocode::~TKGeocode() {
    delegate_.reset();
    if (apiAccess_) apiAccess_->setDelegate({});
}

void TKGeocode::geocodeWithKey(const std::optional<std::string>& key, const std::optional<std::string>& city) {
    // The key is replaced before sending, so a late reply to an earlier search is reported with
    // the newest key.
    searchKey_ = key;
    apiAccess_->placeSearchQuery(key, city, false);
}

void TKGeocode::tkApiAccessPlaceSearchModel(TKApiAccess&, Ptr<TKAddrRecommendListModel> model) {
    savedLog("tkApiAccess placeSearchModel=" + (model ? model->description() : std::string("(null)")),
             __func__, kReplyLogLine);
    auto delegate = delegate_.lock();
    // Any unmet condition goes to reportFailure, including a live delegate that does not answer
    // success; that delegate may still get the failure call.
    if (model && model->errorCode() == 0 && !model->list().empty() && delegate && delegate->answersGeocodeSuccess()) {
        const auto& place = model->list().front();
        // The server's texts read in single precision, as the coordinate has always been.
        const TKCoordinate coor{static_cast<double>(textFloatValue(place->lat().value_or(""))),
                                static_cast<double>(textFloatValue(place->lng().value_or("")))};
        delegate->geocodeSuccessWithSearch(*this, searchKey_, coor);
        return;
    }
    reportFailure();
}

void TKGeocode::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error, int) {
    savedLog("tkApiAccess failWithError=" + errorDescription(error), __func__,
             kFailureLogLine);
    reportFailure();
}

void TKGeocode::reportFailure() {
    auto delegate = delegate_.lock();
    // Nothing is reported when the delegate is gone or does not answer failure.
    if (delegate && delegate->answersGeocodeFailed()) delegate->geocodeFailedWithSearch(*this, searchKey_);
}
