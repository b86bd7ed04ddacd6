#include "Classes/MainMenuModule/TKMainMenuViewController.h"

#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"

std::shared_ptr<TKMainMenuViewController> TKMainMenuViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKMainMenuViewController>(Passkey{}, std::move(superView),
                                                           std::move(navigationController));
    page->createTimerPolling();
    TKMapViewManager::sharedInstance()->setDelegate(page);
    return page;
}

TKMainMenuViewController::~TKMainMenuViewController() {
    removeTimerPolling();
    // Only its own registration: a newer home page may have taken the place.
    auto manager = TKMapViewManager::sharedInstance();
    if (manager->delegate().expired()) manager->setDelegate({});
}

void TKMainMenuViewController::createTimerPolling() {
    removeTimerPolling();
    std::weak_ptr<TKOrderViewController> weak = weak_from_this();
    timerPolling_ = plat::RunLoop::main().schedule(kTickInterval, true, [weak] {
        if (auto page = std::static_pointer_cast<TKMainMenuViewController>(weak.lock())) page->pollingOrder();
    });
}

void TKMainMenuViewController::removeTimerPolling() {
    if (timerPolling_) timerPolling_->invalidate();
    timerPolling_.reset();
}

void TKMainMenuViewController::pollingOrder() {
    auto stack = navigationBarTK();
    auto top = stack ? stack->topOrderViewController() : nullptr;
    if (top && top->shouldUsePollingTimer()) top->polling();
}

// The address picker and the driver's page come with the ordering screens.
void TKMainMenuViewController::modifyAddressClicked() {}
void TKMainMenuViewController::modifyRecordTextClicked() {}
void TKMainMenuViewController::pushDriverPage(const std::string&) {}
