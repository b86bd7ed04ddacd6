#pragma once
// The order being made or followed: its models, its ids, what the passenger chose for it and
// the order type and map state the last page declared. A part of the shared state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/DataCenter/TKOrderType.h"
#include "platform/foundation/Value.h"

class TKAddressModel;
class TKDoneOrderModel;
class TKOrderModel;
class TKOrderStatusModel;
class TKPreOrderModel;
class TKRealTimeOrderModel;
class TKWaitOrderModel;

struct TKCurrentOrderState {
    std::shared_ptr<TKOrderModel> orderModel;
    std::optional<std::string> innerOrderOid;  // the running order's id
    std::shared_ptr<TKOrderStatusModel> orderStatus;
    std::shared_ptr<TKPreOrderModel> preOrder;  // the reservation; its oid is the reservation's id
    std::shared_ptr<TKRealTimeOrderModel> realTimeOrderModel;
    std::shared_ptr<TKAddressModel> commonAddressOrderModel;
    std::int32_t tip = 0;
    float voiceTime = 0;
    std::optional<plat::Data> recordData;
    std::optional<std::string> fUid, tUid;
    std::int32_t fCoType = 0, tCoType = 0;
    std::int32_t entrance = 0;  // 1 while the order flow was opened from the order history
    std::shared_ptr<TKDoneOrderModel> doneOrder;
    std::shared_ptr<TKWaitOrderModel> waitOrder;  // its oid is the wait order's id
    TKOrderType innerOrderType = TKOrderType::None;
    TKMapState innerCommonState = TKMapState::Idle;
    bool innerIsOrdering = false;
    bool isClickRecall = false;
    bool hasUnFinishOrder = false;
};
