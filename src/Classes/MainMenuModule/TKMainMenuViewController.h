#pragma once
// The home page: the root page of the order flow. So far it stands for what the map and the
// page stack ask of it: it is the map's delegate while it exists, it declares no order (23) on
// the idle map (10), and it runs the application's one-second tick, which calls polling on the
// top page when that page asks for it. The page's own screen comes with the ordering screens.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/TuKaKit/LocationMapService/TKModifyCurrentAddressDelegate.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "platform/foundation/RunLoop.h"

class TKMainMenuViewController : public TKOrderViewController, public TKModifyCurrentAddressDelegate {
public:
    static constexpr double kTickInterval = 1.0;

    // initWithSuperView:navigationController: makes itself the delegate of the map and starts
    // the tick.
    static std::shared_ptr<TKMainMenuViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKMainMenuViewController(Passkey key, plat::ViewPtr superView,
                             std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
    ~TKMainMenuViewController() override;

    std::int32_t getOrderType() const override { return 23; }
    std::int32_t getCommonState() const override { return 10; }

    // The tick: replaces any earlier one; it runs for as long as the page lives.
    void createTimerPolling();
    void removeTimerPolling();
    void pollingOrder();

    void modifyAddressClicked() override;
    void modifyRecordTextClicked() override;
    void pushDriverPage(const std::string& driverId) override;

private:
    plat::TimerPtr timerPolling_;
};
