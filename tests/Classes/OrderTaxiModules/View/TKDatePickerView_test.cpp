/*
 * Tests the date picker against a virtual clock set to a local Shanghai moment. The fixture fixes
 * the time zone, and openAt sets the clock before creating the panel, so the panel builds its grid
 * of today, tomorrow and the day after, by hour and ten-minute slot, from that moment. The tests
 * check the first valid time, the grid per day, the wheel titles and how they follow the selected
 * day and hour, and what a confirm reports. They also show that the panel keeps its slots after
 * time passes until setReloadForNow is called.
 */
#include "Classes/OrderTaxiModules/View/TKDatePickerView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"
#include "support/UiDriver.h"

namespace {

using tuka::test::UiDriver;
using Texts = std::vector<std::string>;

// Labels run from `from` to `to` inclusive; with twoDigits, values below ten get a leading zero,
// so (0, 50, 10, true) gives "00" to "50" and (9, 23, 1, false) gives "9" to "23".
Texts gridRange(int from, int to, int step, bool twoDigits) {
    Texts out;
    for (int v = from; v <= to; v += step) out.push_back(twoDigits && v < 10 ? "0" + std::to_string(v) : std::to_string(v));
    return out;
}
// Twenty-four hour labels and six minute labels; these are what a day without a cut-off offers.
const Texts kAllHours = gridRange(0, 23, 1, false);
const Texts kAllMinutes = gridRange(0, 50, 10, true);

class DateRecorder : public TKDatePickerDelegate {
public:
    std::vector<std::pair<std::optional<std::string>, int>> confirmed;
    int cancelled = 0;
    void datePickerViewCancel(TKDatePickerView&) override { ++cancelled; }
    // day is the day number the tests expect: 1 for today, 2 for tomorrow, 3 for the day after.
    void datePickerView(TKDatePickerView&, const std::optional<std::string>& dateTime, int day) override {
        confirmed.emplace_back(dateTime, day);
    }
};

// Beijing time, no summer time; the clock is set to a local moment before the panel is made.
class DatePickerTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fixed zone makes every at(...) moment the same instant on any machine; TearDown
        // restores the zone after the panel and window are released.
        plat::Clock::setTimeZone("Asia/Shanghai");
        window = plat::Window::create();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        panel.reset();
        window.reset();
        plat::Clock::setTimeZone("");
        UiTest::TearDown();
    }
    // Builds a local moment in 2026, in March unless month is given; a failed conversion fails the
    // test but still returns out.
    static plat::Date at(int d, int h, int mi, int s = 0, int month = 3) {
        plat::LocalTime t;
        t.year = 2026, t.month = month, t.day = d, t.hour = h, t.minute = mi, t.second = s;
        plat::Date out;
        EXPECT_TRUE(plat::Clock::fromLocal(t, out));
        return out;
    }
    void openAt(plat::Date now) {
        // The clock must be set before create, because the panel works out its grid when it is
        // made, not when it is read.
        plat::Clock::useVirtual(now.seconds);
        panel = TKDatePickerView::create({0, 384, 320, 184});
        panel->setDelegate(recorder);
        window->addSubview(panel);
        UiDriver::layout();
    }
    // Collects every title of one wheel column in row order.
    Texts titles(int component) {
        Texts out;
        auto& wheel = *panel->datePicker();
        for (int r = 0; r < wheel.numberOfRowsInComponent(component); ++r) out.push_back(wheel.titleForRow(r, component));
        return out;
    }

    std::shared_ptr<plat::Window> window;
    std::shared_ptr<TKDatePickerView> panel;
    std::shared_ptr<DateRecorder> recorder = std::make_shared<DateRecorder>();
};

