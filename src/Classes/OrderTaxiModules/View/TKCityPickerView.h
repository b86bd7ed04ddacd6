#pragma once
// The reservation's city picker: a toolbar ("取消", "确定") over one wheel of the configured
// service cities. The owner slides it in and out and hears the confirmed city. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Toolbar.h"

class TKCityPickerView;

class TKCityPickerDelegate {
public:
    virtual ~TKCityPickerDelegate() = default;
    virtual void cityPickerViewCancel(TKCityPickerView&) {}
    // The city at the wheel's selected row; null when the row lies outside the list.
    virtual void cityPickerView(TKCityPickerView&, const std::shared_ptr<TKCityModel>&) {}
};

class TKCityPickerView : public plat::View, public plat::PickerViewDataSource, public plat::PickerViewDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using CityList = std::vector<std::shared_ptr<TKCityModel>>;
    static constexpr float kColumnWidth = 250;

    // initWithFrame:cityData: (no list: initWithFrame:)
    static std::shared_ptr<TKCityPickerView> create(const plat::Rect& frame,
                                                    std::optional<CityList> cityData = std::nullopt);
    TKCityPickerView(Passkey, const plat::Rect& frame, std::optional<CityList> cityData);
    const char* className() const override { return "TKCityPickerView"; }

    // Selects the first city named exactly so, without animation; otherwise nothing changes.
    void setCurrentCity(const std::optional<std::string>& name);
    bool hasValidCityData() const { return cityList_ && !cityList_->empty(); }
    void updateCityData(std::optional<CityList> cityData);

    void confirm();
    void cancel();

    const std::optional<CityList>& cityList() const { return cityList_; }
    std::weak_ptr<TKCityPickerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKCityPickerDelegate> d) { delegate_ = std::move(d); }
    const plat::PickerViewPtr& pickerView() const { return pickerView_; }
    const plat::ToolbarPtr& toolbar() const { return toolbar_; }
    // The toolbar's "取消", the way back the Escape key presses while the picker is up.
    std::shared_ptr<plat::Control> cancelButton() const;

    // ---- the wheel ----
    int numberOfComponentsInPickerView(plat::PickerView&) override { return 1; }
    int pickerViewNumberOfRowsInComponent(plat::PickerView&, int component) override;
    std::optional<std::string> pickerViewTitleForRow(plat::PickerView&, int row, int component) override;
    std::optional<float> pickerViewWidthForComponent(plat::PickerView&, int) override { return kColumnWidth; }

private:
    void build();

    plat::PickerViewPtr pickerView_;
    plat::ToolbarPtr toolbar_;
    std::weak_ptr<TKCityPickerDelegate> delegate_;
    std::optional<CityList> cityList_;
};
