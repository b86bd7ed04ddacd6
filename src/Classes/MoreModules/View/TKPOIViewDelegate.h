#pragma once
// What the address picker tells its owner. Both optional; the owner closes the picker.
#include <cstdint>
#include <memory>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"

class TKPOIView;

class TKPOIViewDelegate {
public:
    virtual ~TKPOIViewDelegate() = default;
    // The back button was pressed.
    virtual void poiCancel(TKPOIView& /*poiView*/) {}
    // A candidate was picked or the typed text confirmed; type is the picker's.
    virtual void poiView(TKPOIView& /*poiView*/, const std::shared_ptr<TKAddrRecommendModel>& /*model*/,
                         std::int32_t /*type*/) {}
};
