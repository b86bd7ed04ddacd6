// Common addresses, address suggestions, places and geocoding.
#include <string>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKEditAddrModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"
// The record class of the log shares its name with the trace macro: declare it first.
#include "orvan-framework/Library/OVLoger.h"
#include "orvan-framework/Library/OVLogTool.h"

namespace {

// The text when it has at least one character, else the fallback.
std::string textOr(const std::optional<std::string>& text, const char* fallback) {
    // Uses TKGlobal::isValidString, so an empty text also falls back: an empty cityID becomes "0".
    return TKGlobal::isValidString(text) ? *text : std::string(fallback);
}

const char* flagText(bool flag) {
    return flag ? "1" : "0";
}

// The persistent log masks token-like values of every saved text itself.
void savedLog(const std::string& text, const char* function, int line, std::int32_t type) {
    OVLoger::GetInstance()->addLog(text, __FILE__, function, line, type, true);
}

// These levels are passed to addLog. kErrorLog is used only for the 101 reverse-geocoding case,
// and edit-address failures are logged at kNormalLog.
constexpr std::int32_t kNormalLog = 0;
constexpr std::int32_t kErrorLog = 3;

std::string errorDescription(const plat::HttpError& error) {
    // Example: an error with code 7 and message "timeout" gives Error Code=7 "timeout".
    return "Error Code=" + std::to_string(error.code()) + " \"" + error.message + "\"";
}

// What a place suggestion and a place search both send.
plat::Value placeQueryParams(const std::optional<std::string>& query, const std::optional<std::string>& city,
                             bool filter) {
    plat::Value params = plat::Value::object();
    // Suggestions and searches send the passenger token, not the passenger user token used for
    // recommendations.
    safeSetValue(params, TKSharedState::current()->getPassengerToken(), "token");
    safeSetValue(params, city, "city");
    safeSetValue(params, query, "query");
    // filter becomes "1" or "0".
    params["filter"] = flagText(filter);
    return params;
}

}  // namespace

// ---- Common addresses ----

void TKApiAccess::editAddrByToken(const Text& token, const Text& name, const Text& displayName, const Text& addr,
                                  TKCoordinate coor, int cotype, const Text& uid, const Text& cityID) {
    // Posts "p_editaddr". The parameters double as userInfo, so the completion can read the
    // address name back from the request instead of capturing it.
    plat::Value params = plat::Value::object();
    safeSetValue(params, token, "token");
    safeSetValue(params, displayName, "displayname");
    safeSetValue(params, name, "name");
    safeSetValue(params, addr, "addr");
    params["lat"] = tkapi::coordinateText(coor.latitude);
    params["lng"] = tkapi::coordinateText(coor.longitude);
    safeSetValue(params, uid, "uid");
    safeSetValue(params, cityID, "cityid");
    params["cotype"] = tkapi::intText(cotype);

    plat::HttpRequestPtr request = postDataWithPost(params, "p_editaddr");
    request->setUserInfo(params);
    // Written out here rather than through startRequest: both outcomes are logged, and the reply
    // takes its tag from the request.
    const ClientRef ref = selfRef();
    // Holds only a client reference. If the client is gone when the reply arrives, nothing is
    // parsed, logged or reported.
    request->setCompletionBlock([ref](const plat::HttpRequestPtr& r) {
        TKApiAccess* self = ref.get();
        if (!self) return;
        auto model = TKEditAddrModel::parseDataFromJson(decodedReply(*r));
        // The model is tagged with the "name" that was sent, so the delegate can tell which common
        // address the answer belongs to.
        if (model) model->setTag(stringValueForKey(r->userInfo(), "name", std::nullopt, 2));
        // The raw response text is logged on every completion, before the delegate is called.
        savedLog(r->responseString(), "editAddrByToken", __LINE__, kNormalLog);
        if (auto delegate = self->delegate().lock()) delegate->tkApiAccessEditAddrModel(*self, model);
    });
    request->setFailedBlock([ref](const plat::HttpRequestPtr& r) {
        TKApiAccess* self = ref.get();
        if (!self) return;
        // The failure is logged in the form of errorDescription and then reported with the
        // kEditAddr type.
        savedLog(errorDescription(r->error()), "editAddrByToken", __LINE__, kNormalLog);
        if (auto delegate = self->delegate().lock())
            delegate->tkApiAccessFailWithErrorWithType(*self, r->error(), TKApiRequestType::kEditAddr);
    });
    startTracked(request);
}

