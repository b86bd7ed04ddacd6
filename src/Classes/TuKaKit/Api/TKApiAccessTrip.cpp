// The trip: boarding, ending early, rating and complaints, the taxis around the passenger or
// along a route, and the driver's page.
#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKDriverDetailModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"

using tkapi::coordinateText;
using tkapi::intText;

namespace {

// A plain reply (the envelope only) handed to one callback of the delegate.
template <auto Callback>
void deliverRequestModel(TKApiAccess& self, const plat::Value& reply) {
    // Callback is a pointer to a member of TKApiAccessDelegate, called on the locked delegate. For
    // example, deliverRequestModel<&TKApiAccessDelegate::tkApiAccessSetOnCarModel> calls that
    // method. If the delegate is gone, the reply is dropped.
    auto model = TKRequestModel::parseDataFromJson(reply);
    if (auto delegate = self.delegate().lock()) ((*delegate).*Callback)(self, model);
}

void setPair(plat::Value& params, float lat, float lng, const char* latKey, const char* lngKey) {
    // A pair that fails the check writes neither key, so the server never gets half a pair.
    if (!TKGlobal::isValidCoor2D(lat, lng)) return;
    params[latKey] = coordinateText(lat);
    params[lngKey] = coordinateText(lng);
}

}  // namespace

void TKApiAccess::setOnCarForOid(const Text& oid) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, TKSharedState::current()->getPassengerToken(), "token");
    safeSetValue(params, oid, "oid");
    startRequest(postDataWithPost(params, "p_setoncar"), TKApiRequestType::kSetOnCar,
                 deliverRequestModel<&TKApiAccessDelegate::tkApiAccessSetOnCarModel>);
}

void TKApiAccess::terminateOrderByToken(const Text& token, const Text& oid, int type, const Text& content) {
    plat::Value params = plat::Value::object();
    // The complaint type is always sent; the token and oid go through safeSetValue.
    params["pcomplainttype"] = intText(type);
    safeSetValue(params, token, "token");
    safeSetValue(params, oid, "oid");
    // When content is absent, no pcomplaint key is sent.
    if (content) {
        std::string remark;
        // Only '\n' is removed, and the result is then passed through trim. For example, "late\n
        // driver\n" becomes "late driver" before trim.
        for (char c : *content)
            if (c != '\n') remark.push_back(c);
        params["pcomplaint"] = trim(remark);
    }
    startRequest(postDataWithPost(params, "p_terminateorder"), TKApiRequestType::kTerminateOrder,
                 deliverRequestModel<&TKApiAccessDelegate::tkApiAccessTerminateOrderModel>);
}

void TKApiAccess::commentByToken(const Text& token, const Text& oid, int score, const Text& content) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, token, "token");
    safeSetValue(params, oid, "oid");
    params["score1"] = intText(score);
    // Text that fails isValidText leaves the content key out altogether.
    if (tkapi::isValidText(content)) params["content"] = *content;
    startRequest(postDataWithPost(params, "p_comment"), TKApiRequestType::kComment,
                 deliverRequestModel<&TKApiAccessDelegate::tkApiAccessCommentModel>);
}

void TKApiAccess::complaintByToken(const Text& token, const Text& oid, int type, const Text& content) {
    plat::Value params = plat::Value::object();
    params["type"] = intText(type);
    safeSetValue(params, token, "token");
    safeSetValue(params, oid, "oid");
    // Unlike terminateOrderByToken, the content is passed as given, with its newlines kept.
    safeSetValue(params, content, "content");
    startRequest(postDataWithPost(params, "p_complaint"), TKApiRequestType::kComplaint,
                 deliverRequestModel<&TKApiAccessDelegate::tkApiAccessComplaintModel>);
}

void TKApiAccess::getNearByDriversByLat(float lat, float lng) {
    plat::Value params = plat::Value::object();
    // These coordinates are sent without the isValidCoor2D check that getDriversByLat1 applies.
    params["lat"] = coordinateText(lat);
    params["lng"] = coordinateText(lng);
    plat::HttpRequestPtr request = postDataWithGet(params, "p_nearbydrivers", false);
    // The request carries the parameters as user info, and the callback below captures its own
    // copy of them as asked.
    request->setUserInfo(params);
    startRequest(request, TKApiRequestType::kNearByDrivers,
                 [asked = params](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKNearByDriversModel::parseDataFromJson(reply);
                     // The reply tells the point it was asked about.
                     if (model) {
                         // A key that is missing reads as 0.
                         model->setLat(floatValueForKey(asked, "lat", 0));
                         model->setLng(floatValueForKey(asked, "lng", 0));
                     }
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGetNearByDriversModel(self, model);
                 });
}

void TKApiAccess::getDriversByLat1(float lat1, float lng1, float lat2, float lng2, int area) {
    plat::Value params = plat::Value::object();
    // The area is always sent; either corner may be left out by setPair.
    params["area"] = intText(area);
    setPair(params, lat1, lng1, "lat1", "lng1");
    setPair(params, lat2, lng2, "lat2", "lng2");
    plat::HttpRequestPtr request = postDataWithGet(params, "p_getdrivers", true);
    request->setUserInfo(params);
    startRequest(request, TKApiRequestType::kDrivers, [](TKApiAccess& self, const plat::Value& reply) {
        // The reply uses the same model type as the nearby-drivers reply, but no point is stored
        // on it.
        auto model = TKNearByDriversModel::parseDataFromJson(reply);
        if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGetDriversModel(self, model);
    });
}

void TKApiAccess::getDriverDetailWithID(const Text& driverId, int page) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, driverId, "did");
    params["page"] = intText(page);
    safeSetValue(params, TKSharedState::current()->getPassengerToken(), "token");
    startRequest(postDataWithGet(params, "p_getdriverinfo", false), TKApiRequestType::kDriverDetail,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     // The model is parsed as TKDriverDetailModel and held through the base
                     // pointer, which is the type the delegate callback receives.
                     std::shared_ptr<TKRequestModel> model = TKDriverDetailModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessDriverDetailModel(self, model);
                 });
}
