#pragma once
// What the code below the shared state (core helpers, location, models, the server client)
// reads of it and asks of it. The shared state provides itself at start-up; current() then
// answers it, made on first use as before. Until something is provided, current() answers a
// state that is empty: no identity, no configuration, and operations run on a background job.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class TKSharedState {
public:
    virtual ~TKSharedState() = default;

    static std::shared_ptr<TKSharedState> current();
    // Called once by the shared state; the source is asked again on every current().
    static void provide(std::function<std::shared_ptr<TKSharedState>()> source);

    // Identity.
    virtual const std::optional<std::string>& phoneNumber() const = 0;
    virtual const std::optional<std::string>& channel() const = 0;
    virtual std::optional<std::string> getPassengerUserToken() = 0;
    virtual std::optional<std::string> getPassengerToken() const = 0;
    virtual void savePassengerToken(std::optional<std::string> token) = 0;

    // The order in progress and the passenger's device.
    virtual const std::optional<std::string>& getOrderOid() const = 0;
    // Latitude and longitude of the common address chosen as destination, when there is one.
    virtual std::optional<std::pair<double, double>> commonAddressOrderCoordinate() const = 0;
    virtual bool backGroundRun() const = 0;
    virtual unsigned networkStatus() const = 0;

    // From the server configuration in force.
    virtual std::optional<std::string> appCommentUrl() const = 0;
    virtual bool analyticsSwitchOn() const = 0;

    // Runs on the shared serial queue, one at a time, in the order added.
    virtual void addOperation(std::function<void()> operation) = 0;
};
