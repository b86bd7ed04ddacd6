#pragma once
// The bar of a navigation controller: background image, tint, shadow image, and the top
// controller's title (or title view) and bar items. Height 44.
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace plat {

class NavigationBar : public View {
public:
    static constexpr float kHeight = 44;
    static std::shared_ptr<NavigationBar> create();
    explicit NavigationBar(Key);
    const char* className() const override { return "NavigationBar"; }

    ImagePtr backgroundImage() const { return background_; }
    void setBackgroundImage(ImagePtr image);
    std::optional<Color> tintColor() const;
    void setTintColor(std::optional<Color> c) { tint_ = c; }
    ImagePtr shadowImage() const { return shadow_; }
    void setShadowImage(ImagePtr image) { shadow_ = std::move(image); }
    // The tint every bar takes when it has none of its own.
    static void setAppearanceTintColor(std::optional<Color> c);
    static std::optional<Color> appearanceTintColor();
    // Called when a bar is about to draw, before anything is drawn (the system's code gives a
    // bar that lost its background image the remembered one back). Main thread.
    using WillDrawHook = void (*)(NavigationBar&);
    static void setWillDrawHook(WillDrawHook hook);

    // Items shown: the top item and the one below it (for the back button).
    void showItem(NavigationItem* top, NavigationItem* previous, std::function<void()> back);
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<Button> backButton() const { return backButton_; }

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    ImagePtr background_, shadow_;
    std::optional<Color> tint_;
    NavigationItem* top_ = nullptr;
    NavigationItem* previous_ = nullptr;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Button> backButton_;
    std::vector<ViewPtr> shown_;
    std::function<void()> back_;
};

}  // namespace plat