TEST_F(DatePickerTest, TheFirstValidTimeIsFifteenMinutesOnRoundedUpToTheGrid) {
    struct Case {
        plat::Date now, first;
    };
    // The cases show seconds are dropped, fifteen minutes are added, and the minute is rounded up
    // to a multiple of ten. So 10:07:33 gives 10:22 and then 10:30, 10:05:10 gives exactly 10:20,
    // and 9:55:01 still gives 10:10. 23:36 gives 23:51 and then midnight on the 6th, and 31 March
    // 23:45 crosses into 1 April.
    const Case cases[] = {
        {at(5, 10, 7, 33), at(5, 10, 30)}, {at(5, 10, 5, 10), at(5, 10, 20)}, {at(5, 23, 50), at(6, 0, 10)},
        {at(5, 9, 0), at(5, 9, 20)},       {at(5, 9, 54, 59), at(5, 10, 10)}, {at(5, 9, 55), at(5, 10, 10)},
        {at(5, 9, 55, 1), at(5, 10, 10)},  {at(5, 23, 36), at(6, 0, 0)},      {at(31, 23, 45), at(1, 0, 0, 0, 4)},
    };
    for (const Case& c : cases) {
        // Traces the moment as hhmm, e.g. 2336.
        SCOPED_TRACE(plat::Clock::local(c.now).hour * 100 + plat::Clock::local(c.now).minute);
        EXPECT_EQ(TKDatePickerView::firstValidTime(c.now).seconds, c.first.seconds);
    }
}

