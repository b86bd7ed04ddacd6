/*
 * Builds and runs the reservation form. The form must come from create, because build calls
 * self(), which needs shared ownership. build lays out the time button, the address box (city,
 * start and destination buttons), the tip panel and the two pickers, which rest just below the
 * form's bottom edge. Each picker's shown state is read back from its frame, and every toggle
 * re-points the window's Escape control. An address chosen in the POI view reaches pickedPlace. It
 * either writes coordinates straight into the shared pre-order or hands the place to one of two
 * geocoders, whose callbacks finish the job. The tip panel's send gathers everything for the
 * delegate.
 */
#include "Classes/OrderTaxiModules/View/TKReservationView.h"

#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

// Orange marks a value the user has set and faded gray marks a placeholder, as setTitle and
// setBtnCityTitle apply them.
plat::Color formOrange() { return plat::Color::rgb(0xFF, 0x7F, 0x01); }
plat::Color formFadedGray() { return plat::Color::fromFloats(0.5f, 0.5f, 0.5f, 0.7f); }
plat::Color formBorderGray() { return plat::Color::fromFloats(0.5f, 0.5f, 0.5f, 0.5f); }

// A city id as the configuration gives it ("1"); 0 for anything that is not a number.
std::int32_t idOf(const std::optional<std::string>& text) {
    if (!text) return 0;
    char* end = nullptr;
    // strtol stops at the first non-digit, so "12abc" still gives 12; only text with no leading
    // digits at all, such as "abc", leaves end at the start.
    const long v = std::strtol(text->c_str(), &end, 10);
    return end == text->c_str() ? 0 : static_cast<std::int32_t>(v);
}

// A candidate's coordinate counts when both halves read above 0.1.
bool hasValidCoordinate(const TKAddrRecommendModel& model) {
    // A missing half reads 0 and fails the test; strtof ignores trailing text, so "31.2x" reads as
    // 31.2.
    const auto read = [](const std::optional<std::string>& t) { return t ? std::strtof(t->c_str(), nullptr) : 0.0f; };
    return read(model.lat()) > 0.1f && read(model.lng()) > 0.1f;
}

// Shared rounded, gray-bordered look for the time button and the address box; masking clips their
// subviews to the rounded corners.
void roundBox(plat::View& view) {
    view.layer().setCornerRadius(7);
    view.layer().setBorderColor(formBorderGray());
    view.layer().setBorderWidth(2);
    view.layer().setMasksToBounds(true);
}

// Transparent orange label used for the chosen departure's day word, date and clock on the time
// button.
std::shared_ptr<plat::Label> orangeLabel(const std::string& text, const plat::Rect& frame, plat::TextAlignment align,
                                         const plat::Font& font) {
    auto label = plat::Label::create();
    label->setFrame(frame);
    label->setText(text);
    label->setTextColor(formOrange());
    label->setTextAlignment(align);
    label->setFont(font);
    label->setBackgroundColor(plat::Color::clear());
    return label;
}

}  // namespace

// build runs only after make_shared, because self() relies on shared_from_this, which works only
// once a shared_ptr owns the view; the Passkey keeps callers on this path.
std::shared_ptr<TKReservationView> TKReservationView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKReservationView>(Passkey{}, frame);
    view->build();
    return view;
}

TKReservationView::TKReservationView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

// The address picker is added to the form's superview, not to the form, so the destructor clears
// its delegate and detaches it explicitly.
TKReservationView::~TKReservationView() {
    if (poiView_) {
        poiView_->setDelegate({});
        if (poiView_->superview()) poiView_->removeFromSuperview();
    }
}

// Used to hand the form out in each delegate role and to the animation calls.
std::shared_ptr<TKReservationView> TKReservationView::self() {
    return std::static_pointer_cast<TKReservationView>(shared_from_this());
}

// True only for a screen of exactly 640 by 1136 pixels (points times scale); any other size takes
// the shorter offsets in build and tipFrame.
bool TKReservationView::isTallScreen() {
    const auto& d = plat::Device::current();
    return d.screenWidth() * d.scale() == 640 && d.screenHeight() * d.scale() == 1136;
}

