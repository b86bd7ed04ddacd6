/*
 * Holds the app's shared state (configuration, current order, login identity and flags) behind one
 * instance made through plat::Singleton. The constructor reads the identity from the user defaults
 * and the configuration file; initialise then fills the order models, restores a cached server
 * configuration when it is within bounds, and registers the reachability observer. It also posts
 * the reachability start and the address-list fetch to the main thread, each holding the instance
 * only weakly. Later configuration replies pass through acceptConfigModel, which replaces the
 * model only when the version number changed, and through saveConfigData, which stores them
 * without nulls.
 */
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

// Recurses through objects and arrays, dropping null members and null elements at every depth and
// copying other values as they are; for example {"a":null,"b":[1,null]} becomes {"b":[1]}.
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
    return config_.configModel ? config_.configModel->iosCommentUrl() : std::nullopt;
}

// False when no configuration model exists; otherwise true for any nonzero is_use_um.
bool TKGlobalSetting::analyticsSwitchOn() const { return config_.configModel && config_.configModel->is_use_um() != 0; }

std::optional<std::pair<double, double>> TKGlobalSetting::commonAddressOrderCoordinate() const {
    // Absent when no common address was chosen; otherwise its lat and lng are widened to double.
    if (!order_.commonAddressOrderModel) return std::nullopt;
    return std::make_pair(double(order_.commonAddressOrderModel->lat()), double(order_.commonAddressOrderModel->lng()));
}

std::shared_ptr<TKGlobalSetting> TKGlobalSetting::sharedInstance() {
    // A call made while the instance initialises (on the same thread) gets the instance being made.
    return plat::Singleton<TKGlobalSetting>::instance(
        [] { return std::shared_ptr<TKGlobalSetting>(new TKGlobalSetting()); },
        [](const std::shared_ptr<TKGlobalSetting>& made) { made->initialise(); });
}

// Until a configuration is read, a model without a reply is in force.
// Identity is read from the user defaults and the configuration file at creation.
TKGlobalSetting::TKGlobalSetting()
    : login_{storedPassenger(), storedString("phoneNumber"), configuredChannel()},
      operationQueue_(std::make_unique<plat::OperationQueue>("TKGlobalSetting.operationQueue", 1)) {
    config_.configModel = std::make_shared<TKConfigModel>();
}

TKGlobalSetting::~TKGlobalSetting() = default;

void TKGlobalSetting::runOnMain(std::function<void()> fn) { plat::performOnMain(std::move(fn), false); }

// This runs as a separate step after the shared_ptr owns the instance, because weak_from_this,
// which the observer, the posted blocks and the API delegate rely on, is empty inside the
// constructor.
void TKGlobalSetting::initialise() {
    config_.configParameterModel = TKConfigParameterModel::sharedInstance();
    if (config_.configParameterModel) config_.configParameterModel->requestFakeData();

    order_.preOrder = std::make_shared<TKPreOrderModel>();
    order_.doneOrder = std::make_shared<TKDoneOrderModel>();
    order_.waitOrder = std::make_shared<TKWaitOrderModel>();

    // The token never reaches the log in the clear.
    const auto token = getPassengerToken();
    TK_SAVED_LOG("passengerUserModel.token=" + (token ? OVLoger::maskSecret(*token) : std::string("(null)")));

    commonAddressModel_ = TKAddressListModel::readDataFromUserDefault();
    // From here on commonAddressModel_ is never null: an empty list replaces a missing stored one.
    if (!commonAddressModel_) commonAddressModel_ = std::make_shared<TKAddressListModel>();

    std::shared_ptr<TKConfigModel> cached;
    if (const auto stored = defaults().object(kConfigDataKey); stored && TKGlobal::isValidDictionary(*stored)) {
        // A stored configuration is used only when it is a valid dictionary within bounds; an
        // oversized one is erased from the defaults so it is not parsed again.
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
        config_.configModel = cached;
    } else {
        // Without a usable cache, a fresh model with version "0" is put in force, the same version
        // configVersionForFetch answers when none is set.
        config_.configModel = std::make_shared<TKConfigModel>();
        config_.configModel->setVersion(std::string("0"));
    }

    order_.orderModel = std::make_shared<TKOrderModel>();
    order_.orderModel->resetData();
    order_.orderStatus = std::make_shared<TKOrderStatusModel>();
    order_.realTimeOrderModel = std::make_shared<TKRealTimeOrderModel>();

    config_.currentCity.clear();
    login_.channel = configuredChannel();

    networkStatus_ = 0;
    std::weak_ptr<TKGlobalSetting> weak = weak_from_this();
    // The observer holds only a weak pointer, so it never keeps the instance alive; notifications
    // that arrive after it is gone are ignored.
    reachabilityObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::kReachabilityChangedNotification, [weak](const plat::Notification& n) {
            if (auto self = weak.lock()) self->reachabilityChanged(n);
        });
    runOnMain([weak] {
        if (auto self = weak.lock()) self->startNotify();
    });

    // The API access gets this instance only as a weak delegate, so neither object keeps the other
    // alive.
    apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(weak_from_this()));

    runOnMain([weak] {
        if (auto self = weak.lock()) self->tryGetAddreList();
    });

    flags_.recordGranted = true;
    order_.innerOrderType = TKOrderType::None;
    order_.innerCommonState = TKMapState::Idle;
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
    // Being logged in means only that a token is present; an empty token string still counts.
    return login_.passengerUserModel && login_.passengerUserModel->token().has_value();
}

