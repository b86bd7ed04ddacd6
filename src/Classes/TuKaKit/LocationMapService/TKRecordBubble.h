/*
 * Declares the text-order bubble view. It can only be built through create, because the
 * constructor needs a private Passkey, so build always runs before use. The accessors give callers
 * its subviews.
 */
#pragma once
// The start-and-destination bubble of a text order's confirm page: "从" start "附近" over
// "到" destination, sized to its texts from its left edge.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKRecordBubble : public plat::ImageView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Caps, in points, that setFrom puts on the widths of the start and destination labels.
    static constexpr float kMaxFromWidth = 260, kMaxToWidth = 280;

    static std::shared_ptr<TKRecordBubble> create(const plat::Rect& frame);
    TKRecordBubble(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKRecordBubble"; }

    // Lays out the labels and then resizes the bubble itself.
    void setFrom(const std::optional<std::string>& from, const std::optional<std::string>& to);

    const std::shared_ptr<plat::Label>& fromLabel() const { return fromLabel_; }
    const std::shared_ptr<plat::Label>& toLabel() const { return toLabel_; }
    const std::shared_ptr<plat::ImageView>& leftBg() const { return leftBg_; }
    const std::shared_ptr<plat::ImageView>& rightBG() const { return rightBG_; }
    const std::shared_ptr<plat::ImageView>& arrowImageView() const { return arrowImageView_; }

private:
    void build();

    std::shared_ptr<plat::Label> fromLabel_, toLabel_;
    std::shared_ptr<plat::ImageView> leftBg_, rightBG_, arrowImageView_;
};
