#pragma once
// The process-wide shared state, made on first use and kept until the process ends: identity,
// the server configuration in force, the city and address of the passenger's position, the
// order being made or followed and the flags screens leave for each other. Main thread only,
// except creation and the operations of the serial queue.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKConfigParameterModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Value.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Image.h"

namespace plat {
class ViewController;
}

class TKGlobalSetting : public TKApiAccessDelegate,
                        public TKSharedState,
                        public std::enable_shared_from_this<TKGlobalSetting> {
public:
    static std::shared_ptr<TKGlobalSetting> sharedInstance();
    TKGlobalSetting(const TKGlobalSetting&) = delete;
    TKGlobalSetting& operator=(const TKGlobalSetting&) = delete;

    // The server configuration in force.
    std::shared_ptr<TKConfigModel> configModel() const { return configModel_; }
    void setConfigModel(std::shared_ptr<TKConfigModel> model) { configModel_ = std::move(model); }
    // Of the configuration in force: the comment link and the analytics switch (is_use_um).
    std::optional<std::string> appCommentUrl() const override;
    bool analyticsSwitchOn() const override;

    // ---- Identity: passenger token, phone number, distribution channel ----
    // Holder of the passenger token; a null token means logged out.
    std::shared_ptr<TKPassengerUserModel> passengerUserModel() const { return passengerUserModel_; }
    void setPassengerUserModel(std::shared_ptr<TKPassengerUserModel> v) { passengerUserModel_ = std::move(v); }
    bool hasLogin() const;
    // The in-memory token; when there is none, the stored "token" is read and kept in memory.
    std::optional<std::string> getPassengerUserToken() override;
    // The token in memory only; save() stores it.
    void savePassengerToken(std::optional<std::string> token) override;
    std::optional<std::string> getPassengerToken() const override;
    const std::optional<std::string>& phoneNumber() const override { return phoneNumber_; }
    void setPhoneNumber(std::optional<std::string> v) { phoneNumber_ = std::move(v); }
    // Sent as "channel" with every request.
    const std::optional<std::string>& channel() const override { return channel_; }
    void setChannel(std::optional<std::string> v) { channel_ = std::move(v); }
    // Writes "token" and "phoneNumber" to the user defaults (an absent value removes the key).
    void save();
    // ---- end of identity ----

    // ---- Application in the background (set by the application delegate) ----
    // While YES the location service asks for no fixes.
    bool backGroundRun() const override { return backGroundRun_; }
    void setBackGroundRun(bool v) { backGroundRun_ = v; }
    // ---- end of application in the background ----

    // Log-out: common addresses, scheduled local notifications, badge and stored token go.
    void deleteAllUserInfo();

    // ---- Server configuration and its cache ----
    std::shared_ptr<TKConfigParameterModel> configParameterModel() const { return configParameterModel_; }
    void setConfigParameterModel(std::shared_ptr<TKConfigParameterModel> v) { configParameterModel_ = std::move(v); }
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
    const std::string& currentCity() const { return currentCity_; }
    void setCurrentCity(std::string v) { currentCity_ = std::move(v); }
    void saveCurrentCity(const std::optional<std::string>& name);
    const std::string& getCurrentCity() const { return currentCity_; }
    std::shared_ptr<TKCityModel> currentCityModel() const { return currentCityModel_; }
    void setCurrentCityModel(std::shared_ptr<TKCityModel> v) { currentCityModel_ = std::move(v); }
    std::shared_ptr<TKReverseGeoCodingModel> currentAddress() const { return currentAddress_; }
    void setCurrentAddress(std::shared_ptr<TKReverseGeoCodingModel> v) { currentAddress_ = std::move(v); }
    std::shared_ptr<TKReverseGeoCodingModel> currentDisplayAddress() const { return currentDisplayAddress_; }
    void setCurrentDisplayAddress(std::shared_ptr<TKReverseGeoCodingModel> v) { currentDisplayAddress_ = std::move(v); }
    const std::optional<std::string>& currentUid() const { return currentUid_; }
    void setCurrentUid(std::optional<std::string> v) { currentUid_ = std::move(v); }
    std::int32_t currentCoType() const { return currentCoType_; }
    void setCurrentCoType(std::int32_t v) { currentCoType_ = v; }
    // The city argument is not used; the city is saved through saveCurrentCity.
    void saveCurrentAddress(const std::shared_ptr<TKReverseGeoCodingModel>& model,
                            const std::optional<std::string>& city);
    void innerSaveGeoModel(const std::shared_ptr<TKReverseGeoCodingModel>& model);
    void saveCurrentAddressUid(const std::optional<std::string>& uid, std::int32_t coType);
    std::shared_ptr<TKReverseGeoCodingModel> getReverseGeoCodingModel() const { return currentAddress_; }
    std::optional<std::string> getCurrentAddress() const;
    std::optional<std::string> getDisplayCurrentAddress() const;
    std::optional<std::string> getDisplayDetailAddress() const;

    std::shared_ptr<TKApiAccess> apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKApiAccess> v) { apiAccess_ = std::move(v); }

    // ---- The order in progress ----
    std::shared_ptr<TKOrderModel> orderModel() const { return orderModel_; }
    void setOrderModel(std::shared_ptr<TKOrderModel> v) { orderModel_ = std::move(v); }
    const std::optional<std::string>& innerOrderOid() const { return innerOrderOid_; }
    void setInnerOrderOid(std::optional<std::string> v) { innerOrderOid_ = std::move(v); }
    std::shared_ptr<TKOrderStatusModel> orderStatus() const { return orderStatus_; }
    void setOrderStatus(std::shared_ptr<TKOrderStatusModel> v) { orderStatus_ = std::move(v); }
    std::shared_ptr<TKPreOrderModel> preOrder() const { return preOrder_; }
    void setPreOrder(std::shared_ptr<TKPreOrderModel> v) { preOrder_ = std::move(v); }
    std::shared_ptr<TKRealTimeOrderModel> realTimeOrderModel() const { return realTimeOrderModel_; }
    void setRealTimeOrderModel(std::shared_ptr<TKRealTimeOrderModel> v) { realTimeOrderModel_ = std::move(v); }
    std::shared_ptr<TKAddressModel> commonAddressOrderModel() const { return commonAddressOrderModel_; }
    std::optional<std::pair<double, double>> commonAddressOrderCoordinate() const override;
    void setCommonAddressOrderModel(std::shared_ptr<TKAddressModel> v) { commonAddressOrderModel_ = std::move(v); }
    std::int32_t tip() const { return tip_; }
    void setTip(std::int32_t v) { tip_ = v; }
    float voiceTime() const { return voiceTime_; }
    void setVoiceTime(float v) { voiceTime_ = v; }
    const std::optional<plat::Data>& recordData() const { return recordData_; }
    void setRecordData(std::optional<plat::Data> v) { recordData_ = std::move(v); }
    const std::optional<std::string>& fUid() const { return fUid_; }
    void setFUid(std::optional<std::string> v) { fUid_ = std::move(v); }
    const std::optional<std::string>& tUid() const { return tUid_; }
    void setTUid(std::optional<std::string> v) { tUid_ = std::move(v); }
    std::int32_t fCoType() const { return fCoType_; }
    void setFCoType(std::int32_t v) { fCoType_ = v; }
    std::int32_t tCoType() const { return tCoType_; }
    void setTCoType(std::int32_t v) { tCoType_ = v; }
    // 1 while the order flow was opened from the order history.
    std::int32_t entrance() const { return entrance_; }
    void setEntrance(std::int32_t v) { entrance_ = v; }
    std::shared_ptr<TKDoneOrderModel> doneOrder() const { return doneOrder_; }
    void setDoneOrder(std::shared_ptr<TKDoneOrderModel> v) { doneOrder_ = std::move(v); }
    std::shared_ptr<TKWaitOrderModel> waitOrder() const { return waitOrder_; }
    void setWaitOrder(std::shared_ptr<TKWaitOrderModel> v) { waitOrder_ = std::move(v); }

    bool isOrdering() const { return innerIsOrdering_; }
    // NO also clears the crash-recovery sign.
    void setIsOrdering(bool v);
    void resetRealTimeOrderParam();
    void saveOrderOid(const std::optional<std::string>& oid);
    const std::optional<std::string>& getOrderOid() const override { return innerOrderOid_; }
    std::optional<std::string> getPreOrderOid() const;
    // Order type 20 real-time voice, 21 real-time text, 22 reservation, 23 none; map state 10-16.
    std::int32_t getOrderType() const { return innerOrderType_; }
    std::int32_t getCommonState() const { return innerCommonState_; }
    void saveOrderType(std::int32_t orderType, std::int32_t commonState);
    // An image of the controller's window; null when it has none.
    plat::ImagePtr saveCurrentScreenImgForNavigation(const std::shared_ptr<plat::ViewController>& controller) const;

    // ---- Flags screens leave for each other ----
    bool isClickRecall() const { return isClickRecall_; }
    void setIsClickRecall(bool v) { isClickRecall_ = v; }
    bool hasUnFinishOrder() const { return hasUnFinishOrder_; }
    void setHasUnFinishOrder(bool v) { hasUnFinishOrder_ = v; }
    bool isRecord() const { return isRecord_; }
    void setIsRecord(bool v) { isRecord_ = v; }
    bool recordGranted() const { return recordGranted_; }
    void setRecordGranted(bool v) { recordGranted_ = v; }
    bool isTipAppear() const { return isTipAppear_; }
    void setIsTipAppear(bool v) { isTipAppear_ = v; }
    plat::ImagePtr currentScreenImg() const { return currentScreenImg_; }
    void setCurrentScreenImg(plat::ImagePtr v) { currentScreenImg_ = std::move(v); }
    bool showLogining() const { return showLogining_; }
    void setShowLogining(bool v) { showLogining_ = v; }
    bool hasSetUmengAppKey() const { return hasSetUmengAppKey_; }
    void setHasSetUmengAppKey(bool v) { hasSetUmengAppKey_ = v; }
    bool hasRegisteredChatApp() const { return hasRegisteredChatApp_; }
    void setHasRegisteredChatApp(bool v) { hasRegisteredChatApp_ = v; }
    std::int32_t shareWechatType() const { return shareWechatType_; }
    void setShareWechatType(std::int32_t v) { shareWechatType_ = v; }
    const std::optional<std::string>& activityId() const { return activityId_; }
    void setActivityId(std::optional<std::string> v) { activityId_ = std::move(v); }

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
    static void runOnMain(std::function<void()> fn);

    std::shared_ptr<TKConfigModel> configModel_;

    // Identity, read from the user defaults and the configuration file at creation.
    std::shared_ptr<TKPassengerUserModel> passengerUserModel_ = storedPassenger();
    std::optional<std::string> phoneNumber_ = storedString("phoneNumber");
    std::optional<std::string> channel_ = configuredChannel();
    static std::optional<std::string> storedString(const std::string& key);
    static std::shared_ptr<TKPassengerUserModel> storedPassenger();
    static std::optional<std::string> configuredChannel();

    // Application in the background.
    bool backGroundRun_ = false;

    std::shared_ptr<TKConfigParameterModel> configParameterModel_;
    std::string currentCity_;
    std::shared_ptr<TKCityModel> currentCityModel_;
    std::shared_ptr<TKReverseGeoCodingModel> currentAddress_;
    std::shared_ptr<TKReverseGeoCodingModel> currentDisplayAddress_;
    std::optional<std::string> currentUid_;
    std::int32_t currentCoType_ = 0;
    std::shared_ptr<TKApiAccess> apiAccess_;

    std::shared_ptr<TKOrderModel> orderModel_;
    std::optional<std::string> innerOrderOid_;
    std::shared_ptr<TKOrderStatusModel> orderStatus_;
    std::shared_ptr<TKPreOrderModel> preOrder_;
    std::shared_ptr<TKRealTimeOrderModel> realTimeOrderModel_;
    std::shared_ptr<TKAddressModel> commonAddressOrderModel_;
    std::int32_t tip_ = 0;
    float voiceTime_ = 0;
    std::optional<plat::Data> recordData_;
    std::optional<std::string> fUid_, tUid_;
    std::int32_t fCoType_ = 0, tCoType_ = 0;
    std::int32_t entrance_ = 0;
    std::shared_ptr<TKDoneOrderModel> doneOrder_;
    std::shared_ptr<TKWaitOrderModel> waitOrder_;
    std::int32_t innerOrderType_ = 23;
    std::int32_t innerCommonState_ = 10;
    bool innerIsOrdering_ = false;
    bool isClickRecall_ = false;
    bool hasUnFinishOrder_ = false;
    bool isRecord_ = false;
    std::atomic<bool> recordGranted_{true};  // written where the permission answer arrives
    bool isTipAppear_ = false;
    plat::ImagePtr currentScreenImg_;
    bool showLogining_ = false;
    bool hasSetUmengAppKey_ = false;
    bool hasRegisteredChatApp_ = false;
    std::int32_t shareWechatType_ = 0;
    std::optional<std::string> activityId_;

    std::shared_ptr<TKAddressListModel> commonAddressModel_;
    std::shared_ptr<plat::Reachability> reachability_;
    plat::ObserverToken reachabilityObserver_;
    unsigned networkStatus_ = 0;
    std::unique_ptr<plat::OperationQueue> operationQueue_;
};