TEST_F(DatePickerTest, TheGridAtATableOfMoments) {
    struct Case {
        const char* name;
        plat::Date now;
        Texts days;
        // Today's hours, and the minutes of its first and second hour.
        Texts todayHours, firstHourMinutes, secondHourMinutes;
        // Tomorrow's first hour's minutes.
        Texts tomorrowFirstMinutes;
    };
    // At 23:35 the first slot is 23:50, so today keeps only that slot. At 23:36 it is midnight,
    // today has nothing left and the day list loses "1". At 23:48 the first slot is 00:10, so
    // tomorrow's hour 0 starts at "10".
    const Case cases[] = {
        {"start of the hour", at(5, 9, 0), {"1", "2", "3"}, gridRange(9, 23, 1, false), {"20", "30", "40", "50"},
         kAllMinutes, kAllMinutes},
        {"just before a grid line", at(5, 9, 54, 59), {"1", "2", "3"}, gridRange(10, 23, 1, false),
         {"10", "20", "30", "40", "50"}, kAllMinutes, kAllMinutes},
        {"late evening", at(5, 21, 58), {"1", "2", "3"}, {"22", "23"}, {"20", "30", "40", "50"}, kAllMinutes,
         kAllMinutes},
        {"the last slot of the day", at(5, 23, 35), {"1", "2", "3"}, {"23"}, {"50"}, {}, kAllMinutes},
        {"the first slot is midnight", at(5, 23, 36), {"2", "3"}, {}, {}, {}, kAllMinutes},
        {"across midnight", at(5, 23, 48), {"2", "3"}, {}, {}, {}, {"10", "20", "30", "40", "50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAt(c.now);
        // days(), hours(day) and minutes(day, hour) take day numbers, not wheel rows.
        EXPECT_EQ(panel->days(), c.days);
        EXPECT_EQ(panel->hours(1), c.todayHours);
        if (!c.todayHours.empty()) {
            // The first offered hour of today; the hour before it is outside the grid.
            const int first = std::stoi(c.todayHours[0]);
            EXPECT_EQ(panel->minutes(1, first), c.firstHourMinutes);
            EXPECT_EQ(panel->minutes(1, first + 1), c.secondHourMinutes);
            EXPECT_TRUE(panel->minutes(1, first - 1).empty());  // an hour not offered has no minutes
        }
        EXPECT_EQ(panel->hours(2), kAllHours);
        // Tomorrow's hour 0 is cut only when the first valid time falls after midnight, as in the
        // last case.
        EXPECT_EQ(panel->minutes(2, 0), c.tomorrowFirstMinutes);
        EXPECT_EQ(panel->minutes(2, 1), kAllMinutes);
        // The day after tomorrow always offers every slot.
        EXPECT_EQ(panel->hours(3), kAllHours);
        for (int h : {0, 13, 23}) EXPECT_EQ(panel->minutes(3, h), kAllMinutes);
        // Day 4 is never offered.
        EXPECT_TRUE(panel->hours(4).empty());
        EXPECT_FALSE(panel->startOfDay(0));
        // Removed so the next openAt's panel is the only one in the window.
        panel->removeFromSuperview();
    }
}

TEST_F(DatePickerTest, TheWheelsShowTheGridAndFollowTheDayAndHour) {
    openAt(at(5, 21, 58));
    // The tests pin the exact padding: four leading spaces on day and hour titles, three on minute
    // titles.
    EXPECT_EQ(titles(0), (Texts{"    今天", "    明天", "    后天"}));
    EXPECT_EQ(titles(1), (Texts{"    22点", "    23点"}));
    EXPECT_EQ(titles(2), (Texts{"   20分", "   30分", "   40分", "   50分"}));
    UiDriver::spinPicker(*panel->datePicker(), 1, 1);  // 23 o'clock starts at "00"
    // Hour 23 has all six ten-minute slots, since its first is not cut.
    EXPECT_EQ(titles(2).front(), "   00分");
    EXPECT_EQ(titles(2).size(), 6u);
    UiDriver::spinPicker(*panel->datePicker(), 0, 1);  // tomorrow: every hour
    EXPECT_EQ(titles(1).size(), 24u);
    // The second day row is day number 2 here because today is still offered.
    EXPECT_EQ(panel->selectedDay(), 2);

    // Across midnight the day wheel starts with tomorrow.
    openAt(at(5, 23, 48));
    EXPECT_EQ(titles(0), (Texts{"    明天", "    后天"}));
    // With today gone, row 0 is already day 2.
    EXPECT_EQ(panel->selectedDay(), 2);
    EXPECT_EQ(titles(1).front(), "    0点");
    EXPECT_EQ(titles(2).front(), "   10分");
    UiDriver::spinPicker(*panel->datePicker(), 0, 1);
    EXPECT_EQ(panel->selectedDay(), 3);
}

TEST_F(DatePickerTest, ConfirmingGivesTheLocalMomentAndItsDay) {
    openAt(at(5, 21, 58));
    auto& wheel = *panel->datePicker();
    struct Case {
        int dayRow, hourRow, minuteRow;
        std::string dateTime;
        int day;
    };
    // Rows index the shown lists: today at 21:58 offers hours 22 and 23 with minutes from 20, and
    // later days list hours from 0. So (1, 9, 3) is tomorrow 09:30 and (2, 23, 5) is the day after
    // at 23:50.
    const Case cases[] = {
        {0, 0, 0, "2026-03-05 22:20:00", 1},
        {1, 9, 3, "2026-03-06 09:30:00", 2},  // tomorrow at 9:30
        {2, 23, 5, "2026-03-07 23:50:00", 3},
    };
    for (const Case& c : cases) {
        UiDriver::spinPicker(wheel, 0, c.dayRow);
        UiDriver::spinPicker(wheel, 1, c.hourRow);
        UiDriver::spinPicker(wheel, 2, c.minuteRow);
        ASSERT_TRUE(UiDriver::tapText("确定"));
        ASSERT_FALSE(recorder->confirmed.empty());
        EXPECT_EQ(recorder->confirmed.back().first, c.dateTime);
        EXPECT_EQ(recorder->confirmed.back().second, c.day);
        // After a confirm, dateIndex holds the same day number the delegate was given.
        EXPECT_EQ(panel->dateIndex(), c.day);
    }
    ASSERT_TRUE(UiDriver::tapText("取消"));
    EXPECT_EQ(recorder->cancelled, 1);
    EXPECT_EQ(recorder->confirmed.size(), 3u);
}

TEST_F(DatePickerTest, AStalePanelKeepsItsSlotsUntilRefreshed) {
    openAt(at(5, 21, 58));
    // Hour 22's minute rows are 20, 30, 40 and 50, so row 3 is 22:50.
    UiDriver::spinPicker(*panel->datePicker(), 2, 3);  // 22:50
    tuka::test::PlatformTest::advance(3600);           // 22:58 now: 22:50 has passed
    // The clock moved but the panel did not, so 22 o'clock is still offered and its 22:50 can
    // still be confirmed.
    EXPECT_EQ(titles(1).front(), "    22点");
    ASSERT_TRUE(UiDriver::tapText("确定"));
    EXPECT_EQ(recorder->confirmed.back().first, "2026-03-05 22:50:00");

    // A refresh moves the grid; the selected rows stay where they were, within the new rows.
    panel->setReloadForNow();
    EXPECT_EQ(titles(1), (Texts{"    23点"}));
    EXPECT_EQ(titles(2).front(), "   20分");
    // Row 3 of the new minute list is "50", so the same row now means 23:50.
    EXPECT_EQ(panel->datePicker()->selectedRowInComponent(2), 3);
    ASSERT_TRUE(UiDriver::tapText("确定"));
    EXPECT_EQ(recorder->confirmed.back().first, "2026-03-05 23:50:00");
}

}  // namespace
