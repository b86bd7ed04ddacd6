#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

#include <atomic>
#include <mutex>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/CoreKit/TKDeleteLogOperation.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVConfigTool.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "orvan-framework/Library/TKAddress.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#define TK_SAVED_LOG(text) OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, 0, true)

namespace {

const char* const kConfigDataKey = "kConfigData";
const char* const kLastOrderIdKey = "lastOrderID";
const char* const kLastOrderTypeKey = "lastOrderType";
const char* const kLastOrderTimeKey = "lastOrderTime";
const char* const kSendActiveCountKey = "sendActiveCount";
const char* const kAppCommentKey = "checkShowAppComment";
const char* const kSetupCommonAddressKey = "checkShowSetupCommonAddress";
const char* const kAllowAccessContactsKey = "allowAccessContacts";
const char* const kAddressRefreshKey = "tryGetAddreListMaybe";
constexpr double kConfigMaxAge = 1800.0;
constexpr double kLastOrderMaxAge = 1800.0;
constexpr double kAddressRefreshDelay = 10.0;
constexpr long long kActiveReportsNeeded = 6;

plat::UserDefaults& defaults() { return plat::UserDefaults::standard(); }

std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : std::string("(null)"); }

// A name matches a configured city when either begins with the other; empty never matches.
bool cityNameMatches(const std::string& name, const std::optional<std::string>& cityName) {
    if (!cityName || cityName->empty() || name.empty()) return false;
    return safeHasPrefix(name, *cityName) || safeHasPrefix(*cityName, name);
}

// The same common address: tag, name, addr and displayName joined.
std::string addressIdentity(const TKAddressModel& m) {
    return textOrNull(m.tag()) + textOrNull(m.name()) + textOrNull(m.addr()) + textOrNull(m.displayName());
}

bool isHomeOrCompany(const std::optional<std::string>& tag) {
    return tag && (*tag == kTKAddressTagHome || *tag == kTKAddressTagCompany);
}

plat::Value withoutNulls(const plat::Value& v) {
    if (v.is_object()) {
        plat::Value out = plat::Value::object();
        for (const auto& [key, item] : v.items()) {
            if (!item.is_null()) out[key] = withoutNulls(item);
        }
        return out;
    }
    if (v.is_array()) {
        plat::Value out = plat::Value::array();
        for (const auto& item : v) {
            if (!item.is_null()) out.push_back(withoutNulls(item));
        }
        return out;
    }
    return v;
}

bool promptDue(const char* key) {
    const auto stored = defaults().string(key);
    return !stored || *stored != plat::Bundle::main().version();
}

void skipPrompt(const char* key) {
    defaults().setString(key, plat::Bundle::main().version());
    defaults().synchronize();
}

}  // namespace

std::shared_ptr<TKGlobalSetting> TKGlobalSetting::sharedInstance() {
    // Never destroyed. A call made while the instance initialises (on the same thread) gets
    // the instance being made.
    static auto* const instance = new std::shared_ptr<TKGlobalSetting>();
    static std::atomic<bool> ready{false};
    static std::recursive_mutex lock;
    if (ready.load(std::memory_order_acquire)) return *instance;
    std::lock_guard guard(lock);
    if (!*instance) {
        instance->reset(new TKGlobalSetting());
        (*instance)->initialise();
        ready.store(true, std::memory_order_release);
    }
    return *instance;
}

// Until a configuration is read, a model without a reply is in force.
TKGlobalSetting::TKGlobalSetting()
    : configModel_(std::make_shared<TKConfigModel>()),
      operationQueue_(std::make_unique<plat::OperationQueue>("TKGlobalSetting.operationQueue", 1)) {}

void TKGlobalSetting::runOnMain(std::function<void()> fn) { plat::performOnMain(std::move(fn), false); }

