#pragma once
// Receives the replies and failures of the requests a TKApiAccess started. Every callback is
// optional: the default bodies do nothing, so a delegate overrides only what it needs. The first
// argument is the client that made the request (an owner of several clients tells them apart by
// it). A reply callback may get a model whose code is not 0, and nullptr from the models that
// give none for a reply that is not a JSON object; test both before reading the model.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"

class TKApiAccess;
class TKActivityInfoModel;
class TKAddrRecommendListModel;
class TKAddressListModel;
class TKAppUpdateModel;
class TKCityListModel;
class TKConfigModel;
class TKEditAddrModel;
class TKGetNewCodeModel;
class TKGuideTipsModel;
class TKHistoryListModel;
class TKLotteryShareModel;
class TKNearByDriversModel;
class TKOrderModel;
class TKOrderStatusModel;
class TKOrderStatusPosModel;
class TKPassengerUserModel;
class TKPayModel;
class TKPayResultModel;
class TKRequestModel;
class TKReverseGeoCodingModel;
class TKSnsContentModel;
class TKTecentLocationListModel;
class TKUnFinishOrderModel;

// The request type numbers that tkApiAccessFailWithErrorWithType receives; the tagged ones are
// also kept under "kApiRequestType" in their request's user info. 11, 16 and 36 name nothing.
namespace TKApiRequestType {
inline constexpr int kSmsCode = 0;          // "p_getsmscode"
inline constexpr int kRegister = 1;         // "p_register"
inline constexpr int kLogin = 2;            // "p_login" (tagged)
inline constexpr int kNewOrder = 3;         // "p_neworder" (tagged)
inline constexpr int kPreOrder = 4;         // "p_preorder" (tagged)
inline constexpr int kReCall = 5;           // "p_recall"
inline constexpr int kOrderStatus = 6;      // "p_getorderstatus"
inline constexpr int kEditAddr = 7;         // "p_editaddr"
inline constexpr int kAddrList = 8;         // "p_getaddrlist"
inline constexpr int kRemoveAddr = 9;       // "p_removeaddr"
inline constexpr int kHistory = 10;         // "p_history"
inline constexpr int kComment = 12;         // "p_comment"
inline constexpr int kComplaint = 13;       // "p_complaint"
inline constexpr int kTerminateOrder = 14;  // "p_terminateorder"
inline constexpr int kRecommend = 15;       // "p_recommend"
inline constexpr int kAppUpdate = 17;       // "p_appupdate"
inline constexpr int kNearByDrivers = 18;   // "p_nearbydrivers"
inline constexpr int kDrivers = 19;         // "p_getdrivers"
inline constexpr int kCancelOrder = 20;     // "p_cancelorder"
inline constexpr int kSnsConfig = 21;       // "p_snsconfig"
inline constexpr int kPreOrderWait = 22;    // "p_wait"
inline constexpr int kAddrRecommend = 23;   // "p_addrrecommend"
inline constexpr int kActivity = 24;        // "p_activityinfo", "p_lotteryshare", "getcitylist"
inline constexpr int kConfig = 25;          // "p_getconfig"
inline constexpr int kFeedBack = 26;        // "p_feedback"
inline constexpr int kUnFinishedOrder = 27; // "p_todoorder"
inline constexpr int kReverseGeoCoding = 28;// "p_reversegeocoding"
inline constexpr int kSmsRecommend = 29;    // "p_smsrecommend"
inline constexpr int kSetOnCar = 30;        // "p_setoncar"
inline constexpr int kNavTime = 31;         // the outside map service's travel time
inline constexpr int kTencentLoc = 32;      // the outside location service
inline constexpr int kGuideTips = 33;       // "op_tips"
inline constexpr int kPlaceSuggestion = 34; // "p_placesuggestion" (tagged when dated)
inline constexpr int kPlaceSearch = 35;     // "p_placesearch"
inline constexpr int kChangeTip = 37;       // "p_changetip"
inline constexpr int kDriverDetail = 38;    // "p_getdriverinfo"
inline constexpr int kActive = 39;          // "p_activate"
inline constexpr int kTraceLog = 40;        // "p_gettracelog"
inline constexpr int kNewCode = 41;         // "p_getnewcode"
inline constexpr int kPayParams = 42;       // "wxPay/genPayParams"
inline constexpr int kPayResult = 43;       // "wxPay/getpayresult"
}  // namespace TKApiRequestType

class TKApiAccessDelegate {
public:
    template <typename T>
    using Ptr = const std::shared_ptr<T>&;

    virtual ~TKApiAccessDelegate() = default;

