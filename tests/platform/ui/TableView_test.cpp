#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TableViewController.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// A cell that records how its selection changed.
class LoggingCell : public TableViewCell {
public:
    LoggingCell(std::string id, std::vector<std::string>* log)
        : TableViewCell(Key{}, TableViewCellStyle::Default, std::move(id)), log_(log) {}
    void setSelected(bool selected, bool animated) override {
        TableViewCell::setSelected(selected, animated);
        if (log_) log_->push_back(std::string(selected ? "selected" : "deselected") + (animated ? " animated" : ""));
    }
    void prepareForReuse() override { ++reused; }
    int reused = 0;

private:
    std::vector<std::string>* log_;
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<int> counts{3};
    std::map<IndexPath, float> heights;
    std::map<int, float> headers, footers;
    std::vector<std::string> events, cellLog;
    int cellsMade = 0, cellsAsked = 0;
    std::function<void(TableView&, bool)> onEndDragging;

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(counts.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int s) override { return counts[static_cast<std::size_t>(s)]; }
    TableViewCellPtr tableViewCellForRow(TableView& t, const IndexPath& ip) override {
        ++cellsAsked;
        auto cell = std::static_pointer_cast<LoggingCell>(t.dequeueReusableCell("row"));
        if (!cell) {
            cell = std::make_shared<LoggingCell>("row", &cellLog);
            ++cellsMade;
        }
        cell->textLabel()->setText("行 " + std::to_string(ip.section) + "-" + std::to_string(ip.row));
        return cell;
    }
    std::optional<float> tableViewHeightForRow(TableView&, const IndexPath& ip) override {
        auto it = heights.find(ip);
        return it == heights.end() ? std::nullopt : std::optional<float>(it->second);
    }
    std::optional<float> tableViewHeightForHeader(TableView&, int s) override {
        auto it = headers.find(s);
        return it == headers.end() ? std::nullopt : std::optional<float>(it->second);
    }
    std::optional<float> tableViewHeightForFooter(TableView&, int s) override {
        auto it = footers.find(s);
        return it == footers.end() ? std::nullopt : std::optional<float>(it->second);
    }
    ViewPtr tableViewViewForHeader(TableView&, int s) override {
        auto v = View::create();
        v->setTag(700 + s);
        return v;
    }
    void tableViewDidSelectRow(TableView&, const IndexPath& ip) override {
        events.push_back("select " + std::to_string(ip.section) + "-" + std::to_string(ip.row));
    }
    void tableViewDidDeselectRow(TableView&, const IndexPath& ip) override {
        events.push_back("deselect " + std::to_string(ip.section) + "-" + std::to_string(ip.row));
    }
    void scrollViewDidEndDragging(ScrollView& s, bool decelerate) override {
        if (onEndDragging) onEndDragging(static_cast<TableView&>(s), decelerate);
    }
};

}  // namespace

class TableViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
    }
    std::shared_ptr<TableView> makeTable(TableViewStyle style = TableViewStyle::Plain, Rect frame = {0, 64, 320, 400}) {
        auto t = TableView::create(frame, style);
        t->setDataSource(rows);
        t->setDelegate(rows);
        window->addSubview(t);
        UiDriver::layout();
        return t;
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// An open row grows from 54 to 148 points inside an update pair: the cells stay, the rows below
// move down in one animation and the content grows.
TEST_F(TableViewTest, RowHeightsChangeInsideAnUpdatePair) {
    for (int r = 0; r < 3; ++r) rows->heights[{0, r}] = 54;
    auto table = makeTable();
    auto before = table->visibleCells();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(table->contentSize().height, 162);
    int asked = rows->cellsAsked;

    rows->heights[{0, 1}] = 148;
    EXPECT_EQ(table->rectForRow({0, 2}).y(), 108);  // nothing moves before the pair
    ViewAnimation::clearRecords();
    table->beginUpdates();
    table->endUpdates();

    EXPECT_EQ(table->visibleCells(), before);
    EXPECT_EQ(rows->cellsAsked, asked);
    EXPECT_EQ(before[1]->frame(), (Rect{0, 54, 320, 148}));
    EXPECT_EQ(before[2]->frame(), (Rect{0, 202, 320, 54}));
    EXPECT_EQ(table->contentSize().height, 256);
    auto moves = ViewAnimation::recordsFor(before[2].get());
    ASSERT_FALSE(moves.empty());
    EXPECT_DOUBLE_EQ(moves.front().duration, TableView::kUpdateAnimationDuration);

    // Closing it again inside a nested pair waits for the outer end.
    rows->heights[{0, 1}] = 54;
    table->beginUpdates();
    table->beginUpdates();
    table->endUpdates();
    EXPECT_EQ(before[2]->frame().y(), 202);
    table->endUpdates();
    EXPECT_EQ(before[2]->frame().y(), 108);
}

TEST_F(TableViewTest, TapsSelectAndDeselectThroughTheDelegate) {
    auto table = makeTable();
    ASSERT_TRUE(UiDriver::tapRow(*table, {0, 0}));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select 0-0"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 0}));

    ASSERT_TRUE(UiDriver::tapRow(*table, {0, 2}));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select 0-0", "deselect 0-0", "select 0-2"}));
    EXPECT_FALSE(table->cellForRow({0, 0})->isSelected());
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());

    // Deselecting from code tells the cell (with the animation flag) and not the delegate.
    rows->cellLog.clear();
    table->deselectRow({0, 2}, true);
    EXPECT_EQ(rows->cellLog, (std::vector<std::string>{"deselected animated"}));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(rows->events.size(), 3u);

    // A drag that starts on a row scrolls and selects nothing.
    rows->counts = {30};
    table->reloadData();
    UiDriver::dragScrollView(*table, {0, -100});
    EXPECT_EQ(rows->events.size(), 3u);
    for (auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isHighlighted() || cell->isSelected());

    table->setAllowsSelection(false);
    UiDriver::tapRow(*table, {0, 5});
    EXPECT_EQ(rows->events.size(), 3u);
}

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused) {
    rows->counts = {100};
    auto table = makeTable();
    auto visible = table->indexPathsForVisibleRows();
    ASSERT_EQ(visible.size(), 10u);  // 400 points of 44-point rows
    EXPECT_EQ(visible.front(), (IndexPath{0, 0}));
    for (auto& cell : table->visibleCells()) {
        auto ip = table->indexPathForCell(*cell);
        ASSERT_TRUE(ip);
        EXPECT_EQ(cell->frame(), table->rectForRow(*ip));
        EXPECT_EQ(cell->superview(), table);
    }
    int made = rows->cellsMade;

    table->scrollToRow({0, 99}, TableViewScrollPosition::Bottom, false);
    EXPECT_EQ(table->contentOffset().y, 4400 - 400);
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath{0, 99}));
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
    EXPECT_LE(rows->cellsMade, made + 1);
    int reused = 0;
    for (auto& c : table->visibleCells()) reused += std::static_pointer_cast<LoggingCell>(c)->reused;
    EXPECT_GE(reused, 9);
    // The cell shown is where the row is on the screen.
    auto last = table->cellForRow({0, 99});
    EXPECT_EQ(UiDriver::screenFrame(*last), (Rect{0, 64 + 400 - 44, 320, 44}));

    struct Case {
        TableViewScrollPosition position;
        float offset;
    };
    for (Case c :
         {Case{TableViewScrollPosition::Top, 50 * 44}, Case{TableViewScrollPosition::Middle, 50 * 44 + 22 - 200},
          Case{TableViewScrollPosition::Bottom, 51 * 44 - 400}}) {
        table->scrollToRow({0, 50}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset);
    }
    table->setContentOffset({0, 0});
    table->scrollToRow({0, 20}, TableViewScrollPosition::None, false);  // just into view at the bottom
    EXPECT_EQ(table->contentOffset().y, 21 * 44 - 400);
}