void TKGlobalSetting::initialise() {
    configParameterModel_ = TKConfigParameterModel::sharedInstance();
    if (configParameterModel_) configParameterModel_->requestFakeData();

    preOrder_ = std::make_shared<TKPreOrderModel>();
    doneOrder_ = std::make_shared<TKDoneOrderModel>();
    waitOrder_ = std::make_shared<TKWaitOrderModel>();

    // The token never reaches the log in the clear.
    const auto token = getPassengerToken();
    TK_SAVED_LOG("passengerUserModel.token=" + (token ? OVLoger::maskSecret(*token) : std::string("(null)")));

    commonAddressModel_ = TKAddressListModel::readDataFromUserDefault();
    if (!commonAddressModel_) commonAddressModel_ = std::make_shared<TKAddressListModel>();

    std::shared_ptr<TKConfigModel> cached;
    if (const auto stored = defaults().object(kConfigDataKey); stored && TKGlobal::isValidDictionary(*stored))
        cached = TKConfigModel::parseDataFromJson(*stored);
    if (cached) {
        configModel_ = cached;
    } else {
        configModel_ = std::make_shared<TKConfigModel>();
        configModel_->setVersion(std::string("0"));
    }

    orderModel_ = std::make_shared<TKOrderModel>();
    orderModel_->resetData();
    orderStatus_ = std::make_shared<TKOrderStatusModel>();
    realTimeOrderModel_ = std::make_shared<TKRealTimeOrderModel>();

    currentCity_.clear();
    channel_ = configuredChannel();

    networkStatus_ = 0;
    std::weak_ptr<TKGlobalSetting> weak = weak_from_this();
    reachabilityObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::kReachabilityChangedNotification, [weak](const plat::Notification& n) {
            if (auto self = weak.lock()) self->reachabilityChanged(n);
        });
    runOnMain([weak] {
        if (auto self = weak.lock()) self->startNotify();
    });

    apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(weak_from_this()));

    runOnMain([weak] {
        if (auto self = weak.lock()) self->tryGetAddreList();
    });

    recordGranted_ = true;
    innerOrderType_ = 23;
    innerCommonState_ = 10;
}

// ---- Identity: passenger token, phone number, distribution channel ----

std::optional<std::string> TKGlobalSetting::storedString(const std::string& key) {
    return plat::UserDefaults::standard().string(key);
}

std::optional<std::string> TKGlobalSetting::configuredChannel() {
    return OVConfigTool::sharedInstance()->channelNo("ChannelNo");
}

std::shared_ptr<TKPassengerUserModel> TKGlobalSetting::storedPassenger() {
    auto model = std::make_shared<TKPassengerUserModel>();
    model->setToken(storedString("token"));
    return model;
}

bool TKGlobalSetting::hasLogin() const {
    return passengerUserModel_ && passengerUserModel_->token().has_value();
}

std::optional<std::string> TKGlobalSetting::getPassengerToken() const {
    return passengerUserModel_ ? passengerUserModel_->token() : std::nullopt;
}

void TKGlobalSetting::savePassengerToken(std::optional<std::string> token) {
    if (!passengerUserModel_) passengerUserModel_ = std::make_shared<TKPassengerUserModel>();
    passengerUserModel_->setToken(std::move(token));
}

std::optional<std::string> TKGlobalSetting::getPassengerUserToken() {
    if (!getPassengerToken()) savePassengerToken(storedString("token"));
    return getPassengerToken();
}

void TKGlobalSetting::save() {
    auto& defaults = plat::UserDefaults::standard();
    defaults.setString("token", getPassengerToken());
    defaults.setString("phoneNumber", phoneNumber_);
    defaults.synchronize();
}

void TKGlobalSetting::deleteAllUserInfo() {
    deleteAddreList();
    // What the order notifier's cancel-all does; reached here directly because the notifier
    // itself builds on the shared state.
    plat::Application::shared().cancelAllLocalNotifications();
    plat::Application::shared().setApplicationIconBadgeNumber(0);
    savePassengerToken(std::nullopt);
    save();
}

// ---- Server configuration and its cache ----

bool TKGlobalSetting::configNeedsUpdate() const {
    if (!configModel_ || !configModel_->updateDateTime()) return true;
    return plat::Clock::now() - configModel_->updateDateTime()->seconds > kConfigMaxAge;
}

std::string TKGlobalSetting::configVersionForFetch() const {
    if (configModel_ && TKGlobal::isValidString(configModel_->version())) return *configModel_->version();
    return "0";
}

bool TKGlobalSetting::acceptConfigModel(const std::shared_ptr<TKConfigModel>& model) {
    if (!model) return false;
    const plat::Date now = plat::Date::now();
    const auto versionNumber = [](const std::shared_ptr<TKConfigModel>& m) {
        return m && m->version() ? textIntValue(*m->version()) : 0;
    };
    if (configModel_ && versionNumber(model) == versionNumber(configModel_)) {
        configModel_->setUpdateDateTime(now);
        return false;
    }
    configModel_ = model;
    configModel_->setUpdateDateTime(now);
    return true;
}

void TKGlobalSetting::saveConfigData(const plat::Value& reply) {
    if (!reply.is_object()) return;
    defaults().set(kConfigDataKey, withoutNulls(reply));
    defaults().synchronize();
}