    // A failed request (no connection, a time-out, a URL that does not form) with its type. The
    // error is absent for a sharing-text reply that the server refused.
    virtual void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) {}

    // nullptr when the code is below 0 (no usable reply).
    virtual void tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessRegisterModel(TKApiAccess&, Ptr<TKPassengerUserModel>) {}
    virtual void tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel>) {}
    virtual void tkApiAccessNewOrderModel(TKApiAccess&, Ptr<TKOrderModel>) {}
    virtual void tkApiAccessPreOrderModel(TKApiAccess&, Ptr<TKOrderModel>) {}
    // nullptr when the code is below 0 (no usable reply).
    virtual void tkApiAccessReCallModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessGetOrderStatusModel(TKApiAccess&, Ptr<TKOrderStatusModel>) {}
    virtual void tkApiAccessEditAddrModel(TKApiAccess&, Ptr<TKEditAddrModel>) {}
    virtual void tkApiAccessGetAddrListModel(TKApiAccess&, Ptr<TKAddressListModel>) {}
    virtual void tkApiAccessRemoveAddrModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessHistoryModel(TKApiAccess&, Ptr<TKHistoryListModel>) {}
    virtual void tkApiAccessCommentModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessTerminateOrderModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessComplaintModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessRecommendModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    // Answers whether the stored configuration is to be replaced; only then (and only for a
    // reply that gave a model) is the decoded reply offered to tkApiAccessSaveConfigData.
    // Empty: not answered.
    virtual std::optional<bool> tkApiAccessGetConfigModel(TKApiAccess&, Ptr<TKConfigModel>) { return std::nullopt; }
    virtual void tkApiAccessSaveConfigData(TKApiAccess&, const plat::Value&) {}
    virtual void tkApiAccessAppUpdateModel(TKApiAccess&, Ptr<TKAppUpdateModel>) {}
    virtual void tkApiAccessGetNearByDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel>) {}
    virtual void tkApiAccessGetDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel>) {}
    virtual void tkApiAccessCancelOrderModel(TKApiAccess&, Ptr<TKOrderStatusModel>) {}
    virtual void tkApiAccessSnsConfigModel(TKApiAccess&, Ptr<TKAppUpdateModel>) {}  // nothing sends it
    virtual void tkApiAccessPreOrderWaitModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessAddrRecommend(TKApiAccess&, Ptr<TKAddrRecommendListModel>) {}
    virtual void tkApiAccessCityList(TKApiAccess&, Ptr<TKCityListModel>) {}
    virtual void tkApiAccessFeekBack(TKApiAccess&, Ptr<TKRequestModel>) {}
    // Gets only replies with code 0; a delegate that answers it hears of a refused reply through
    // tkApiAccessFailWithErrorWithType (type 21, no error) instead. Answering is told by
    // answersSnsContentModel().
    virtual void tkApiAccessSnsContentModel(TKApiAccess&, Ptr<TKSnsContentModel>) {}
    virtual bool answersSnsContentModel() const { return false; }
    virtual void tkApiAccessReverseGeoCodingModel(TKApiAccess&, Ptr<TKReverseGeoCodingModel>) {}
    virtual void tkApiAccessSmsRecommendModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessSetOnCarModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessUnFinishOrder(TKApiAccess&, Ptr<TKUnFinishOrderModel>) {}
    virtual void tkApiAccessOrderStatusPosModel(TKApiAccess&, Ptr<TKOrderStatusPosModel>) {}
    virtual void tkApiAccessTecentLocationListModel(TKApiAccess&, Ptr<TKTecentLocationListModel>) {}
    virtual void tkApiAccessGuideTipsArray(TKApiAccess&, Ptr<TKGuideTipsModel>) {}
    // The date the suggestion was asked with (absent when none), to tell a stale answer.
    virtual void tkApiAccessPlaceSuggestionModelDate(TKApiAccess&, Ptr<TKAddrRecommendListModel>,
                                                     const std::optional<plat::Date>&) {}
    virtual void tkApiAccessPlaceSearchModel(TKApiAccess&, Ptr<TKAddrRecommendListModel>) {}
    virtual void tkApiAccessDeviceTokenModel(TKApiAccess&, Ptr<TKRequestModel>) {}  // nothing sends it
    virtual void tkApiAccessChangeTipModel(TKApiAccess&, Ptr<TKOrderStatusModel>) {}
    // Gets a TKDriverDetailModel.
    virtual void tkApiAccessDriverDetailModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessActiveModel(TKApiAccess&, Ptr<TKRequestModel>) {}
    virtual void tkApiAccessNewCodeModel(TKApiAccess&, Ptr<TKGetNewCodeModel>) {}
    // The uploaded files' paths (absent when none were named).
    virtual void tkApiAccessGetTraceLogModelFilesAtPaths(TKApiAccess&, Ptr<TKRequestModel>,
                                                         const std::optional<std::vector<std::string>>&) {}
    virtual void tkApiAccessPayModel(TKApiAccess&, Ptr<TKPayModel>) {}
    virtual void tkApiAccessPayResult(TKApiAccess&, Ptr<TKPayResultModel>) {}
    virtual void tkApiAccessActivityInfoModel(TKApiAccess&, Ptr<TKActivityInfoModel>) {}
    virtual void tkApiAccessLotteryShareModel(TKApiAccess&, Ptr<TKLotteryShareModel>) {}
};
