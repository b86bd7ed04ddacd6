#pragma once
// The process-wide shared state, made on first use and kept until the process ends: identity,
// the server configuration in force, the city and address of the passenger's position, the
// order being made or followed and the flags screens leave for each other. Main thread only,
// except creation and the operations of the serial queue.
// The values live in a few parts (TKLoginState, TKConfigCityState, TKPlaceState,
// TKCurrentOrderState, TKScreenFlags); the accessors below read and write them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "Classes/TuKaKit/DataCenter/TKConfigCityState.h"
#include "Classes/TuKaKit/DataCenter/TKCurrentOrderState.h"
#include "Classes/TuKaKit/DataCenter/TKLoginState.h"
#include "Classes/TuKaKit/DataCenter/TKOrderType.h"
#include "Classes/TuKaKit/DataCenter/TKPlaceState.h"
#include "Classes/TuKaKit/DataCenter/TKScreenFlags.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

class TKAddressListModel;
class TKAddressModel;
class TKApiAccess;
class TKCityModel;
class TKConfigModel;
class TKConfigParameterModel;
class TKDoneOrderModel;
class TKOrderModel;
class TKOrderStatusModel;
class TKPassengerUserModel;
class TKPreOrderModel;
class TKRealTimeOrderModel;
class TKReverseGeoCodingModel;
class TKTipListModel;
class TKWaitOrderModel;

namespace plat {
class OperationQueue;
class Reachability;
class ViewController;
}  // namespace plat

