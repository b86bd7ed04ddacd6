// Sending orders and following them: new orders, reservations, resend, status, cancel, keep
// waiting, tip change, unfinished orders and the order history.
#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/RequestModel/TKHistoryListModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessParams.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

using tkapi::coordinateText;
using tkapi::intText;
using tkapi::isValidText;

namespace {

// Name of the multipart part that carries the recording; attachVoice uses it for both new orders
// and reservations.
constexpr const char* kVoicePart = "__x_voice";

// "from"/"to" of a new order: the address followed by the name when both are given, else
// whichever one is.
std::optional<std::string> placeText(const std::optional<std::string>& address,
                                     const std::optional<std::string>& name) {
    // With both set, the two texts are joined with no separator: address "12 Main St" and name
    // "Station" give "12 Main StStation".
    if (isValidText(address) && isValidText(name)) return *address + *name;
    if (isValidText(name)) return name;
    // With only an address set, or neither, the result is the address as given, so an empty or
    // absent address is passed on unchanged.
    return address;
}

void attachVoice(const plat::HttpRequestPtr& request, const std::optional<plat::Data>& voice) {
    // The recording goes in as generic binary data under the name "file". Without a recording the
    // request is left exactly as it was built.
    if (voice) request->addData(kVoicePart, *voice, "file", "application/octet-stream");
}

std::string networkStatusText() {
    return intText(TKSharedState::current()->networkStatus());
}

// Puts the stored token back into memory when the shared state holds none.
void restoreTokenIfMissing() {
    // Only the in-memory token is refilled. Callers that send a token they were passed still send
    // that argument, not the restored value.
    auto settings = TKSharedState::current();
    if (!isValidText(settings->getPassengerToken()))
        settings->savePassengerToken(plat::UserDefaults::standard().string("token"));
}

void savedErrorRecord(const std::string& text, const char* func, int line) {
    // The text is masked before it reaches the log and is written at level 3, the level the places
    // file calls kErrorLog.
    OVLoger::GetInstance()->addLog(OVLoger::maskSecrets(text), __FILE__, func, line, 3, true);
}

}  // namespace

// Posts "p_neworder" and reports the result through the delegate callbacks, not through a reply
// handler. voiceOrderByToken uses input 0 and commonAddrOrderByToken uses input 1. The order uses
// the from and to texts, the optional destination coordinate from the shared state and the
// optional recording.
void TKApiAccess::newOrderByToken(const Text& token, int type, int input, float lat, float lng,
                                  const std::optional<plat::Data>& voice, float voiceTime, const Text& from,
                                  const Text& fromAddress, const Text& fUid, int fCoType, const Text& to,
                                  const Text& toAddress, const Text& tUid, int tCoType, int tip,
                                  const Text& channel, const Text& lastOid, int finishType) {
    // The server takes the kind of order from "input"; the place ids are not sent.
    (void)type, (void)fUid, (void)fCoType, (void)tUid, (void)tCoType;
    plat::Value params = plat::Value::object();
    params["input"] = intText(input);
    params["lat"] = coordinateText(lat);
    params["lng"] = coordinateText(lng);
    params["tip"] = intText(tip);
    // Carries the network status the shared state reports, written as an integer text.
    params["nettype"] = networkStatusText();
    safeSetValue(params, token, "token");
    safeSetValue(params, from, "from_name");
    safeSetValue(params, fromAddress, "from_address");
    // The combined place text from placeText; from_name and from_address are also sent on their
    // own just above.
    safeSetValue(params, placeText(fromAddress, from), "from");
    safeSetValue(params, to, "to_name");
    safeSetValue(params, toAddress, "to_address");
    safeSetValue(params, placeText(toAddress, to), "to");
    safeSetValue(params, channel, "channel");
    safeSetValue(params, tkapi::savedPushToken(), "tokenstr");
    // lastOid names the order this one replaces.
    safeSetValue(params, lastOid, "cancel_oid");
    // cancel_type is left out when finishType is 0 or negative. For example, 2 is sent as "2" and
    // 0 sends nothing.
    if (finishType >= 1) params["cancel_type"] = intText(finishType);
    // The destination coordinate is read from the shared state, not from the arguments, with first
    // as latitude and second as longitude. tlat and tlng are sent only when that coordinate exists
    // and passes TKGlobal::isValidCoor2D.
    if (const auto destination = TKSharedState::current()->commonAddressOrderCoordinate();
        destination && TKGlobal::isValidCoor2D(destination->first, destination->second)) {
        params["tlat"] = coordinateText(destination->first);
        params["tlng"] = coordinateText(destination->second);
    }
    // voicetime is sent only with a recording and uses the coordinate format, so 3.5 seconds
    // becomes "3.500000".
    if (voice) params["voicetime"] = coordinateText(voiceTime);

    plat::HttpRequestPtr request = postDataWithPost(params, "p_neworder");
    attachVoice(request, voice);
    plat::Value userInfo = plat::Value::object();
    // The tag is the literal text "3", unlike the named TKApiRequestType values the other
    // operations store.
    userInfo[kApiRequestType] = "3";
    request->setUserInfo(userInfo);
    // Reports through requestFinished/requestFailed; the request does not keep the client.
    request->setDelegate(weak_from_this());
    // startTracked takes no reply handler, so the delegate methods named above are the only place
    // this answer is handled.
    startTracked(request);
}

