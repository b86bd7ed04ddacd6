/*
 * Runs the address picker: a search bar over a grouped table with four sections for search
 * results, suggestions or recommendations, nearby places and the city's pick history. requestAddr
 * or requestCityModel sets the type, delegate and city, starts the history read and asks for
 * recommendations. Typing asks for time-stamped suggestions, the search key or button runs a
 * search, and the TKApiAccess callbacks store each reply and reload the table. A pick is added to
 * history, logged through placeSearchLogWithSourceType and handed to the delegate. History is read
 * and written on the history worker through a shared draft, and an opening number keeps replies
 * for an earlier opening out.
 */
#include "Classes/MoreModules/View/TKPOIView.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/CharacterSet.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"

namespace {

const plat::Color kBackgroundColor = plat::Color::rgb(0xEE, 0xF0, 0xF0);
const plat::Color kOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);
constexpr float kBarHeight = 44;
constexpr float kTableTop = 48;
// The failure type that brings up the alert offering the typed address; every other failure type
// only removes the progress indicator.
constexpr int kSearchFailureType = 35;
constexpr const char* kMyPosition = "我的位置";

struct PickerLook {
    const char* placeholder;
    const char* icon;
};

// Placeholder and field icon for a picker type; any type not listed, 0 included, gets the start
// look.
PickerLook lookOf(std::int32_t type) {
    switch (type) {
        case 1: return {"输入目的地", "icon_nav_end"};
        case 2: return {"现在去哪儿", "icon_nav_end"};
        case 3: return {"输入家庭住址", "icon_home_gray"};
        case 4: return {"输入公司地址", "icon_company_gray"};
        case 5: return {"你现在在哪儿", "icon_nav_start"};
        default: return {"输入出发地", "icon_nav_start"};
    }
}

// The tag of a common address the guide of types 3 and 4 stands for.
const char* guideTagOf(std::int32_t type) {
    return type == 3 ? "家" : type == 4 ? "公司" : nullptr;
}

// A coordinate text as the report sends it; anything that is not a number reads as 0.
float coordinateOf(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    char* end = nullptr;
    const float value = std::strtof(text->c_str(), &end);
    // The whole text must parse: "39.9" gives 39.9, while "39.9N" gives 0 because strtof stops at
    // the N.
    return end && *end == '\0' ? value : 0.0f;
}

std::size_t countOf(const std::shared_ptr<TKAddrRecommendListModel>& list) {
    // A null list counts as empty, so the counting code needs no null check of its own.
    return list ? list->list().size() : 0;
}

// The entry at the row; null for a row beyond the list.
template <class List>
auto itemAt(const std::shared_ptr<List>& list, int row) -> std::remove_cvref_t<decltype(list->list().front())> {
    // A negative row is refused before the cast to size_t, where -1 would turn into a huge index.
    if (!list || row < 0 || static_cast<std::size_t>(row) >= list->list().size()) return nullptr;
    return list->list()[static_cast<std::size_t>(row)];
}

}  // namespace

bool TKPOIView::hasLetterOrDigit(const std::string& text) { return plat::containsAlphanumeric(text); }

std::shared_ptr<TKPOIView> TKPOIView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKPOIView>(Passkey{}, frame);
    // build and observe call self(), which needs the view already owned by a shared_ptr, so they
    // run here after make_shared and not in the constructor.
    v->build();
    v->observe();
    // The API object holds the view only weakly, so the view owning api_ makes no cycle.
    v->api_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(v));
    return v;
}

TKPOIView::TKPOIView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

TKPOIView::~TKPOIView() {
    // Retiring lets go of the history list off the main thread and zeroes the opening, so no
    // pending history reply matches this view.
    retireHistory();
    observers_.clear();
    if (progressHUD_) progressHUD_->removeFromSuperview();
    // Field, table and API delegates are cleared so none of them calls back into a view being
    // destroyed.
    if (tfAddr_) tfAddr_->setDelegate({});
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
    if (api_) api_->setDelegate({});
}

std::shared_ptr<TKPOIView> TKPOIView::self() {
    // Works only once the view is owned by a shared_ptr, which create ensures before calling
    // anything that uses it.
    return std::static_pointer_cast<TKPOIView>(shared_from_this());
}

