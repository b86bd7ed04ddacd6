#pragma once
// The declared type of an order-flow page's middle view.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKViewBase.h"

class TKMiddleViewBase : public TKViewBase {
public:
    static std::shared_ptr<TKMiddleViewBase> create(const plat::Rect& frame = {});
    TKMiddleViewBase(Passkey key, const plat::Rect& frame) : TKViewBase(key, frame) {}
    const char* className() const override { return "TKMiddleViewBase"; }
};
