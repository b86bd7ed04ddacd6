#pragma once
// One order of the order history: time and day, the order's state, the tip, and either the
// start and destination or the text of a voice order. The history fills it; the cell itself
// only lays out its parts and greys the secondary texts.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class TKOrderCell : public plat::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "order_cell_id";

    static std::shared_ptr<TKOrderCell> create(const std::string& reuseIdentifier = kReuseIdentifier);
    TKOrderCell(Key key, const std::string& reuseIdentifier);
    const char* className() const override { return "TKOrderCell"; }

    const std::shared_ptr<plat::Label>& lbTime() const { return lbTime_; }
    const std::shared_ptr<plat::Label>& lbDate() const { return lbDate_; }
    const std::shared_ptr<plat::Label>& lbComState() const { return lbComState_; }
    const std::shared_ptr<plat::Label>& lbPreStart() const { return lbPreStart_; }
    const std::shared_ptr<plat::Label>& lbPreEnd() const { return lbPreEnd_; }
    // The text of an order without addresses of its own (a voice order's start).
    const std::shared_ptr<plat::Label>& textView() const { return textView_; }
    const std::shared_ptr<plat::Label>& lbPrice() const { return lbPrice_; }
    const std::shared_ptr<plat::ImageView>& imgStart() const { return imgStart_; }
    const std::shared_ptr<plat::ImageView>& imgEnd() const { return imgEnd_; }
    const std::shared_ptr<plat::ImageView>& imgRight() const { return imgRight_; }

private:
    void awakeFromNib();

    std::shared_ptr<plat::Label> lbTime_, lbDate_, lbComState_, lbPreStart_, lbPreEnd_, textView_, lbPrice_;
    std::shared_ptr<plat::ImageView> imgStart_, imgEnd_, imgRight_;
};