void TKPOIView::build() {
    auto me = self();
    setBackgroundColor(kBackgroundColor);

    auto bar = plat::ImageView::create({0, 0, 320, kBarHeight});
    bar->setImage(plat::Image::named("mainmenu_navbar_bg"));
    bar->setUserInteractionEnabled(true);
    TKCommonView::setShadowForNavigaterBarView(*bar);
    addSubview(bar);

    auto back = plat::Button::create(plat::ButtonType::Custom, {0, 1.5f, 35, 41});
    back->setBackgroundImage(plat::Image::named("poi_back"));
    back->setBackgroundImage(plat::Image::named("poi_back_pressed"), plat::control::Highlighted);
    // The back button runs cancel, which closes the keyboard and tells the delegate.
    back->addTarget(me, &TKPOIView::cancel, plat::control::TouchUpInside);
    bar->addSubview(back);

    tfAddr_ = plat::TextField::create({35, 4, 215, 35});
    tfAddr_->setBackground(safeStretchableImageWithLeftCapWidth(plat::Image::named("poiview_input_box_bg"), 10, 10));
    auto left = plat::View::create({0, 0, 35, 25});
    fieldIcon_ = plat::ImageView::create({8, 1, 20, 25});
    left->addSubview(fieldIcon_);
    tfAddr_->setLeftView(left);
    tfAddr_->setLeftViewMode(plat::TextFieldViewMode::Always);
    tfAddr_->setClearButtonMode(plat::TextFieldViewMode::Always);
    tfAddr_->setReturnKeyType(plat::ReturnKeyType::Search);
    tfAddr_->setFont(plat::Font::system(15));
    tfAddr_->setDelegate(std::weak_ptr<plat::TextFieldDelegate>(me));
    bar->addSubview(tfAddr_);

    confirmButton_ = plat::Button::create(plat::ButtonType::Custom, {260, 5, 50, 33});
    confirmButton_->titleLabel()->setFont(plat::Font::system(14));
    confirmButton_->addTarget(me, &TKPOIView::confirmButtonClicked, plat::control::TouchUpInside);
    bar->addSubview(confirmButton_);
    setConfirmType(kConfirmTypeSearch);

    tableView_ = plat::TableView::create({}, plat::TableViewStyle::Grouped);
    // Every row is as tall: the table places a history of any length without asking row by row.
    tableView_->setRowHeight(50);
    tableView_->setBackgroundColor(kBackgroundColor);
    tableView_->setTableFooterView(plat::View::create({0, 0, 320, 10}));
    tableView_->tableFooterView()->setBackgroundColor(plat::Color::clear());
    tableView_->setDataSource(std::weak_ptr<plat::TableViewDataSource>(me));
    tableView_->setDelegate(std::weak_ptr<plat::TableViewDelegate>(me));
    // The table goes below the bar so the bar stays on top wherever the two overlap.
    insertSubviewBelow(tableView_, bar.get());
    // Sizes the table from the current frame and the last keyboard frame; the keyboard observers
    // call it again.
    placeTableView();

    guideImageView_ = plat::ImageView::create({0, kBarHeight + 10, 320, 154});
    guideImageView_->setImage(plat::Image::named("common_guide_tip"));
    guideImageView_->setHidden(true);
    addSubview(guideImageView_);

    poiSearchEmptyView_ = TKPoiSearchEmptyView::create({0, 150, 320, 160});
    poiSearchEmptyView_->setHidden(true);
    addSubview(poiSearchEmptyView_);
    // Uses the current type; requestAddr and requestCityModel call it again after they set a new
    // one.
    setPlaceholderAndIcon();
}

void TKPOIView::observe() {
    std::weak_ptr<TKPOIView> weak = self();
    auto& center = plat::NotificationCenter::defaultCenter();
    // Only its own field's changes: a picker an owner keeps would otherwise ask again for its
    // old text whenever any field changes, cancelling the suggestions of the picker in use.
    observers_.push_back(center.addObserver(plat::TextFieldTextDidChangeNotification, [weak](const plat::Notification& n) {
        auto v = weak.lock();
        if (v && plat::TextField::fromNotification(n) == v->tfAddr_) v->textFieldTextDidChange();
    }));
    observers_.push_back(center.addObserver(plat::KeyboardWillShowNotification, [weak](const plat::Notification& n) {
        if (auto v = weak.lock()) {
            // The keyboard's end frame is kept so that placeTableView can end the table at the
            // keyboard's top.
            v->lastKeyBoardFrame_ = plat::Application::keyboardFrameEnd(n);
            v->placeTableView();
        }
    }));
    observers_.push_back(center.addObserver(plat::KeyboardDidHideNotification, [weak](const plat::Notification&) {
        if (auto v = weak.lock()) {
            // An empty frame has zero height, so the table takes the full height again.
            v->lastKeyBoardFrame_ = {};
            v->placeTableView();
        }
    }));
}

void TKPOIView::placeTableView() {
    // With a 548-tall view and a 216-tall keyboard the table is 548 - 48 - 216 = 284 tall; max
    // keeps the height at 0 rather than negative on a short view.
    const float height = frame().height() - kTableTop - lastKeyBoardFrame_.height();
    tableView_->setFrame({0, kTableTop, frame().width(), std::max(0.0f, height)});
}

void TKPOIView::setPlaceholderAndIcon() {
    const PickerLook look = lookOf(apiAddressRecommendType_);
    tfAddr_->setPlaceholder(look.placeholder);
    fieldIcon_->setImage(plat::Image::named(look.icon));
    // Types with a guide tag (3 and 4) get a smaller icon frame; the else branch restores the
    // default frame for a picker reused with another type.
    if (guideTagOf(apiAddressRecommendType_)) {
        fieldIcon_->setFrame({11, 6, 15.5f, 13.5f});
    } else {
        fieldIcon_->setFrame({8, 1, 20, 25});
    }
}

// ---- opening ----

void TKPOIView::saveReverseGeoCodingModel(const std::shared_ptr<TKReverseGeoCodingModel>& model) {
    // The model is kept as returned by fileterUserSelect; the nearby-places section lists it while
    // the field is empty.
    reverseGeoCodingModel_ = TKReverseGeoCodingModel::fileterUserSelect(model);
}

