#pragma once
// What a controller shows in a navigation bar: a title or title view and the bar items.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace plat {

// Plain and bordered items look alike on this platform; the style is kept for the owner.
enum class BarButtonItemStyle { Plain, Bordered, Done };

class BarButtonItem {
public:
    static std::shared_ptr<BarButtonItem> withCustomView(ViewPtr view);
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, std::function<void()> action);
    static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style,
                                                    std::function<void()> action);
    // Room a toolbar shares out among its flexible spaces; a fixed space keeps its width.
    static std::shared_ptr<BarButtonItem> flexibleSpace();
    static std::shared_ptr<BarButtonItem> fixedSpace(float width);

    ViewPtr customView() const { return customView_; }
    const std::string& title() const { return title_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    const std::function<void()>& action() const { return action_; }
    BarButtonItemStyle style() const { return style_; }
    bool isFlexibleSpace() const { return flexible_; }
    bool isFixedSpace() const { return fixed_; }
    float width() const { return width_; }

private:
    ViewPtr customView_;
    std::string title_;
    std::function<void()> action_;
    bool enabled_ = true;
    int tag_ = 0;
    BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
    bool flexible_ = false, fixed_ = false;
    float width_ = 0;
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    ViewPtr titleView() const { return titleView_; }
    void setTitleView(ViewPtr v);
    BarButtonItemPtr leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(BarButtonItemPtr item, bool animated = false);
    BarButtonItemPtr rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(BarButtonItemPtr item, bool animated = false);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool h);

    // Told of every change (the bar showing the item relays out).
    std::function<void()> onChange;

private:
    void changed() {
        if (onChange) onChange();
    }
    std::string title_;
    ViewPtr titleView_;
    BarButtonItemPtr left_, right_;
    bool hidesBack_ = false;
};

}  // namespace plat
