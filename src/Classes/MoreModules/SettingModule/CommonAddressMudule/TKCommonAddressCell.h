#pragma once
// A row of the common-address screen: the icon at the left, the tag over the saved address
// (both orange), or a grey placeholder when nothing is saved for the row.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class TKCommonAddressCell : public plat::TableViewCell {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kReuseIdentifier = "common_addr_cell_id";

    // initWithStyle:reuseIdentifier: (the subtitle style).
    static std::shared_ptr<TKCommonAddressCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    TKCommonAddressCell(Passkey, const std::string& reuseIdentifier);
    const char* className() const override { return "TKCommonAddressCell"; }

    // Nothing for no model.
    void setModel(const std::shared_ptr<TKAddressModel>& model, plat::ImagePtr iconImage);
    void setPlaceHolder(const std::optional<std::string>& text, plat::ImagePtr iconImage);

    bool hasModel() const { return hasModel_; }
    const std::shared_ptr<plat::ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<plat::Label>& titeLabel() const { return titeLabel_; }
    const std::shared_ptr<plat::Label>& detailLabel() const { return detailLabel_; }

    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

private:
    void build();

    bool hasModel_ = false;
    std::shared_ptr<plat::ImageView> iconImageView_;
    std::shared_ptr<plat::Label> titeLabel_, detailLabel_;
};
