#pragma once
// Base of the order-flow panels and views. Subclasses construct it with the passkey.
#include <memory>

#include "platform/ui/View.h"

class TKViewBase : public plat::View {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKViewBase> create(const plat::Rect& frame = {});
    TKViewBase(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKViewBase"; }
};
