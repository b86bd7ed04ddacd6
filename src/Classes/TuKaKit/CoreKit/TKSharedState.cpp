/*
 * Holds the factory for the shared state in a hook. current() calls it every time. When nothing is
 * provided or the factory answers null, current() returns one empty state, made once and shared
 * afterwards. The empty state answers no identity, switches off and network status 0.
 */
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"

#include <mutex>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Services.h"

namespace {

class EmptyState : public TKSharedState {
public:
    const std::optional<std::string>& phoneNumber() const override { return none_; }
    const std::optional<std::string>& channel() const override { return none_; }
    std::optional<std::string> getPassengerUserToken() override { return std::nullopt; }
    std::optional<std::string> getPassengerToken() const override { return std::nullopt; }
    // Discards the token, so getPassengerToken still answers none afterwards.
    void savePassengerToken(std::optional<std::string>) override {}
    const std::optional<std::string>& getOrderOid() const override { return none_; }
    std::optional<std::pair<double, double>> commonAddressOrderCoordinate() const override { return std::nullopt; }
    bool backGroundRun() const override { return false; }
    unsigned networkStatus() const override { return 0; }
    std::optional<std::string> appCommentUrl() const override { return std::nullopt; }
    bool analyticsSwitchOn() const override { return false; }
    void addOperation(std::function<void()> operation) override { plat::runInBackground(std::move(operation)); }

private:
    // Backs the accessors that return references; it lives as long as the shared empty instance,
    // so those references stay valid.
    const std::optional<std::string> none_;
};

plat::Hook<std::shared_ptr<TKSharedState>()>& stateSource() {
    static auto& hook = plat::Hook<std::shared_ptr<TKSharedState>()>::make();
    return hook;
}

}  // namespace

std::shared_ptr<TKSharedState> TKSharedState::current() {
    const auto fn = stateSource().get();
    if (fn) {
        if (auto state = fn()) return state;
    }
    static const std::shared_ptr<TKSharedState> empty = std::make_shared<EmptyState>();
    return empty;
}

void TKSharedState::provide(std::function<std::shared_ptr<TKSharedState>()> fn) {
    stateSource().set(std::move(fn));
}
