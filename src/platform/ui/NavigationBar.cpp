/*
 * Draws a navigation bar and lays out the top navigation item's left view or back button, right
 * view and title as subviews. showItem stores the top and previous items and the back callback,
 * then lays out at once. layoutSubviews adds the views it wants, and a guard object removes any
 * views shown last time that are no longer wanted, even on an early return. The tint falls back to
 * an appearance tint shared by every bar, and a global hook runs before each draw.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <atomic>

#include "platform/ui/GraphicsContext.h"

namespace plat {
namespace {
// A function-local static gives all bars one shared appearance tint, unset until
// setAppearanceTintColor is called.
std::optional<Color>& appearanceTint() {
    static std::optional<Color> c;
    return c;
}
}  // namespace

std::shared_ptr<NavigationBar> NavigationBar::create() { return std::make_shared<NavigationBar>(Key{}); }

// Starts 320 wide and kHeight tall; the title label is made once here and reused for every item.
NavigationBar::NavigationBar(Key) : View(Key{}, {0, 0, 320, kHeight}) {
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::boldSystem(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
}

void NavigationBar::setBackgroundImage(ImagePtr image) {
    background_ = std::move(image);
    setNeedsDisplay();
}

// The bar's own tint wins, and nullopt falls back to the shared one.
std::optional<Color> NavigationBar::tintColor() const { return tint_ ? tint_ : appearanceTint(); }
void NavigationBar::setAppearanceTintColor(std::optional<Color> c) { appearanceTint() = c; }

namespace {
// Atomic so the hook pointer can be swapped while draw loads it, once per draw.
std::atomic<NavigationBar::WillDrawHook> willDrawHook{nullptr};
}  // namespace

void NavigationBar::setWillDrawHook(WillDrawHook hook) { willDrawHook = hook; }
std::optional<Color> NavigationBar::appearanceTintColor() { return appearanceTint(); }

void NavigationBar::showItem(NavigationItem* top, NavigationItem* previous, std::function<void()> back) {
    top_ = top;
    previous_ = previous;
    back_ = std::move(back);
    setNeedsLayout();
    layoutIfNeeded();
}

void NavigationBar::layoutSubviews() {
    std::vector<ViewPtr> wanted;
    // Adds the view only when it is not already in this bar, and records it as wanted.
    auto show = [&](const ViewPtr& v) {
        if (v->superview().get() != this) addSubview(v);
        wanted.push_back(v);
    };
    Rect b = bounds();
    // The destructor runs on every exit, including the return for no top item, and removes only
    // views still inside this bar, so a view moved elsewhere is left alone.
    struct Finish {
        NavigationBar* bar;
        std::vector<ViewPtr>& wanted;
        ~Finish() {
            for (auto& v : bar->shown_)
                if (std::find(wanted.begin(), wanted.end(), v) == wanted.end() && v->superview().get() == bar)
                    v->removeFromSuperview();
            bar->shown_ = wanted;
        }
    } finish{this, wanted};
    if (!top_) return;
    // A left custom view takes the place of the back button: 5 points from the left and centred,
    // so a 30-tall view in a 44-tall bar gets y = 7.
    if (auto left = top_->leftBarButtonItem(); left && left->customView()) {
        auto v = left->customView();
        Rect f = v->frame();
        v->setFrame({5, (b.height() - f.height()) / 2, f.width(), f.height()});
        show(v);
    } else if (previous_ && !top_->hidesBackButton()) {
        // Made once; its action calls back_ at tap time, so it always uses the latest callback.
        if (!backButton_) {
            backButton_ = Button::create(ButtonType::System);
            backButton_->addAction([this](Control&, const Event*) {
                if (back_) back_();
            }, control::TouchUpInside);
        }
        // A fixed title is used when the previous item has none.
        std::string title = previous_->title().empty() ? "返回" : previous_->title();
        backButton_->setTitle(title);
        backButton_->sizeToFit();
        Rect f = backButton_->frame();
        backButton_->setFrame({8, (b.height() - f.height()) / 2, f.width(), f.height()});
        show(backButton_);
    }
    // 5 points from the right edge: a 40-wide view in a 320-wide bar gets x = 275.
    if (auto right = top_->rightBarButtonItem(); right && right->customView()) {
        auto v = right->customView();
        Rect f = v->frame();
        v->setFrame({b.width() - 5 - f.width(), (b.height() - f.height()) / 2, f.width(), f.height()});
        show(v);
    }
    // A title view wins over the title text and is centred; the text label spans from 80 to width
    // − 80, which is 160 wide at 320.
    if (auto tv = top_->titleView()) {
        Rect f = tv->frame();
        tv->setFrame({(b.width() - f.width()) / 2, (b.height() - f.height()) / 2, f.width(), f.height()});
        show(tv);
    } else if (!top_->title().empty()) {
        titleLabel_->setText(top_->title());
        titleLabel_->setFrame({80, 0, b.width() - 160, b.height()});
        show(titleLabel_);
    }
}

void NavigationBar::draw(GraphicsContext& ctx, const Rect&) {
    // Runs before the background is chosen, so the hook can change it for this draw.
    if (const WillDrawHook hook = willDrawHook.load()) hook(*this);
    Rect b = bounds();
    if (background_)
        ctx.drawImage(*background_, b);
    else
        ctx.fillRect(b, Color::rgb(247, 247, 247));
    // A grey half-point line along the bottom is drawn only when no shadow image is set.
    if (!shadow_) ctx.fillRect({0, b.height() - 0.5f, b.width(), 0.5f}, Color::rgb(178, 178, 178));
}

}  // namespace plat