class TKGlobalSetting : public TKApiAccessDelegate,
                        public TKSharedState,
                        public std::enable_shared_from_this<TKGlobalSetting> {
public:
    static std::shared_ptr<TKGlobalSetting> sharedInstance();
    ~TKGlobalSetting() override;
    TKGlobalSetting(const TKGlobalSetting&) = delete;
    TKGlobalSetting& operator=(const TKGlobalSetting&) = delete;

    // The server configuration in force.
    std::shared_ptr<TKConfigModel> configModel() const { return config_.configModel; }
    void setConfigModel(std::shared_ptr<TKConfigModel> model) { config_.configModel = std::move(model); }
    // Of the configuration in force: the comment link and the analytics switch (is_use_um).
    std::optional<std::string> appCommentUrl() const override;
    bool analyticsSwitchOn() const override;

    // ---- Identity: passenger token, phone number, distribution channel ----
    // Holder of the passenger token; a null token means logged out.
    std::shared_ptr<TKPassengerUserModel> passengerUserModel() const { return login_.passengerUserModel; }
    void setPassengerUserModel(std::shared_ptr<TKPassengerUserModel> v) { login_.passengerUserModel = std::move(v); }
    bool hasLogin() const;
    // The in-memory token; when there is none, the stored "token" is read and kept in memory.
    std::optional<std::string> getPassengerUserToken() override;
    // The token in memory only; save() stores it.
    void savePassengerToken(std::optional<std::string> token) override;
    std::optional<std::string> getPassengerToken() const override;
    const std::optional<std::string>& phoneNumber() const override { return login_.phoneNumber; }
    void setPhoneNumber(std::optional<std::string> v) { login_.phoneNumber = std::move(v); }
    // Sent as "channel" with every request.
    const std::optional<std::string>& channel() const override { return login_.channel; }
    void setChannel(std::optional<std::string> v) { login_.channel = std::move(v); }
    // Writes "token" and "phoneNumber" to the user defaults (an absent value removes the key).
    void save();
    // ---- end of identity ----

    // ---- Application in the background (set by the application delegate) ----
    // While YES the location service asks for no fixes.
    bool backGroundRun() const override { return flags_.backGroundRun; }
    void setBackGroundRun(bool v) { flags_.backGroundRun = v; }
    // ---- end of application in the background ----

    // Log-out: common addresses, scheduled local notifications, badge and stored token go.
    void deleteAllUserInfo();

    // ---- Server configuration and its cache ----
    std::shared_ptr<TKConfigParameterModel> configParameterModel() const { return config_.configParameterModel; }
    // The configuration in force was never fetched in this run, or more than 1800 s ago.
    bool configNeedsUpdate() const;
    // The version to fetch with: the one in force, or "0".
    std::string configVersionForFetch() const;
    // A fetched configuration: with another version (read as an integer) it becomes the one in
    // force and the answer is YES; with the same version only the one in force is stamped.
    bool acceptConfigModel(const std::shared_ptr<TKConfigModel>& model);
    // Stores the raw reply under "kConfigData". A property list holds no JSON null, so nulls
    // are left out (the readers treat a null like a missing key).
    static void saveConfigData(const plat::Value& reply);

    // ---- City lookups ----
    std::shared_ptr<TKCityModel> findCityModel(const std::optional<std::string>& name) const;
    bool isInServiceCity() const;
    std::shared_ptr<TKTipListModel> getCityModelByCityName(const std::optional<std::string>& name) const;
    std::optional<std::string> getCityTipTitleByCityName(const std::optional<std::string>& name) const;
    std::optional<std::string> getCurrentCityTipTitle() const;
    std::string getCityNameById(std::int32_t cityId) const;
    std::int32_t getTipByIndex(std::int32_t index, const std::optional<std::string>& cityName) const;
    std::shared_ptr<TKTipListModel> getCurrentCityModel();
    std::shared_ptr<TKTipListModel> tipListModel() { return getCurrentCityModel(); }
    std::shared_ptr<TKCityModel> getLocationCurrentCityModel();

    // ---- Current city and address ----
    // One text object whose content changes in place.
    const std::string& currentCity() const { return config_.currentCity; }
    void setCurrentCity(std::string v) { config_.currentCity = std::move(v); }
    void saveCurrentCity(const std::optional<std::string>& name);
    const std::string& getCurrentCity() const { return config_.currentCity; }
    std::shared_ptr<TKCityModel> currentCityModel() const { return config_.currentCityModel; }
    void setCurrentCityModel(std::shared_ptr<TKCityModel> v) { config_.currentCityModel = std::move(v); }
    std::shared_ptr<TKReverseGeoCodingModel> currentAddress() const { return place_.currentAddress; }
    void setCurrentAddress(std::shared_ptr<TKReverseGeoCodingModel> v) { place_.currentAddress = std::move(v); }
    std::shared_ptr<TKReverseGeoCodingModel> currentDisplayAddress() const { return place_.currentDisplayAddress; }
    void setCurrentDisplayAddress(std::shared_ptr<TKReverseGeoCodingModel> v) { place_.currentDisplayAddress = std::move(v); }
    const std::optional<std::string>& currentUid() const { return place_.currentUid; }
    void setCurrentUid(std::optional<std::string> v) { place_.currentUid = std::move(v); }
    std::int32_t currentCoType() const { return place_.currentCoType; }
    void setCurrentCoType(std::int32_t v) { place_.currentCoType = v; }
    // The city argument is not used; the city is saved through saveCurrentCity.
    void saveCurrentAddress(const std::shared_ptr<TKReverseGeoCodingModel>& model,
                            const std::optional<std::string>& city);
    void innerSaveGeoModel(const std::shared_ptr<TKReverseGeoCodingModel>& model);
    void saveCurrentAddressUid(const std::optional<std::string>& uid, std::int32_t coType);
    std::shared_ptr<TKReverseGeoCodingModel> getReverseGeoCodingModel() const { return place_.currentAddress; }
    std::optional<std::string> getCurrentAddress() const;
    std::optional<std::string> getDisplayCurrentAddress() const;
    std::optional<std::string> getDisplayDetailAddress() const;

    std::shared_ptr<TKApiAccess> apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKApiAccess> v) { apiAccess_ = std::move(v); }

    // ---- The order in progress ----
    std::shared_ptr<TKOrderModel> orderModel() const { return order_.orderModel; }
    void setOrderModel(std::shared_ptr<TKOrderModel> v) { order_.orderModel = std::move(v); }
    const std::optional<std::string>& innerOrderOid() const { return order_.innerOrderOid; }
    void setInnerOrderOid(std::optional<std::string> v) { order_.innerOrderOid = std::move(v); }
    std::shared_ptr<TKOrderStatusModel> orderStatus() const { return order_.orderStatus; }
    void setOrderStatus(std::shared_ptr<TKOrderStatusModel> v) { order_.orderStatus = std::move(v); }
    std::shared_ptr<TKPreOrderModel> preOrder() const { return order_.preOrder; }
    void setPreOrder(std::shared_ptr<TKPreOrderModel> v) { order_.preOrder = std::move(v); }
    std::shared_ptr<TKRealTimeOrderModel> realTimeOrderModel() const { return order_.realTimeOrderModel; }
    void setRealTimeOrderModel(std::shared_ptr<TKRealTimeOrderModel> v) { order_.realTimeOrderModel = std::move(v); }
    std::shared_ptr<TKAddressModel> commonAddressOrderModel() const { return order_.commonAddressOrderModel; }
    std::optional<std::pair<double, double>> commonAddressOrderCoordinate() const override;
    void setCommonAddressOrderModel(std::shared_ptr<TKAddressModel> v) { order_.commonAddressOrderModel = std::move(v); }
    std::int32_t tip() const { return order_.tip; }
    void setTip(std::int32_t v) { order_.tip = v; }
    float voiceTime() const { return order_.voiceTime; }
    void setVoiceTime(float v) { order_.voiceTime = v; }
    const std::optional<plat::Data>& recordData() const { return order_.recordData; }
    void setRecordData(std::optional<plat::Data> v) { order_.recordData = std::move(v); }
    const std::optional<std::string>& fUid() const { return order_.fUid; }
    void setFUid(std::optional<std::string> v) { order_.fUid = std::move(v); }
    const std::optional<std::string>& tUid() const { return order_.tUid; }
    void setTUid(std::optional<std::string> v) { order_.tUid = std::move(v); }
    std::int32_t fCoType() const { return order_.fCoType; }
    void setFCoType(std::int32_t v) { order_.fCoType = v; }
    std::int32_t tCoType() const { return order_.tCoType; }
    void setTCoType(std::int32_t v) { order_.tCoType = v; }
    // 1 while the order flow was opened from the order history.
    std::int32_t entrance() const { return order_.entrance; }
    void setEntrance(std::int32_t v) { order_.entrance = v; }
    std::shared_ptr<TKDoneOrderModel> doneOrder() const { return order_.doneOrder; }
    void setDoneOrder(std::shared_ptr<TKDoneOrderModel> v) { order_.doneOrder = std::move(v); }
    std::shared_ptr<TKWaitOrderModel> waitOrder() const { return order_.waitOrder; }
    void setWaitOrder(std::shared_ptr<TKWaitOrderModel> v) { order_.waitOrder = std::move(v); }

    bool isOrdering() const { return order_.innerIsOrdering; }
    // NO also clears the crash-recovery sign.
    void setIsOrdering(bool v);
    void resetRealTimeOrderParam();
    void saveOrderOid(const std::optional<std::string>& oid);
    const std::optional<std::string>& getOrderOid() const override { return order_.innerOrderOid; }
    std::optional<std::string> getPreOrderOid() const;
    TKOrderType getOrderType() const { return order_.innerOrderType; }
    TKMapState getCommonState() const { return order_.innerCommonState; }
    void saveOrderType(TKOrderType orderType, TKMapState commonState);
    // An image of the controller's window; null when it has none.
    plat::ImagePtr saveCurrentScreenImgForNavigation(const std::shared_ptr<plat::ViewController>& controller) const;

    // ---- Flags screens leave for each other ----
    bool isClickRecall() const { return order_.isClickRecall; }
    void setIsClickRecall(bool v) { order_.isClickRecall = v; }
    bool hasUnFinishOrder() const { return order_.hasUnFinishOrder; }
    void setHasUnFinishOrder(bool v) { order_.hasUnFinishOrder = v; }
    bool isRecord() const { return flags_.isRecord; }
    void setIsRecord(bool v) { flags_.isRecord = v; }
    bool recordGranted() const { return flags_.recordGranted; }
    void setRecordGranted(bool v) { flags_.recordGranted = v; }
    bool isTipAppear() const { return flags_.isTipAppear; }
    plat::ImagePtr currentScreenImg() const { return flags_.currentScreenImg; }
    void setCurrentScreenImg(plat::ImagePtr v) { flags_.currentScreenImg = std::move(v); }
    bool showLogining() const { return login_.showLogining; }
    void setShowLogining(bool v) { login_.showLogining = v; }
    bool hasSetUmengAppKey() const { return flags_.hasSetUmengAppKey; }
    void setHasSetUmengAppKey(bool v) { flags_.hasSetUmengAppKey = v; }
    bool hasRegisteredChatApp() const { return flags_.hasRegisteredChatApp; }
    void setHasRegisteredChatApp(bool v) { flags_.hasRegisteredChatApp = v; }
    std::int32_t shareWechatType() const { return flags_.shareWechatType; }
    void setShareWechatType(std::int32_t v) { flags_.shareWechatType = v; }
    const std::optional<std::string>& activityId() const { return flags_.activityId; }
    void setActivityId(std::optional<std::string> v) { flags_.activityId = std::move(v); }

    // ---- Common addresses ----
    std::shared_ptr<TKAddressListModel> commonAddressModel() const { return commonAddressModel_; }
    void setCommonAddressModel(std::shared_ptr<TKAddressListModel> v) { commonAddressModel_ = std::move(v); }
    // Refreshes the list from the server 10 s after the last call.
    void tryGetAddreList();
    void tryGetAddreListMaybe();
    // The reply of the address list.
    void tkApiAccessGetAddrListModel(TKApiAccess& access, const std::shared_ptr<TKAddressListModel>& model) override;
    // Merges the server's list: home and company entries missing on the server are uploaded,
    // those missing here are added and stored.
    void updateAddressList(const std::shared_ptr<TKAddressListModel>& serverList);
    void deleteAddreList();
    void deleteAddress(const std::optional<std::string>& tag);

    // ---- Prompts once per version, contacts ----
    bool checkShowAppComment() const;
    void skipCurrentVersionShowAppComment();
    bool checkShowSetupCommonAddress() const;
    void skipCurrentVersionShowSetupCommonAddress();
    void saveAllowAccessContacts(bool allow);
    bool isAllowAccessContacts() const;

    // ---- Last order, activation ----
    // kind: 0 a real-time order, 1 a reservation.
    void saveLastOrderId(const std::optional<std::string>& oid, std::int32_t kind);
    void removeLastOrderId();
    // The saved id; none when absent or saved more than 1800 s ago.
    std::optional<std::string> lastOrderId() const;
    std::int32_t lastOrderType() const;
    // YES while fewer than 6 activation reports were accepted.
    bool checkNeedSendActive() const;
    void addSendedActiveCount();

    // ---- Serial queue and network ----
    // Runs on the serial queue, one at a time, in the order added.
    void addOperation(std::function<void()> operation) override;
    plat::OperationQueue& operationQueue() { return *operationQueue_; }
    void startNotify();
    void reachabilityChanged(const plat::Notification& notification);
    std::shared_ptr<plat::Reachability> reachability() const { return reachability_; }
    // 0 not reachable, 1 mobile network, 2 WiFi.
    unsigned networkStatus() const override { return networkStatus_; }
    void setNetworkStatus(unsigned v) { networkStatus_ = v; }

private:
    TKGlobalSetting();
    void initialise();
    void setConfigParameterModel(std::shared_ptr<TKConfigParameterModel> v) { config_.configParameterModel = std::move(v); }
    // Nothing sets it: the home page reads NO.
    void setIsTipAppear(bool v) { flags_.isTipAppear = v; }
    static void runOnMain(std::function<void()> fn);

    // The state, in parts that belong together.
    TKLoginState login_;
    TKConfigCityState config_;
    TKPlaceState place_;
    TKCurrentOrderState order_;
    TKScreenFlags flags_;

    static std::optional<std::string> storedString(const std::string& key);
    static std::shared_ptr<TKPassengerUserModel> storedPassenger();
    static std::optional<std::string> configuredChannel();

    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<TKAddressListModel> commonAddressModel_;
    std::shared_ptr<plat::Reachability> reachability_;
    plat::ObserverToken reachabilityObserver_;
    unsigned networkStatus_ = 0;
    std::unique_ptr<plat::OperationQueue> operationQueue_;
};
