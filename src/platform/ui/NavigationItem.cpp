/*
 * Builds bar button items of one kind each (custom view, titled action, flexible space or fixed
 * space) and holds what a controller shows in a navigation bar. Each NavigationItem setter stores
 * its value and then calls onChange, which the navigation controller points at its bar refresh.
 */
#include "platform/ui/NavigationItem.h"

namespace plat {

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(ViewPtr view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, std::function<void()> action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->action_ = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style,
                                                        std::function<void()> action) {
    // Adds the style on top of the two-argument factory.
    auto item = withTitle(std::move(title), std::move(action));
    item->style_ = style;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    auto item = std::make_shared<BarButtonItem>();
    item->flexible_ = true;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(float width) {
    auto item = std::make_shared<BarButtonItem>();
    item->fixed_ = true;
    item->width_ = width;
    return item;
}

// Stores before notifying, so the listener reads the new value.
void NavigationItem::setTitle(std::string t) {
    title_ = std::move(t);
    changed();
}
void NavigationItem::setTitleView(ViewPtr v) {
    titleView_ = std::move(v);
    changed();
}
void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr item, bool) {
    left_ = std::move(item);
    changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItemPtr item, bool) {
    right_ = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool h) {
    hidesBack_ = h;
    changed();
}

}  // namespace plat
