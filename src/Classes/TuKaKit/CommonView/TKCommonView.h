#pragma once
// Factories of the order-flow bar's look: its divider, its orange title and its shadow.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKCommonView {
public:
    // A 1 x 41 divider at the point.
    static std::shared_ptr<plat::ImageView> createDevideLine(plat::Point origin);
    // The 130 x 44 orange title of a screen's navigation bar.
    static std::shared_ptr<plat::Label> createTitleLabel(const std::optional<std::string>& text);
    static void setShadowForNavigaterBarView(plat::View& view);

private:
    TKCommonView() = delete;
};
