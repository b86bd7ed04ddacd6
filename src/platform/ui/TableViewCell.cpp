/*
 * Builds a table cell's view tree and lays it out. The constructor makes the content view and a
 * hidden separator, and ensureParts stacks the optional background, selected background, content,
 * accessory and separator views once a shared_ptr owns the cell. The label and image accessors
 * make their views on first use inside the content view. The selected and highlighted flags both
 * feed showsSelection, which shows the selected background and highlights labels and image views,
 * while draw paints a grey fill when no selected background view exists.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextMeasure.h"

namespace plat {
namespace {
constexpr float kCellMargin = 15;

// Recurses through the whole subtree, so labels and image views nested at any depth are
// highlighted, not only direct children.
void highlightContent(View& v, bool on) {
    for (auto& s : v.subviews()) {
        if (auto* l = dynamic_cast<Label*>(s.get())) l->setHighlighted(on);
        if (auto* i = dynamic_cast<ImageView*>(s.get())) i->setHighlighted(on);
        highlightContent(*s, on);
    }
}
}  // namespace

// ensureParts runs after make_shared because weak_from_this only works once a shared_ptr owns the
// cell.
std::shared_ptr<TableViewCell> TableViewCell::create(TableViewCellStyle style, std::string reuseIdentifier) {
    auto c = std::make_shared<TableViewCell>(Key{}, style, std::move(reuseIdentifier));
    c->ensureParts();
    return c;
}

TableViewCell::TableViewCell(Key, TableViewCellStyle style, std::string reuseIdentifier)
    : View(Key{}, {0, 0, 320, 44}), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    contentView_ = View::create(bounds());
    separator_ = View::create();
    separator_->setUserInteractionEnabled(false);
    separator_->setHidden(true);
    // Subclasses made with make_shared directly get their parts when placed or laid out.
}

void TableViewCell::ensureParts() {
    // Inside the constructor no shared_ptr owns the cell yet, so nothing is inserted;
    // didMoveToSuperview and layoutSubviews call this again later.
    if (weak_from_this().expired()) return;
    // Stacking from the bottom is background, selected background, content view, then accessory
    // and separator on top; each view is inserted only if it is not already this cell's subview,
    // so repeated calls add nothing twice.
    if (backgroundView_ && backgroundView_->superview().get() != this) insertSubview(backgroundView_, 0);
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() != this) {
        if (backgroundView_)
            insertSubviewAbove(selectedBackgroundView_, backgroundView_.get());
        else
            insertSubview(selectedBackgroundView_, 0);
    }
    if (contentView_->superview().get() != this) {
        if (selectedBackgroundView_)
            insertSubviewAbove(contentView_, selectedBackgroundView_.get());
        else if (backgroundView_)
            insertSubviewAbove(contentView_, backgroundView_.get());
        else
            insertSubview(contentView_, 0);
    }
    if (accessoryView_ && accessoryView_->superview().get() != this) addSubview(accessoryView_);
    if (separator_->superview().get() != this) addSubview(separator_);
}

std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        textLabel_->setFont(Font::system(style_ == TableViewCellStyle::Value1 ? 17 : 18));
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    // The default style never gets a detail label, so callers must handle null.
    if (style_ == TableViewCellStyle::Default) return nullptr;
    if (!detailTextLabel_) {
        detailTextLabel_ = Label::create();
        // Value1 gives a 17-point grey right-aligned detail; Subtitle gives a 12-point black one.
        bool value = style_ == TableViewCellStyle::Value1;
        detailTextLabel_->setFont(Font::system(value ? 17 : 12));
        detailTextLabel_->setTextColor(value ? Color::rgb(142, 142, 147) : Color::black());
        if (value) detailTextLabel_->setTextAlignment(TextAlignment::Right);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = ImageView::create();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

void TableViewCell::setAccessoryView(ViewPtr v) {
    // The old view is removed only while it is still this cell's subview, so a view the caller has
    // moved elsewhere stays where it is.
    if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    ensureParts();
    setNeedsLayout();
}

void TableViewCell::setBackgroundView(ViewPtr v) {
    if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    ensureParts();
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(ViewPtr v) {
    if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(v);
    ensureParts();
    // Reapplies the current state, so a new selected background view starts hidden or shown to
    // match the cell.
    showsSelection();
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    selectionStyle_ = s;
    showsSelection();
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    showsSelection();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    showsSelection();
}

void TableViewCell::showsSelection() {
    // Either flag turns the look on, but the None style suppresses it: selected with Gray is on,
    // highlighted with None is off.
    bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    if (selectedBackgroundView_) selectedBackgroundView_->setHidden(!on);
    highlightContent(*contentView_, on);
    if (accessoryView_) {
        if (auto* i = dynamic_cast<ImageView*>(accessoryView_.get())) i->setHighlighted(on);
        highlightContent(*accessoryView_, on);
    }
    // draw depends on the same state for its grey fill, so the cell must be redrawn.
    setNeedsDisplay();
}

void TableViewCell::setSeparator(bool shown, float leftInset, Color color) {
    // Stored only; the separator's left edge moves at the next layout.
    separatorInset_ = leftInset;
    separator_->setHidden(!shown);
    separator_->setBackgroundColor(color);
    setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    ensureParts();
    Rect b = bounds();
    float contentWidth = b.width();
    if (accessoryView_) {
        Size s = accessoryView_->frame().size;
        float x = b.width() - kCellMargin - s.width;
        accessoryView_->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
        // The content view stops 5 points short of the accessory: width 320 and a 20-wide
        // accessory give x = 285 and a content width of 280.
        contentWidth = std::max(0.0f, x - 5);
    }
    contentView_->setFrame({0, 0, contentWidth, b.height()});
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    // A half-point line along the bottom edge, starting at the inset (inset 15 on width 320 gives
    // width 305). It is raised to the front so background views never cover it.
    separator_->setFrame({separatorInset_, b.height() - 0.5f, std::max(0.0f, b.width() - separatorInset_), 0.5f});
    bringSubviewToFront(separator_.get());

    float x = kCellMargin;
    // The image takes room only when it has an image; the text then starts one margin past it, so
    // a 30-wide image gives x = 60.
    if (imageView_ && imageView_->image()) {
        Size s = imageView_->image()->size();
        imageView_->setFrame({kCellMargin, (b.height() - s.height) / 2, s.width, s.height});
        x = kCellMargin + s.width + kCellMargin;
    }
    float width = std::max(0.0f, contentWidth - x - kCellMargin);
    if (style_ == TableViewCellStyle::Subtitle && detailTextLabel_) {
        // A single space is measured when the text is unset, so an empty label still gets one
        // line's height; the two lines are centred together vertically.
        float th = textLabel_ ? text::measure(textLabel_->text().value_or(" "), textLabel_->font()).height : 0;
        float dh = text::measure(detailTextLabel_->text().value_or(" "), detailTextLabel_->font()).height;
        float top = (b.height() - th - dh) / 2;
        if (textLabel_) textLabel_->setFrame({x, top, width, th});
        detailTextLabel_->setFrame({x, top + th, width, dh});
    } else if (style_ == TableViewCellStyle::Value1 && detailTextLabel_) {
        // The detail is as wide as its text, capped at the available width, and right-aligned.
        // With a width of 290 and a detail 60 wide, the text label gets 290 - 60 - 5 = 225.
        float dw =
            std::min(width, text::measure(detailTextLabel_->text().value_or(""), detailTextLabel_->font()).width);
        detailTextLabel_->setFrame({contentWidth - kCellMargin - dw, 0, dw, b.height()});
        if (textLabel_) textLabel_->setFrame({x, 0, std::max(0.0f, width - dw - 5), b.height()});
    } else if (textLabel_) {
        textLabel_->setFrame({x, 0, width, b.height()});
    }
}

void TableViewCell::draw(GraphicsContext& ctx, const Rect&) {
    bool on = (selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    // The grey fill appears only when no selected background view is set.
    if (on && !selectedBackgroundView_) ctx.fillRect(bounds(), Color::rgb(217, 217, 217));
}

}  // namespace plat