// Rows of many heights (some of none) in sections with headers and footers: at every offset the
// rows on screen, each row's place and the row under each point are what adding up the heights
// gives, and a scroll asks the data source only for the rows that came on screen.
TEST_F(TableViewTest, RowsAreFoundAndPlacedByTheirHeightsAtEveryOffset) {
    rows->counts = {7, 0, 60, 1};
    for (int s = 0; s < 4; ++s) {
        rows->headers[s] = 10;
        rows->footers[s] = 5;
        for (int r = 0; r < rows->counts[static_cast<std::size_t>(s)]; ++r)
            rows->heights[{s, r}] = r % 5 == 3 ? 0 : static_cast<float>(20 + (r * 7) % 30);
    }
    auto table = makeTable(TableViewStyle::Grouped, {0, 64, 320, 300});
    // The rows' spans, added up here.
    std::map<IndexPath, std::pair<float, float>> spans;
    float y = 0;
    for (int s = 0; s < 4; ++s) {
        y += 10;
        for (int r = 0; r < rows->counts[static_cast<std::size_t>(s)]; ++r) {
            const float h = rows->heights[{s, r}];
            spans[{s, r}] = {y, y + h};
            y += h;
        }
        y += 5;
    }
    ASSERT_EQ(table->contentSize().height, y);
    for (const auto& [ip, span] : spans) EXPECT_EQ(table->rectForRow(ip), (Rect{0, span.first, 320, span.second - span.first}));
    for (float offset = 0; offset + 300 <= y; offset += 13) {
        SCOPED_TRACE(offset);
        const int asked = rows->cellsAsked;
        const auto before = table->indexPathsForVisibleRows();
        table->setContentOffset({0, offset});
        std::vector<IndexPath> expected;
        for (const auto& [ip, span] : spans)
            if (span.second >= offset && span.first < offset + 300) expected.push_back(ip);
        const auto shown = table->indexPathsForVisibleRows();
        EXPECT_EQ(shown, expected);
        int came = 0;
        for (const auto& ip : shown) came += std::find(before.begin(), before.end(), ip) == before.end();
        EXPECT_EQ(rows->cellsAsked - asked, came);
        for (float py = offset; py < offset + 300; py += 3) {
            std::optional<IndexPath> under;
            for (const auto& [ip, span] : spans)
                if (py >= span.first && py < span.second) under = ip;
            EXPECT_EQ(table->indexPathForRowAtPoint({10, py}), under) << py;
        }
    }
    EXPECT_EQ(table->indexPathForRowAtPoint({10, y + 1}), std::nullopt);
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 5}), std::nullopt);  // the first header
}