void TKPOIView::clearPOI() {
    // Results, suggestions, history and the field are emptied and the button goes back to search;
    // history is retired rather than just dropped, so late worker replies for it are ignored.
    arrSuggest_.reset();
    suggestionResultKeyList_.reset();
    retireHistory();
    tfAddr_->setText("");
    setConfirmType(kConfirmTypeSearch);
}

void TKPOIView::requestAddr(const std::optional<std::string>& /*text*/, std::int32_t qtype,
                            std::weak_ptr<TKPOIViewDelegate> delegate) {
    clearPOI();
    delegate_ = std::move(delegate);
    apiAddressRecommendType_ = qtype;
    clearPOI();
    // History is read only where showsHistory allows; it arrives later from the worker.
    if (showsHistory()) readHistory();
    setPlaceholderAndIcon();
    tableView_->reloadData();
    // The guide check comes after the reload because it may hide the table again.
    applyGuideRule();
    requestRecommend();
}

void TKPOIView::requestCityModel(std::shared_ptr<TKCityModel> city, std::shared_ptr<TKAddrRecommendModel> fromAddressModel,
                                 std::shared_ptr<TKAddrRecommendModel> toAddrModel, std::optional<std::string> setupTime,
                                 std::int32_t qtype, std::weak_ptr<TKPOIViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    apiAddressRecommendType_ = qtype;
    cityModel_ = std::move(city);
    fromAddrRecommendModel_ = std::move(fromAddressModel);
    toAddrRecommendModel_ = std::move(toAddrModel);
    setupTime_ = std::move(setupTime);
    setPlaceholderAndIcon();
    clearPOI();
    // Here history is read only for types 0 to 2; pickers of other types opened this way show
    // none.
    if (qtype >= 0 && qtype <= 2) readHistory();
    tableView_->reloadData();
    requestRecommend();
}

void TKPOIView::warmUp() {
    // A process-wide flag makes the warm-up run at most once.
    static bool warmed = false;  // main thread only
    if (warmed) return;
    warmed = true;
    const auto& device = plat::Device::current();
    // The throwaway picker is never added to a window and is released when the function returns,
    // after one render with a single sample history row.
    auto picker = create({0, 0, static_cast<float>(device.screenWidth()), static_cast<float>(device.screenHeight()) - 20});
    picker->apiAddressRecommendType_ = kTypeDestination;
    picker->setPlaceholderAndIcon();
    auto place = std::make_shared<TKAddrRecommendModel>();
    place->setName(std::string("北京市朝阳区"));
    place->setAddress(std::string("北京市朝阳区建国门外大街1号"));
    picker->arrHistory_ = std::make_shared<TKAddrRecommendListModel>();
    picker->arrHistory_->list().push_back(place);
    picker->tableView_->reloadData();
    plat::render::renderView(*picker);
    // A long history takes a fresh worker most of a tenth of a second to read (its memory is new
    // to the process): not while the person waits for the list. Without one there is nothing to
    // read, and the worker's thread waits for the first history.
    if (TKFileUtil::hasSavedHistory()) TKFileUtil::onHistoryWorker([] { (void)TKFileUtil::historyEntries(); });
}

void TKPOIView::setPropertyWhenShowPOI(bool show) {
    // Hidden through alpha only: the view stays in the hierarchy and keeps its field, lists and
    // history.
    setAlpha(show ? 1.0f : 0.0f);
}

std::optional<std::string> TKPOIView::cityName() const {
    // Without a city model both the name and the ID are empty, which search calls and the history
    // read then receive.
    return cityModel_ ? cityModel_->name() : std::nullopt;
}

std::optional<std::string> TKPOIView::cityID() const {
    return cityModel_ ? cityModel_->ID() : std::nullopt;
}

void TKPOIView::requestRecommend() {
    // Maps the picker type to the type sent to the server: 0 to 2 unchanged, 3 becomes 4 and 4
    // becomes 5; any other type asks for no recommendations at all.
    int qtype = -1;
    switch (apiAddressRecommendType_) {
        case 0:
        case 1:
        case 2: qtype = apiAddressRecommendType_; break;
        case 3: qtype = 4; break;
        case 4: qtype = 5; break;
        default: return;
    }
    // Without a city the area is 0, and atoi also gives 0 for an ID that is not a number.
    const int area = std::atoi(cityID().value_or("0").c_str());
    api_->getAddrRecommendByArea(area, qtype, fromAddrRecommendModel_ ? fromAddrRecommendModel_->address() : std::nullopt,
                                 toAddrRecommendModel_ ? toAddrRecommendModel_->address() : std::nullopt, setupTime_);
}

// ---- the field and the button ----

