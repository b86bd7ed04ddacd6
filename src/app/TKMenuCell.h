#pragma once
// One row of the side menu: grey text on the dark menu colour, a top divider and an arrow.
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class TKMenuCell : public plat::TableViewCell {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr int kDividerTag = 13;

    TKMenuCell(Passkey, std::string reuseIdentifier);
    static std::shared_ptr<TKMenuCell> create(std::string reuseIdentifier);
    const char* className() const override { return "TKMenuCell"; }
    void layoutSubviews() override;

    // A divider (a 2-pt band holding a 1-pt line) at y, tagged kDividerTag.
    static plat::ViewPtr makeDivider(float y);
};
