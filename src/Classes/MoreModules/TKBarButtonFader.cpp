/*
 * Builds the bar's back buttons and fades the navigation bar's tagged buttons in and out. fadeIn
 * removes every other bar subview with the same tag, adds the button if it is not already on that
 * bar, sets it to alpha 0 and animates it to 1. fadeOut animates to 0 and removes the button in
 * the completion only if its alpha is still near 0, so a fadeIn in between keeps it. The animation
 * blocks hold only weak pointers, so a button released meanwhile is not kept alive by them.
 */
#include "Classes/MoreModules/TKBarButtonFader.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<plat::Button> TKBarButtonFader::makeBackButton() {
    auto button = plat::Button::create(plat::ButtonType::Custom, {0, 0, 60, 44});
    button->setImage(TKGlobal::imageNamed("icon_back"), plat::control::Normal);
    button->setImage(TKGlobal::imageNamed("icon_back_pressed"), plat::control::Highlighted);
    button->setTag(kLeftTag);
    return button;
}

std::shared_ptr<plat::Button> TKBarButtonFader::makeFramedBackButton() {
    // Built on makeBackButton, so it keeps tag 4096 and both icons; only the backgrounds and
    // insets are added.
    auto button = makeBackButton();
    button->setBackgroundImage(TKGlobal::imageNamed("tab_button_left_normal"), plat::control::Normal);
    button->setBackgroundImage(TKGlobal::imageNamed("tab_button_left_press"), plat::control::Highlighted);
    // The insets leave a 13 x 21 area for the icon inside the 60 x 44 frame: 60 - 2 × 23.5 = 13
    // and 44 - 2 × 11.5 = 21.
    button->setImageEdgeInsets({11.5f, 23.5f, 11.5f, 23.5f});
    return button;
}

void TKBarButtonFader::fadeIn(const std::shared_ptr<plat::NavigationController>& nav,
                              const std::shared_ptr<plat::Button>& button) {
    if (!nav || !button) return;
    auto bar = nav->navigationBar();
    if (!bar) return;
    // Every old button of the tag goes, a fading one included.
    const auto subviews = bar->subviews();
    // Loops over a copy of the subview list, so removing views from the bar does not disturb the
    // loop.
    for (const auto& old : subviews)
        if (old != button && old->tag() == button->tag()) old->removeFromSuperview();
    // A button still on this bar, for example one fading out, is reused where it is rather than
    // added twice.
    if (button->superview() != bar) bar->addSubview(button);
    button->setAlpha(0);
    std::weak_ptr<plat::Button> weak = button;
    plat::ViewAnimation::animate(kFadeDuration, [weak] {
        if (auto b = weak.lock()) b->setAlpha(1);
    });
}

void TKBarButtonFader::fadeOut(const std::shared_ptr<plat::Button>& button) {
    if (!button || !button->superview()) return;
    std::weak_ptr<plat::Button> weak = button;
    plat::ViewAnimation::animate(
        kFadeDuration, [weak] { if (auto b = weak.lock()) b->setAlpha(0); },
        [weak](bool) {
            auto b = weak.lock();
            // Shown again before the fade ended: it stays.
            if (b && b->alpha() < 0.01f) b->removeFromSuperview();
        });
}

void TKBarButtonFader::replaceRightButton(std::shared_ptr<plat::Button>& slot, std::shared_ptr<plat::Button> button,
                                          const std::shared_ptr<plat::NavigationController>& nav, bool onScreen) {
    // Passing the button already in the slot keeps it on the bar; any other old button leaves its
    // bar first.
    if (slot && slot != button) slot->removeFromSuperview();
    slot = std::move(button);
    // An empty button only clears the slot.
    if (!slot) return;
    slot->setTag(kRightTag);
    // Off screen, the button waits untagged by any fade until the screen's next viewWillAppear
    // fades it in.
    if (onScreen) fadeIn(nav, slot);
}

std::shared_ptr<plat::TableView> TKBarButtonFader::addGroupedTable(const plat::ViewPtr& view,
                                                                   std::weak_ptr<plat::TableViewDataSource> source,
                                                                   std::weak_ptr<plat::TableViewDelegate> delegate) {
    auto table = plat::TableView::create(view->bounds(), plat::TableViewStyle::Grouped);
    // Flexible width and height keep the table covering the view when the view is resized.
    table->setAutoresizingMask(plat::autoresizing::FlexibleWidth | plat::autoresizing::FlexibleHeight);
    table->setDataSource(std::move(source));
    table->setDelegate(std::move(delegate));
    view->addSubview(table);
    return table;
}