// Rows of the table's own height, where the delegate keeps the default row height: a reload of
// 20,000 rows asks for one row's height, not each, and the content, the rows on screen, each
// row's place, the row under each point and a scroll to a row are what a delegate answering
// every row (with nothing, so the table's height) gives.
TEST_F(TableViewTest, RowsOfTheTablesHeightAreNotAskedOneByOneAndSitWhereAskedRowsWould) {
    // The override only counts the default's calls.
    class KeepsDefault : public Rows {
    public:
        int heightsAsked = 0;
        std::optional<float> tableViewHeightForRow(TableView& t, const IndexPath& ip) override {
            ++heightsAsked;
            return TableViewDelegate::tableViewHeightForRow(t, ip);
        }
    };
    auto same = std::make_shared<KeepsDefault>();
    for (auto* r : {static_cast<Rows*>(rows.get()), static_cast<Rows*>(same.get())}) {
        r->counts = {7, 0, 20000, 1};
        for (int s = 0; s < 4; ++s) {
            r->headers[s] = 10;
            r->footers[s] = 5;
        }
    }
    const Rect frame{0, 64, 320, 300};
    auto asked = makeTable(TableViewStyle::Grouped, frame);
    auto kept = TableView::create(frame, TableViewStyle::Grouped);
    kept->setDataSource(same);
    kept->setDelegate(same);
    window->addSubview(kept);
    for (const auto& t : {asked, kept}) t->setRowHeight(37.5f);
    UiDriver::layout();
    same->heightsAsked = 0;
    kept->reloadData();
    EXPECT_EQ(same->heightsAsked, 1);

    ASSERT_EQ(kept->contentSize(), asked->contentSize());
    const float end = asked->contentSize().height;
    std::vector<float> offsets{0, 10, 47.5f, 272.5f, 273, end / 2, end - 300};
    for (float offset = 0; offset < end - 300; offset += 7919) offsets.push_back(offset);
    for (float offset : offsets) {
        SCOPED_TRACE(offset);
        for (const auto& t : {asked, kept}) t->setContentOffset({0, offset});
        const auto shown = asked->indexPathsForVisibleRows();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(kept->indexPathsForVisibleRows(), shown);
        for (const auto& ip : shown) {
            EXPECT_EQ(kept->rectForRow(ip), asked->rectForRow(ip));
            EXPECT_EQ(kept->cellForRow(ip)->frame(), asked->rectForRow(ip));
        }
        for (float py = offset; py < offset + 300; py += 9.5f)
            EXPECT_EQ(kept->indexPathForRowAtPoint({10, py}), asked->indexPathForRowAtPoint({10, py})) << py;
    }
    EXPECT_EQ(kept->rectForRow({2, 19999}), (Rect{0, 10 + 7 * 37.5f + 5 + 10 + 5 + 10 + 19999 * 37.5f, 320, 37.5f}));
    for (const auto& t : {asked, kept}) t->scrollToRow({2, 12345}, TableViewScrollPosition::Middle, false);
    EXPECT_EQ(kept->contentOffset(), asked->contentOffset());
    EXPECT_EQ(same->heightsAsked, 1);
}

TEST_F(TableViewTest, GroupedSectionsHaveHeadersAndFootersWherePlainOnesNeedHeights) {
    rows->counts = {2, 3};
    rows->headers[1] = 30;
    auto grouped = makeTable(TableViewStyle::Grouped);
    // Section 0: default 10 + 2 rows + 10; section 1: 30 + 3 rows + 10.
    EXPECT_EQ(grouped->rectForHeaderInSection(1), (Rect{0, 10 + 88 + 10, 320, 30}));
    EXPECT_EQ(grouped->rectForRow({1, 0}).y(), 138);
    EXPECT_EQ(grouped->contentSize().height, 10 + 88 + 10 + 30 + 132 + 10);
    auto header = grouped->headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->tag(), 701);
    EXPECT_EQ(header->frame(), grouped->rectForHeaderInSection(1));

    auto plain = makeTable(TableViewStyle::Plain);
    EXPECT_EQ(plain->rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(plain->headerViewForSection(0), nullptr);
    EXPECT_EQ(plain->rectForRow({1, 0}).y(), 88 + 30);
    EXPECT_EQ(plain->headerViewForSection(1)->tag(), 701);

    // Table header and footer views frame the sections.
    auto top = View::create({0, 0, 320, 73});
    auto bottom = View::create({0, 0, 320, 50});
    plain->setTableHeaderView(top);
    plain->setTableFooterView(bottom);
    EXPECT_EQ(plain->rectForRow({0, 0}).y(), 73);
    EXPECT_EQ(bottom->frame().y(), 73 + 88 + 30 + 132);
    EXPECT_EQ(plain->contentSize().height, 73 + 88 + 30 + 132 + 50);
}