void TKApiAccess::voiceOrderByToken(const Text& token, float lat, float lng, const std::optional<plat::Data>& voice,
                                    float voiceTime, int tip, const Text& channel, const Text& currentAddress,
                                    const Text& fromAddress, const Text& fUid, int fCoType, const Text& lastOid,
                                    int finishType) {
    // A voice order with no destination: no to name, address, uid or cotype. currentAddress takes
    // the from-name slot, so "from" becomes placeText(fromAddress, currentAddress).
    newOrderByToken(token, 0, 0, lat, lng, voice, voiceTime, currentAddress, fromAddress, fUid, fCoType,
                    std::nullopt, std::nullopt, std::nullopt, 0, tip, channel, lastOid, finishType);
}

void TKApiAccess::commonAddrOrderByToken(const Text& token, float lat, float lng, const Text& from,
                                         const Text& fromAddress, const Text& fUid, int fCoType, const Text& to,
                                         const Text& toAddress, const Text& tUid, int tCoType, int tip,
                                         const Text& channel, const Text& lastOid, int finishType) {
    // A typed order with no recording. Because voice is nullopt, the 0 passed as voiceTime is
    // never sent.
    newOrderByToken(token, 0, 1, lat, lng, std::nullopt, 0, from, fromAddress, fUid, fCoType, to, toAddress, tUid,
                    tCoType, tip, channel, lastOid, finishType);
}

