#pragma once
// A section title on a thin line: the title's light background interrupts the line.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKPayTitleView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithFrame:title:
    static std::shared_ptr<TKPayTitleView> create(const plat::Rect& frame, const std::string& title);
    TKPayTitleView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKPayTitleView"; }

    std::shared_ptr<plat::Label> titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<plat::Label> titleLabel_;
};
