/*
 * Checks a two-wheel PickerView against Wheels, which serves as both its data source and its
 * delegate. Selections made from code survive reloads and are clamped into the new row count, and
 * they are never reported to the delegate. Taps, drags and spins through UiDriver move a wheel and
 * do report to the delegate. A wheel of 100000 rows asks only for the titles of the rows it shows.
 * Each test starts from SetUp's laid-out picker, which sits at y 300 in a key window and is 216
 * points high.
 */
#include "platform/ui/PickerView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Two wheels: cities (titles) and hours whose count the test changes.
class Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    // Component 0 takes its row count and titles from this list, so the first wheel has four rows,
    // 0 to 3, which the clamping checks below rely on.
    std::vector<std::string> cities{"北京", "上海", "广州", "深圳"};
    // Row count of component 1, which tests change and then reload to see how the selection is
    // clamped.
    int hours = 24;
    // Every delegate call appends a pair. pickerViewDidSelectRow stores the row first and the
    // component second.
    std::vector<std::pair<int, int>> selected;  // row, component
    int numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int pickerViewNumberOfRowsInComponent(PickerView&, int c) override {
        return c == 0 ? static_cast<int>(cities.size()) : hours;
    }
    std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int c) override {
        if (c == 0) return cities[static_cast<std::size_t>(row)];
        // The leading spaces are part of the title, so titleForRow and findByText must be given
        // the same padded string.
        return "    " + std::to_string(row) + "点";
    }
    std::optional<float> pickerViewWidthForComponent(PickerView&, int c) override {
        // Only the city wheel has a fixed width of 180, which componentRect(0) is checked against.
        // nullopt leaves the hour wheel's width to the picker.
        return c == 0 ? std::optional<float>(180) : std::nullopt;
    }
    void pickerViewDidSelectRow(PickerView&, int row, int c) override { selected.emplace_back(row, c); }
};

}  // namespace

class PickerViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        picker = PickerView::create({0, 300, 320, 216});
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
        window->addSubview(picker);
        // Laying out here builds the row views before any test asks viewForRow or componentRect.
        UiDriver::layout();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<PickerView> picker;
    // Created with the fixture, before SetUp runs, so it already exists when it is handed to
    // setDataSource and setDelegate.
    std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
};

// First 30 hours keep row 20 as it was. Then 5 hours clamp 20 down to the last row, 4. Then 0
// hours leave no row and give -1. Then 3 hours bring -1 up to row 0. Reloading component 1 leaves
// component 0 at row 2 throughout.
TEST_F(PickerViewTest, SelectionSurvivesReloadsWithinTheRows) {
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);  // nothing chosen yet: the first row
    picker->selectRow(20, 1, false);
    picker->selectRow(2, 0, false);
    EXPECT_TRUE(wheels->selected.empty());  // code tells nobody

    wheels->hours = 30;
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(1), 20);
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);

    struct Case {
        int hours, selected;
    };
    for (Case c : {Case{5, 4}, Case{0, -1}, Case{3, 0}}) {
        wheels->hours = c.hours;
        picker->reloadComponent(1);
        EXPECT_EQ(picker->numberOfRowsInComponent(1), c.hours);
        EXPECT_EQ(picker->selectedRowInComponent(1), c.selected);
    }
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    picker->selectRow(9, 0, false);  // beyond the rows: the last
    // The city wheel has 4 rows, so asking for row 9 lands on row 3.
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
}

TEST_F(PickerViewTest, TurningAWheelSelectsAndTellsTheDelegate) {
    // Spinning the city wheel by one selects row 1 and records (1, 0). Row 1's label reads 上海, and
    // its centre is at the wheel's middle: 300 + 216 / 2 = 408.
    UiDriver::spinPicker(*picker, 0, 1);
    EXPECT_EQ(wheels->selected, (std::vector<std::pair<int, int>>{{1, 0}}));
    auto shown = std::dynamic_pointer_cast<Label>(picker->viewForRow(1, 0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "上海");
    EXPECT_EQ(UiDriver::screenFrame(*shown).midY(), 300 + 108);  // in the middle of the wheel

    // A tap one row below the middle of the hour wheel turns it on by one.
    Rect hours = picker->componentRect(1);
    EXPECT_EQ(picker->componentRect(0).width(), 180);
    // The point is one row height below the middle (108) in the picker's own coordinates. A tap
    // there moves the hour wheel from 0 to 1.
    UiDriver::tap(UiDriver::screenPoint(*picker, {hours.midX(), 108 + PickerView::kRowHeight}));
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    EXPECT_EQ(wheels->selected.back(), (std::pair<int, int>{1, 1}));
    // A drag upwards by three rows turns it three rows on.
    UiDriver::drag(*picker, {{hours.midX(), 150}, {hours.midX(), 150 - 3 * PickerView::kRowHeight}});
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    EXPECT_EQ(picker->titleForRow(4, 1), "    4点");
    EXPECT_NE(UiDriver::findByText("    4点"), nullptr);
}

// A wheel of many rows shows the rows around the selected one, each a row height from the next,
// and asks for no title of a row off the wheel.
TEST_F(PickerViewTest, AWheelOfManyRowsAsksOnlyForTheRowsItShows) {
    class Counting : public Wheels {
    public:
        std::optional<std::string> pickerViewTitleForRow(PickerView& p, int row, int c) override {
            // Only component 1 titles are counted, so the four city titles do not add to the
            // total.
            if (c == 1) ++asked;
            return Wheels::pickerViewTitleForRow(p, row, c);
        }
        int asked = 0;
    };
    auto counting = std::make_shared<Counting>();
    counting->hours = 100000;
    picker->setDataSource(counting);
    picker->setDelegate(counting);
    for (int row : {0, 5, 50000, 99999}) {
        SCOPED_TRACE(row);
        picker->selectRow(row, 1, false);
        counting->asked = 0;
        picker->setNeedsLayout();
        UiDriver::layout();
        // The rows that fit whole in the 216-point wheel, plus one partly shown row at each edge.
        const int shown = 216 / static_cast<int>(PickerView::kRowHeight) + 2;
        EXPECT_LE(counting->asked, shown);
        auto middle = std::dynamic_pointer_cast<Label>(picker->viewForRow(row, 1));
        ASSERT_TRUE(middle);
        EXPECT_EQ(middle->text(), "    " + std::to_string(row) + "点");
        // For rows 0 and 99999, one neighbour falls outside 0 to 99999 and must have no view.
        // Every other neighbour sits exactly three row heights from the middle label.
        for (int other : {row - 3, row + 3}) {
            auto v = picker->viewForRow(other, 1);
            if (other < 0 || other >= counting->hours) {
                EXPECT_FALSE(v);
                continue;
            }
            ASSERT_TRUE(v);
            EXPECT_EQ(v->frame().y() - middle->frame().y(), static_cast<float>(other - row) * PickerView::kRowHeight);
        }
    }
}
