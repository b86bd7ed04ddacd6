// The shared state's order in progress, last order and activation reports.
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

#include "Classes/TuKaKit/DataCenter/TKGlobalSettingStore.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Clock.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace tkstate;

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
