#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

std::shared_ptr<TKRealTimeWaitResponseViewController> TKRealTimeWaitResponseViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKRealTimeWaitResponseViewController>(Passkey{}, std::move(superView),
                                                                  std::move(navigationController));
}

void TKRealTimeWaitResponseViewController::setCurrentTip(std::int32_t tip) {
    currentTip_ = tip;
    TKGlobalSetting::sharedInstance()->setTip(tip);
}