// The panel sits at y 305 on that screen and 255 otherwise, sized by TKTipView for this form; it
// is recomputed after each city pick.
plat::Rect TKReservationView::tipFrame() const {
    const plat::Size size = TKTipView::sizeInReservation();
    return {0, isTallScreen() ? 305.0f : 255.0f, size.width, size.height};
}

// ---- building ----

void TKReservationView::build() {
    const bool tall = isTallScreen();
    const plat::Rect b = bounds();
    auto me = self();
    // Actions capture this weak pointer, because the form owns its buttons and a strong capture
    // inside their actions would keep the form alive through them.
    std::weak_ptr<TKReservationView> weak = me;

    // An opaque form spares drawing the map beneath it; white is the panel picture's own fill.
    setBackgroundColor(plat::Color::white());
    // The panel picture covers the whole form; only its middle stretches.
    if (auto bg = TKGlobal::imageNamed("img_bg_pre.png")) {
        background_ = plat::ImageView::withImage(bg->resizable({10, 10, 10, 10}, plat::ImageResizingMode::Stretch));
        background_->setFrame(b);
        addSubview(background_);
    }

    // The button sits at y 42 on the taller screen and 30 otherwise; its gray prompt stays until
    // datePickerView replaces it with orange labels.
    btnTime_ = TKCustomColorButton::create({30, tall ? 42.0f : 30.0f, 260, 60});
    btnTime_->setCustomBackGroundColor(plat::Color::white());
    roundBox(*btnTime_);
    btnTime_->setTitle(std::string("什么时候出发"));
    btnTime_->setTitleColor(formFadedGray());
    btnTime_->setTitleColor(plat::Color::white(), plat::control::Highlighted);
    // The clock icon is a plain subview, so datePickerView removes it along with everything but
    // the title label once a time is chosen.
    auto clock = plat::ImageView::withImage(TKGlobal::imageNamed("img_pre_clock.png"));
    clock->setFrame({20, 14, 32, 32});
    btnTime_->addSubview(clock);
    btnTime_->addAction([weak](plat::Control&, const plat::Event*) {
        if (auto v = weak.lock()) v->timeButtonClicked();
    }, plat::control::TouchUpInside);
    addSubview(btnTime_);

    // Two divider lines, one above and one below the address box; for example, on the taller
    // screen the box spans 177 to 277 and the lines sit at 140 and 310.
    for (float y : {tall ? 140.0f : 115.0f, tall ? 310.0f : 260.0f}) {
        auto line = plat::ImageView::withImage(TKGlobal::imageNamed("img_wline"));
        line->setFrame({0, y, b.width(), 2});
        addSubview(line);
    }

    const float boxW = 260, boxH = 100;
    // The box is centred horizontally: on a 320-wide form, x = (320 - 260) / 2 = 30.
    imgAddr_ = plat::ImageView::create({(b.width() - boxW) / 2, tall ? 177.0f : 140.0f, boxW, boxH});
    imgAddr_->setBackgroundColor(plat::Color::white());
    // Enabled so the buttons placed inside this image view can be touched.
    imgAddr_->setUserInteractionEnabled(true);
    roundBox(*imgAddr_);
    addSubview(imgAddr_);

    // The city.
    auto setting = TKGlobalSetting::sharedInstance();
    const std::string current = setting->getCurrentCity();
    // With a valid current city, the name is kept in cityName_ either way, but the button shows it
    // only if a city model is found. Otherwise the button shows the set-city prompt, cityIdx_
    // stays 0, and showMyAddress will refuse to open.
    if (TKGlobal::isValidString(current)) {
        reservationCurrentCity_ = current;
        cityName_ = current;
        cityModel_ = setting->findCityModel(current);
        if (cityModel_)
            cityIdx_ = idOf(cityModel_->ID());
        else
            reservationCurrentCity_ = std::string(kSetCityTitle);
    } else {
        reservationCurrentCity_ = std::string(kSetCityTitle);
    }

    // The city button fills the box's left 51 points at full height; zero lines lets a long name
    // wrap.
    btnCity_ = TKCustomColorButton::create({0, 0, 51, boxH});
    btnCity_->setClipsToBounds(true);
    btnCity_->setCustomBackGroundColor(plat::Color::white());
    btnCity_->titleLabel()->setNumberOfLines(0);
    setBtnCityTitle(reservationCurrentCity_);
    btnCity_->addAction([weak](plat::Control&, const plat::Event*) {
        if (auto v = weak.lock()) v->cityButtonClicked();
    }, plat::control::TouchUpInside);
    imgAddr_->addSubview(btnCity_);

    // Start takes the top 48 points of the right column; the destination starts at y 49 with
    // height 100 - 49 - 1 = 50.
    btnStart_ = TKStartEndButton::create({51, 0, 210, 48});
    btnEnd_ = TKStartEndButton::create({51, 49, 210, boxH - 49 - 1});
    // The tag doubles as the side: 0 selects the start icon, start placeholder and
    // showMyAddress(0), and 1 selects the destination's.
    int tag = 0;
    for (const auto& button : {btnStart_, btnEnd_}) {
        button->setTag(tag);
        button->setCustomBackGroundColor(plat::Color::white());
        button->setContentHorizontalAlignment(plat::ContentHorizontalAlignment::Left);
        auto icon = plat::ImageView::withImage(TKGlobal::imageNamed(tag == 0 ? "icon_nav_start" : "icon_nav_end"));
        icon->setFrame({10, 10, 26, 35});
        icon->setUserInteractionEnabled(false);
        button->addSubview(icon);
        setTitle(std::string(tag == 0 ? kStartPlaceholder : kEndPlaceholder), *button, false);
        button->addAction([weak, tag](plat::Control&, const plat::Event*) {
            if (auto v = weak.lock()) v->showMyAddress(tag);
        }, plat::control::TouchUpInside);
        imgAddr_->addSubview(button);
        ++tag;
    }
    auto vertical = plat::View::create({50, 0, 2, boxH});
    vertical->setBackgroundColor(formBorderGray());
    imgAddr_->addSubview(vertical);
    // The separators are added after the buttons, so they draw on top of them.
    auto horizontal = plat::View::create({51, boxH / 2, boxW - 51, 1});
    horizontal->setBackgroundColor(formBorderGray());
    imgAddr_->addSubview(horizontal);

    // One geocoder per end, so the success callback can tell which coordinates to fill by
    // comparing geocoder addresses.
    startGeocode_ = TKGeocode::create();
    startGeocode_->setDelegate(std::static_pointer_cast<TKGeocodeDelegate>(me));
    endGeocode_ = TKGeocode::create();
    endGeocode_->setDelegate(std::static_pointer_cast<TKGeocodeDelegate>(me));

    tipView_ = TKTipView::create(tipFrame());
    // The panel gets a model only when the current city was valid; type 2 places the send button
    // at the slider row even when the city has no tip amounts.
    tipView_->setModel(TKGlobal::isValidString(current) ? setting->getCurrentCityModel() : nullptr, 2);
    // This must follow setModel, which creates the send button; setComfirmButtonFrame does nothing
    // without it.
    tipView_->setComfirmButtonFrame({260, 41});
    tipView_->setDelegate(std::static_pointer_cast<TKTipViewDelegate>(me));
    tipView_->removeBackgroundImage();
    addSubview(tipView_);

    // The list is absent when no configuration or city list exists yet; cityButtonClicked loads it
    // later if the picker lacks valid data.
    std::optional<TKCityPickerView::CityList> cities;
    if (auto config = setting->configModel(); config && config->cityListModel())
        cities = config->cityListModel()->list();
    // Both pickers start with their top exactly at the form's bottom, which is what the isShown
    // checks read as hidden.
    cityPicker_ = TKCityPickerView::create({0, b.height(), 320, kCityPickerHeight}, std::move(cities));
    cityPicker_->setDelegate(std::static_pointer_cast<TKCityPickerDelegate>(me));
    addSubview(cityPicker_);
    datePicker_ = TKDatePickerView::create({0, b.height(), 320, kDatePickerHeight});
    datePicker_->setDelegate(std::static_pointer_cast<TKDatePickerDelegate>(me));
    addSubview(datePicker_);
}