void TKApiAccess::getAddrListByToken(const Text& token) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, token, "token");
    startRequest(postDataWithPost(params, "p_getaddrlist"), TKApiRequestType::kAddrList,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKAddressListModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGetAddrListModel(self, model);
                 });
}

// Addresses are removed by name; no uid or coordinate is sent.
void TKApiAccess::removeAddressByToken(const Text& token, const Text& name) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, token, "token");
    safeSetValue(params, name, "name");
    startRequest(postDataWithPost(params, "p_removeaddr"), TKApiRequestType::kRemoveAddr,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKRequestModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessRemoveAddrModel(self, model);
                 });
}

// ---- Suggestions and places ----

void TKApiAccess::getAddrRecommendByArea(int area, int qtype, const Text& from, const Text& to,
                                         const Text& setupTime) {
    plat::Value params = plat::Value::object();
    // Uses the shared user token, and the position is always added.
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");
    params["area"] = tkapi::intText(area);
    params["qtype"] = tkapi::intText(qtype);
    tkapi::setPosition(params);
    // from and to are always present, as "" when missing, whereas setuptime is passed through
    // safeSetValue.
    params["from"] = textOr(from, "");
    params["to"] = textOr(to, "");
    safeSetValue(params, setupTime, "setuptime");
    startRequest(postDataWithGet(params, "p_addrrecommend", true), TKApiRequestType::kAddrRecommend,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKAddrRecommendListModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessAddrRecommend(self, model);
                 });
}

void TKApiAccess::placeSuggestionQuery(const Text& query, const Text& city, bool filter,
                                       const std::optional<plat::Date>& date) {
    // The same first step as placeSearchQuery, taken before any parameters are built.
    cancelPoiViewRequest();
    plat::Value params = placeQueryParams(query, city, filter);

    plat::HttpRequestPtr request = postDataWithGet(params, "p_placesuggestion", true);
    // Only a dated suggestion is tagged: it can be cancelled and its answer carries the query
    // and the date, so that a stale answer can be told from the latest.
    Text taggedQuery;
    if (date) {
        plat::Value userInfo = plat::Value::object();
        userInfo["date"] = date->seconds;
        userInfo[kApiRequestType] = TKApiRequestType::kPlaceSuggestion;
        safeSetValue(userInfo, query, "query");
        request->setUserInfo(userInfo);
        // Without a date, taggedQuery stays unset and the request gets no userInfo, so the undated
        // answer's model receives an unset query.
        taggedQuery = query;
    }
    startRequest(request, TKApiRequestType::kPlaceSuggestion,
                 [taggedQuery, date](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKAddrRecommendListModel::parseDataFromPlaceSuggestionResult(reply, std::nullopt);
                     if (model) model->setQuery(taggedQuery);
                     // The date goes back exactly as it was given, nullopt for an undated
                     // suggestion.
                     if (auto delegate = self.delegate().lock())
                         delegate->tkApiAccessPlaceSuggestionModelDate(self, model, date);
                 });
}

void TKApiAccess::placeSearchQuery(const Text& query, const Text& city, bool filter) {
    cancelPoiViewRequest();
    plat::Value params = placeQueryParams(query, city, filter);

    plat::HttpRequestPtr request = postDataWithGet(params, "p_placesearch", true);
    // The parameters become the userInfo. The handler also captures the query by value and sets it
    // on the parsed model.
    request->setUserInfo(params);
    startRequest(request, TKApiRequestType::kPlaceSearch, [query](TKApiAccess& self, const plat::Value& reply) {
        auto model = TKAddrRecommendListModel::parseDataFromPlaceSearchResultList(reply, std::nullopt);
        if (model) model->setQuery(query);
        if (auto delegate = self.delegate().lock()) delegate->tkApiAccessPlaceSearchModel(self, model);
    });
}

