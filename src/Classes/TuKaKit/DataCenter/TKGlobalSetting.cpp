#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

#include <atomic>
#include <mutex>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/Api/TKApiLogUploader.h"
#include "Classes/TuKaKit/CoreKit/TKDeleteLogOperation.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSettingStore.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVConfigTool.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "orvan-framework/Library/TKAddress.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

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

}  // namespace

using namespace tkstate;

std::optional<std::string> TKGlobalSetting::appCommentUrl() const {
    return configModel_ ? configModel_->iosCommentUrl() : std::nullopt;
}

bool TKGlobalSetting::analyticsSwitchOn() const { return configModel_ && configModel_->is_use_um() != 0; }

std::optional<std::pair<double, double>> TKGlobalSetting::commonAddressOrderCoordinate() const {
    if (!commonAddressOrderModel_) return std::nullopt;
    return std::make_pair(double(commonAddressOrderModel_->lat()), double(commonAddressOrderModel_->lng()));
}

std::shared_ptr<TKGlobalSetting> TKGlobalSetting::sharedInstance() {
    // A call made while the instance initialises (on the same thread) gets the instance being made.
    return plat::Singleton<TKGlobalSetting>::instance(
        [] { return std::shared_ptr<TKGlobalSetting>(new TKGlobalSetting()); },
        [](const std::shared_ptr<TKGlobalSetting>& made) { made->initialise(); });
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
    if (const auto stored = defaults().object(kConfigDataKey); stored && TKGlobal::isValidDictionary(*stored)) {
        if (auto why = TKConfigModel::boundsExceeded(*stored)) {
            // Kept from an earlier run: it would cost every start again.
            TK_SAVED_LOG("stored configuration dropped: " + *why);
            defaults().set(kConfigDataKey, plat::Value());
            defaults().synchronize();
        } else {
            cached = TKConfigModel::parseDataFromJson(*stored);
        }
    }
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
    if (auto why = TKConfigModel::boundsExceeded(reply)) {
        TK_SAVED_LOG("configuration not stored: " + *why);
        return;
    }
    defaults().set(kConfigDataKey, withoutNulls(reply));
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