void TKPOIView::setConfirmType(int type) {
    // The button's tag holds its mode, which textFieldTextDidChange and confirmInputKey read; the
    // early return skips reloading the images when the mode is already set.
    if (confirmButton_->tag() == type) return;
    confirmButton_->setTag(type);
    const bool search = type == kConfirmTypeSearch;
    confirmButton_->setTitle(search ? "搜索" : "确认");
    confirmButton_->setTitleColor(search ? kOrange : plat::Color::white());
    const char* normal = search ? "gray_button_normal" : "poi_confirm_button";
    const char* pressed = search ? "gray_button_pressed" : "poi_confirm_button_press";
    confirmButton_->setBackgroundImage(safeStretchableImageWithLeftCapWidth(plat::Image::named(normal), 10, 20));
    confirmButton_->setBackgroundImage(safeStretchableImageWithLeftCapWidth(plat::Image::named(pressed), 10, 20),
                                       plat::control::Highlighted);
}

bool TKPOIView::textFieldShouldChangeCharacters(plat::TextField&, plat::Range, const std::string& replacement) {
    // A deletion, where the replacement is empty, always passes; inserted text passes only if it
    // holds at least one letter or digit by the platform helper.
    return replacement.empty() || hasLetterOrDigit(replacement);
}

bool TKPOIView::textFieldShouldReturn(plat::TextField&) {
    // The search key passes no sender, so it never takes the confirm path, which needs the button
    // itself as sender.
    confirmInputKey(nullptr);
    return true;
}

void TKPOIView::textFieldTextDidChange() {
    const std::string text = tfAddr_->text();
    // Editing the text away from the last searched text turns a confirm button back to search, so
    // confirming needs a new search first.
    if (searchText_ != text && confirmButton_->tag() != kConfirmTypeSearch) setConfirmType(kConfirmTypeSearch);
    const std::string trimmed = ::trim(text);
    if (!trimmed.empty()) {
        plat::Date now = plat::Date::now();
        // Each request gets its own stamp, also within one tick of the clock.
        if (lastSuggesstionDate_ && now.seconds <= lastSuggesstionDate_->seconds)
            now.seconds = lastSuggesstionDate_->seconds + 0.001;
        lastSuggesstionDate_ = now;
        // The stamp travels with the request; tkApiAccessPlaceSuggestionModelDate shows only the
        // reply whose stamp equals the latest, so replies to older keystrokes are dropped.
        api_->placeSuggestionQuery(trimmed, cityName(), apiAddressRecommendType_ == 0, now);
    } else {
        // Blank text clears suggestions and results in place, without releasing the lists, and
        // sends no request.
        if (arrSuggest_) arrSuggest_->list().clear();
        if (suggestionResultKeyList_) suggestionResultKeyList_->list().clear();
        tableView_->reloadData();
    }
    // Checked on every change: typing into an empty home or company picker brings the table back
    // in place of the guide.
    applyGuideRule();
}

void TKPOIView::confirmInputKey(plat::Control* sender) {
    AudioManager::sharedInstance()->startPlayAudioFile("sfx_click");
    const std::string text = tfAddr_->text();
    // Only an empty field is refused with a prompt; text of spaces gets past here but sends no
    // search below.
    if (text.empty()) {
        endEditing(true);
        PromptCenter::sharedInstance()->addType(1, "请输入搜索的地址");
        return;
    }
    // Only the button in confirm mode takes the typed text as it is; keep holds the view alive
    // while the delegate may let go of it.
    if (sender == confirmButton_.get() && confirmButton_->tag() == kConfirmTypeConfirm) {
        auto keep = self();
        confirmCurrentInputContent();
        TukAnalytics::didEvent("tc_confirm_button");
        TukAnalytics::didEvent("tc_input_confirm");
        return;
    }
    // After a search the button offers confirm, so its next press takes the text unless the text
    // changes first.
    if (confirmButton_->tag() == kConfirmTypeSearch) setConfirmType(kConfirmTypeConfirm);
    searchText_ = text;
    // The old results are dropped before the search, so until the reply arrives the next reload
    // shows suggestions and history again.
    suggestionResultKeyList_.reset();
    showResult_ = true;
    const std::string trimmed = ::trim(text);
    if (!trimmed.empty()) {
        removeProgressHUD();
        // Any earlier indicator is removed first so only one is on screen; each server reply
        // removes it again.
        progressHUD_ = plat::ProgressHUD::showOn(self(), true);
        progressHUD_->setLabelText("搜索中");
        if (apiAddressRecommendType_ == 2) TukAnalytics::didEvent("tc_search");
        api_->placeSearchQuery(trimmed, cityName(), apiAddressRecommendType_ == 0);
    }
    endEditing(true);
}

void TKPOIView::cancel() {
    AudioManager::sharedInstance()->startPlayAudioFile("sfx_click");
    endEditing(true);
    if (auto d = delegate_.lock()) {
        // keep holds the view alive through poiCancel, in case the delegate releases the picker
        // there.
        auto keep = self();
        d->poiCancel(*this);
        isShowGuide_ = false;
    }
}

void TKPOIView::applyGuideRule() {
    // Only home and company pickers have a guide: it replaces the table while no address with that
    // tag is saved and the field is empty.
    const char* tag = guideTagOf(apiAddressRecommendType_);
    if (!tag) return;
    auto common = TKGlobalSetting::sharedInstance()->commonAddressModel();
    const bool saved = common && common->getNameByTag(std::string(tag));
    if (!saved && tfAddr_->text().empty()) {
        // isShowGuide_ lets the guide appear only once until cancel resets the flag; after that an
        // empty field keeps whatever is showing.
        if (isShowGuide_) return;
        tableView_->setHidden(true);
        guideImageView_->setHidden(false);
        isShowGuide_ = true;
    } else {
        tableView_->setHidden(false);
        guideImageView_->setHidden(true);
    }
}