// Posts "p_preorder". Unlike a new order, it sends both place ids and cotypes, the area, the
// reservation time and both endpoint coordinates. The reply is parsed into a TKOrderModel and
// handed to tkApiAccessPreOrderModel.
void TKApiAccess::preOrderByToken(const Text& token, int type, int input, float lat, float lng,
                                  const std::optional<plat::Data>& voice, const Text& from, const Text& fromAddress,
                                  const Text& fUid, int fCoType, const Text& to, const Text& toAddress,
                                  const Text& tUid, int tCoType, int area, const Text& time, int tip,
                                  const Text& channel, TKCoordinate fromCoor, TKCoordinate toCoor,
                                  const Text& lastOid, int finishType) {
    (void)type;
    plat::Value params = plat::Value::object();
    params["input"] = intText(input);
    params["lat"] = coordinateText(lat);
    params["lng"] = coordinateText(lng);
    params["area"] = intText(area);
    // apptime is the moment the request is built. The reserved time is the caller's text, sent as
    // "time".
    params["apptime"] = dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now());
    params["nettype"] = networkStatusText();
    safeSetValue(params, tkapi::savedPushToken(), "tokenstr");
    safeSetValue(params, token, "token");
    safeSetValue(params, from, "from_name");
    safeSetValue(params, fromAddress, "from_address");
    safeSetValue(params, fUid, "fuid");
    params["fcotype"] = intText(fCoType);
    safeSetValue(params, to, "to_name");
    safeSetValue(params, toAddress, "to_address");
    safeSetValue(params, tUid, "tuid");
    params["tcotype"] = intText(tCoType);
    params["tip"] = intText(tip);
    safeSetValue(params, time, "time");
    safeSetValue(params, channel, "channel");
    // Both endpoints are sent without any validity check, so a 0,0 coordinate goes out as
    // "0.000000".
    params["flat"] = coordinateText(fromCoor.latitude);
    params["flng"] = coordinateText(fromCoor.longitude);
    params["tlat"] = coordinateText(toCoor.latitude);
    params["tlng"] = coordinateText(toCoor.longitude);
    safeSetValue(params, lastOid, "cancel_oid");
    if (finishType >= 1) params["cancel_type"] = intText(finishType);

    plat::HttpRequestPtr request = postDataWithPost(params, "p_preorder");
    attachVoice(request, voice);
    plat::Value userInfo = plat::Value::object();
    // The same kPreOrder type is stored in userInfo and passed to startRequest.
    userInfo[kApiRequestType] = TKApiRequestType::kPreOrder;
    request->setUserInfo(userInfo);
    startRequest(request, TKApiRequestType::kPreOrder, [](TKApiAccess& self, const plat::Value& reply) {
        auto model = TKOrderModel::parseDataFromJson(reply);
        if (auto delegate = self.delegate().lock()) delegate->tkApiAccessPreOrderModel(self, model);
    });
}

void TKApiAccess::simplePreOrderLat(float lat, float lng, const Text& from, const Text& fromAddress, const Text& fUid,
                                    int fCoType, const Text& to, const Text& toAddress, const Text& tUid,
                                    int tCoType, int area, const Text& time, int tip, TKCoordinate fromCoor,
                                    TKCoordinate toCoor, const Text& lastOid, int finishType) {
    auto settings = TKSharedState::current();
    // Fills the token and channel from the shared state and passes type 1, input 1 and no
    // recording.
    preOrderByToken(settings->getPassengerUserToken(), 1, 1, lat, lng, std::nullopt, from, fromAddress, fUid,
                    fCoType, to, toAddress, tUid, tCoType, area, time, tip, settings->channel(), fromCoor, toCoor,
                    lastOid, finishType);
}

// Posts "p_recall" for an existing order id with the tip given.
void TKApiAccess::reCallByToken(const Text& token, const Text& oid, int tip) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, token, "token");
    params["tip"] = intText(tip);
    safeSetValue(params, oid, "oid");
    startRequest(postDataWithPost(params, "p_recall"), TKApiRequestType::kReCall,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     std::shared_ptr<TKRequestModel> model = TKRequestModel::parseDataFromJson(reply);
                     // A negative error code reaches the delegate as a null model: -1 gives
                     // nullptr, while 0 or any positive code passes the parsed model.
                     if (model->errorCode() < 0) model = nullptr;
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessReCallModel(self, model);
                 });
}

void TKApiAccess::getOrderStatusByOid(const Text& oid, int status, int waitSeconds) {
    // Polls carry no type tag, so this finds nothing and a newer poll never stops an older one.
    cancelRequestForType(TKApiRequestType::kOrderStatus);
    plat::Value params = plat::Value::object();
    safeSetValue(params, oid, "oid");
    params["status"] = intText(status);
    params["wait"] = intText(waitSeconds);
    // No onlyValid flag here, so lat and lng are always added, as 0,0 before the first fix.
    tkapi::setPosition(params);
    // Milliseconds, truncated by the cast: a clock reading of 12.3456 seconds gives "12345". Two
    // polls in the same second therefore still carry different timestamps.
    params["timestamp"] = std::to_string(static_cast<unsigned long long>(plat::Clock::now() * 1000.0));
    startRequest(postDataWithGet(params, "p_getorderstatus", false), TKApiRequestType::kOrderStatus,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKOrderStatusModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessGetOrderStatusModel(self, model);
                 });
}