void TKApiAccess::placeSearchLogWithSourceType(const Text& sourceType, int orderType, const Text& query,
                                               const Text& inputtext, float lat, float lng, float selLat,
                                               float selLng, int addressType, const Text& displayName,
                                               const Text& address, const Text& cityID, const Text& tag,
                                               const Text& runtime, int /*selectId*/, const Text& isHand) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, sourceType, "sourcetype");
    params["ordertype"] = tkapi::intText(orderType);
    params["addrtype"] = tkapi::intText(addressType);
    safeSetValue(params, displayName, "displayname");
    safeSetValue(params, address, "address");
    safeSetValue(params, tag, "tag");
    safeSetValue(params, runtime, "runtime");
    safeSetValue(params, isHand, "is_hand");
    safeSetValue(params, TKSharedState::current()->phoneNumber(), "phone");
    // A missing or empty city id is sent as "0".
    params["city_id"] = textOr(cityID, "0");
    // Each coordinate pair is sent only when TKGlobal::isValidCoor2D accepts it, so an unchosen
    // selection sends no sel_lat or sel_lng.
    if (TKGlobal::isValidCoor2D(lat, lng)) {
        params["lat"] = tkapi::coordinateText(lat);
        params["lng"] = tkapi::coordinateText(lng);
    }
    if (TKGlobal::isValidCoor2D(selLat, selLng)) {
        params["sel_lat"] = tkapi::coordinateText(selLat);
        params["sel_lng"] = tkapi::coordinateText(selLng);
    }
    // query is always present, as "" when absent, whereas inputtext is passed through
    // safeSetValue.
    params["query"] = query.value_or("");
    safeSetValue(params, inputtext, "inputtext");
    // This report names the device by its push token, not by the passenger token.
    safeSetValue(params, tkapi::pushTokenIfComplete(), "token");
    // A report: nobody hears of its reply or failure.
    startRequest(postDataWithGet(params, "p_noticeaddress", true), std::nullopt,
                 [](TKApiAccess&, const plat::Value&) {});
}

// ---- Reverse geocoding ----

void TKApiAccess::getReverseGeoCodingByLat(float lat, float lng) {
    // Issues a GET to "p_reversegeocoding" with the given point and the phone number. Its own
    // completion and failure blocks do not go through startRequest.
    plat::Value params = plat::Value::object();
    params["lat"] = tkapi::coordinateText(lat);
    params["lng"] = tkapi::coordinateText(lng);
    safeSetValue(params, TKSharedState::current()->phoneNumber(), "phone");

    plat::HttpRequestPtr request = postDataWithGet(params, "p_reversegeocoding", true);
    const ClientRef ref = selfRef();
    request->setCompletionBlock([ref](const plat::HttpRequestPtr& r) {
        TKApiAccess* self = ref.get();
        if (!self) return;
        auto model = TKReverseGeoCodingModel::parseDataFromJson(decodedReply(*r));
        // An answer with error code 101 logs the request URL at the error level. The model, null
        // or not, still goes to the delegate.
        if (model && model->errorCode() == 101) savedLog(r->url(), "getReverseGeoCodingByLat", __LINE__, kErrorLog);
        if (auto delegate = self->delegate().lock()) delegate->tkApiAccessReverseGeoCodingModel(*self, model);
    });
    request->setFailedBlock([ref](const plat::HttpRequestPtr& r) {
        // Each retry's failure is a detail: the console has one line for an unreachable server.
        OVLogVerbose("{},{},request.url={} setFailedBlock", "getReverseGeoCodingByLat", __LINE__,
                     OVLoger::maskSecrets(r->url()));
        TKApiAccess* self = ref.get();
        if (!self) return;
        if (auto delegate = self->delegate().lock())
            delegate->tkApiAccessFailWithErrorWithType(*self, r->error(), TKApiRequestType::kReverseGeoCoding);
    });
    // Starts the request with both blocks already set; startTracked gets no handler of its own.
    startTracked(request);
}
