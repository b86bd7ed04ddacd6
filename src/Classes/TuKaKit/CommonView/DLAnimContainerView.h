#pragma once
// The sprites of one row of the first-launch guide; remembers whether they have animated.
#include <memory>

#include "platform/ui/View.h"

class DLAnimContainerView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<DLAnimContainerView> create(const plat::Rect& frame);
    DLAnimContainerView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "DLAnimContainerView"; }

    bool animated() const { return animated_; }
    void setAnimated(bool v) { animated_ = v; }

private:
    bool animated_ = false;
};