// An invalid title is ignored and the old one stays; the set-city prompt shows gray and a real
// city shows orange.
void TKReservationView::setBtnCityTitle(const std::optional<std::string>& title) {
    if (!TKGlobal::isValidString(title)) return;
    btnCity_->setTitle(title);
    btnCity_->setTitleColor(*title == kSetCityTitle ? formFadedGray() : formOrange());
}

// finishSetup true means a place was chosen and shows orange at 14 points; false is the
// placeholder look, gray at 18.
void TKReservationView::setTitle(const std::optional<std::string>& text, TKStartEndButton& button, bool finishSetup) {
    button.setCustomTitile(text);
    button.setCustomTitleColor(finishSetup ? formOrange() : formFadedGray());
    button.setCustomFont(plat::Font::system(finishSetup ? 14 : 18));
}

// ---- the two pickers ----

bool TKReservationView::isCityPickerShown() const { return cityPicker_->frame().y() < bounds().height(); }
// A picker counts as shown while its top edge is above the form's bottom; both rest at exactly
// bounds().height() when hidden.
bool TKReservationView::isDatePickerShown() const { return datePicker_->frame().y() < bounds().height(); }

// Reads the shown state before animating and moves the picker to the opposite position: hidden at
// y = h, shown at h minus its height, for example 480 - 260 = 220.
void TKReservationView::toggleCityPicker() {
    auto picker = cityPicker_;
    const float h = bounds().height();
    const bool shown = isCityPickerShown();
    plat::ViewAnimation::transition(self(), kPickerDuration, plat::animation::TransitionCrossDissolve, [picker, h, shown] {
        plat::Rect f = picker->frame();
        picker->setFrame({f.x(), shown ? h : h - f.height(), f.width(), f.height()});
    });
    updateEscape();
}