// The pull-up-to-load pattern: on the end of a drag the list reads how far it was pulled past
// its end, and only a pull above 40 points loads the next page.
// A plain table's section header stays at the table's top while its rows scroll under it
// (drawn over them), until the section's end pushes it up; a grouped table's scrolls away.
TEST_F(TableViewTest, PlainHeadersStayAtTheTopWhileTheirSectionPasses) {
    rows->counts = {2, 20, 20};
    rows->headers[1] = 30;
    rows->headers[2] = 30;
    auto plain = makeTable(TableViewStyle::Plain);
    const float top1 = 88, end1 = 88 + 30 + 20 * 44;
    struct Case {
        float offset, header1, header2;
    } cases[] = {
        {0, top1, end1},
        {50, top1, end1},                         // not yet reached
        {200, 200, end1},                         // held at the top
        {end1 - 20, end1 - 30, end1},             // pushed up by the section's end
        {end1 + 10, end1 - 30, end1 + 10},        // the next one holds
    };
    for (const Case& c : cases) {
        plain->setContentOffset({0, c.offset});
        SCOPED_TRACE(c.offset);
        auto h1 = plain->headerViewForSection(1);
        if (c.header1 + 30 > c.offset) {
            ASSERT_TRUE(h1);
            EXPECT_EQ(h1->frame().y(), c.header1);
        }
        auto h2 = plain->headerViewForSection(2);
        if (c.header2 < c.offset + 400) {
            ASSERT_TRUE(h2);
            EXPECT_EQ(h2->frame().y(), c.header2);
        }
    }
    plain->setContentOffset({0, 200});
    auto held = plain->headerViewForSection(1);
    ASSERT_TRUE(held);
    EXPECT_EQ(plain->subviews().back(), held);  // over the rows passing under it
    EXPECT_EQ(UiDriver::screenFrame(*held).y(), 64);
    EXPECT_EQ(plain->rectForHeaderInSection(1).y(), top1);  // the section's own place is unchanged

    auto grouped = makeTable(TableViewStyle::Grouped);
    grouped->setContentOffset({0, 300});
    EXPECT_EQ(grouped->headerViewForSection(1), nullptr);
}

TEST_F(TableViewTest, EndOfDragTellsHowFarTheListWasPulledPastItsEnd) {
    rows->counts = {12};  // 528 points in a 400-point table
    auto table = makeTable();
    std::vector<float> overshoots;
    int loads = 0;
    rows->onEndDragging = [&](TableView& t, bool) {
        float overshoot = t.contentOffset().y - (t.contentSize().height - t.bounds().height());
        overshoots.push_back(overshoot);
        if (overshoot > 40) ++loads;
    };
    table->setContentOffset({0, 128});  // at the end
    UiDriver::dragScrollView(*table, {0, -30});
    UiDriver::advance(1);
    UiDriver::dragScrollView(*table, {0, -60});
    ASSERT_EQ(overshoots.size(), 2u);
    EXPECT_FLOAT_EQ(overshoots[0], 30);
    EXPECT_FLOAT_EQ(overshoots[1], 60);
    EXPECT_EQ(loads, 1);
    UiDriver::advance(1);
    EXPECT_EQ(table->contentOffset().y, 128);  // sprang back to the end

    // A short list bounces too.
    rows->counts = {2};
    table->reloadData();
    table->setContentOffset({0, 0});
    UiDriver::dragScrollView(*table, {0, -50});
    EXPECT_FLOAT_EQ(overshoots.back(), 50 + (400 - 88));
}

namespace {
class Menu : public TableViewController {
public:
    Menu() : TableViewController(TableViewStyle::Plain) {}
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 2; }
    TableViewCellPtr tableViewCellForRow(TableView&, const IndexPath& ip) override {
        auto cell = TableViewCell::create();
        cell->textLabel()->setText(ip.row == 0 ? "首页" : "设置");
        return cell;
    }
    void tableViewDidSelectRow(TableView&, const IndexPath& ip) override { chosen = ip.row; }
    int chosen = -1;
};
}  // namespace

TEST_F(TableViewTest, TableViewControllerServesItsOwnTable) {
    auto menu = std::make_shared<Menu>();
    window->setRootViewController(menu);
    UiDriver::layout();
    auto table = menu->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->frame(), window->bounds());
    EXPECT_EQ(table->visibleCells().size(), 2u);
    ASSERT_TRUE(UiDriver::tapText("设置"));
    EXPECT_EQ(menu->chosen, 1);
}
