/*
 * Builds the city panel and answers the wheel's questions from an optional list of cities. create
 * constructs the view and then runs build, which lays out the toolbar and the wheel and makes the
 * view the wheel's data source and delegate. Row counts and titles are read from the current list
 * on demand, so updateCityData can swap it at any time, and confirm and cancel report to a weakly
 * held delegate.
 */
#include "Classes/OrderTaxiModules/View/TKCityPickerView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"

std::shared_ptr<TKCityPickerView> TKCityPickerView::create(const plat::Rect& frame, std::optional<CityList> cityData) {
    auto view = std::make_shared<TKCityPickerView>(Passkey{}, frame, std::move(cityData));
    // build runs after construction because shared_from_this works only once a shared_ptr owns the
    // object.
    view->build();
    return view;
}

TKCityPickerView::TKCityPickerView(Passkey, const plat::Rect& frame, std::optional<CityList> cityData)
    : plat::View(Key{}, frame), cityList_(std::move(cityData)) {}

void TKCityPickerView::build() {
    std::weak_ptr<TKCityPickerView> weak = std::static_pointer_cast<TKCityPickerView>(shared_from_this());
    toolbar_ = plat::Toolbar::create({0, 0, 320, plat::Toolbar::kHeight});
    // The button actions are given only the weak pointer, so the toolbar does not keep the view
    // alive.
    toolbar_->setItems({plat::BarButtonItem::withTitle("取消", plat::BarButtonItemStyle::Bordered,
                                                       plat::weakCall(weak, [](auto& self) { self.cancel(); })),
                        plat::BarButtonItem::flexibleSpace(),
                        plat::BarButtonItem::withTitle("确定", plat::BarButtonItemStyle::Bordered,
                                                       plat::weakCall(weak, [](auto& self) { self.confirm(); }))});
    addSubview(toolbar_);

    const plat::Rect b = bounds();
    // The wheel fills the panel below the toolbar (216 in the form's 260-point panel, the
    // height a wheel of that platform kept whatever its frame).
    pickerView_ = plat::PickerView::create({0, plat::Toolbar::kHeight, b.width(), b.height() - plat::Toolbar::kHeight});
    pickerView_->setBackgroundColor(plat::Color::white());
    pickerView_->setShowsSelectionIndicator(true);
    auto self = std::static_pointer_cast<TKCityPickerView>(shared_from_this());
    pickerView_->setDataSource(std::static_pointer_cast<plat::PickerViewDataSource>(self));
    pickerView_->setDelegate(std::static_pointer_cast<plat::PickerViewDelegate>(self));
    addSubview(pickerView_);
}

void TKCityPickerView::setCurrentCity(const std::optional<std::string>& name) {
    if (!TKGlobal::isValidString(name) || !cityList_) return;
    for (std::size_t i = 0; i < cityList_->size(); ++i) {
        const auto& city = (*cityList_)[i];
        // Null entries in the list are skipped.
        if (city && city->name() == name) {
            pickerView_->selectRow(static_cast<int>(i), 0, false);
            return;
        }
    }
}

void TKCityPickerView::updateCityData(std::optional<CityList> cityData) {
    cityList_ = std::move(cityData);
    // The selected row is not reset here, so it may point past a shorter list; confirm's range
    // check turns that into a null city.
    pickerView_->reloadComponent(0);
}

void TKCityPickerView::confirm() {
    // Holds a strong reference so the view outlives the delegate call even if the delegate
    // releases it.
    auto keep = shared_from_this();
    std::shared_ptr<TKCityModel> city;
    const int row = pickerView_->selectedRowInComponent(0);
    // A missing list, a row outside it or a null entry all leave city null.
    if (cityList_ && row >= 0 && row < static_cast<int>(cityList_->size()))
        city = (*cityList_)[static_cast<std::size_t>(row)];
    if (auto d = delegate_.lock()) d->cityPickerView(*this, city);
}

std::shared_ptr<plat::Control> TKCityPickerView::cancelButton() const {
    if (!toolbar_ || toolbar_->items().empty()) return nullptr;
    // Null when there are no items or the first item's view is not a Control.
    return std::dynamic_pointer_cast<plat::Control>(toolbar_->viewForItem(toolbar_->items().front()));
}

void TKCityPickerView::cancel() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->cityPickerViewCancel(*this);
}

int TKCityPickerView::pickerViewNumberOfRowsInComponent(plat::PickerView&, int) {
    // An absent list gives an empty wheel.
    return cityList_ ? static_cast<int>(cityList_->size()) : 0;
}

std::optional<std::string> TKCityPickerView::pickerViewTitleForRow(plat::PickerView&, int row, int) {
    // Rows outside the list get an empty title rather than none.
    if (!cityList_ || row < 0 || row >= static_cast<int>(cityList_->size())) return std::string();
    const auto& city = (*cityList_)[static_cast<std::size_t>(row)];
    const std::string name = city ? city->name().value_or("") : std::string();
    // Older systems centred the wheel's titles differently.
    if (plat::Device::current().systemVersionNumber() < 7.0) return std::string(16, ' ') + name;
    return name;
}