// The date picker is refreshed before every toggle, whether it is opening or closing. Its shown
// position is a further 20 points up, for example 480 - 184 - 20 = 276.
void TKReservationView::toggleDatePicker() {
    auto picker = datePicker_;
    const float h = bounds().height();
    const bool shown = isDatePickerShown();
    picker->setReloadForNow();
    plat::ViewAnimation::transition(self(), kPickerDuration, plat::animation::TransitionCrossDissolve, [picker, h, shown] {
        plat::Rect f = picker->frame();
        picker->setFrame({f.x(), shown ? h : h - f.height() - 20, f.width(), f.height()});
    });
    updateEscape();
}

// Without a window nothing changes. If both pickers read as shown, the date picker wins. The
// escape control is cleared only when it is one of the two cancel buttons, so one set elsewhere is
// left alone.
void TKReservationView::updateEscape() {
    auto w = window();
    if (!w) return;
    const auto city = cityPicker_->cancelButton(), date = datePicker_->cancelButton();
    if (isDatePickerShown()) w->setEscapeControl(date);
    else if (isCityPickerShown()) w->setEscapeControl(city);
    else if (auto current = w->escapeControl(); current && (current == city || current == date)) w->setEscapeControl({});
}

// Each picker is toggled only when shown, so with both hidden this does nothing.
void TKReservationView::hideAllPick() {
    if (isCityPickerShown()) toggleCityPicker();
    if (isDatePickerShown()) toggleDatePicker();
}

void TKReservationView::cityButtonClicked() {
    TKSoundHook::play("sfx_click");
    TukAnalytics::event("g_click_set_city");
    // The date picker is closed first, so at most one picker is up.
    if (isDatePickerShown()) toggleDatePicker();
    auto setting = TKGlobalSetting::sharedInstance();
    auto config = setting->configModel();
    // A missing or empty city list shows a type-2 prompt and opens nothing.
    if (!config || !config->cityListModel() || config->cityListModel()->list().empty()) {
        PromptCenter::sharedInstance()->addType(2, std::string("城市列表为空"));
        return;
    }
    const auto title = btnCity_->title(plat::control::Normal);
    // The picker centres on the button's title, which may be the set-city prompt; only a missing
    // or invalid title falls back to the global current city.
    const std::string name = TKGlobal::isValidString(title) ? *title : setting->getCurrentCity();
    if (!cityPicker_->hasValidCityData()) cityPicker_->updateCityData(config->cityListModel()->list());
    cityPicker_->setCurrentCity(name);
    toggleCityPicker();
}

void TKReservationView::cityPickerViewCancel(TKCityPickerView&) { toggleCityPicker(); }