void TKApiAccess::cancelOrderByToken(const Text& token, const Text& oid, int type) {
    // Only refills the shared state. The token sent below is the caller's argument.
    restoreTokenIfMissing();
    plat::Value params = plat::Value::object();
    safeSetValue(params, token, "token");
    safeSetValue(params, oid, "oid");
    params["type"] = intText(type);
    // With onlyValid set, the position is left out entirely unless both coordinates are above 0.1.
    tkapi::setPosition(params, true);
    startRequest(postDataWithPost(params, "p_cancelorder"), TKApiRequestType::kCancelOrder,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKOrderStatusModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessCancelOrderModel(self, model);
                 });
}

void TKApiAccess::preOrderWait(const Text& oid, int tip) {
    plat::Value params = plat::Value::object();
    // The token comes from the shared user token, not from an argument.
    safeSetValue(params, TKSharedState::current()->getPassengerUserToken(), "token");
    safeSetValue(params, oid, "oid");
    params["tip"] = intText(tip);
    startRequest(postDataWithPost(params, "p_wait"), TKApiRequestType::kPreOrderWait,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKRequestModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessPreOrderWaitModel(self, model);
                 });
}

void TKApiAccess::changeTip(int tip, const Text& oid) {
    plat::Value params = plat::Value::object();
    safeSetValue(params, oid, "oid");
    params["tip"] = intText(tip);
    tkapi::setPosition(params, true);
    // Must run before the next line reads the token. Otherwise, after the in-memory token is lost,
    // the request would go out without the stored one.
    restoreTokenIfMissing();
    safeSetValue(params, TKSharedState::current()->getPassengerToken(), "token");
    startRequest(postDataWithGet(params, "p_changetip", false), TKApiRequestType::kChangeTip,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKOrderStatusModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessChangeTipModel(self, model);
                 });
}

void TKApiAccess::requestUnFinishedOrderWithToken(const Text& token) {
    Text sent = token;
    // An empty or absent token is logged and replaced by the shared user token before sending.
    if (!isValidText(sent)) {
        savedErrorRecord("token is nil", __func__, __LINE__);
        sent = TKSharedState::current()->getPassengerUserToken();
    }
    plat::Value params = plat::Value::object();
    safeSetValue(params, sent, "token");
    plat::HttpRequestPtr request = postDataWithGet(params, "p_todoorder", true);
    // The whole parameter set, token included, becomes the userInfo. The handler captures it and
    // the URL by value, so it can log both without holding the request.
    request->setUserInfo(params);
    startRequest(request, TKApiRequestType::kUnFinishedOrder,
                 [url = request->url(), userInfo = params](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKUnFinishOrderModel::parseDataFromJson(reply);
                     // Only an answer whose error code is 101 writes the two error records. Every
                     // parsed answer, null included, still goes to the delegate.
                     if (model && model->errorCode() == 101) {
                         // Both carry the token; the records keep it masked.
                         savedErrorRecord(url, "requestUnFinishedOrderWithToken", __LINE__);
                         savedErrorRecord(plat::describe(userInfo), "requestUnFinishedOrderWithToken", __LINE__);
                     }
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessUnFinishOrder(self, model);
                 });
}

void TKApiAccess::getHistoryByToken(const Text& token, int pageIndex) {
    plat::Value params = plat::Value::object();
    // The page index is sent as given, as "pagenum".
    params["pagenum"] = intText(pageIndex);
    safeSetValue(params, token, "token");
    startRequest(postDataWithGet(params, "p_history", true), TKApiRequestType::kHistory,
                 [](TKApiAccess& self, const plat::Value& reply) {
                     auto model = TKHistoryListModel::parseDataFromJson(reply);
                     if (auto delegate = self.delegate().lock()) delegate->tkApiAccessHistoryModel(self, model);
                 });
}