std::optional<std::string> TKGlobalSetting::getPassengerToken() const {
    return login_.passengerUserModel ? login_.passengerUserModel->token() : std::nullopt;
}

void TKGlobalSetting::savePassengerToken(std::optional<std::string> token) {
    if (!login_.passengerUserModel) login_.passengerUserModel = std::make_shared<TKPassengerUserModel>();
    login_.passengerUserModel->setToken(std::move(token));
}

std::optional<std::string> TKGlobalSetting::getPassengerUserToken() {
    // Reloads the token from the user defaults only when none is held in memory; if the defaults
    // have none either, the answer stays absent.
    if (!getPassengerToken()) savePassengerToken(storedString("token"));
    return getPassengerToken();
}

void TKGlobalSetting::save() {
    auto& defaults = plat::UserDefaults::standard();
    defaults.setString("token", getPassengerToken());
    defaults.setString("phoneNumber", login_.phoneNumber);
    defaults.synchronize();
}

void TKGlobalSetting::deleteAllUserInfo() {
    // The token is cleared before save, so the defaults are written without it.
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
    // The configuration is stale when there is no model, no update time, or the last update is
    // more than kConfigMaxAge seconds old.
    if (!config_.configModel || !config_.configModel->updateDateTime()) return true;
    return plat::Clock::now() - config_.configModel->updateDateTime()->seconds > kConfigMaxAge;
}

std::string TKGlobalSetting::configVersionForFetch() const {
    if (config_.configModel && TKGlobal::isValidString(config_.configModel->version())) return *config_.configModel->version();
    return "0";
}

bool TKGlobalSetting::acceptConfigModel(const std::shared_ptr<TKConfigModel>& model) {
    if (!model) return false;
    const plat::Date now = plat::Date::now();
    // A model without a version counts as version 0.
    const auto versionNumber = [](const std::shared_ptr<TKConfigModel>& m) {
        return m && m->version() ? textIntValue(*m->version()) : 0;
    };
    // The versions are compared as numbers; for example, a reply of version "12" against a model
    // of version "12" keeps the old model, refreshes its update time and answers false.
    if (config_.configModel && versionNumber(model) == versionNumber(config_.configModel)) {
        config_.configModel->setUpdateDateTime(now);
        return false;
    }
    config_.configModel = model;
    config_.configModel->setUpdateDateTime(now);
    return true;
}

void TKGlobalSetting::saveConfigData(const plat::Value& reply) {
    // Replies that are not objects are ignored; oversized ones are logged and not stored, which
    // keeps the previous cache.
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
    // An empty function is dropped; the rest go to the queue made with a limit of 1 in the
    // constructor.
    if (operation) operationQueue_->add(std::move(operation));
}

void TKGlobalSetting::startNotify() {
    // A general internet-reachability test: no outside host is named.
    reachability_ = plat::Reachability::reachabilityForInternetConnection();
    reachability_->startNotifier();
}

void TKGlobalSetting::reachabilityChanged(const plat::Notification& notification) {
    // Notifications from other reachability objects, or any that arrive before startNotify has
    // run, leave the status unchanged.
    if (!reachability_ || plat::Reachability::fromNotification(notification) != reachability_) return;
    networkStatus_ = reachability_->currentReachabilityStatus();
    const char* name = "unkown";
    // Statuses outside the three known ones are logged under the fallback name.
    switch (networkStatus_) {
    case plat::NotReachable: name = "kNotReachable"; break;
    case plat::ReachableViaWWAN: name = "kReachableViaWWAN"; break;
    case plat::ReachableViaWiFi: name = "kReachableViaWiFi"; break;
    default: break;
    }
    TK_SAVED_LOG(std::string(name));
}
