#pragma once
// The reservation's departure picker: a toolbar ("取消", "确定") over three wheels (day, hour,
// minute) offering today, tomorrow and the day after tomorrow on a ten-minute grid, no earlier
// than fifteen minutes after the moment it was last refreshed at. The wheels are computed from
// that moment (currentDate) whenever they are asked for rows, so they move only when the owner
// calls setReloadForNow. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

class TKDatePickerView;

class TKDatePickerDelegate {
public:
    virtual ~TKDatePickerDelegate() = default;
    virtual void datePickerViewCancel(TKDatePickerView&) {}
    // The departure as local "yyyy-MM-dd HH:mm:ss" (absent until a full choice was confirmed)
    // and its day: 1 today, 2 tomorrow, 3 the day after tomorrow.
    virtual void datePickerView(TKDatePickerView&, const std::optional<std::string>& /*dateTime*/,
                                int /*dateIndex*/) {}
};

class TKDatePickerView : public plat::View, public plat::PickerViewDataSource, public plat::PickerViewDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    enum Component { kDayComponent = 0, kHourComponent = 1, kMinuteComponent = 2 };

    // initWithFrame:
    static std::shared_ptr<TKDatePickerView> create(const plat::Rect& frame);
    TKDatePickerView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKDatePickerView"; }

    // currentDate = now; the wheels reload and keep their selected rows.
    void setReloadForNow();

    // The earliest departure for a moment: 15 minutes on, up to the next multiple of ten
    // minutes, seconds dropped.
    static plat::Date firstValidTime(plat::Date date);
    // Day numbers offered ("1", "2", "3", or "2", "3" once today has no slot left).
    std::vector<std::string> days() const;
    // Hours ("%d") of day 1 to 3, and minutes ("%02d") of that day and hour.
    std::vector<std::string> hours(int day) const;
    std::vector<std::string> minutes(int day, int hour) const;
    // Midnight of currentDate's day (1), the next (2) or the one after (3).
    std::optional<plat::Date> startOfDay(int day) const;
    // The day the wheel shows: 1 today, 2 tomorrow, 3 the day after tomorrow.
    int selectedDay();

    void confirm();
    void cancel();

    plat::Date currentDate() const { return currentDate_; }
    void setCurrentDate(plat::Date d) { currentDate_ = d; }
    int dateIndex() const { return dateIndex_; }
    const std::optional<std::string>& dateTime() const { return dateTime_; }
    std::weak_ptr<TKDatePickerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKDatePickerDelegate> d) { delegate_ = std::move(d); }
    const plat::PickerViewPtr& datePicker() const { return datePicker_; }
    const plat::ToolbarPtr& toolbar() const { return toolbar_; }
    // The toolbar's "取消", the way back the Escape key presses while the picker is up.
    std::shared_ptr<plat::Control> cancelButton() const;

    // ---- the wheels ----
    int numberOfComponentsInPickerView(plat::PickerView&) override { return 3; }
    int pickerViewNumberOfRowsInComponent(plat::PickerView&, int component) override;
    std::optional<std::string> pickerViewTitleForRow(plat::PickerView&, int row, int component) override;
    void pickerViewDidSelectRow(plat::PickerView&, int row, int component) override;

private:
    void build();
    // The hour at the hour wheel's selected row, if that row lies within the day's hours.
    std::optional<int> selectedHour();

    plat::PickerViewPtr datePicker_;
    plat::ToolbarPtr toolbar_;
    plat::Date currentDate_;
    int dateIndex_ = 0;
    std::optional<std::string> dateTime_;
    std::weak_ptr<TKDatePickerDelegate> delegate_;
};
