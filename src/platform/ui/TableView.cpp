/*
 * Lays a table out from its data source and delegate and keeps on screen only what the bounds
 * show. readLayout builds one Section record per section: its top, header, footer, row count and,
 * when the delegate gives per-row heights, running row tops. placeVisible uses those records to
 * keep only the cells, section headers and footers that meet the bounds, and sends leaving cells
 * to a pool keyed by reuse identifier for dequeueReusableCell. A cleared loaded_ flag defers a
 * full reloadData to the next layout or query through ensureData. Scrolling reaches placeVisible
 * through contentOffsetDidChange. The selected row lives in selected_ apart from any cell, and
 * configure applies it to each cell placed; taps set it through the touch methods.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/ViewAnimation.h"

namespace plat {

std::optional<float> TableViewDelegate::tableViewHeightForRow(TableView& table, const IndexPath&) {
    // The default body clears a flag readLayout set just before asking. That tells readLayout this
    // delegate gives no per-row heights, so it stops asking and uses the uniform row height.
    table.delegateGivesRowHeights_ = false;
    return std::nullopt;
}

std::shared_ptr<TableView> TableView::create(const Rect& frame, TableViewStyle style) {
    return std::make_shared<TableView>(Key{}, frame, style);
}

TableView::TableView(Key, const Rect& frame, TableViewStyle style) : ScrollView(Key{}, frame), style_(style) {
    bool grouped = style == TableViewStyle::Grouped;
    // Plain tables use these heights only when the delegate asks for them; readLayout gives plain
    // sections 0 otherwise.
    headerHeight_ = footerHeight_ = grouped ? 10 : 22;
    // A table shorter than its view can still be dragged.
    setAlwaysBounceVertical(true);
    setBackgroundColor(grouped ? Color::rgb(239, 239, 244) : Color::white());
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> d) {
    dataSource_ = std::move(d);
    // Marks the layout stale; the reload happens at the next layout pass or query instead of at
    // once.
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    // The scroll view hears of the same delegate, so its scroll callbacks reach it too.
    ScrollView::setDelegate(d);
    tableDelegate_ = std::move(d);
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setRowHeight(float h) {
    // Negative heights become 0; a table not yet loaded picks the value up at its first reload.
    rowHeight_ = std::max(0.0f, h);
    if (loaded_) reloadData();
}

void TableView::setSectionHeaderHeight(float h) {
    headerHeight_ = std::max(0.0f, h);
    if (loaded_) reloadData();
}

void TableView::setSectionFooterHeight(float h) {
    footerHeight_ = std::max(0.0f, h);
    if (loaded_) reloadData();
}

void TableView::setTableHeaderView(ViewPtr v) {
    // Removed only if still a subview of this table, since it may have been moved elsewhere.
    if (tableHeader_ && tableHeader_->superview().get() == this) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(v);
    if (loaded_) {
        // A new header height shifts every section, so the layout is reread and the visible rows
        // placed again.
        readLayout();
        placeHeaderAndFooter();
        placeVisible();
    }
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr v) {
    if (tableFooter_ && tableFooter_->superview().get() == this) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(v);
    if (loaded_) {
        // The footer lies below all sections, so rows need no new placement.
        readLayout();
        placeHeaderAndFooter();
    }
    setNeedsLayout();
}

void TableView::setBackgroundView(ViewPtr v) {
    if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    attachBackground();
}

void TableView::attachBackground() {
    // Needs the table's shared owner, so it waits until the table is placed; layoutSubviews tries
    // again.
    if (!backgroundView_ || weak_from_this().expired()) return;
    backgroundView_->setFrame(bounds());
    // Index 0 keeps it behind the cells, which placeVisible inserts just above it.
    if (backgroundView_->superview().get() != this) insertSubview(backgroundView_, 0);
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    separatorStyle_ = s;
    // Only visible cells need this now; others get the style in configure when placed.
    for (auto& [ip, c] : visible_) configure(*c, ip);
}

void TableView::setSeparatorColor(Color c) {
    separatorColor_ = c;
    for (auto& [ip, cell] : visible_) configure(*cell, ip);
}

// ---- data ----

void TableView::ensureData() {
    if (!loaded_) reloadData();
}

void TableView::reloadData() {
    auto keep = weak_from_this().lock();
    loaded_ = true;
    // Visible cells go back to the pool for reuse, while header and footer views are dropped.
    // Selection and press are cleared too, as the rows they name may be gone.
    for (auto& [ip, c] : visible_) enqueue(c);
    visible_.clear();
    for (auto* m : {&headers_, &footers_}) {
        for (auto& [s, v] : *m)
            if (v->superview().get() == this) v->removeFromSuperview();
        m->clear();
    }
    selected_.reset();
    pressed_.reset();
    readLayout();
    placeHeaderAndFooter();
    placeVisible();
}

void TableView::beginUpdates() {
    ensureData();
    ++updateDepth_;
}

void TableView::endUpdates() {
    // Only the outermost end relayouts, inside one animation. An end with no begin is ignored.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    ViewAnimation::animate(kUpdateAnimationDuration, [this] {
        readLayout();
        placeHeaderAndFooter();
        placeVisible();
    });
}

void TableView::readLayout() {
    auto ds = dataSource_.lock();
    auto d = tableDelegate_.lock();
    bool grouped = style_ == TableViewStyle::Grouped;
    int n = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    std::vector<Section> sections(static_cast<std::size_t>(n));
    // Sections start below the table header, if any.
    float y = tableHeader_ ? tableHeader_->frame().height() : 0;
    // Whether the delegate gives row heights is learnt from the first row asked.
    std::optional<bool> perRow = d ? std::nullopt : std::optional<bool>(false);
    for (int s = 0; s < n; ++s) {
        Section& sec = sections[static_cast<std::size_t>(s)];
        sec.count = std::max(0, ds->tableViewNumberOfRowsInSection(*this, s));
        std::optional<float> h = d ? d->tableViewHeightForHeader(*this, s) : std::nullopt;
        sec.header = std::max(0.0f, h.value_or(grouped ? headerHeight_ : 0));
        sec.top = y;
        sec.each = rowHeight_;
        float rows = 0;
        for (int r = 0; r < sec.count && perRow.value_or(true); ++r) {
            // Set before each ask so that only the default delegate body can clear it.
            delegateGivesRowHeights_ = true;
            std::optional<float> rh = d->tableViewHeightForRow(*this, {s, r});
            if (!perRow) perRow = delegateGivesRowHeights_;
            if (!*perRow) break;
            if (sec.tops.empty()) {
                sec.heights.reserve(static_cast<std::size_t>(sec.count));
                sec.tops.reserve(static_cast<std::size_t>(sec.count) + 1);
                // tops[0] is the first row's top and tops[r + 1] the bottom of row r. Top 0,
                // header 22 and heights 44, 60 give tops 22, 66, 126.
                sec.tops.push_back(sec.top + sec.header);
            }
            sec.heights.push_back(std::max(0.0f, rh.value_or(rowHeight_)));
            sec.tops.push_back(sec.tops.back() + sec.heights.back());
            rows += sec.heights.back();
        }
        // No per-row heights: every row is rowHeight_ tall.
        if (sec.heights.empty()) rows = static_cast<float>(sec.count) * rowHeight_;
        std::optional<float> f = d ? d->tableViewHeightForFooter(*this, s) : std::nullopt;
        sec.footer = std::max(0.0f, f.value_or(grouped ? footerHeight_ : 0));
        sec.total = sec.header + rows + sec.footer;
        y += sec.height();
    }
    sections_ = std::move(sections);
    // A selection or press beyond the new row counts is dropped.
    if (selected_ && !valid(*selected_)) selected_.reset();
    if (pressed_ && !valid(*pressed_)) pressed_.reset();
    float footer = tableFooter_ ? tableFooter_->frame().height() : 0;
    // Content is as wide as the view and as tall as all sections plus the table footer.
    setContentSize({bounds().width(), y + footer});
}

int TableView::numberOfSections() {
    ensureData();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureData();
    // Out-of-range sections have no rows.
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return sections_[static_cast<std::size_t>(section)].count;
}

bool TableView::valid(const IndexPath& ip) const {
    if (ip.section < 0 || ip.section >= static_cast<int>(sections_.size()) || ip.row < 0) return false;
    return ip.row < sections_[static_cast<std::size_t>(ip.section)].count;
}

// ---- geometry ----

Rect TableView::rowRect(const IndexPath& ip) const {
    if (!valid(ip)) return {};
    const Section& sec = sections_[static_cast<std::size_t>(ip.section)];
    // The row spans the table's full width; an invalid path gives an empty rect.
    return {0, sec.rowTop(ip.row), bounds().width(), sec.rowHeight(ip.row)};
}

std::pair<int, int> TableView::sectionsIn(float y0, float y1) const {
    // Sections run downwards in order, so binary searches find the range. First is the first
    // section whose bottom reaches y0, and last the first one from there that starts at or below
    // y1. The result is half-open.
    auto first = std::partition_point(sections_.begin(), sections_.end(),
                                      [&](const Section& s) { return s.bottom() < y0; });
    auto last = std::partition_point(first, sections_.end(), [&](const Section& s) { return s.top < y1; });
    return {static_cast<int>(first - sections_.begin()), static_cast<int>(last - sections_.begin())};
}

namespace {

// The first row of [first, end) for which `before` is false, where it holds for a leading run.
template <class Before>
int firstRowNotBefore(int first, int end, Before before) {
    // Binary search: each step halves the range, so the cost grows with log(rows) rather than with
    // the row count.
    while (first < end) {
        const int mid = first + (end - first) / 2;
        if (before(mid)) first = mid + 1;
        else end = mid;
    }
    return first;
}

}  // namespace

std::pair<int, int> TableView::rowsIn(const Section& sec, float y0, float y1) {
    // Row r spans rowTop(r) to rowTop(r + 1); both run upwards.
    const int first = firstRowNotBefore(0, sec.count, [&](int r) { return sec.rowTop(r + 1) < y0; });
    // Example with 44-point rows from top 22 and y0 = 100, y1 = 200: row 0 ends at 66, before 100,
    // so first = 1. Rows 1 to 4 start below 200, and row 5 starts at 242, so the range is [1, 5).
    return {first, firstRowNotBefore(first, sec.count, [&](int r) { return sec.rowTop(r) < y1; })};
}

Rect TableView::rectForRow(const IndexPath& ip) {
    ensureData();
    return rowRect(ip);
}

Rect TableView::rectForHeaderInSection(int s) {
    ensureData();
    if (s < 0 || s >= static_cast<int>(sections_.size())) return {};
    const Section& sec = sections_[static_cast<std::size_t>(s)];
    return {0, sec.top, bounds().width(), sec.header};
}

Rect TableView::rectForFooterInSection(int s) {
    ensureData();
    if (s < 0 || s >= static_cast<int>(sections_.size())) return {};
    const Section& sec = sections_[static_cast<std::size_t>(s)];
    // The footer is the last part of its section.
    return {0, sec.top + sec.height() - sec.footer, bounds().width(), sec.footer};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) {
    ensureData();
    // Points left or right of the table hit no row.
    if (p.x < 0 || p.x >= bounds().width()) return std::nullopt;
    // The first section that ends past the point; rows of no height hold no point.
    auto sec = std::partition_point(sections_.begin(), sections_.end(),
                                    [&](const Section& s) { return s.bottom() <= p.y; });
    for (; sec != sections_.end() && sec->top <= p.y; ++sec) {
        if (p.y < sec->top || p.y >= sec->bottom()) continue;
        // The last row that starts at or above the point, of those with a height.
        const int after = firstRowNotBefore(0, sec->count, [&](int r) { return sec->rowTop(r) <= p.y; });
        // No row starts at or above the point, so it lies in the header.
        if (after == 0) continue;
        const int r = after - 1;
        // The point must be above the row's bottom; a point in the footer fails here and hits
        // nothing.
        if (p.y < sec->rowTop(r + 1)) return IndexPath{static_cast<int>(sec - sections_.begin()), r};
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    // A linear scan of on-screen cells only; a cell that is off screen or pooled gives nothing.
    for (auto& [ip, c] : visible_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

TableViewCellPtr TableView::cellForRow(const IndexPath& ip) {
    ensureData();
    auto it = visible_.find(ip);
    // Only on-screen rows have a cell; others give null.
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<TableViewCellPtr> TableView::visibleCells() {
    ensureData();
    std::vector<TableViewCellPtr> out;
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureData();
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

ViewPtr TableView::headerViewForSection(int section) {
    ensureData();
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second;
}

// ---- cells on screen ----

void TableView::enqueue(const TableViewCellPtr& cell) {
    if (cell->superview().get() == this) cell->removeFromSuperview();
    // Selection and highlight are cleared without animation so a reused cell starts plain.
    if (cell->isSelected()) cell->setSelected(false, false);
    if (cell->isHighlighted()) cell->setHighlighted(false, false);
    // Cells with no reuse identifier are dropped instead of pooled.
    if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end() || it->second.empty()) return nullptr;
    // The last cell queued comes back first, after prepareForReuse.
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::registerCell(const std::string& identifier, std::function<TableViewCellPtr()> maker) {
    makers_[identifier] = std::move(maker);
}

TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&) {
    if (auto cell = dequeueReusableCell(identifier)) return cell;
    auto it = makers_.find(identifier);
    if (it == makers_.end() || !it->second) return nullptr;
    auto cell = it->second();
    // The maker's cell takes the identifier it was made under, so enqueue returns it to this pool.
    if (cell && cell->reuseIdentifier_.empty()) cell->reuseIdentifier_ = identifier;
    return cell;
}

void TableView::configure(TableViewCell& cell, const IndexPath& ip) {
    // Precondition: ip is valid, as the sections are indexed without a check.
    cell.setFrame(rowRect(ip));
    bool selected = selected_ && *selected_ == ip;
    // Selection follows selected_, so a row scrolled back on screen shows its selection again.
    if (cell.isSelected() != selected) cell.setSelected(selected, false);
    const Section& sec = sections_[static_cast<std::size_t>(ip.section)];
    bool last = ip.row + 1 == sec.count;
    // Separators are inset 15 points, except under the last row of a grouped section, where they
    // run the full width.
    cell.setSeparator(separatorStyle_ == TableViewCellSeparatorStyle::SingleLine,
                      style_ == TableViewStyle::Grouped && last ? 0 : 15, separatorColor_);
}

void TableView::placeHeaderAndFooter() {
    float w = bounds().width();
    if (tableHeader_) {
        tableHeader_->setFrame({0, 0, w, tableHeader_->frame().height()});
        if (tableHeader_->superview().get() != this) addSubview(tableHeader_);
    }
    if (tableFooter_) {
        float top = sections_.empty() ? (tableHeader_ ? tableHeader_->frame().height() : 0)
                                      : sections_.back().top + sections_.back().height();
        tableFooter_->setFrame({0, top, w, tableFooter_->frame().height()});
        if (tableFooter_->superview().get() != this) addSubview(tableFooter_);
    }
}

void TableView::placeVisible() {
    // Adding subviews and calling the data source can lead back here through layout or scrolling;
    // the flag stops a nested pass from working on half-updated maps.
    if (placing_) return;
    placing_ = true;
    auto keep = weak_from_this().lock();
    Rect vis = bounds();
    auto shows = [&](const Rect& r) { return r.maxY() >= vis.minY() && r.minY() < vis.maxY(); };
    const auto [firstSection, endSection] = sectionsIn(vis.minY(), vis.maxY());
    std::vector<IndexPath> wanted;
    for (int s = firstSection; s < endSection; ++s) {
        const auto [first, end] = rowsIn(sections_[static_cast<std::size_t>(s)], vis.minY(), vis.maxY());
        for (int r = first; r < end; ++r) wanted.push_back({s, r});
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        // binary_search needs wanted sorted; it is built section by section, row by row.
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
        } else {
            // Leaving cells are pooled before new ones are asked for, so the data source can
            // dequeue them in the same pass.
            enqueue(it->second);
            it = visible_.erase(it);
        }
    }
    auto ds = dataSource_.lock();
    // Cells go just above the background view, below headers and footers, which addSubview places
    // later on top.
    std::size_t below = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
    for (auto& ip : wanted) {
        auto it = visible_.find(ip);
        if (it != visible_.end()) {
            configure(*it->second, ip);
            continue;
        }
        TableViewCellPtr cell = ds ? ds->tableViewCellForRow(*this, ip) : nullptr;
        if (!cell) {
            std::fprintf(stderr, "TableView: no cell for row %d of section %d\n", ip.row, ip.section);
            // A blank cell keeps the row covered when the data source returns none.
            cell = TableViewCell::create();
        }
        visible_[ip] = cell;
        configure(*cell, ip);
        insertSubview(cell, below);
    }
    auto d = tableDelegate_.lock();
    // Headers and footers of sections off screen leave; a section's own lie within it.
    for (auto* placed : {&headers_, &footers_})
        for (auto it = placed->begin(); it != placed->end();) {
            // Views of sections outside the visible range are removed and forgotten.
            if (it->first >= firstSection && it->first < endSection) {
                ++it;
                continue;
            }
            if (it->second->superview().get() == this) it->second->removeFromSuperview();
            it = placed->erase(it);
        }
    for (int s = firstSection; s < endSection; ++s) {
        for (bool header : {true, false}) {
            auto& placed = header ? headers_ : footers_;
            Rect r = header ? rectForHeaderInSection(s) : rectForFooterInSection(s);
            // A plain table's header stays at the top while its section's rows pass under it,
            // until the section's end pushes it up.
            const Section& sec = sections_[static_cast<std::size_t>(s)];
            const bool floats = header && style_ == TableViewStyle::Plain && r.height() > 0;
            // Example with section top 100, height 300, header 22, no footer and inset 0: at a
            // visible top of 150 the header sits at min(150, 378) = 150. At 390 it stops at 378,
            // pushed up by the section's end.
            if (floats)
                r.origin.y = std::max(sec.top, std::min(vis.minY() + contentInset().top,
                                                        sec.top + sec.height() - sec.footer - sec.header));
            auto it = placed.find(s);
            // Zero-height or off-screen views leave and are forgotten, so the delegate is asked
            // again when they return.
            if (r.height() <= 0 || !shows(r)) {
                if (it != placed.end()) {
                    if (it->second->superview().get() == this) it->second->removeFromSuperview();
                    placed.erase(it);
                }
                continue;
            }
            ViewPtr v = it != placed.end() ? it->second : nullptr;
            // The delegate is asked only when the section first comes into range; placed views are
            // kept in the maps.
            if (!v && d) v = header ? d->tableViewViewForHeader(*this, s) : d->tableViewViewForFooter(*this, s);
            if (!v) continue;
            placed[s] = v;
            v->setFrame(r);
            if (v->superview().get() != this) addSubview(v);
            else if (floats && r.y() > sec.top && subviews().back() != v) bringSubviewToFront(v.get());
        }
    }
    // A floating header below its section's top is brought over the cells that pass under it, only
    // when it is not already frontmost.
    placing_ = false;
}

void TableView::layoutSubviews() {
    if (!loaded_) {
        // The first layout loads the data.
        reloadData();
    } else {
        placeHeaderAndFooter();
        placeVisible();
    }
    // Tried on every layout, because the background can attach only once the table has a shared
    // owner.
    attachBackground();
}

void TableView::contentOffsetDidChange() {
    // The background follows the bounds, so it stays still while the content scrolls.
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (loaded_) placeVisible();
}

void TableView::boundsSizeDidChange(Size oldSize) {
    if (!loaded_) return;
    // Rows span the full width, so a new width changes the content width; its height is kept.
    if (oldSize.width != bounds().width()) setContentSize({bounds().width(), contentSize().height});
    placeHeaderAndFooter();
    placeVisible();
}

// ---- selection ----

void TableView::selectRow(std::optional<IndexPath> ip, bool animated, TableViewScrollPosition position) {
    ensureData();
    if (!ip) {
        // No path means deselect the current row.
        if (selected_) deselectRow(*selected_, animated);
        return;
    }
    if (!valid(*ip)) return;
    if (selected_ && *selected_ != *ip)
        if (auto old = cellForRow(*selected_)) old->setSelected(false, animated);
    selected_ = ip;
    // Only an on-screen cell changes now; others get the selection in configure. No delegate calls
    // are made here, unlike selectByUser.
    if (auto cell = cellForRow(*ip)) cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRow(*ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated) {
    if (selected_ && *selected_ == ip) selected_.reset();
    // The cell is cleared even when ip was not the selected row.
    if (auto cell = cellForRow(ip); cell && cell->isSelected()) cell->setSelected(false, animated);
}

void TableView::scrollToRow(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    ensureData();
    if (!valid(ip)) return;
    Rect r = rowRect(ip);
    float h = bounds().height();
    Point offset = contentOffset();
    float y = offset.y;
    switch (position) {
        case TableViewScrollPosition::Top: y = r.minY(); break;
        case TableViewScrollPosition::Middle: y = r.midY() - h / 2; break;
        case TableViewScrollPosition::Bottom: y = r.maxY() - h; break;
        case TableViewScrollPosition::None:
            // None scrolls as little as it can: only a row partly out of view moves in. With view
            // height 500 at offset 0, a row from 520 to 564 gives y = 64.
            if (r.minY() < y)
                y = r.minY();
            else if (r.maxY() > y + h)
                y = r.maxY() - h;
            break;
    }
    // The offset is kept within the content's range.
    y = std::clamp(y, minContentOffset().y, maxContentOffset().y);
    setContentOffset({offset.x, y}, animated);
}

void TableView::selectByUser(const IndexPath& ip) {
    auto keep = weak_from_this().lock();
    if (selected_ && *selected_ != ip) {
        IndexPath old = *selected_;
        selected_.reset();
        if (auto c = cellForRow(old)) c->setSelected(false, false);
        // The delegate hears of the old row's deselection before the new row is selected. Tapping
        // the selected row again sends only did-select.
        if (auto d = tableDelegate_.lock()) d->tableViewDidDeselectRow(*this, old);
    }
    if (!valid(ip)) return;
    selected_ = ip;
    if (auto c = cellForRow(ip)) c->setSelected(true, false);
    if (auto d = tableDelegate_.lock()) d->tableViewDidSelectRow(*this, ip);
}

// ---- touches: a tap on a row selects it ----

void TableView::touchesBegan(const TouchSet& touches, const Event&) {
    if (!allowsSelection_ || touches.empty()) return;
    // Only the first touch counts; the row under it is highlighted while pressed.
    pressed_ = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (pressed_)
        if (auto c = cellForRow(*pressed_)) c->setHighlighted(true, false);
}

// The highlight stays while the finger moves; the lift point decides.
void TableView::touchesMoved(const TouchSet&, const Event&) {}

void TableView::touchesEnded(const TouchSet& touches, const Event&) {
    if (!pressed_ || touches.empty()) return;
    IndexPath ip = *pressed_;
    pressed_.reset();
    if (auto c = cellForRow(ip)) c->setHighlighted(false, false);
    // Selects only if the finger lifts over the same row it pressed.
    if (indexPathForRowAtPoint(touches.front()->locationInView(this)) == ip) selectByUser(ip);
}

void TableView::touchesCancelled(const TouchSet&, const Event&) {
    if (!pressed_) return;
    // A cancelled touch clears the highlight without selecting.
    if (auto c = cellForRow(*pressed_)) c->setHighlighted(false, false);
    pressed_.reset();
}

}  // namespace plat
