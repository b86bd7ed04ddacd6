#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

std::shared_ptr<TKGlobalSetting> TKGlobalSetting::sharedInstance() {
    static const std::shared_ptr<TKGlobalSetting> instance(new TKGlobalSetting());
    return instance;
}

// Until a configuration is read, a model without a reply is in force.
TKGlobalSetting::TKGlobalSetting() : configModel_(std::make_shared<TKConfigModel>()) {}

// ---- Identity: passenger token, phone number, distribution channel ----

#include "orvan-framework/Library/OVConfigTool.h"
#include "platform/foundation/UserDefaults.h"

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