void TKPOIView::removeProgressHUD() {
    if (!progressHUD_) return;
    // Hidden without animation and detached at once, so a new indicator can take its place right
    // away.
    progressHUD_->hide(false);
    progressHUD_->removeFromSuperview();
    progressHUD_.reset();
}

// ---- server replies ----

void TKPOIView::tkApiAccessPlaceSuggestionModelDate(TKApiAccess&, Ptr<TKAddrRecommendListModel> model,
                                                    const std::optional<plat::Date>& date) {
    // A reply whose stamp is not the latest request's is dropped; an error or an empty list keeps
    // the suggestions already shown.
    if (!date || !lastSuggesstionDate_ || date->seconds != lastSuggesstionDate_->seconds) return;
    if (!model || model->errorCode() != 0 || model->list().empty()) return;
    // Only type 0 filters the reply by the picker's city name.
    if (apiAddressRecommendType_ == 0) model->filterCity(cityName());
    arrSuggest_ = model;
    tableView_->reloadData();
}

void TKPOIView::tkApiAccessPlaceSearchModel(TKApiAccess&, Ptr<TKAddrRecommendListModel> model) {
    removeProgressHUD();
    // An error keeps the previous results and shows no offer.
    if (!model || model->errorCode() != 0) return;
    if (!model->list().empty()) {
        if (apiAddressRecommendType_ == 0) model->filterCity(cityName());
        suggestionResultKeyList_ = model;
    } else {
        TukAnalytics::event("addr_search_no_result");
        // A successful but empty search becomes a one-row offer of the searched text, marked by
        // its typed-text source, which the result section answers with the empty-search view.
        auto offer = std::make_shared<TKAddrRecommendModel>();
        offer->setName(searchText_);
        offer->setAddress(searchText_);
        offer->setBmkCity(cityName());
        offer->setAddrRecommendSource(TKAddrSourceTypedText);
        auto list = std::make_shared<TKAddrRecommendListModel>();
        list->list().push_back(offer);
        suggestionResultKeyList_ = list;
    }
    tableView_->reloadData();
}

void TKPOIView::tkApiAccessAddrRecommend(TKApiAccess&, Ptr<TKAddrRecommendListModel> model) {
    removeProgressHUD();
    // Recommendations and suggestions share arrSuggest_; an empty recommendation reply keeps what
    // is shown.
    if (!model || model->list().empty()) return;
    arrSuggest_ = model;
    tableView_->reloadData();
}

void TKPOIView::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int type) {
    removeProgressHUD();
    // The alert is shown only for the search failure type; the indicator goes for every failure.
    if (type == kSearchFailureType) {
        TKAlertView::showWithTitle("", "网络不给力，点击右上角\"确定\"可使用您输入的地址", {}, "我知道了", "");
    }
}

// ---- the table ----

bool TKPOIView::resultsShown() const {
    // Results replace suggestions and history only after a search, and only while they have rows.
    return showResult_ && countOf(suggestionResultKeyList_) > 0;
}

int TKPOIView::tableViewNumberOfRowsInSection(plat::TableView&, int section) {
    switch (section) {
        case kSectionResult: {
            // Counting the result section also sets the empty-search view, which shows only when
            // the first result is the typed-text offer.
            const bool offer = resultsShown() &&
                               suggestionResultKeyList_->list().front()->addrRecommendSource() == TKAddrSourceTypedText;
            poiSearchEmptyView_->setHidden(!offer);
            return resultsShown() ? static_cast<int>(countOf(suggestionResultKeyList_)) : 0;
        }
        case kSectionSuggest:
            return resultsShown() ? 0 : static_cast<int>(countOf(arrSuggest_));
        case kSectionReverseGeo:
            // Nearby places show only where showsReverseGeo allows, the field is empty and a
            // reverse-geocoding model is saved.
            if (!showsReverseGeo() || !tfAddr_->text().empty() || !reverseGeoCodingModel_) return 0;
            return static_cast<int>(reverseGeoCodingModel_->list().size());
        case kSectionHistory:
            return resultsShown() ? 0 : static_cast<int>(countOf(arrHistory_));
        default:
            return 0;
    }
}

plat::TableViewCellPtr TKPOIView::tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    // Every section uses this one cell type; the picker type is set before the model because
    // setModel's offer text reads it.
    auto cell = std::dynamic_pointer_cast<TKPOITableViewCell>(table.dequeueReusableCell(kCellIdentifier));
    if (!cell) cell = TKPOITableViewCell::create(kCellIdentifier);
    cell->setPoiViewType(apiAddressRecommendType_);
    switch (indexPath.section) {
        case kSectionResult: cell->setModel(itemAt(suggestionResultKeyList_, indexPath.row), false, false); break;
        case kSectionSuggest: cell->setModel(itemAt(arrSuggest_, indexPath.row), false, false); break;
        case kSectionReverseGeo: cell->setGeoCodingModel(itemAt(reverseGeoCodingModel_, indexPath.row)); break;
        case kSectionHistory: cell->setModel(itemAt(arrHistory_, indexPath.row), false, true); break;
        default: break;
    }
    return cell;
}

