#pragma once
// The process-wide shared state, made on first use and kept until the process ends.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"

class TKGlobalSetting {
public:
    static std::shared_ptr<TKGlobalSetting> sharedInstance();

    // The server configuration in force.
    std::shared_ptr<TKConfigModel> configModel() const { return configModel_; }
    void setConfigModel(std::shared_ptr<TKConfigModel> model) { configModel_ = std::move(model); }

    // ---- Identity: passenger token, phone number, distribution channel ----
    // Holder of the passenger token; a null token means logged out.
    std::shared_ptr<TKPassengerUserModel> passengerUserModel() const { return passengerUserModel_; }
    void setPassengerUserModel(std::shared_ptr<TKPassengerUserModel> v) { passengerUserModel_ = std::move(v); }
    bool hasLogin() const;
    // The in-memory token; when there is none, the stored "token" is read and kept in memory.
    std::optional<std::string> getPassengerUserToken();
    // The token in memory only; save() stores it.
    void savePassengerToken(std::optional<std::string> token);
    std::optional<std::string> getPassengerToken() const;
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(std::optional<std::string> v) { phoneNumber_ = std::move(v); }
    // Sent as "channel" with every request.
    const std::optional<std::string>& channel() const { return channel_; }
    void setChannel(std::optional<std::string> v) { channel_ = std::move(v); }
    // Writes "token" and "phoneNumber" to the user defaults (an absent value removes the key).
    void save();
    // ---- end of identity ----

    // ---- Application in the background (set by the application delegate) ----
    // While YES the location service asks for no fixes.
    bool backGroundRun() const { return backGroundRun_; }
    void setBackGroundRun(bool v) { backGroundRun_ = v; }
    // ---- end of application in the background ----

private:
    TKGlobalSetting();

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
};
