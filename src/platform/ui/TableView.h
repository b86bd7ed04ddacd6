#pragma once
// A vertical list of rows in sections, in the plain or the grouped style. The data source
// gives the counts and a cell per row; the delegate the heights, the section header and footer
// views, and hears selections and the scroll calls. Only the rows on screen have cells: a cell
// whose row leaves the screen goes to the pool of its reuse identifier. The table reads its data
// on the first layout and on reloadData; a begin-updates/end-updates pair reads the counts and
// heights again and moves the cells on screen to their new places in one animation, keeping
// them. A tap on a row selects it (the row selected before is deselected first, both told to
// the delegate); selecting, deselecting and scrolling from code tell nobody.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace plat {

class TableView;

struct IndexPath {
    int section = 0, row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual TableViewCellPtr tableViewCellForRow(TableView&, const IndexPath& indexPath) = 0;
};

// Heights left unanswered (empty) are the table's row, header and footer heights.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // A delegate that keeps this default gives no row heights: every row is the table's
    // rowHeight, and the table places its rows without asking for each. One that overrides it
    // answers every row itself (empty for the rowHeight) and never calls this default.
    virtual std::optional<float> tableViewHeightForRow(TableView&, const IndexPath&);
    virtual std::optional<float> tableViewHeightForHeader(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<float> tableViewHeightForFooter(TableView&, int /*section*/) { return std::nullopt; }
    virtual ViewPtr tableViewViewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual ViewPtr tableViewViewForFooter(TableView&, int /*section*/) { return nullptr; }
    virtual void tableViewDidSelectRow(TableView&, const IndexPath&) {}
    virtual void tableViewDidDeselectRow(TableView&, const IndexPath&) {}
};

class TableView : public ScrollView {
public:
    static constexpr float kDefaultRowHeight = 44;
    static constexpr double kUpdateAnimationDuration = 0.3;

    static std::shared_ptr<TableView> create(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    explicit TableView(Key, const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    const char* className() const override { return "TableView"; }
    TableViewStyle style() const { return style_; }

    std::weak_ptr<TableViewDataSource> dataSource() const { return dataSource_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> d);
    std::weak_ptr<TableViewDelegate> delegate() const { return tableDelegate_; }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);

    float rowHeight() const { return rowHeight_; }
    void setRowHeight(float h);
    // Used where the delegate gives no height in a grouped table; a plain table has section
    // headers and footers only where the delegate gives their heights.
    float sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(float h);
    float sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(float h);
    // Above the first section and below the last, as tall as their frames.
    ViewPtr tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(ViewPtr v);
    ViewPtr tableFooterView() const { return tableFooter_; }
    void setTableFooterView(ViewPtr v);
    // Behind the rows, as large as the table; does not scroll.
    ViewPtr backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr v);
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color c);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool a) { allowsSelection_ = a; }

    // Data.
    void reloadData();
    void beginUpdates();
    void endUpdates();
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // Geometry, in the table's content coordinates.
    Rect rectForRow(const IndexPath& indexPath);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    std::optional<IndexPath> indexPathForRowAtPoint(Point p);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    // The cell of a row on screen (null for a row off screen).
    TableViewCellPtr cellForRow(const IndexPath& indexPath);
    // The cells on screen, in row order, and their rows.
    std::vector<TableViewCellPtr> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // The section header view on screen, if any.
    ViewPtr headerViewForSection(int section);

    // Cells. A registered maker is used when the pool of its identifier is empty.
    TableViewCellPtr dequeueReusableCell(const std::string& identifier);
    void registerCell(const std::string& identifier, std::function<TableViewCellPtr()> maker);
    TableViewCellPtr dequeueReusableCell(const std::string& identifier, const IndexPath& indexPath);

    // Selection (one row at most).
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(const IndexPath& indexPath, bool animated);
    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    void contentOffsetDidChange() override;
    void boundsSizeDidChange(Size oldSize) override;

private:
    friend class TableViewDelegate;
    // Each row's top is kept as a running sum, so that placing a row or finding the rows on
    // screen costs a look-up and a binary search, not a walk over the rows above. Rows all of
    // the table's rowHeight keep no sums: a row's top is its index times the height.
    struct Section {
        float top = 0, header = 0, footer = 0, total = 0;
        int count = 0;
        float each = 0;              // every row's height, where `heights` is empty
        std::vector<float> heights;  // the rows' own heights, if the delegate gives them
        std::vector<float> tops;     // with `heights`: count + 1 entries, in content coordinates
        float height() const { return total; }
        float bottom() const { return top + total; }
        float rowTop(int r) const {
            return heights.empty() ? top + header + static_cast<float>(r) * each : tops[static_cast<std::size_t>(r)];
        }
        float rowHeight(int r) const { return heights.empty() ? each : heights[static_cast<std::size_t>(r)]; }
    };
    // The sections [first, second) and the rows of one section [first, second) that meet the
    // span from y0 (a row ending at y0 counts) to y1.
    std::pair<int, int> sectionsIn(float y0, float y1) const;
    static std::pair<int, int> rowsIn(const Section& sec, float y0, float y1);
    void ensureData();
    void attachBackground();
    void readLayout();
    void placeVisible();
    void placeHeaderAndFooter();
    void enqueue(const TableViewCellPtr& cell);
    void selectByUser(const IndexPath& ip);
    void configure(TableViewCell& cell, const IndexPath& ip);
    bool valid(const IndexPath& ip) const;
    Rect rowRect(const IndexPath& ip) const;

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    float rowHeight_ = kDefaultRowHeight, headerHeight_, footerHeight_;
    ViewPtr tableHeader_, tableFooter_, backgroundView_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    bool allowsSelection_ = true, loaded_ = false, placing_ = false;
    // Cleared by the delegate's default row height, so that the table knows the delegate gives none.
    bool delegateGivesRowHeights_ = true;
    int updateDepth_ = 0;

    std::vector<Section> sections_;
    std::map<IndexPath, TableViewCellPtr> visible_;
    std::map<int, ViewPtr> headers_, footers_;
    std::map<std::string, std::vector<TableViewCellPtr>> pool_;
    std::map<std::string, std::function<TableViewCellPtr()>> makers_;
    std::optional<IndexPath> selected_, pressed_;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace plat
