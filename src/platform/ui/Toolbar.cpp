/*
 * Turns bar button items into subviews and places them in a row. setItems drops the views it added
 * before and builds the new ones in item order in shown_: a system button for each titled item, a
 * custom view as it is, and no view for a space. layoutSubviews adds up the fixed widths, splits
 * what is left among the flexible spaces and centres each view vertically. The tint reaches only
 * the generated buttons; the bar tint fills the background.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"

namespace plat {

std::shared_ptr<Toolbar> Toolbar::create(const Rect& frame) { return std::make_shared<Toolbar>(Key{}, frame); }

Toolbar::Toolbar(Key, const Rect& frame) : View(Key{}, frame) {}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool) {
    // Only views still inside this bar are removed, so a custom view moved elsewhere stays where
    // it is.
    for (auto& s : shown_)
        if (s.view && s.view->superview().get() == this) s.view->removeFromSuperview();
    shown_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        // A null item stays in items_ but gets no Shown entry.
        if (!item) continue;
        Shown s{item, nullptr};
        if (item->customView()) {
            s.view = item->customView();
        } else if (!item->isFlexibleSpace() && !item->isFixedSpace()) {
            auto button = Button::create(ButtonType::System);
            button->setTitle(item->title());
            if (tint_) button->setTitleColor(*tint_);
            button->setEnabled(item->isEnabled());
            button->setTag(item->tag());
            // The item holds the action; the button only reaches it while the item lives.
            std::weak_ptr<BarButtonItem> weak = item;
            button->addAction(
                [weak](Control&, const Event*) {
                    auto it = weak.lock();
                    if (it && it->isEnabled() && it->action()) it->action()();
                },
                control::TouchUpInside);
            // The fitted width is the one layoutSubviews uses.
            button->sizeToFit();
            s.view = button;
        }
        if (s.view) addSubview(s.view);
        shown_.push_back(std::move(s));
    }
    setNeedsLayout();
}

ViewPtr Toolbar::viewForItem(const BarButtonItemPtr& item) {
    for (auto& s : shown_)
        if (s.item == item) return s.view;
    return nullptr;
}

void Toolbar::setTintColor(std::optional<Color> c) {
    tint_ = c;
    for (auto& s : shown_)
        if (auto button = std::dynamic_pointer_cast<Button>(s.view); button && !s.item->customView())
            button->setTitleColor(c);
}

void Toolbar::setBarTintColor(std::optional<Color> c) {
    barTint_ = c;
    setNeedsDisplay();
}

void Toolbar::layoutSubviews() {
    const Rect b = bounds();
    auto widthOf = [](const Shown& s) {
        // A fixed space uses its item's width; flexible spaces get theirs from what is left.
        if (s.item->isFixedSpace()) return s.item->width();
        return s.view ? s.view->frame().width() : 0.0f;
    };
    float used = 0;
    int flexible = 0;
    for (const auto& s : shown_) {
        if (s.item->isFlexibleSpace())
            ++flexible;
        else
            used += widthOf(s);
    }
    // n items have n-1 gaps between them.
    if (!shown_.empty()) used += kGap * static_cast<float>(shown_.size() - 1);
    const float room = std::max(0.0f, b.width() - 2 * kMargin - used);
    // Example: width 320 with buttons 60 and 80 and one flexible space is 160 used with two gaps,
    // so the space gets 136. Without flexible spaces the leftover stays at the right end.
    const float share = flexible ? room / static_cast<float>(flexible) : 0;
    float x = b.x() + kMargin;
    for (auto& s : shown_) {
        const float w = s.item->isFlexibleSpace() ? share : widthOf(s);
        if (s.view) {
            // A view taller than the bar is cut to the bar's height.
            const float h = std::min(s.view->frame().height(), b.height());
            s.view->setFrame({x, b.y() + (b.height() - h) / 2, w, h});
        }
        x += w + kGap;
    }
}

void Toolbar::draw(GraphicsContext& ctx, const Rect&) {
    const Rect b = bounds();
    ctx.fillRect(b, barTint_.value_or(Color::rgb(247, 247, 247)));
    // A half-point line along the top edge.
    ctx.fillRect({b.x(), b.y(), b.width(), 0.5f}, Color::rgb(178, 178, 178));
}

}  // namespace plat