// ---- City lookups ----

std::shared_ptr<TKCityModel> TKGlobalSetting::findCityModel(const std::optional<std::string>& name) const {
    if (!TKGlobal::isValidString(name) || !configModel_ || !configModel_->cityListModel()) return nullptr;
    for (const auto& city : configModel_->cityListModel()->list()) {
        if (city && cityNameMatches(*name, city->name())) return city;
    }
    return nullptr;
}

bool TKGlobalSetting::isInServiceCity() const {
    if (currentCity_.empty()) return true;
    if (!configModel_ || !configModel_->cityListModel() || configModel_->cityListModel()->list().empty())
        return true;
    return findCityModel(currentCity_) != nullptr;
}

std::shared_ptr<TKTipListModel> TKGlobalSetting::getCityModelByCityName(const std::optional<std::string>& name) const {
    const auto city = findCityModel(name);
    return city ? city->tipListModel() : nullptr;
}

std::optional<std::string> TKGlobalSetting::getCityTipTitleByCityName(const std::optional<std::string>& name) const {
    const auto tips = getCityModelByCityName(name);
    return tips ? tips->tipTitle() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getCurrentCityTipTitle() const {
    return getCityTipTitleByCityName(currentCity_);
}

std::string TKGlobalSetting::getCityNameById(std::int32_t cityId) const {
    if (!configModel_ || !configModel_->cityListModel()) return "";
    for (const auto& city : configModel_->cityListModel()->list()) {
        if (city && city->ID() && textIntValue(*city->ID()) == cityId) return city->name().value_or("");
    }
    return "";
}

std::int32_t TKGlobalSetting::getTipByIndex(std::int32_t index, const std::optional<std::string>& cityName) const {
    const auto tips = getCityModelByCityName(cityName);
    return tips ? tips->getTipForIndex(index) : 0;
}

std::shared_ptr<TKTipListModel> TKGlobalSetting::getCurrentCityModel() {
    if (currentCity_.empty()) return nullptr;
    if (!currentCityModel_ && configModel_ && configModel_->cityListModel()) {
        for (const auto& city : configModel_->cityListModel()->list()) {
            if (city && cityNameMatches(currentCity_, city->name())) {
                currentCityModel_ = city;
                break;
            }
        }
    }
    return currentCityModel_ ? currentCityModel_->tipListModel() : nullptr;
}

std::shared_ptr<TKCityModel> TKGlobalSetting::getLocationCurrentCityModel() {
    if (currentCity_.empty()) return nullptr;
    if (configModel_ && configModel_->cityListModel()) {
        for (const auto& city : configModel_->cityListModel()->list()) {
            if (city && cityNameMatches(currentCity_, city->name())) {
                currentCityModel_ = city;
                break;
            }
        }
    }
    return currentCityModel_;
}

// ---- Current city and address ----

void TKGlobalSetting::saveCurrentCity(const std::optional<std::string>& name) {
    if (!name || name->empty()) return;
    currentCity_ = *name;
}

void TKGlobalSetting::saveCurrentAddress(const std::shared_ptr<TKReverseGeoCodingModel>& model,
                                         const std::optional<std::string>& /*city*/) {
    if (currentAddress_ && !currentAddress_->shouldReplaceOnCoor(LocationService::sharedInstance()->coor())) return;
    innerSaveGeoModel(model);
}

void TKGlobalSetting::innerSaveGeoModel(const std::shared_ptr<TKReverseGeoCodingModel>& model) {
    currentAddress_ = model;
    currentDisplayAddress_ = model;
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    if (currentAddress_) currentAddress_->setCoor(coor);
    if (currentDisplayAddress_) currentDisplayAddress_->setCoor(coor);
    const auto entry = model ? model->getDefaultGeoCodingModel() : nullptr;
    currentUid_ = entry ? entry->uid() : std::nullopt;
    currentCoType_ = entry ? entry->cotype() : 0;
}

void TKGlobalSetting::saveCurrentAddressUid(const std::optional<std::string>& uid, std::int32_t coType) {
    currentUid_ = uid;
    currentCoType_ = coType;
    TK_SAVED_LOG("currentUid=" + textOrNull(uid) + ",currentCoType=" + std::to_string(coType));
}

std::optional<std::string> TKGlobalSetting::getCurrentAddress() const {
    const auto entry = currentAddress_ ? currentAddress_->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->displayname() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getDisplayCurrentAddress() const {
    const auto entry = currentDisplayAddress_ ? currentDisplayAddress_->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->displayname() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getDisplayDetailAddress() const {
    const auto entry = currentDisplayAddress_ ? currentDisplayAddress_->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->address() : std::nullopt;
}

// ---- The order in progress ----

void TKGlobalSetting::setIsOrdering(bool v) {
    innerIsOrdering_ = v;
    if (!v) TKOrderHelper::removeCrashOrder();
}

void TKGlobalSetting::resetRealTimeOrderParam() {
    if (orderStatus_) {
        orderStatus_->setStatus(0);
        orderStatus_->setDriverNum(0);
        orderStatus_->setPos(nullptr);
        orderStatus_->setDriver(nullptr);
    }
    if (orderModel_) orderModel_->resetData();
    if (preOrder_) {
        preOrder_->setOid(std::nullopt);
        preOrder_->setFrom(std::nullopt);
        preOrder_->setTo(std::nullopt);
        preOrder_->setTime(std::nullopt);
        preOrder_->setTip(0);
        preOrder_->setWaitstatus(0);
        preOrder_->setCityIdx(-1);
    }
    if (orderModel_) {
        orderModel_->setType(0);
        orderModel_->setOid(std::nullopt);
    }
    waitOrder_ = nullptr;
    saveOrderOid(std::nullopt);
    doneOrder_ = nullptr;
    commonAddressOrderModel_ = nullptr;
    fUid_.reset();
    fCoType_ = 0;
    tUid_.reset();
    tCoType_ = 0;
    entrance_ = 0;
}

void TKGlobalSetting::saveOrderOid(const std::optional<std::string>& oid) {
    OVLogInfo("saveOrderOid = {}", textOrNull(oid));
    if (orderModel_) orderModel_->setOid(oid);
    innerOrderOid_ = oid;
}

std::optional<std::string> TKGlobalSetting::getPreOrderOid() const {
    return preOrder_ ? preOrder_->oid() : std::nullopt;
}

void TKGlobalSetting::saveOrderType(std::int32_t orderType, std::int32_t commonState) {
    innerOrderType_ = orderType;
    innerCommonState_ = commonState;
}

plat::ImagePtr TKGlobalSetting::saveCurrentScreenImgForNavigation(
    const std::shared_ptr<plat::ViewController>& controller) const {
    if (!controller) return nullptr;
    const auto view = controller->view();
    const auto window = view ? view->window() : nullptr;
    if (!window) return nullptr;
    return plat::render::snapshot(*window);
}

// ---- Common addresses ----

void TKGlobalSetting::tryGetAddreList() {
    auto& loop = plat::RunLoop::main();
    loop.cancelPerform(this, kAddressRefreshKey);
    std::weak_ptr<TKGlobalSetting> weak = weak_from_this();
    loop.performAfter(
        kAddressRefreshDelay,
        [weak] {
            if (auto self = weak.lock()) self->tryGetAddreListMaybe();
        },
        this, kAddressRefreshKey);
}

void TKGlobalSetting::tryGetAddreListMaybe() {
    const auto token = getPassengerUserToken();
    if (TKGlobal::isValidString(token) && apiAccess_) apiAccess_->getAddrListByToken(token);
    addOperation([] { TKDeleteLogOperation().main(); });
}

void TKGlobalSetting::tkApiAccessGetAddrListModel(TKApiAccess& /*access*/,
                                                  const std::shared_ptr<TKAddressListModel>& model) {
    if (model && model->errorCode() == 0) updateAddressList(model);
}

void TKGlobalSetting::updateAddressList(const std::shared_ptr<TKAddressListModel>& serverList) {
    if (!commonAddressModel_) commonAddressModel_ = std::make_shared<TKAddressListModel>();
    static const std::vector<std::shared_ptr<TKAddressModel>> kNone;
    const auto& server = serverList ? serverList->list() : kNone;

    // Local home and company entries the server lacks go up again.
    for (const auto& local : commonAddressModel_->list()) {
        if (!local || !isHomeOrCompany(local->tag())) continue;
        bool onServer = false;
        for (const auto& remote : server) {
            if (remote && addressIdentity(*remote) == addressIdentity(*local)) {
                onServer = true;
                break;
            }
        }
        if (onServer || !apiAccess_) continue;
        apiAccess_->editAddrByToken(getPassengerUserToken(), local->tag(), local->displayName(), local->addr(),
                                    TKCoordinate{local->lat(), local->lng()}, local->cotype(), local->uid(), local->cityid());
    }

    // Server entries for a tag missing here are taken over.
    bool added = false;
    for (const auto& remote : server) {
        if (!remote || !isHomeOrCompany(remote->tag())) continue;
        if (commonAddressModel_->getNameByTag(remote->tag())) continue;
        commonAddressModel_->addAddrRecommendModel(remote);
        added = true;
    }
    if (added) commonAddressModel_->saveCommonAddressData();
}

void TKGlobalSetting::deleteAddreList() {
    defaults().remove("commonAddress");
    if (commonAddressModel_) commonAddressModel_->list().clear();
    defaults().synchronize();
}

void TKGlobalSetting::deleteAddress(const std::optional<std::string>& tag) {
    if (!commonAddressModel_ || !tag) return;
    auto& entries = commonAddressModel_->list();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (*it && (*it)->tag() == *tag) {
            entries.erase(it);
            break;
        }
    }
    commonAddressModel_->saveCommonAddressData();
}

// ---- Prompts once per version, contacts ----

bool TKGlobalSetting::checkShowAppComment() const { return promptDue(kAppCommentKey); }
void TKGlobalSetting::skipCurrentVersionShowAppComment() { skipPrompt(kAppCommentKey); }
bool TKGlobalSetting::checkShowSetupCommonAddress() const { return promptDue(kSetupCommonAddressKey); }
void TKGlobalSetting::skipCurrentVersionShowSetupCommonAddress() { skipPrompt(kSetupCommonAddressKey); }

void TKGlobalSetting::saveAllowAccessContacts(bool allow) {
    defaults().setString(kAllowAccessContactsKey, tkmodel::fmtD(allow ? 1 : 0));
    defaults().synchronize();
}

bool TKGlobalSetting::isAllowAccessContacts() const { return defaults().boolValue(kAllowAccessContactsKey); }

// ---- Last order, activation ----

void TKGlobalSetting::saveLastOrderId(const std::optional<std::string>& oid, std::int32_t kind) {
    TK_SAVED_LOG(textOrNull(oid));
    defaults().setString(kLastOrderIdKey, oid);
    defaults().setInteger(kLastOrderTypeKey, kind);
    defaults().setDouble(kLastOrderTimeKey, plat::Clock::now());
    defaults().synchronize();
}

void TKGlobalSetting::removeLastOrderId() {
    TK_SAVED_LOG(std::string());
    defaults().remove(kLastOrderIdKey);
    defaults().remove(kLastOrderTypeKey);
    defaults().remove(kLastOrderTimeKey);
    defaults().synchronize();
}

std::optional<std::string> TKGlobalSetting::lastOrderId() const {
    std::optional<std::string> oid = defaults().string(kLastOrderIdKey);
    // A missing time reads as 0, long ago.
    if (plat::Clock::now() - defaults().doubleValue(kLastOrderTimeKey) > kLastOrderMaxAge) {
        TK_SAVED_LOG(std::string("time out"));
        oid.reset();
    }
    TK_SAVED_LOG(textOrNull(oid));
    return oid;
}

std::int32_t TKGlobalSetting::lastOrderType() const {
    return static_cast<std::int32_t>(defaults().integer(kLastOrderTypeKey));
}

bool TKGlobalSetting::checkNeedSendActive() const {
    return defaults().integer(kSendActiveCountKey) < kActiveReportsNeeded;
}

void TKGlobalSetting::addSendedActiveCount() {
    defaults().setInteger(kSendActiveCountKey, defaults().integer(kSendActiveCountKey) + 1);
    defaults().synchronize();
}

// ---- Serial queue and network ----

void TKGlobalSetting::addOperation(std::function<void()> operation) {
    if (operation) operationQueue_->add(std::move(operation));
}

void TKGlobalSetting::startNotify() {
    // A general internet-reachability test: no outside host is named.
    reachability_ = plat::Reachability::reachabilityForInternetConnection();
    reachability_->startNotifier();
}

void TKGlobalSetting::reachabilityChanged(const plat::Notification& notification) {
    if (!reachability_ || plat::Reachability::fromNotification(notification) != reachability_) return;
    networkStatus_ = reachability_->currentReachabilityStatus();
    const char* name = "unkown";
    switch (networkStatus_) {
    case plat::NotReachable: name = "kNotReachable"; break;
    case plat::ReachableViaWWAN: name = "kReachableViaWWAN"; break;
    case plat::ReachableViaWiFi: name = "kReachableViaWiFi"; break;
    default: break;
    }
    TK_SAVED_LOG(std::string(name));
}
