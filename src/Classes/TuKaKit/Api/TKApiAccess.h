#pragma once
// The client of the operator's server: one operation per server call. The builders below add
// the common parameters ("os", "appversion", "channel", "datatype", "imei"), sign the set and
// make an unstarted request: a GET with everything in its query, or a POST with the common
// parameters and "sig" in its query and the operation's parameters with "token" as its form.
//
// Each started request reports exactly once, on the main thread: its reply (whatever the HTTP
// status) goes through the operation's callback, a transport failure through
// tkApiAccessFailWithErrorWithType; a cancelled request reports nothing. A request keeps its
// client alive until then (so make clients with std::make_shared); the delegate is not owned,
// and a reply that finds none is parsed and dropped.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"
#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"

class TKApiAccess : public plat::HttpRequestDelegate,
                    public TKLogUploader,
                    public std::enable_shared_from_this<TKApiAccess> {
public:
    // The user-info key of a request's type number, and the notification of the network-error
    // hook (object: the HTTP status, 0 when no reply came; user info: the request's).
    static constexpr const char* kApiRequestType = "kApiRequestType";
    static constexpr const char* kNetErrorNotifier = "TK_kNetErrorNotifier";

    TKApiAccess();
    explicit TKApiAccess(std::weak_ptr<TKApiAccessDelegate> delegate);
    // Clears the delegate; cancels nothing (requests under way keep their own reference).
    ~TKApiAccess() override;
    TKApiAccess(const TKApiAccess&) = delete;
    TKApiAccess& operator=(const TKApiAccess&) = delete;

    // The API base address ("…/api/v2"); the payment base is TKApiSettings::payBase().
    static std::string rootURL();

    std::weak_ptr<TKApiAccessDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKApiAccessDelegate> delegate) { delegate_ = std::move(delegate); }

    // Cancels, with no callback, every request of this client that has not reported yet: its
    // owner has no more use for the replies.
    void cancelRequests();

    // Cancels, with no callback, every queued or running request whose user info's
    // "kApiRequestType" reads as the type (a request without one reads as 0).
    static void cancelRequestForType(int type);
    // Types 34, 35 and 15, in this order.
    static void cancelPoiViewRequest();

    // ---- Operations ----
    // Texts the caller may leave out; an absent one is not sent.
    using Text = std::optional<std::string>;

    // Ordering, order status and the trip (TKApiAccessOrdering.cpp, TKApiAccessTrip.cpp).
    void newOrderByToken(const Text& token, int type, int input, float lat, float lng,
                         const std::optional<plat::Data>& voice, float voiceTime, const Text& from,
                         const Text& fromAddress, const Text& fUid, int fCoType, const Text& to,
                         const Text& toAddress, const Text& tUid, int tCoType, int tip, const Text& channel,
                         const Text& lastOid, int finishType);
    void voiceOrderByToken(const Text& token, float lat, float lng, const std::optional<plat::Data>& voice,
                           float voiceTime, int tip, const Text& channel, const Text& currentAddress,
                           const Text& fromAddress, const Text& fUid, int fCoType, const Text& lastOid,
                           int finishType);
    void commonAddrOrderByToken(const Text& token, float lat, float lng, const Text& from, const Text& fromAddress,
                                const Text& fUid, int fCoType, const Text& to, const Text& toAddress,
                                const Text& tUid, int tCoType, int tip, const Text& channel, const Text& lastOid,
                                int finishType);
    void preOrderByToken(const Text& token, int type, int input, float lat, float lng,
                         const std::optional<plat::Data>& voice, const Text& from, const Text& fromAddress,
                         const Text& fUid, int fCoType, const Text& to, const Text& toAddress, const Text& tUid,
                         int tCoType, int area, const Text& time, int tip, const Text& channel,
                         TKCoordinate fromCoor, TKCoordinate toCoor, const Text& lastOid, int finishType);
    void simplePreOrderLat(float lat, float lng, const Text& from, const Text& fromAddress, const Text& fUid,
                           int fCoType, const Text& to, const Text& toAddress, const Text& tUid, int tCoType,
                           int area, const Text& time, int tip, TKCoordinate fromCoor, TKCoordinate toCoor,
                           const Text& lastOid, int finishType);
    void reCallByToken(const Text& token, const Text& oid, int tip);
    void getOrderStatusByOid(const Text& oid, int status, int waitSeconds);
    void cancelOrderByToken(const Text& token, const Text& oid, int type);
    void preOrderWait(const Text& oid, int tip);
    void changeTip(int tip, const Text& oid);
    void setOnCarForOid(const Text& oid);
    void terminateOrderByToken(const Text& token, const Text& oid, int type, const Text& content);
    void commentByToken(const Text& token, const Text& oid, int score, const Text& content);
    void complaintByToken(const Text& token, const Text& oid, int type, const Text& content);
    void requestUnFinishedOrderWithToken(const Text& token);
    void getNearByDriversByLat(float lat, float lng);
    void getDriversByLat1(float lat1, float lng1, float lat2, float lng2, int area);
    void getDriverDetailWithID(const Text& driverId, int page);
    void getHistoryByToken(const Text& token, int pageIndex);
    // Payment, on the payment base (TKApiAccessPayment.cpp).
    void genPayParamsWithOid(const Text& oid, const Text& totalFee, const Text& discount, const Text& couponId);
    void getPayResultWithOid(const Text& oid, bool payDone);
    // Outside services, unsigned, at the addresses of TKApiSettings (TKApiAccessOutside.cpp).
    void getTencentNavTimeByStart(TKCoordinate start, TKCoordinate dest);
    void getTencentLoc(TKCoordinate position);

    // Account, addresses, places, configuration, sharing (TKApiAccessAccount.cpp,
    // TKApiAccessPlaces.cpp, TKApiAccessConfig.cpp, TKApiAccessSharing.cpp).
    void registerByPhone(const Text& phone, const Text& code);
    void getNewCode();
    void editAddrByToken(const Text& token, const Text& name, const Text& displayName, const Text& addr,
                         TKCoordinate coor, int cotype, const Text& uid, const Text& cityID);
    void getAddrListByToken(const Text& token);
    void removeAddressByToken(const Text& token, const Text& name);
    void getAddrRecommendByArea(int area, int qtype, const Text& from, const Text& to, const Text& setupTime);
    void placeSuggestionQuery(const Text& query, const Text& city, bool filter, const std::optional<plat::Date>& date);
    void placeSearchQuery(const Text& query, const Text& city, bool filter);
    void placeSearchLogWithSourceType(const Text& sourceType, int orderType, const Text& query, const Text& inputtext,
                                      float lat, float lng, float selLat, float selLng, int addressType,
                                      const Text& displayName, const Text& address, const Text& cityID,
                                      const Text& tag, const Text& runtime, int selectId, const Text& isHand);
    void getReverseGeoCodingByLat(float lat, float lng);
    void appUpdateByAppType(const Text& appType, const Text& version, const Text& os, const Text& model,
                            const Text& phone);
    void loadCityList();
    void getGuideTips();
    // The signed link of the passenger guide's notice page. Nothing is sent.
    std::string getNoticeUrl() const;
    void getSnsConfig();
    void getActivityInfo();
    void getLotteryShareContent(const Text& grade);
    void shareCallbackWithActivityId(const Text& activityId, int shareType);
    void smsRecommendFriendList(const std::vector<std::string>& phones, const std::vector<std::string>& names);
    void recommendByToken(const Text& token, const Text& phone);

    // Device, activation, logs and feedback (TKApiAccessLogs.cpp).
    void collectDeviceToken(const Text& pushToken, const Text& phone);
    void avtiveWithMac(const Text& mac, const Text& idfa, const Text& idfv);
    void uploadTraceLog(const Text& zipPath, const std::vector<std::string>& filesAtPaths, int userType) override;
    void sendCrashLog();
    void feedBackWithContent(const Text& content, const Text& area);

    // GET "p_getsmscode" -> tkApiAccessGetSmsCodeModel (nullptr for a reply without code);
    // failure type 0.
    void getSmsCodeByPhone(const std::optional<std::string>& phone);
    // POST "p_login", tagged 2 -> tkApiAccessLoginModel; failure type 2.
    void loginByPhone(const std::optional<std::string>& phone, const std::optional<std::string>& code);
    // GET "p_getconfig" -> tkApiAccessGetConfigModel, then, when it answers true and a model was
    // built, tkApiAccessSaveConfigData with the decoded reply; failure type 25.
    void getConfigByAppTypeByVersion(const std::optional<std::string>& configVersion);

    // The request delegate through which a new order (type 3) reports.
    void requestFinished(const plat::HttpRequestPtr& request) override;
    void requestFailed(const plat::HttpRequestPtr& request) override;

    // Runs for every request the HTTP client finishes, before its delivery: an HTTP error
    // status or a time-out posts kNetErrorNotifier and writes "request failed" to the
    // exception log; otherwise a body that is not JSON writes "response not json". Installed on
    // the shared HTTP client by installServices().
    static void networkErrorHook(const plat::HttpRequest& request);
    // Forgets that the server was found unreachable or without an operation (a fresh start).
    static void resetServerReach();
    // Also hands the reach lines ("The server at ... cannot be reached; retrying quietly.",
    // "... answers again.", and once "The server at <base> has no <operation> (404 Not Found):
    // check TUKA_API_BASE.") to sink: the program shows them on its terminal. Empty: none.
    static void setServerReachSink(std::function<void(const std::string&)> sink);
    // The type number of a request's user info: its "kApiRequestType" as an integer, else 0.
    static int requestTypeOf(const plat::Value& userInfo);

    // The link of a driver's photo: a signed GET link of "p_getdriverphoto". Nothing is sent.
    static std::string getDriverPhotoURL(const std::optional<std::string>& driverId);

    // ---- Builders ----
    // An unstarted GET of the signed link of urlWithParameters().
    static plat::HttpRequestPtr postDataWithGet(const plat::Value& params, const std::string& methodName,
                                                bool shouldContinueWhenBackground);
    // The signed GET link on the API base. Values are escaped fully, so a typed "&", "=" or "+"
    // stays part of its value.
    static std::string urlWithParameters(const plat::Value& params, const std::string& methodName);
    // An unstarted POST form request. "token" of params becomes the shared state's token when it
    // has one. An absent or empty base means the API base.
    static plat::HttpRequestPtr postDataWithPost(plat::Value& params, const std::optional<std::string>& rootUrl,
                                                 const std::string& methodName);
    static plat::HttpRequestPtr postDataWithPost(plat::Value& params, const std::string& methodName);
    // The texts joined with ":" under the name.
    static void setList(const std::vector<std::string>& list, plat::Value& params, const std::string& key);

    // Percent-escapes everything but letters, digits and "-._~" (UTF-8 bytes).
    static std::string escapeValue(const std::string& value);

