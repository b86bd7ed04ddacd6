/*
 * Builds the departure panel and computes its three wheels on demand from one stored moment,
 * currentDate. firstValidTime turns that moment into the earliest slot, and days, hours and
 * minutes derive each wheel's strings from it and from the rows selected on the wheels to the
 * left. So the hour and minute wheels must reload whenever the day or hour changes. confirm reads
 * the selections back through the same lists and hands the rebuilt local time to a weakly held
 * delegate.
 */
#include "Classes/OrderTaxiModules/View/TKDatePickerView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Classes/TuKaKit/CoreKit/DateHelpers.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "platform/foundation/WeakCall.h"

namespace {

// Compares local calendar dates, ignoring the time of day.
bool sameCalendarDay(plat::Date a, plat::Date b) {
    const plat::LocalTime x = plat::Clock::local(a), y = plat::Clock::local(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

const char* const kDayTitles[] = {"    今天", "    明天", "    后天"};

}  // namespace

std::shared_ptr<TKDatePickerView> TKDatePickerView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKDatePickerView>(Passkey{}, frame);
    // build needs shared_from_this, which works only once the shared_ptr owns the view.
    view->build();
    return view;
}

TKDatePickerView::TKDatePickerView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

void TKDatePickerView::build() {
    auto self = std::static_pointer_cast<TKDatePickerView>(shared_from_this());
    std::weak_ptr<TKDatePickerView> weak = self;
    toolbar_ = plat::Toolbar::create({0, 0, 320, plat::Toolbar::kHeight});
    toolbar_->setItems({plat::BarButtonItem::withTitle("取消", plat::BarButtonItemStyle::Bordered,
                                                       plat::weakCall(weak, [](auto& v) { v.cancel(); })),
                        plat::BarButtonItem::flexibleSpace(),
                        plat::BarButtonItem::withTitle("确定", plat::BarButtonItemStyle::Bordered,
                                                       plat::weakCall(weak, [](auto& v) { v.confirm(); }))});
    addSubview(toolbar_);

    datePicker_ = plat::PickerView::create({0, plat::Toolbar::kHeight, 320, 140});
    datePicker_->setBackgroundColor(plat::Color::white());
    datePicker_->setShowsSelectionIndicator(true);
    datePicker_->setDataSource(std::static_pointer_cast<plat::PickerViewDataSource>(self));
    datePicker_->setDelegate(std::static_pointer_cast<plat::PickerViewDelegate>(self));
    addSubview(datePicker_);
    // Runs last because it reloads the wheel created just above.
    setReloadForNow();
}

void TKDatePickerView::setReloadForNow() {
    currentDate_ = plat::Date::now();
    datePicker_->reloadAllComponents();
}

// ---- the grid ----

plat::Date TKDatePickerView::firstValidTime(plat::Date date) {
    // Example: 10:03:27 plus 15 minutes is 10:18:27; minute 18 is raised by 2 to 10:20:27, and
    // dropping the 27 seconds gives 10:20:00. At 10:05:30 the sum 10:20:30 is already on the grid
    // and becomes 10:20:00.
    double s = date.seconds + 15 * 60;
    const int minute = plat::Clock::local(plat::Date{s}).minute;
    if (minute % 10 != 0) s += (10 - minute % 10) * 60;
    s = std::floor(s);
    return plat::Date{s - plat::Clock::local(plat::Date{s}).second};
}

std::vector<std::string> TKDatePickerView::days() const {
    // Late in the evening the first slot falls after midnight, e.g. 23:55 gives 00:10 tomorrow,
    // and today is dropped.
    if (sameCalendarDay(firstValidTime(currentDate_), currentDate_)) return {"1", "2", "3"};
    return {"2", "3"};
}

std::optional<plat::Date> TKDatePickerView::startOfDay(int day) const {
    if (day < 1 || day > 3) return std::nullopt;
    return beginOfDay(dateByAddingDays(currentDate_, day - 1));
}

std::vector<std::string> TKDatePickerView::hours(int day) const {
    const auto start = startOfDay(day);
    // Out-of-range days, and day 1 once today is dropped, have no hours.
    if (!start || (day == 1 && days().size() == 2)) return {};
    const plat::Date first = firstValidTime(currentDate_);
    // Only the day holding the first slot starts at that slot's hour: with the first slot at 10:20
    // today, day 1 offers 10 to 23 and days 2 and 3 offer 0 to 23.
    const int from = first > *start ? plat::Clock::local(first).hour : 0;
    std::vector<std::string> out;
    for (int h = from; h < 24; ++h) out.push_back(fmt::format("{}", h));
    return out;
}

std::vector<std::string> TKDatePickerView::minutes(int day, int hour) const {
    const auto list = hours(day);
    // An hour not offered that day, or an out-of-range day, yields no minutes.
    if (std::find(list.begin(), list.end(), fmt::format("{}", hour)) == list.end()) return {};
    const plat::Date first = firstValidTime(currentDate_);
    const plat::LocalTime f = plat::Clock::local(first);
    // With the first slot at 10:20 today, day 1 hour 10 offers 20, 30, 40, 50; hour 11 or any hour
    // of a later day offers 00 to 50.
    const int from = f.hour >= hour && sameCalendarDay(*startOfDay(day), first) ? f.minute : 0;
    std::vector<std::string> out;
    for (int m = from; m < 60; m += 10) out.push_back(fmt::format("{:02}", m));
    return out;
}

int TKDatePickerView::selectedDay() {
    const int row = datePicker_->selectedRowInComponent(kDayComponent);
    // Rows map to day numbers by an offset: with only days 2 and 3, row 0 is day 2.
    return row + (days().size() == 2 ? 2 : 1);
}

std::optional<int> TKDatePickerView::selectedHour() {
    const auto list = hours(selectedDay());
    const int row = datePicker_->selectedRowInComponent(kHourComponent);
    // A selected row outside the day's hours gives no hour, and the minute wheel then has no rows.
    if (row < 0 || row >= static_cast<int>(list.size())) return std::nullopt;
    return std::stoi(list[static_cast<std::size_t>(row)]);
}

// ---- the wheels ----

int TKDatePickerView::pickerViewNumberOfRowsInComponent(plat::PickerView&, int component) {
    switch (component) {
    case kDayComponent: return static_cast<int>(days().size());
    case kHourComponent: return static_cast<int>(hours(selectedDay()).size());
    case kMinuteComponent: {
        const auto hour = selectedHour();
        return hour ? static_cast<int>(minutes(selectedDay(), *hour).size()) : 0;
    }
    default: return 0;
    }
}

std::optional<std::string> TKDatePickerView::pickerViewTitleForRow(plat::PickerView&, int row, int component) {
    // Negative rows, and rows past a list's end in each branch below, get an empty title.
    if (row < 0) return std::string();
    const auto at = [row](const std::vector<std::string>& list) -> std::optional<std::string> {
        if (row >= static_cast<int>(list.size())) return std::nullopt;
        return list[static_cast<std::size_t>(row)];
    };
    switch (component) {
    case kDayComponent: {
        const auto day = at(days());
        if (!day) return std::string();
        return std::string(kDayTitles[std::stoi(*day) - 1]);
    }
    case kHourComponent: {
        const auto hour = at(hours(selectedDay()));
        return hour ? fmt::format("    {}点", *hour) : std::string();
    }
    case kMinuteComponent: {
        const auto hour = selectedHour();
        const auto minute = hour ? at(minutes(selectedDay(), *hour)) : std::nullopt;
        return minute ? fmt::format("   {}分", *minute) : std::string();
    }
    default: return std::string();
    }
}

void TKDatePickerView::pickerViewDidSelectRow(plat::PickerView& picker, int, int component) {
    // A minute change affects no other wheel.
    if (component != kDayComponent && component != kHourComponent) return;
    picker.reloadComponent(kHourComponent);
    picker.reloadComponent(kMinuteComponent);
}

// ---- the toolbar ----

void TKDatePickerView::confirm() {
    auto keep = shared_from_this();
    const int day = selectedDay();
    // The day is recorded even when no full time can be formed; dateTime then keeps its previous
    // value.
    dateIndex_ = day;
    if (const auto hour = selectedHour()) {
        const auto list = minutes(day, *hour);
        const int row = datePicker_->selectedRowInComponent(kMinuteComponent);
        if (row >= 0 && row < static_cast<int>(list.size())) {
            // The picked clock time on the picked calendar day.
            plat::LocalTime t = plat::Clock::local(*startOfDay(day));
            t.hour = *hour;
            t.minute = std::stoi(list[static_cast<std::size_t>(row)]);
            t.second = 0;
            plat::Date when;
            // If the local time can't be converted, dateTime also keeps its previous value.
            if (plat::Clock::fromLocal(t, when)) dateTime_ = dateTimeStringYYYY_MM_DD_HH_MM_SS(when);
        }
    }
    if (auto d = delegate_.lock()) d->datePickerView(*this, dateTime_, dateIndex_);
}

std::shared_ptr<plat::Control> TKDatePickerView::cancelButton() const {
    if (!toolbar_ || toolbar_->items().empty()) return nullptr;
    return std::dynamic_pointer_cast<plat::Control>(toolbar_->viewForItem(toolbar_->items().front()));
}

void TKDatePickerView::cancel() {
    // Holds a strong reference so the view outlives the delegate call.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->datePickerViewCancel(*this);
}
