#pragma once
// The confirm-and-send page of a real-time order. So far only the pair it declares to the map:
// with a destination a text order (21) being confirmed (12), otherwise a voice order (20, 11).
// The page itself comes with the ordering screens.
#include <cstdint>
#include <memory>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"

class TKRealTimeConfirmOrderVierController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKRealTimeConfirmOrderVierController> create() {
        return std::make_shared<TKRealTimeConfirmOrderVierController>(Passkey{});
    }
    explicit TKRealTimeConfirmOrderVierController(Passkey) {}

    const std::shared_ptr<TKAddrRecommendModel>& innerAddrRecommendModel() const { return innerAddrRecommendModel_; }
    void setInnerAddrRecommendModel(std::shared_ptr<TKAddrRecommendModel> v) { innerAddrRecommendModel_ = std::move(v); }

    std::int32_t getOrderType() const { return innerAddrRecommendModel_ ? 21 : 20; }
    std::int32_t getCommonState() const { return innerAddrRecommendModel_ ? 12 : 11; }

private:
    std::shared_ptr<TKAddrRecommendModel> innerAddrRecommendModel_;
};