std::optional<float> TKPOIView::tableViewHeightForHeader(plat::TableView& table, int section) {
    // Asks for the section's row count, so an empty section gets a near-zero header and takes
    // almost no space.
    return tableViewNumberOfRowsInSection(table, section) > 0 ? 14.0f : 0.01f;
}

void TKPOIView::scrollViewWillBeginDragging(plat::ScrollView&) {
    // Dragging the list closes the keyboard.
    endEditing(true);
}

void TKPOIView::tableViewDidSelectRow(plat::TableView&, const plat::IndexPath& indexPath) {
    auto keep = self();
    endEditing(true);
    const int row = indexPath.row;
    std::shared_ptr<TKAddrRecommendModel> model;
    std::optional<std::string> sourceType, query;
    // isHand becomes "1" only for the typed-text offer; the report takes it as a string.
    std::string isHand = "0";
    switch (indexPath.section) {
        case kSectionResult:
            model = itemAt(suggestionResultKeyList_, row);
            if (!model) break;
            query = suggestionResultKeyList_->query();
            if (model->addrRecommendSource() == TKAddrSourceTypedText) {
                TukAnalytics::didEvent("tc_input_confirm");
                TukAnalytics::didEvent("tc_input_item");
                sourceType = "p_placesearchempty";
                isHand = "1";
            } else {
                sourceType = "p_placesearch";
            }
            break;
        case kSectionSuggest:
            if (apiAddressRecommendType_ == 2) TukAnalytics::didEvent("tc_suggestion");
            model = itemAt(arrSuggest_, row);
            if (!model) break;
            query = arrSuggest_->query();
            if (model->addrRecommendSource() == TKAddrSourceRecommend) sourceType = "p_addrrecomend";
            if (model->addrRecommendSource() == TKAddrSourceSuggestion) sourceType = "p_placesuggestion";
            break;
        case kSectionReverseGeo:
            // A nearby place is saved as the user's choice in the shared reverse-geocoding model,
            // then turned into an address model like the other sections' rows.
            if (auto entry = itemAt(reverseGeoCodingModel_, row)) {
                if (auto shared = TKGlobalSetting::sharedInstance()->getReverseGeoCodingModel())
                    shared->saveUserSelectModel(entry);
                model = TKAddrRecommendModel::parseDataFromGeoCodingModel(entry);
            }
            break;
        case kSectionHistory:
            model = itemAt(arrHistory_, row);
            if (model) sourceType = "history";
            break;
        default:
            break;
    }
    // Every pick, from any section, goes to history; addToHistory skips duplicates and the
    // own-position entry.
    if (model) addToHistory(model);

    TKCoordinate position;
    // Type 5 reports the own location, when valid, as the position; other types report the picked
    // place's coordinates; otherwise the position stays as default-constructed.
    if (apiAddressRecommendType_ == 5) {
        const TKCoordinate own = LocationService::sharedInstance()->coor();
        if (TKGlobal::isValidCoor2D(own.latitude, own.longitude)) position = own;
    } else if (model) {
        position = {coordinateOf(model->lat()), coordinateOf(model->lng())};
    }
    // The selected coordinates in the report are the pick's own, 0 where they are missing or not
    // numbers.
    const float selLat = model ? coordinateOf(model->lat()) : 0.0f;
    const float selLng = model ? coordinateOf(model->lng()) : 0.0f;
    // The report counts rows from 1, so the first row of a section goes out as 1.
    api_->placeSearchLogWithSourceType(sourceType, getOrderTypeForNotice(), query, tfAddr_->text(),
                                       static_cast<float>(position.latitude), static_cast<float>(position.longitude),
                                       selLat, selLng, getAddressTypeForNotice(),
                                       model ? model->name() : std::nullopt, model ? model->address() : std::nullopt,
                                       getOrderCityID(), model ? model->tag() : std::nullopt, getRunTimeForNotice(),
                                       row + 1, isHand);
    // The report goes out even when no model was found; only a found model reaches the delegate.
    if (!model) return;
    if (auto d = delegate_.lock()) d->poiView(*this, model, apiAddressRecommendType_);
}

// ---- picks, history and the report ----

struct TKPOIView::HistoryDraft {
    // Worker-side state of one opening's history: raw saved entries in file order, with a hash per
    // entry and a multiset of the same hashes for lookups. After readHistory hands it to the
    // worker, only worker tasks read or change it, except queued.
    std::vector<TKFileUtil::HistoryEntry> entries;
    std::vector<std::size_t> hashes;  // of entries, one for one
    std::unordered_multiset<std::size_t> keys;
    // The first entries are the file's own until the first write, which puts them as the
    // places write themselves: an opening that picks nothing makes no copy of the list.
    std::size_t asRead = 0;
    // Set when a pick added an entry the file does not have yet; a write clears it.
    bool unwritten = false;
    std::atomic<int> queued{0};  // picks handed over and not yet taken in

