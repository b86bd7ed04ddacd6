/*
 * Holds one shared address model for a real-time order. The getter returns the same object the
 * setter stored, so changes through it are seen by every holder, and it is null until set.
 */
#pragma once
// The destination picked for a real-time text order.
#include <memory>
#include <utility>

#include "Classes/Model/NodeModel/TKAddressModel.h"

class TKRealTimeOrderModel {
public:
    std::shared_ptr<TKAddressModel> addrRecommendModel() const { return addrRecommendModel_; }
    void setAddrRecommendModel(std::shared_ptr<TKAddressModel> v) { addrRecommendModel_ = std::move(v); }

private:
    std::shared_ptr<TKAddressModel> addrRecommendModel_;
};