void TKReservationView::cityPickerView(TKCityPickerView&, const std::shared_ptr<TKCityModel>& city) {
    // A null city is handled like cancel.
    if (!city) {
        toggleCityPicker();
        return;
    }
    const std::int32_t id = idOf(city->ID());
    // Chosen places are cleared only when a city was already set, the new id differs, and at least
    // one place exists. For example, going from id 1 with a start picked to id 2 resets both
    // buttons. The pre-order's coordinates are not touched here.
    if (cityModel_ && id != cityIdx_ && (fromAddrRecommendModel_ || toAddrRecommendModel_)) {
        // Places of another city do not carry over; their coordinates are overwritten by the
        // next picks.
        setTitle(std::string(kStartPlaceholder), *btnStart_, false);
        setTitle(std::string(kEndPlaceholder), *btnEnd_, false);
        fromAddrRecommendModel_.reset();
        toAddrRecommendModel_.reset();
    }
    cityModel_ = city;
    cityName_ = city->name();
    cityIdx_ = id;
    // The panel's content depends on the new city's tip list, so its frame and model are reset.
    tipView_->setFrame(tipFrame());
    tipView_->setModel(TKGlobalSetting::sharedInstance()->getCityModelByCityName(cityName_), 2);
    setBtnCityTitle(cityName_);
    toggleCityPicker();
}

void TKReservationView::timeButtonClicked() {
    TKSoundHook::play("sfx_click");
    TukAnalytics::event("g_click_set_time");
    TukAnalytics::didEvent("rc_departure_time");
    // The city picker is closed first; a second tap on the time button then closes the date
    // picker.
    if (isCityPickerShown()) toggleCityPicker();
    toggleDatePicker();
}

void TKReservationView::datePickerViewCancel(TKDatePickerView&) { toggleDatePicker(); }

void TKReservationView::datePickerView(TKDatePickerView&, const std::optional<std::string>& dateTime, int dateIndex) {
    // The picker closes whatever came back, even when no valid date-time did.
    toggleDatePicker();
    const auto when = dateTime ? TKDateUtil::dateFromDateTime(*dateTime) : std::nullopt;
    if (!when) return;  // nothing was chosen: the button keeps what it shows

    // The title and every subview but the title label, the clock icon included, are cleared so
    // repeated picks do not pile up labels; the subview list is copied because removal changes it.
    btnTime_->setTitle(std::string());
    for (const auto& v : std::vector<plat::ViewPtr>(btnTime_->subviews()))
        if (v != btnTime_->titleLabel()) v->removeFromSuperview();
    dateTime_ = dateTime;
    auto setting = TKGlobalSetting::sharedInstance();
    // The departure goes straight into the shared pre-order, which is created here if absent.
    if (!setting->preOrder()) setting->setPreOrder(std::make_shared<TKPreOrderModel>());
    setting->preOrder()->setTime(dateTime);

    // dateIndex 1, 2 and 3 give today, tomorrow and the day after; any other value gets the
    // invalid-date word, which also enters the API string.
    const char* word = dateIndex == 1 ? "今天" : dateIndex == 2 ? "明天" : dateIndex == 3 ? "后天" : "无效日期";
    const plat::LocalTime t = plat::Clock::local(*when);
    // The hour is unpadded and the minute two digits, e.g. 9:05.
    const std::string clock = fmt::format("{}:{:02}", t.hour, t.minute);
    btnTime_->addSubview(orangeLabel(word, {12, 10, 80, 20}, plat::TextAlignment::Right, plat::Font::system(14)));
    btnTime_->addSubview(orangeLabel(fmt::format("{}月{}日", t.month, t.day), {12, 30, 80, 20},
                                     plat::TextAlignment::Right, plat::Font::system(14)));
    btnTime_->addSubview(orangeLabel(clock, {90, 5, 150, 50}, plat::TextAlignment::Center, plat::Font::system(50)));
    // For dateIndex 2 at 9:05 this gives "明天 9:05:00", which tipViewSenderClicked hands to the
    // delegate.
    dateTimePreOrderApiFormat_ = fmt::format("{} {}:00", word, clock);
}