    void putAsPlacesWrite() {
        // Re-encodes each entry read from the file through the model, so the whole list is written
        // in one form; an entry that fails to parse stays raw.
        for (std::size_t i = 0; i < asRead; ++i)
            if (auto place = TKAddrRecommendModel::parseDataFromSavedData(*entries[i]))
                entries[i] = std::make_shared<const plat::Value>(place->toDict());
        asRead = 0;
    }
};

struct TKPOIView::LoadedHistory {
    // What the worker hands to the main thread: the parsed list for this city and the hashes of
    // its entries.
    std::shared_ptr<TKAddrRecommendListModel> list = std::make_shared<TKAddrRecommendListModel>();
    std::unordered_multiset<std::size_t> keys;
};

namespace {
std::uint64_t nextOpening() {
    // Each readHistory gets a new nonzero number; retireHistory sets 0, which no opening has, so
    // replies meant for a retired opening never match.
    static std::uint64_t count = 0;  // main thread only
    return ++count;
}
}  // namespace

void TKPOIView::readHistory() {
    // Retiring first invalidates the previous opening's pending load and its pick replies.
    retireHistory();
    // An empty list at once: picks made before the load lands go here, and installHistory merges
    // them.
    arrHistory_ = std::make_shared<TKAddrRecommendListModel>();
    auto draft = std::make_shared<HistoryDraft>();
    historyDraft_ = draft;
    const std::uint64_t opening = historyOpening_ = nextOpening();
    const auto city = cityID();
    std::weak_ptr<TKPOIView> weak = self();
    // The file is read (once, then kept) and parsed on the history's worker; the list shows
    // when it is in, and a pick before that works on what is shown.
    TKFileUtil::onHistoryWorker([weak, opening, draft, city] {
        auto loaded = std::make_shared<LoadedHistory>();
        const TKFileUtil::HistoryList saved = TKFileUtil::historyEntries();
        // Without a valid city nothing is loaded; entries of other cities or without a name and an
        // address are skipped.
        if (saved && TKGlobal::isValidString(city)) {
            auto& items = loaded->list->list();
            // Room for as many picks again, so that a pick never moves the list.
            items.reserve(2 * saved->size() + 16);
            for (const auto& element : *saved) {
                auto entry = TKAddrRecommendModel::parseDataFromSavedData(*element);
                if (!entry || !entry->name() || !entry->address()) continue;
                if (!TKGlobal::isValidString(entry->cityID()) || *entry->cityID() != *city) continue;
                items.push_back(entry);
                draft->entries.push_back(element);
                draft->hashes.push_back(entry->hash());
            }
        }
        // Every entry taken in so far is as the file had it; the first write re-encodes them
        // through putAsPlacesWrite.
        draft->asRead = draft->entries.size();
        draft->keys.insert(draft->hashes.begin(), draft->hashes.end());
        // The main thread gets its own copy of the keys; the draft's keys stay with the worker.
        loaded->keys = draft->keys;
        plat::performOnMain([weak, opening, loaded]() mutable {
            auto me = weak.lock();
            // Installed only if this view still has the same opening; a retired or reopened picker
            // drops the load.
            if (me && me->historyOpening_ == opening) me->installHistory(*loaded);
            else plat::runInBackground([loaded = std::move(loaded)] {});  // opened again since: not shown
        });
    });
}

void TKPOIView::installHistory(LoadedHistory& loaded) {
    auto& items = loaded.list->list();
    // As the worker takes them in: after the saved ones, those not among them.
    if (arrHistory_)
        for (const auto& picked : arrHistory_->list()) {
            // For example, with saved A and B and a pick C made while loading, the list becomes A,
            // B, C; a pick equal to A is not added twice.
            if (loaded.keys.find(picked->hash()) != loaded.keys.end()) continue;
            loaded.keys.insert(picked->hash());
            items.push_back(picked);
        }
    // Replaces the interim list, whose picks were copied over just before.
    arrHistory_ = std::move(loaded.list);
    historyKeys_ = std::move(loaded.keys);
    tableView_->reloadData();
}

void TKPOIView::addToHistory(const std::shared_ptr<TKAddrRecommendModel>& model) {
    // Nothing is recorded before readHistory has run or after the history is retired, and the
    // own-position entry never is.
    if (!arrHistory_ || !historyDraft_ || model->name() == std::optional<std::string>(kMyPosition)) return;
    const std::size_t hash = model->hash();
    // A pick already in the list by hash is ignored, so a picked history row stays where it is.
    if (historyKeys_.find(hash) != historyKeys_.end()) return;
    // The city is set before toDict, so the saved entry carries the city ID readHistory filters
    // on.
    model->setCityID(cityID());
    historyKeys_.insert(hash);
    arrHistory_->list().push_back(model);
    auto entry = std::make_shared<const plat::Value>(model->toDict());
    auto draft = historyDraft_;
    // Counted on the main thread before posting, so the worker knows more picks are still on the
    // way.
    ++draft->queued;
    std::weak_ptr<TKPOIView> weak = self();
    const std::uint64_t opening = historyOpening_;
    TKFileUtil::onHistoryWorker([draft, entry, hash, weak, opening] {
        // The worker checks its own keys as well, since the file may hold an entry the main thread
        // had not loaded yet.
        if (draft->keys.find(hash) == draft->keys.end()) {
            draft->keys.insert(hash);
            draft->entries.push_back(entry);
            draft->hashes.push_back(hash);
            draft->unwritten = true;
        }
        // Picks that come faster than the file is written share one write: the last one's.
        if (--draft->queued > 0 || !draft->unwritten) return;
        draft->unwritten = false;
        draft->putAsPlacesWrite();
        // The returned count is used as the number of oldest entries cut: their hashes and keys
        // leave the draft here, and the shown rows leave on the main thread.
        const std::size_t cut = TKFileUtil::writeHistoryOnWorker(draft->entries);
        if (!cut) return;
        // Erasing through the found iterator removes one copy of the hash, one per cut entry.
        for (std::size_t i = 0; i < cut; ++i) draft->keys.erase(draft->keys.find(draft->hashes[i]));
        draft->hashes.erase(draft->hashes.begin(), draft->hashes.begin() + static_cast<std::ptrdiff_t>(cut));
        plat::performOnMain([weak, opening, cut] {
            auto me = weak.lock();
            // Rows are dropped only if this view still has the opening the write belongs to.
            if (me && me->historyOpening_ == opening) me->dropOldestHistory(cut);
        });
    });
}

