#pragma once
// One row of the address picker: a candidate (name over address) or a place near the own
// position. The typed text offered after an empty search reads as the offer to make it the
// start, the destination, home or the company, by the picker's type.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "platform/ui/TableViewCell.h"

class TKPOITableViewCell : public plat::TableViewCell {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithStyle:reuseIdentifier: (always the subtitle style).
    static std::shared_ptr<TKPOITableViewCell> create(const std::string& reuseIdentifier);
    TKPOITableViewCell(Passkey, const std::string& reuseIdentifier);
    const char* className() const override { return "TKPOITableViewCell"; }

    std::int32_t poiViewType() const { return poiViewType_; }
    void setPoiViewType(std::int32_t type) { poiViewType_ = type; }

    // The tag flag is never set by the picker; the cell shows no accessory either way.
    void setModel(const std::shared_ptr<TKAddrRecommendModel>& model, bool showTag, bool isHistory);
    void setGeoCodingModel(const std::shared_ptr<TKGeoCodingModel>& model);
    // What the typed text would become: "起点", "终点", "家", "公司", or "".
    std::string getTargetText() const;

    void setHighlighted(bool highlighted, bool animated) override;
    void layoutSubviews() override;

private:
    std::int32_t poiViewType_ = 0;
};