std::optional<std::string> TKReservationView::preOrderApiFormat(const std::optional<std::string>& dateTime) {
    const auto when = dateTime ? TKDateUtil::dateFromDateTime(*dateTime) : std::nullopt;
    if (!when) return std::nullopt;
    std::string day = TKDateUtil::dateCompare(*dateTime);
    // Any other day word is replaced by the input's first 10 characters, so the input must begin
    // with its date part.
    if (day != "今天" && day != "明天" && day != "后天") day = dateTime->substr(0, 10);
    const plat::LocalTime t = plat::Clock::local(*when);
    return fmt::format("{} {}:{:02}:00", day, t.hour, t.minute);
}

// ---- the address picker ----

void TKReservationView::showMyAddress(int tag) {
    TKSoundHook::play("sfx_click");
    TukAnalytics::event("g_click_se_point");
    // An address picker still on screen from an earlier tap is detached, with its delegate
    // cleared, before it is reused.
    if (poiView_ && poiView_->superview()) {
        poiView_->setDelegate({});
        poiView_->removeFromSuperview();
    }
    hideAllPick();
    TukAnalytics::didEvent(tag == 0 ? "rc_start_pos" : "rc_end_pos");
    // The side is recorded even when the city check below stops here.
    tagFromTo_ = tag;
    if (!cityModel_) {
        PromptCenter::sharedInstance()->addType(2, std::string("请先设置预约城市"));
        return;
    }
    const auto& device = plat::Device::current();
    // On system version 7 or later the picker starts 20 points down; its height is always the
    // screen height minus 20.
    const float top = device.systemVersionNumber() >= 7.0 ? 20.0f : 0.0f;
    // Created once and reused; later taps only refresh it through requestCityModel.
    if (!poiView_) poiView_ = TKPOIView::create({0, top, 320, static_cast<float>(device.screenHeight()) - 20});
    poiView_->requestCityModel(cityModel_, fromAddrRecommendModel_, toAddrRecommendModel_, dateTime_, tagFromTo_,
                               std::static_pointer_cast<TKPOIViewDelegate>(self()));
    auto host = superview();
    // Without a superview the picker is prepared but not shown.
    if (!host) return;
    plat::Rect f = poiView_->frame();
    poiView_->setFrame({f.x(), top, f.width(), f.height()});
    // The picker starts transparent and cross-dissolves in; setStartInput runs once the transition
    // completes.
    poiView_->setAlpha(0);
    host->addSubview(poiView_);
    auto poi = poiView_;
    plat::ViewAnimation::transition(
        poi, kPOIDuration, plat::animation::TransitionCrossDissolve, [poi] { poi->setPropertyWhenShowPOI(true); },
        [poi](bool) { poi->setStartInput(); });
}

void TKReservationView::closePOI() {
    auto poi = poiView_;
    if (!poi) return;
    plat::ViewAnimation::transition(
        poi, kPOIDuration, plat::animation::TransitionCrossDissolve, [poi] { poi->setPropertyWhenShowPOI(false); },
        [poi](bool) {
            if (poi->superview()) poi->removeFromSuperview();
        });
}

// The HUD goes on the address picker, so there is none without it; it covers the wait for a
// geocode.
void TKReservationView::showLoading() {
    if (!poiView_) return;
    loadingHUD_ = plat::ProgressHUD::showOn(poiView_, true);
    loadingHUD_->setLabelText("加载中");
}

void TKReservationView::hideLoading() {
    // With no HUD present, only the reset happens.
    if (loadingHUD_) loadingHUD_->hide(true);
    loadingHUD_.reset();
}

void TKReservationView::poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>& model, std::int32_t type) {
    // Only type 0 (start) and type 1 (destination) count; any other type or a null model is
    // ignored and the picker stays open.
    if (!model || (type != 0 && type != 1)) return;
    pickedPlace(model, type == 0);
}