void TKPOIView::dropOldestHistory(std::size_t count) {
    if (!arrHistory_) return;
    auto& items = arrHistory_->list();
    // Clamped so that a count larger than the shown list cannot run past its end.
    count = std::min(count, items.size());
    for (std::size_t i = 0; i < count; ++i)
        if (auto key = historyKeys_.find(items[i]->hash()); key != historyKeys_.end()) historyKeys_.erase(key);
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(count));
    tableView_->reloadData();
}

void TKPOIView::retireHistory() {
    // A zero opening invalidates every pending reply of the old history.
    historyOpening_ = 0;
    if (arrHistory_ || !historyKeys_.empty()) {
        // A long list takes a while to let go of: not on the main thread.
        plat::runInBackground([list = std::move(arrHistory_), keys = std::move(historyKeys_)]() mutable {
            list.reset();
            keys.clear();
        });
        arrHistory_.reset();
        historyKeys_.clear();
    }
    // The last main-thread reference to the draft goes to the worker with this task, so the draft
    // is freed there or by a worker task still holding it.
    if (historyDraft_) TKFileUtil::onHistoryWorker([draft = std::move(historyDraft_)]() mutable { draft.reset(); });
    historyDraft_.reset();
}

void TKPOIView::confirmCurrentInputContent() {
    const std::string text = tfAddr_->text();
    // Empty text does nothing; confirmInputKey refuses it with a prompt before getting here.
    if (text.empty()) return;
    auto keep = self();
    auto model = std::make_shared<TKAddrRecommendModel>();
    model->setName(text);
    model->setAddress(text);
    model->setBmkCity(cityName());

    TKCoordinate position;
    if (apiAddressRecommendType_ == 5) {
        const TKCoordinate own = LocationService::sharedInstance()->coor();
        if (TKGlobal::isValidCoor2D(own.latitude, own.longitude)) position = own;
    }
    // Logged as a confirmed typed text: query, input, name and address are all the text, the
    // selected coordinates are 0, the row is -1 and isHand is "1".
    api_->placeSearchLogWithSourceType("p_placecomfirm", getOrderTypeForNotice(), text, text,
                                       static_cast<float>(position.latitude), static_cast<float>(position.longitude),
                                       0, 0, getAddressTypeForNotice(), text, text, getOrderCityID(), std::string(),
                                       getRunTimeForNotice(), -1, std::string("1"));
    // The delegate gets a model whose name and address are the text, with the picker's city name
    // and no coordinates.
    if (auto d = delegate_.lock()) d->poiView(*this, model, apiAddressRecommendType_);
}

std::int32_t TKPOIView::getOrderTypeForNotice() const {
    // Order type for the report: types 0 and 1 give 1, type 5 gives 2, every other type 0.
    switch (apiAddressRecommendType_) {
        case 0:
        case 1: return 1;
        case 5: return 2;
        default: return 0;
    }
}

std::int32_t TKPOIView::getAddressTypeForNotice() const {
    // Address kind for the report: 0 for types 0 and 5, 1 for all others.
    return apiAddressRecommendType_ == 0 || apiAddressRecommendType_ == 5 ? 0 : 1;
}

std::optional<std::string> TKPOIView::getOrderCityID() const {
    // Types 0 and 1 report the picker's city, types 2, 5 and 6 the city of the current location
    // from global settings, others none.
    switch (apiAddressRecommendType_) {
        case 0:
        case 1: return cityID();
        case 2:
        case 5:
        case 6:
            if (auto city = TKGlobalSetting::sharedInstance()->getLocationCurrentCityModel()) return city->ID();
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::optional<std::string> TKPOIView::getRunTimeForNotice() const {
    // Types 0 and 1 report the time stored with the pre-order, or none without one; every other
    // type reports the current time as text.
    if (apiAddressRecommendType_ == 0 || apiAddressRecommendType_ == 1) {
        auto preOrder = TKGlobalSetting::sharedInstance()->preOrder();
        return preOrder ? preOrder->time() : std::nullopt;
    }
    return dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now());
}
