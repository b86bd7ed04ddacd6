/*
 * Declares the cell that callers obtain through create and fill with loadUIWithIcon; the accessors
 * hand out the three subviews for further styling.
 */
#pragma once
// One figure of the driver page's header: an icon, a title and a number in one centred row.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKDriverHeaderCell : public plat::View {
public:
    static std::shared_ptr<TKDriverHeaderCell> create(const plat::Rect& frame);
    TKDriverHeaderCell(Key key, const plat::Rect& frame);
    const char* className() const override { return "TKDriverHeaderCell"; }

    // Can be called repeatedly; each call replaces the texts and recomputes the layout from the
    // current bounds, and a missing number shows as empty.
    void loadUIWithIcon(const std::string& icon, const std::string& title, const std::optional<std::string>& number);

    const std::shared_ptr<plat::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<plat::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<plat::Label>& numberLabel() const { return numberLabel_; }

private:
    std::shared_ptr<plat::ImageView> iconImageView_;
    std::shared_ptr<plat::Label> titleLabel_;
    std::shared_ptr<plat::Label> numberLabel_;
};