void TKReservationView::pickedPlace(const std::shared_ptr<TKAddrRecommendModel>& model, bool start) {
    // The side's coordinates are cleared first, so every branch that closes without coordinates
    // leaves them absent rather than stale.
    auto order = TKGlobalSetting::sharedInstance()->preOrder();
    if (!order) {
        order = std::make_shared<TKPreOrderModel>();
        TKGlobalSetting::sharedInstance()->setPreOrder(order);
    }
    const auto setCoordinate = [&](std::optional<std::string> lat, std::optional<std::string> lng) {
        if (start) {
            order->setLatf(std::move(lat));
            order->setLngf(std::move(lng));
        } else {
            order->setLatt(std::move(lat));
            order->setLngt(std::move(lng));
        }
    };
    setCoordinate(std::nullopt, std::nullopt);
    setTitle(model->name(), start ? *btnStart_ : *btnEnd_, true);
    (start ? fromAddrRecommendModel_ : toAddrRecommendModel_) = model;
    // The place is stamped with the form's city id as text, e.g. "0" when no id was parsed.
    model->setCityID(std::to_string(cityIdx_));

    const std::int32_t source = model->addrRecommendSource();
    // Recommended places take their own coordinates without any range check.
    if (source == TKAddrSourceRecommend) {
        setCoordinate(model->lat(), model->lng());
        closePOI();
        return;
    }
    // A start typed by hand has no coordinates, so the destination does without them too.
    if (!start && fromAddrRecommendModel_ && fromAddrRecommendModel_->addrRecommendSource() == TKAddrSourceTypedText) {
        closePOI();
        return;
    }
    if (source == TKAddrSourceTypedText) {
        closePOI();
        return;
    }
    // Other sources keep their own coordinates only when both halves exceed 0.1; a lat of "0"
    // forces a geocode.
    if (hasValidCoordinate(*model)) {
        setCoordinate(model->lat(), model->lng());
        closePOI();
        return;
    }
    // The place's own city is used when valid, else the form's city name; the picker stays open
    // until a geocode callback closes it.
    const auto city = TKGlobal::isValidString(model->bmkCity()) ? model->bmkCity() : cityName_;
    (start ? startGeocode_ : endGeocode_)->geocodeWithKey(model->name(), city);
    showLoading();
}

void TKReservationView::geocodeSuccessWithSearch(TKGeocode& geocode, const std::optional<std::string>&,
                                                 TKCoordinate coor) {
    hideLoading();
    auto order = TKGlobalSetting::sharedInstance()->preOrder();
    // The ends are told apart by geocoder identity, and {:f} writes six decimals, e.g. 31.230416.
    // Without a pre-order nothing is written, but the picker still closes.
    if (order && &geocode == startGeocode_.get()) {
        order->setLatf(fmt::format("{:f}", coor.latitude));
        order->setLngf(fmt::format("{:f}", coor.longitude));
    } else if (order && &geocode == endGeocode_.get()) {
        order->setLatt(fmt::format("{:f}", coor.latitude));
        order->setLngt(fmt::format("{:f}", coor.longitude));
    }
    closePOI();
}

void TKReservationView::geocodeFailedWithSearch(TKGeocode&, const std::optional<std::string>&) {
    // On failure, that side's coordinates stay cleared from pickedPlace while its button keeps the
    // place name.
    hideLoading();
    closePOI();
}

// ---- send ----

void TKReservationView::tipViewSenderClicked(TKTipView&, int index) {
    TukAnalytics::event("g_click_confirm_send");
    auto setting = TKGlobalSetting::sharedInstance();
    // The tip amount for the slider index and the form's city name is stored globally before the
    // delegate is asked; setting->tip() below reads it back.
    setting->setTip(setting->getTipByIndex(index, cityName_));
    if (!setting->preOrder()) setting->setPreOrder(std::make_shared<TKPreOrderModel>());
    // The city index goes into the pre-order even when no delegate is set.
    setting->preOrder()->setCityIdx(cityIdx_);
    auto d = delegate_.lock();
    if (!d) return;
    const auto& from = fromAddrRecommendModel_;
    const auto& to = toAddrRecommendModel_;
    const std::optional<std::string> none;
    // dateTime_ is the raw picked value and dateTimePreOrderApiFormat_ is the day-word form built
    // in datePickerView; both stay absent until a time is picked.
    d->preDateTime(dateTime_, cityIdx_, from ? from->name() : none, from ? from->apiAddress() : none,
                   from ? from->uid() : none, from ? from->cotype() : 0, to ? to->name() : none,
                   to ? to->apiAddress() : none, to ? to->uid() : none, to ? to->cotype() : 0, setting->tip(),
                   dateTimePreOrderApiFormat_, cityName_);
}
