#pragma once
// What the address picker tells whoever opened it: a small stand-in until the picker is built.
#include <memory>

class TKPOIView;
class TKAddrRecommendModel;

class TKPOIViewDelegate {
public:
    virtual ~TKPOIViewDelegate() = default;
    // A candidate was picked for the picker's type.
    virtual void poiView(TKPOIView& /*view*/, const std::shared_ptr<TKAddrRecommendModel>& /*model*/, int /*type*/) {}
    // The picker is to close; null when the opener closes it itself.
    virtual void poiCancel(TKPOIView* /*view*/) {}
};
