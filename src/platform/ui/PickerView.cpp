/*
 * Shows one or more scrolling wheels of rows, loading their counts lazily from a data source and
 * asking an optional delegate for titles, row views, widths, row heights and selection news. The
 * wheels_ vector holds one Wheel per component, with its row count, selected row, a clipping
 * column view and the row views placed on screen. Any query or layout first calls ensureLoaded, so
 * the data source is read only after it is set and something needs it. layoutSubviews rebuilds
 * each column's visible rows around the selected row. Touches, the mouse wheel and spin all end in
 * selectRow followed by the delegate's pickerViewDidSelectRow.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"

namespace plat {
namespace {
// kSideMargin is the space at each side of the wheels taken together; kGap is the space between
// neighbouring wheels.
constexpr float kSideMargin = 9, kGap = 5;
// A touch whose vertical travel is under this many points counts as a tap on a row, not as a drag.
constexpr float kTapSlop = 10;
}  // namespace

std::shared_ptr<PickerView> PickerView::create(const Rect& frame) { return std::make_shared<PickerView>(Key{}, frame); }

// Clipping keeps row views that are placed partly above or below the picker from drawing outside
// it.
PickerView::PickerView(Key, const Rect& frame) : View(Key{}, frame) { setClipsToBounds(true); }

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> d) {
    dataSource_ = std::move(d);
    // A new data source makes the loaded counts stale, so the next query or layout reloads them
    // lazily.
    loaded_ = false;
    setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d) {
    delegate_ = std::move(d);
    // Only layout is invalidated, because the delegate affects titles, views and sizes but not row
    // counts.
    setNeedsLayout();
}

void PickerView::setShowsSelectionIndicator(bool s) {
    showsIndicator_ = s;
    setNeedsDisplay();
}

void PickerView::ensureLoaded() {
    if (!loaded_) reloadAllComponents();
}

void PickerView::reloadAllComponents() {
    loaded_ = true;
    auto ds = dataSource_.lock();
    // A missing data source or a negative answer gives zero components.
    int n = ds ? std::max(0, ds->numberOfComponentsInPickerView(*this)) : 0;
    // Wheels past the new count lose their column views here, before the resize destroys those
    // Wheel records.
    for (std::size_t i = static_cast<std::size_t>(n); i < wheels_.size(); ++i)
        if (wheels_[i].column) wheels_[i].column->removeFromSuperview();
    // Wheels that stay keep their selected row, which load then clamps to the new row count.
    wheels_.resize(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c) load(c);
    setNeedsLayout();
}

void PickerView::reloadComponent(int component) {
    ensureLoaded();
    // An out-of-range component is ignored, with no reload and no layout.
    if (component < 0 || component >= static_cast<int>(wheels_.size())) return;
    load(component);
    setNeedsLayout();
}

void PickerView::load(int c) {
    auto ds = dataSource_.lock();
    Wheel& w = wheels_[static_cast<std::size_t>(c)];
    w.rows = ds ? std::max(0, ds->pickerViewNumberOfRowsInComponent(*this, c)) : 0;
    // The selection survives a reload, clamped into range: a wheel that had no rows (-1) and now
    // has 5 clamps to 0, and one at row 9 that now has 4 rows clamps to 3. With zero rows it
    // becomes -1.
    w.selected = w.rows == 0 ? -1 : std::clamp(w.selected, 0, w.rows - 1);
    // The old row views are removed now; the next layoutSubviews builds new ones.
    for (auto& [row, v] : w.shown) v->removeFromSuperview();
    w.shown.clear();
}

int PickerView::numberOfComponents() {
    ensureLoaded();
    return static_cast<int>(wheels_.size());
}

int PickerView::numberOfRowsInComponent(int c) {
    ensureLoaded();
    // An unknown component reports zero rows rather than failing.
    return c >= 0 && c < static_cast<int>(wheels_.size()) ? wheels_[static_cast<std::size_t>(c)].rows : 0;
}

int PickerView::selectedRowInComponent(int c) {
    ensureLoaded();
    // An unknown component reports -1, the same as a wheel with no rows.
    return c >= 0 && c < static_cast<int>(wheels_.size()) ? wheels_[static_cast<std::size_t>(c)].selected : -1;
}

void PickerView::selectRow(int row, int c, bool) {
    ensureLoaded();
    if (c < 0 || c >= static_cast<int>(wheels_.size())) return;
    Wheel& w = wheels_[static_cast<std::size_t>(c)];
    // A wheel with no rows keeps -1; otherwise the requested row is clamped, so 99 on a 10-row
    // wheel selects 9.
    if (w.rows == 0) return;
    w.selected = std::clamp(row, 0, w.rows - 1);
    setNeedsLayout();
}

void PickerView::spin(int c, int row) {
    ensureLoaded();
    if (c < 0 || c >= static_cast<int>(wheels_.size()) || wheels_[static_cast<std::size_t>(c)].rows == 0) return;
    // Holds a strong reference so the picker outlives the delegate callback even if the delegate
    // drops its last owner.
    auto keep = weak_from_this().lock();
    selectRow(row, c, true);
    // The delegate hears the clamped selection, which may differ from the requested row.
    if (auto d = delegate_.lock()) d->pickerViewDidSelectRow(*this, selectedRowInComponent(c), c);
}

std::string PickerView::titleForRow(int row, int c) {
    auto d = delegate_.lock();
    // numberOfRowsInComponent also checks the component index, so a bad component gives an empty
    // title.
    if (!d || row < 0 || row >= numberOfRowsInComponent(c)) return {};
    // A delegate that returns no title gives "".
    return d->pickerViewTitleForRow(*this, row, c).value_or("");
}

ViewPtr PickerView::viewForRow(int row, int c) {
    // Brings shown up to date first, so the answer reflects the current selection and bounds.
    layoutIfNeeded();
    if (c < 0 || c >= static_cast<int>(wheels_.size())) return nullptr;
    for (auto& [r, v] : wheels_[static_cast<std::size_t>(c)].shown)
        if (r == row) return v;
    return nullptr;
}

float PickerView::rowHeightForComponent(int c) {
    auto d = delegate_.lock();
    float h = d ? d->pickerViewRowHeightForComponent(*this, c).value_or(kRowHeight) : kRowHeight;
    // A missing, zero or negative height from the delegate falls back to kRowHeight.
    return h > 0 ? h : kRowHeight;
}

Rect PickerView::componentRect(int c) {
    int n = numberOfComponents();
    if (c < 0 || c >= n) return {};
    auto d = delegate_.lock();
    Rect b = bounds();
    // Widths from the delegate are fixed; components without one share what remains equally.
    std::vector<std::optional<float>> given(static_cast<std::size_t>(n));
    float fixed = 0;
    int open = 0;
    for (int i = 0; i < n; ++i) {
        if (d) given[static_cast<std::size_t>(i)] = d->pickerViewWidthForComponent(*this, i);
        if (given[static_cast<std::size_t>(i)])
            fixed += *given[static_cast<std::size_t>(i)];
        else
            ++open;
    }
    float gaps = kGap * static_cast<float>(n - 1);
    // Example: width 320 with two open components gives one gap of 5 and a share of (320 - 18 - 5)
    // / 2 = 148.5; the share never goes below 0.
    float share = open ? std::max(0.0f, (b.width() - 2 * kSideMargin - gaps - fixed) / static_cast<float>(open)) : 0;
    float total = fixed + share * static_cast<float>(open) + gaps;
    // The whole run of wheels is centred: in that example total is 302, so the first wheel starts
    // at x 9 and the second at 9 + 148.5 + 5 = 162.5.
    float x = b.x() + (b.width() - total) / 2;
    for (int i = 0; i < c; ++i) x += given[static_cast<std::size_t>(i)].value_or(share) + kGap;
    return {x, b.y(), given[static_cast<std::size_t>(c)].value_or(share), b.height()};
}

void PickerView::layoutSubviews() {
    ensureLoaded();
    auto d = delegate_.lock();
    float h = bounds().height();
    for (int c = 0; c < static_cast<int>(wheels_.size()); ++c) {
        Wheel& w = wheels_[static_cast<std::size_t>(c)];
        Rect col = componentRect(c);
        if (!w.column) {
            w.column = View::create();
            w.column->setClipsToBounds(true);
            // The column ignores touches so they reach the picker's own touch handlers.
            w.column->setUserInteractionEnabled(false);  // touches turn the wheel
        }
        // Re-adds the column if it was removed from the picker or never added.
        if (w.column->superview().get() != this) addSubview(w.column);
        w.column->setFrame(col);
        // Every layout discards the previous row views and builds them anew.
        for (auto& [row, v] : w.shown) v->removeFromSuperview();
        w.shown.clear();
        float rh = rowHeightForComponent(c);
        // Only the rows within the wheel's window: those up to half a window from the selected.
        const int reach = static_cast<int>(std::ceil(h / 2 / rh)) + 1;
        // Example: height 216 and row height 32 give reach ceil(3.375) + 1 = 5, so rows selected -
        // 5 to selected + 5 are considered, bounded by 0 and rows.
        const int first = std::max(0, w.selected - reach), end = std::min(w.rows, w.selected + reach + 1);
        for (int r = first; r < end; ++r) {
            // The selected row is centred vertically: with height 216 and row height 32 it sits at
            // y 92, and each row above or below is 32 points further.
            float y = h / 2 - rh / 2 + static_cast<float>(r - w.selected) * rh;
            // Rows lying wholly above or below the picker are skipped; in that example the row
            // four above (y -36) is skipped and the row three above (y -4) is kept.
            if (y + rh <= 0 || y >= h) continue;
            // The delegate is offered no view to reuse; a null answer falls back to a title label.
            ViewPtr v = d ? d->pickerViewViewForRow(*this, r, c, nullptr) : nullptr;
            if (!v) {
                auto label = Label::create();
                label->setText(titleForRow(r, c));
                label->setFont(Font::system(21));
                label->setTextAlignment(TextAlignment::Center);
                // The selected row's title is drawn black and the others a translucent light
                // colour.
                label->setTextColor(r == w.selected ? Color::black() : Color::white(0.6f, 1));
                v = label;
            }
            v->setFrame({0, y, col.width(), rh});
            w.column->addSubview(v);
            w.shown.emplace_back(r, v);
        }
    }
}

void PickerView::draw(GraphicsContext& ctx, const Rect&) {
    if (!showsIndicator_) return;
    Rect b = bounds();
    // Both indicator lines use the first component's row height, framing the middle row across the
    // full width.
    float rh = wheels_.empty() ? kRowHeight : rowHeightForComponent(0);
    Color line = Color::rgb(200, 199, 204);
    ctx.fillRect({b.x(), b.midY() - rh / 2 - 0.5f, b.width(), 0.5f}, line);
    ctx.fillRect({b.x(), b.midY() + rh / 2, b.width(), 0.5f}, line);
}

bool PickerView::turnWheelAt(Point p, int rows) {
    const int c = componentAt(p);
    if (c < 0) return false;
    const int count = numberOfRowsInComponent(c);
    // A wheel with no rows is still reported as hit, though nothing turns.
    if (count == 0) return true;
    const int row = std::clamp(selectedRowInComponent(c) + rows, 0, count - 1);
    // Only an actual change calls spin, so scrolling past either end does not notify the delegate
    // again.
    if (row != selectedRowInComponent(c)) spin(c, row);
    return true;
}

int PickerView::componentAt(Point p) {
    for (int c = 0; c < numberOfComponents(); ++c)
        if (componentRect(c).contains(p)) return c;
    return -1;
}

void PickerView::touchesBegan(const TouchSet& touches, const Event&) {
    if (touches.empty()) return;
    // Only the first touch's start point is kept; touchesEnded measures travel from it.
    touchStart_ = touches.front()->locationInView(this);
}

void PickerView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!touchStart_ || touches.empty()) return;
    Point start = *touchStart_, end = touches.front()->locationInView(this);
    // Cleared before any early return, so a later end without a new begin is ignored.
    touchStart_.reset();
    int c = componentAt(start);
    if (c < 0 || numberOfRowsInComponent(c) == 0) return;
    int selected = selectedRowInComponent(c);
    float rh = rowHeightForComponent(c);
    float dy = end.y - start.y;
    int row;
    if (std::fabs(dy) < kTapSlop) {
        // A tap selects the row under the finger: with midY 108, row height 32 and a tap at y 150,
        // (150 - 108) / 32 rounds to 1, so the next row is chosen.
        row = selected + static_cast<int>(std::lround((end.y - bounds().midY()) / rh));
        // Tapping the middle row, or above the first or below the last row, changes nothing.
        if (row == selected || row < 0 || row >= numberOfRowsInComponent(c)) return;
    } else {
        // A drag moves by whole rows against the finger: dy -70 with row height 32 rounds to -2,
        // so the selection moves two rows further down, clamped to the wheel's rows.
        row = std::clamp(selected - static_cast<int>(std::lround(dy / rh)), 0, numberOfRowsInComponent(c) - 1);
    }
    spin(c, row);
}

}  // namespace plat
