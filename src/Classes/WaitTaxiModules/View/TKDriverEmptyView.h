#pragma once
// What the driver page shows for a driver nobody has commented on yet.
#include <memory>

#include "platform/ui/View.h"

class TKDriverEmptyView : public plat::View {
public:
    static std::shared_ptr<TKDriverEmptyView> create(const plat::Rect& frame);
    TKDriverEmptyView(Key key, const plat::Rect& frame);
    const char* className() const override { return "TKDriverEmptyView"; }
};
