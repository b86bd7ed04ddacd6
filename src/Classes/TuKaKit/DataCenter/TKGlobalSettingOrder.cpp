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
    order_.innerIsOrdering = v;
    // Clearing the flag also removes TKOrderHelper's crash-recovery record; setting it leaves that
    // record alone.
    if (!v) TKOrderHelper::removeCrashOrder();
}

// The status, order and pre-order objects are reset in place rather than replaced, so anyone
// holding them sees the cleared values.
void TKGlobalSetting::resetRealTimeOrderParam() {
    if (order_.orderStatus) {
        order_.orderStatus->setStatus(0);
        order_.orderStatus->setDriverNum(0);
        order_.orderStatus->setPos(nullptr);
        order_.orderStatus->setDriver(nullptr);
    }
    if (order_.orderModel) order_.orderModel->resetData();
    if (order_.preOrder) {
        order_.preOrder->setOid(std::nullopt);
        order_.preOrder->setFrom(std::nullopt);
        order_.preOrder->setTo(std::nullopt);
        order_.preOrder->setTime(std::nullopt);
        order_.preOrder->setTip(0);
        order_.preOrder->setWaitstatus(0);
        order_.preOrder->setCityIdx(-1);
    }
    // Type and oid are set again after resetData, so they hold 0 and none whatever resetData
    // leaves.
    if (order_.orderModel) {
        order_.orderModel->setType(0);
        order_.orderModel->setOid(std::nullopt);
    }
    order_.waitOrder = nullptr;
    // Going through saveOrderOid clears innerOrderOid together with the order model's oid.
    saveOrderOid(std::nullopt);
    order_.doneOrder = nullptr;
    order_.commonAddressOrderModel = nullptr;
    order_.fUid.reset();
    order_.fCoType = 0;
    order_.tUid.reset();
    order_.tCoType = 0;
    order_.entrance = 0;
}

void TKGlobalSetting::saveOrderOid(const std::optional<std::string>& oid) {
    OVLogVerbose("saveOrderOid = {}", textOrNull(oid));
    // The order model's oid and innerOrderOid are kept equal; with no order model only
    // innerOrderOid changes.
    if (order_.orderModel) order_.orderModel->setOid(oid);
    order_.innerOrderOid = oid;
}

std::optional<std::string> TKGlobalSetting::getPreOrderOid() const {
    return order_.preOrder ? order_.preOrder->oid() : std::nullopt;
}

void TKGlobalSetting::saveOrderType(TKOrderType orderType, TKMapState commonState) {
    order_.innerOrderType = orderType;
    order_.innerCommonState = commonState;
}

plat::ImagePtr TKGlobalSetting::saveCurrentScreenImgForNavigation(
    const std::shared_ptr<plat::ViewController>& controller) const {
    // Null when the controller, its view or the view's window is missing.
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
    // The time stamp lets lastOrderId drop ids older than kLastOrderMaxAge.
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
    // The kind given to saveLastOrderId: 0 real-time, 1 reservation.
    return static_cast<std::int32_t>(defaults().integer(kLastOrderTypeKey));
}

bool TKGlobalSetting::checkNeedSendActive() const {
    // With 6 reports needed, counts 0 to 5 give YES and 6 gives NO.
    return defaults().integer(kSendActiveCountKey) < kActiveReportsNeeded;
}

void TKGlobalSetting::addSendedActiveCount() {
    defaults().setInteger(kSendActiveCountKey, defaults().integer(kSendActiveCountKey) + 1);
    defaults().synchronize();
}