private:
    static void noteServerReach(const plat::HttpRequest& request);
    // Who a request's callbacks report to: the client itself, held strongly when it is owned by
    // a shared_ptr; otherwise (a client kept by value) only while it exists.
    struct ClientRef {
        std::shared_ptr<TKApiAccess> strong;
        std::weak_ptr<void> alive;
        TKApiAccess* raw = nullptr;
        TKApiAccess* get() const { return strong ? strong.get() : alive.expired() ? nullptr : raw; }
    };
    ClientRef selfRef();

    using ReplyHandler = std::function<void(TKApiAccess& self, const plat::Value& reply)>;
    // Sets the callbacks and starts the request: a reply is decoded and handed to onReply, a
    // failure goes to the delegate with failureType (none when failureType is absent).
    void startRequest(const plat::HttpRequestPtr& request, std::optional<int> failureType, ReplyHandler onReply);
    // Starts a request whose callbacks are set, remembering it for cancelRequests().
    void startTracked(const plat::HttpRequestPtr& request);
    static const plat::Value& decodedReply(const plat::HttpRequest& request);

    // The common parameters: "os", "appversion", "channel", "datatype" and "imei" (absent ones
    // left out).
    static void addCommonParameters(plat::Value& params);
    // The device identifier, read once per sandbox and kept in memory.
    static std::optional<std::string> deviceIdentifier();

    std::weak_ptr<TKApiAccessDelegate> delegate_;
    std::vector<std::weak_ptr<plat::HttpRequest>> started_;  // reported ones expire
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
