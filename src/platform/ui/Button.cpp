/*
 * Implements a control whose titles, title colours, images and backgrounds are kept per state
 * bitmask and resolved for the current state through lookup. Each setter stores or erases a value.
 * updateContent then pushes the resolved title, colours and image into the child label and image
 * view, and asks for layout and display. place computes both child frames from the bounds, the
 * three inset sets and the control's alignments; layoutSubviews, titleRect and imageRect all use
 * it. The background image is not a subview: draw paints it across the bounds.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

// The label and image view are added as subviews here, once the button is owned by a shared_ptr.
// The image view goes in first, so the label sits above it.
std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame) {
    auto b = std::make_shared<Button>(Key{}, frame, type);
    b->addSubview(b->imageView_);
    b->addSubview(b->titleLabel_);
    return b;
}

// Both parts start hidden; updateContent shows each one only when the current state resolves to a
// title or an image.
Button::Button(Key, const Rect& frame, ButtonType type) : Control(Key{}, frame), type_(type) {
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::system(Font::buttonFontSize()));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    titleLabel_->setHidden(true);
    imageView_ = ImageView::create();
    imageView_->setHidden(true);
    // Subclasses made with make_shared directly get their parts on the first layout.
}

// Resolves a value for a state bitmask. It tries an exact entry first, then the single-flag
// entries Disabled, Highlighted and Selected, in that order, for the flags that are set, then
// Normal. Example: state Highlighted|Selected, with entries only for Selected and Normal, finds no
// exact or Highlighted entry and returns the Selected one. Returns nullopt when even Normal is
// absent.
template <typename V>
std::optional<V> Button::lookup(const std::map<unsigned, V>& m, unsigned state) {
    if (auto it = m.find(state); it != m.end()) return it->second;
    if (state & control::Disabled) {
        if (auto it = m.find(control::Disabled); it != m.end()) return it->second;
    }
    if (state & control::Highlighted) {
        if (auto it = m.find(control::Highlighted); it != m.end()) return it->second;
    }
    if (state & control::Selected) {
        if (auto it = m.find(control::Selected); it != m.end()) return it->second;
    }
    if (auto it = m.find(control::Normal); it != m.end()) return it->second;
    return std::nullopt;
}

// A nullopt title erases the state's entry, so that state falls back through lookup again instead
// of showing nothing.
void Button::setTitle(std::optional<std::string> t, unsigned state) {
    noteScreenChange();
    if (t)
        titles_[state] = std::move(*t);
    else
        titles_.erase(state);
    updateContent();
}

std::optional<std::string> Button::title(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> c, unsigned state) {
    noteScreenChange();
    if (c)
        titleColors_[state] = *c;
    else
        titleColors_.erase(state);
    updateContent();
}

std::optional<Color> Button::titleColor(unsigned state) const { return lookup(titleColors_, state); }

void Button::setTitleShadowColor(std::optional<Color> c, unsigned state) {
    noteScreenChange();
    if (c)
        shadowColors_[state] = *c;
    else
        shadowColors_.erase(state);
    updateContent();
}

std::optional<Color> Button::titleShadowColor(unsigned state) const { return lookup(shadowColors_, state); }

// A null image erases the entry, so images_ never holds null.
void Button::setImage(ImagePtr image, unsigned state) {
    noteScreenChange();
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    updateContent();
}

ImagePtr Button::image(unsigned state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(ImagePtr image, unsigned state) {
    noteScreenChange();
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    // This only asks for a redraw. draw paints the background, not a subview, so layout is
    // unaffected.
    setNeedsDisplay();
}

ImagePtr Button::backgroundImage(unsigned state) const { return lookup(backgrounds_, state).value_or(nullptr); }

// When no colour resolves for the state, a System button uses the fixed tint while enabled and
// gray while disabled; any other type falls back to white.
Color Button::currentTitleColor() const {
    if (auto c = titleColor(state())) return *c;
    if (type_ == ButtonType::System) {
        Color tint = Color::fromFloats(0, 122 / 255.0f, 1);
        return isEnabled() ? tint : Color::gray();
    }
    return Color::white();
}

// Each inset setter only asks for layout; place reads the insets on the next pass.
void Button::setContentEdgeInsets(EdgeInsets e) {
    noteScreenChange();
    contentInsets_ = e;
    setNeedsLayout();
}
void Button::setTitleEdgeInsets(EdgeInsets e) {
    noteScreenChange();
    titleInsets_ = e;
    setNeedsLayout();
}
void Button::setImageEdgeInsets(EdgeInsets e) {
    noteScreenChange();
    imageInsets_ = e;
    setNeedsLayout();
}

// Refreshes the children for the new state, then hands on to the base class.
void Button::stateDidChange() {
    updateContent();
    Control::stateDidChange();
}

// relayout is false only when called from layoutSubviews, which sets the frames itself right
// after, so a layout pass doesn't mark the view for layout again. A missing or empty title hides
// the label.
void Button::updateContent(bool relayout) {
    auto t = currentTitle();
    titleLabel_->setText(t);
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setShadowColor(titleShadowColor(state()));
    titleLabel_->setHidden(!t || t->empty());
    auto img = currentImage();
    imageView_->setImage(img);
    imageView_->setHidden(!img);
    if (relayout) setNeedsLayout();
    setNeedsDisplay();
}

// The content area is the bounds minus contentInsets. The title's room is that area minus
// titleInsets, while the image goes in the content area minus imageInsets. A one-line title is
// measured at its natural width. A title of several lines wraps in the room's width minus the
// image's width; when that leaves no width, ts stays zero and the title rect comes out empty.
void Button::place(Rect& imageRect, Rect& titleRect) const {
    Rect content = bounds().inset(contentInsets_);
    auto img = currentImage();
    auto t = currentTitle();
    Size is = img ? img->size() : Size{};
    const Rect titleRoom = content.inset(titleInsets_);
    Size ts;
    if (t && !t->empty()) {
        if (titleLabel_->numberOfLines() == 1) {
            ts = text::measure(*t, titleLabel_->font());
        } else if (const float width = std::max(0.0f, titleRoom.width() - is.width); width > 0) {
            // A title of several lines wraps in the room beside the image, as many lines as it holds.
            ts = text::block(*t, titleLabel_->font(), {width, std::max(titleRoom.height(), 1.0f)},
                             titleLabel_->lineBreakMode(), titleLabel_->numberOfLines())
                     .size;
        }
    }
    // Lays image and title out as one row in r. The image is clamped to r and the title to the
    // width left beside it. The pair is centred, pinned left for Left and Fill, or pinned right
    // for Right, and only the requested item's rect is returned. Example: r from x 0, width 100,
    // image 20 wide, title 40 wide: total 60, x0 = 20, image at 20, title at 40.
    auto layoutIn = [&](Rect r, Size imgSize, Size titleSize, bool forImage) {
        imgSize.width = std::min(imgSize.width, std::max(0.0f, r.width()));
        imgSize.height = std::min(imgSize.height, std::max(0.0f, r.height()));
        titleSize.width = std::min(titleSize.width, std::max(0.0f, r.width() - imgSize.width));
        float total = imgSize.width + titleSize.width;
        float x0 = r.x() + (r.width() - total) / 2;
        if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left ||
            contentHorizontalAlignment() == ContentHorizontalAlignment::Fill)
            x0 = r.x();
        if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right) x0 = r.maxX() - total;
        Size s = forImage ? imgSize : titleSize;
        // Vertical placement is per item and centred by default; Fill stretches the item to the
        // full height of r.
        float y = r.y() + (r.height() - s.height) / 2;
        if (contentVerticalAlignment() == ContentVerticalAlignment::Top) y = r.y();
        if (contentVerticalAlignment() == ContentVerticalAlignment::Bottom) y = r.maxY() - s.height;
        if (contentVerticalAlignment() == ContentVerticalAlignment::Fill) {
            y = r.y();
            s.height = r.height();
        }
        // Each item is placed in its own room using both sizes, so the title always starts one
        // image width after x0. Unequal image and title insets therefore move the two
        // independently.
        float x = forImage ? x0 : x0 + imgSize.width;
        return Rect{x, y, s.width, s.height};
    };
    // No image gives an empty image rect. A title with no width (missing, empty, or no room to
    // wrap) gives an empty title rect.
    imageRect = img ? layoutIn(content.inset(imageInsets_), is, ts, true) : Rect{};
    titleRect = ts.width > 0 ? layoutIn(titleRoom, is, ts, false) : Rect{};
}

// Both rect getters rerun the whole placement and return one half of it.
Rect Button::titleRect() const {
    Rect i, t;
    place(i, t);
    return t;
}

Rect Button::imageRect() const {
    Rect i, t;
    place(i, t);
    return i;
}

// Puts the parts back when they are not yet in the view tree: the image at the bottom and the
// title just above it.
void Button::layoutSubviews() {
    if (!imageView_->superview()) insertSubview(imageView_, 0);
    if (!titleLabel_->superview()) insertSubviewAbove(titleLabel_, imageView_.get());
    updateContent(false);
    Rect i, t;
    place(i, t);
    imageView_->setFrame(i);
    titleLabel_->setFrame(t);
}

// Ignores the offered size. Image and title sit side by side with the title on one line; the
// background image sets a minimum, and then the content insets are added. Example: image 20x20,
// title 50x18, no background, insets 5 all round: content 70x20, returns 80x30.
Size Button::sizeThatFits(Size) const {
    auto img = currentImage();
    auto t = currentTitle();
    Size is = img ? img->size() : Size{};
    Size ts = t && !t->empty() ? text::measure(*t, titleLabel_->font()) : Size{};
    Size s{is.width + ts.width, std::max(is.height, ts.height)};
    if (auto bg = currentBackgroundImage()) {
        s.width = std::max(s.width, bg->size().width);
        s.height = std::max(s.height, bg->size().height);
    }
    return {s.width + contentInsets_.left + contentInsets_.right, s.height + contentInsets_.top + contentInsets_.bottom};
}

// The background is stretched over the whole bounds, whatever rect is asked for; with no
// background, nothing is drawn.
void Button::draw(GraphicsContext& ctx, const Rect&) {
    if (auto bg = currentBackgroundImage()) ctx.drawImage(*bg, bounds());
}

// Adds the resolved image and background by address, so putting a different image object in the
// current state changes the fingerprint even when the title and state stay the same.
void Button::addToFingerprint(Fingerprint& f) const {
    Control::addToFingerprint(f);
    f.add(static_cast<const void*>(currentImage().get()));
    f.add(static_cast<const void*>(currentBackgroundImage().get()));
}

}  // namespace plat
