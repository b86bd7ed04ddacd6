#pragma once
// A bar of items along a panel's edge, 44 high: titled items become system buttons, custom
// views are shown as they are, and flexible spaces share the room that is left. Items are laid
// out from the left, 12 points in from each end and 10 apart.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace plat {

class Toolbar : public View {
public:
    static constexpr float kHeight = 44;
    static constexpr float kMargin = 12;
    static constexpr float kGap = 10;

    static std::shared_ptr<Toolbar> create(const Rect& frame = {0, 0, 320, kHeight});
    explicit Toolbar(Key, const Rect& frame);
    const char* className() const override { return "Toolbar"; }

    const std::vector<BarButtonItemPtr>& items() const { return items_; }
    void setItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    // What shows the item: its button or its custom view (null for spaces and unknown items).
    ViewPtr viewForItem(const BarButtonItemPtr& item);
    // The colour of the titles (the system blue when none).
    std::optional<Color> tintColor() const { return tint_; }
    void setTintColor(std::optional<Color> c);
    std::optional<Color> barTintColor() const { return barTint_; }
    void setBarTintColor(std::optional<Color> c);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    struct Shown {
        BarButtonItemPtr item;
        ViewPtr view;  // null for a space
    };
    std::vector<BarButtonItemPtr> items_;
    std::vector<Shown> shown_;
    std::optional<Color> tint_, barTint_;
};

using ToolbarPtr = std::shared_ptr<Toolbar>;

}  // namespace plat
