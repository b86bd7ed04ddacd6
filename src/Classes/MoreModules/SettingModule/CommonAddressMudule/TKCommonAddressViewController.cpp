/*
 * Lets the passenger set a home and a company address, shown as two table rows, chosen through a
 * search picker, kept in the shared setting's common-address list and uploaded to the server. On
 * load it creates the picker and the API access and asks the server for its list. Selecting a row
 * opens the picker, and its choice is tagged, saved on the phone and uploaded. When the place
 * lacks a coordinate, a geocode lookup by address runs, and either of its callbacks finds the
 * local entry by address text and uploads it again. Error replies share one alert box guarded by
 * showDialog_, and leaving the screen detaches the delegates.
 */
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressViewController.h"

#include <cstdio>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKEditAddrModel.h"
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressCell.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"

namespace {

const plat::Color kScreenBackground = plat::Color::rgb(0xEE, 0xF0, 0xF0);
constexpr const char* kHomeTag = "家";
constexpr const char* kCompanyTag = "公司";
constexpr const char* kNoReplyText = "联网失败";

// One entry per table row, index 0 home and index 1 company; tableViewCellForRow and
// tableViewDidSelectRow index kRows directly after rejecting rows outside 0..1.
struct Row {
    const char* tag;
    const char* placeholder;
    const char* savedIcon;
    const char* emptyIcon;
    int pickerType;
};
constexpr Row kRows[] = {
    {kHomeTag, "输入家庭住址", "icon_home_orange", "icon_home_gray", TKPOIView::kTypeHome},
    {kCompanyTag, "输入公司地址", "icon_company_orange", "icon_company_gray", TKPOIView::kTypeCompany},
};

// __FILE__ expands here, so every entry names this file, together with the caller's function and
// line.
void savedLog(const std::string& text, const char* function, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, function, line, 0, true);
}

void clickSound() { AudioManager::sharedInstance()->startPlayAudioFile("sfx_click"); }

// A missing coordinate is parsed as an empty string.
float coordinateOf(const std::optional<std::string>& text) { return textFloatValue(text.value_or("")); }

// Creates and stores an empty list when none exists, so callers that add or save never see null;
// tableViewCellForRow and addressWithAddr read the list without creating it.
std::shared_ptr<TKAddressListModel> commonAddresses() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto list = setting->commonAddressModel();
    if (!list) {
        list = std::make_shared<TKAddressListModel>();
        setting->setCommonAddressModel(list);
    }
    return list;
}

}  // namespace

std::shared_ptr<TKCommonAddressViewController> TKCommonAddressViewController::create() {
    auto screen = std::make_shared<TKCommonAddressViewController>(Passkey{});
    screen->setTitle("常用地址");
    screen->navigationItem().setTitle("常用地址");
    screen->setEdgesForExtendedLayout(plat::rect_edge::None);
    return screen;
}

// Delegates are cleared before release so a pending geocode, picker or API callback cannot reach
// this screen; the picker may sit in the navigation controller's view, which can outlive the
// screen, so it is removed from there.
TKCommonAddressViewController::~TKCommonAddressViewController() {
    if (mapSearch_) mapSearch_->setDelegate({});
    mapSearch_.reset();
    if (poiView_) {
        poiView_->setDelegate({});
        if (poiView_->superview()) poiView_->removeFromSuperview();
    }
    poiView_.reset();
    if (api_) api_->setDelegate({});
    api_.reset();
}

std::shared_ptr<TKCommonAddressViewController> TKCommonAddressViewController::self() {
    return std::static_pointer_cast<TKCommonAddressViewController>(shared_from_this());
}

void TKCommonAddressViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    auto background = plat::View::create(view()->bounds());
    background->setBackgroundColor(kScreenBackground);
    if (auto table = tableView()) table->setBackgroundView(background);
    view()->setBackgroundColor(kScreenBackground);

    auto& device = plat::Device::current();
    // On 7.0 and later the picker starts 20 points down, so a 568-high screen gives a picker 548
    // high at y 20.
    const float top = device.systemVersionNumber() >= 7.0 ? 20.0f : 0.0f;
    const auto height = static_cast<float>(device.screenHeight());
    poiView_ = TKPOIView::create({0, top, static_cast<float>(device.screenWidth()), height - top});

    // The API access gets only a weak reference to the screen; the reply to this list request
    // arrives in tkApiAccessGetAddrListModel.
    api_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self()));
    api_->getAddrListByToken(TKGlobalSetting::sharedInstance()->getPassengerUserToken());
}

void TKCommonAddressViewController::backClicked(plat::Control& sender) {
    auto nav = navigationController();
    // A single controller on the stack means this screen was presented modally, so the whole
    // navigation controller is dismissed; otherwise the base class handles back.
    if (nav && nav->viewControllers().size() == 1) {
        clickSound();
        beginLeaving();
        nav->dismissViewController(true);
        return;
    }
    TKPushedMoreBaseViewController::backClicked(sender);
}

// The uploads under way still reach the server and the addresses stay saved on the phone; what
// the server answers reaches no screen that has gone, whichever moment of the slide it lands.
void TKCommonAddressViewController::didBeginLeaving() {
    // Once api_ is null, restCommonDisplayName and upload return at once, so no new upload starts
    // from this screen.
    if (api_) api_->setDelegate({});
    api_.reset();
    if (mapSearch_) mapSearch_->setDelegate({});
    removeProgressHUD();
}

// ---- the table ----

plat::TableViewCellPtr TKCommonAddressViewController::tableViewCellForRow(plat::TableView& table,
                                                                          const plat::IndexPath& indexPath) {
    // The dequeued cell may be null or another cell class; either way a new common-address cell is
    // made.
    auto cell = std::dynamic_pointer_cast<TKCommonAddressCell>(table.dequeueReusableCell(TKCommonAddressCell::kReuseIdentifier));
    if (!cell) cell = TKCommonAddressCell::create();
    if (indexPath.row < 0 || indexPath.row > 1) return cell;
    const Row& row = kRows[indexPath.row];
    auto list = TKGlobalSetting::sharedInstance()->commonAddressModel();
    // No list or no entry saved under this row's tag gives the grey placeholder.
    auto saved = list ? list->getNameByTag(std::string(row.tag)) : nullptr;
    if (saved) cell->setModel(saved, TKGlobal::imageNamed(row.savedIcon));
    else cell->setPlaceHolder(std::string(row.placeholder), TKGlobal::imageNamed(row.emptyIcon));
    return cell;
}

void TKCommonAddressViewController::tableViewDidSelectRow(plat::TableView&, const plat::IndexPath& indexPath) {
    // Does nothing before viewDidLoad has made the picker.
    if (indexPath.row < 0 || indexPath.row > 1 || !poiView_) return;
    clickSound();
    poiView_->setCityModel(TKGlobalSetting::sharedInstance()->getLocationCurrentCityModel());
    // The picker reports its choice back with this same type in poiView, which uses it to pick the
    // tag.
    poiView_->requestAddr(std::string(), kRows[indexPath.row].pickerType, std::weak_ptr<TKPOIViewDelegate>(self()));
    showPoiview();
}

// ---- the picker ----

void TKCommonAddressViewController::showPoiview() {
    auto nav = navigationController();
    // Over the navigation controller's view the picker also covers the navigation bar.
    plat::ViewPtr host = nav ? nav->view() : view();
    if (!host) return;
    host->addSubview(poiView_);
    poiView_->setAlpha(0);
    std::weak_ptr<TKPOIView> weakPicker = poiView_;
    std::weak_ptr<plat::TableView> weakTable = tableView();
    // The blocks capture weak pointers so they neither keep the picker or table alive nor touch
    // them once gone; input starts only after the fade completes.
    plat::ViewAnimation::transition(poiView_, kPickerTransition, plat::animation::TransitionCrossDissolve,
                                    [weakPicker, weakTable] {
        if (auto picker = weakPicker.lock()) picker->setPropertyWhenShowPOI(true);
        if (auto table = weakTable.lock()) table->setAlpha(0);
    }, [weakPicker](bool) {
        if (auto picker = weakPicker.lock()) picker->setStartInput();
    });
}

void TKCommonAddressViewController::hidePoiview() {
    if (!poiView_) return;
    std::weak_ptr<TKPOIView> weakPicker = poiView_;
    std::weak_ptr<plat::TableView> weakTable = tableView();
    plat::ViewAnimation::transition(poiView_, kPickerTransition,
                                    plat::animation::TransitionCrossDissolve | plat::animation::CurveEaseIn,
                                    [weakPicker, weakTable] {
        if (auto picker = weakPicker.lock()) picker->setPropertyWhenShowPOI(false);
        if (auto table = weakTable.lock()) table->setAlpha(1);
    }, [weakPicker](bool) {
        // The view leaves the hierarchy, but poiView_ keeps it for the next pick.
        if (auto picker = weakPicker.lock(); picker && picker->superview()) picker->removeFromSuperview();
    });
}

void TKCommonAddressViewController::poiCancel(TKPOIView&) { hidePoiview(); }

void TKCommonAddressViewController::poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>& model,
                                            std::int32_t type) {
    // The picker closes in every case; a missing or invalid address only reloads the table.
    hidePoiview();
    if (!model || !TKGlobal::isValidString(model->displayAddress())) {
        if (auto table = tableView()) table->reloadData();
        return;
    }
    // Any other type keeps the tag the model already has.
    if (type == TKPOIView::kTypeHome) model->setTag(std::string(kHomeTag));
    if (type == TKPOIView::kTypeCompany) model->setTag(std::string(kCompanyTag));
    const TKCoordinate coor{coordinateOf(model->lat()), coordinateOf(model->lng())};
    // A value under 0.1 counts as missing. Latitude "39.9" with no longitude: only one is missing,
    // so the entry uploads now with longitude 0 and the geocode uploads it again; with both
    // missing, only the geocode callbacks upload.
    const bool latMissing = coor.latitude < 0.1, lngMissing = coor.longitude < 0.1;
    auto entry = TKAddressModel::parseDataFromAddrRecommendModel(model, model->tag());
    auto list = commonAddresses();
    // The entry is saved on the phone before any lookup or upload, so it survives a failed
    // request.
    list->addAddrRecommendModel(entry);
    list->saveCommonAddressData();
    if (latMissing || lngMissing) {
        // The geocoder is made once and reused for every later lookup.
        if (!mapSearch_) {
            mapSearch_ = TKGeocode::create();
            mapSearch_->setDelegate(std::weak_ptr<TKGeocodeDelegate>(self()));
        }
        // Results come back keyed by this address text, which addressWithAddr matches against the
        // saved list.
        mapSearch_->geocodeWithKey(entry->addr(), TKGlobalSetting::sharedInstance()->getCurrentCity());
    }
    restCommonDisplayName(entry->displayName(), entry->addr(), entry->cotype(), entry->uid(), entry->cityid(), type,
                          coor, latMissing && lngMissing);
    if (auto table = tableView()) table->reloadData();
}

// ---- uploads ----

void TKCommonAddressViewController::restCommonDisplayName(const std::optional<std::string>& displayName,
                                                          const std::optional<std::string>& addr, int coType,
                                                          const std::optional<std::string>& uid,
                                                          const std::optional<std::string>& cityID, int type,
                                                          TKCoordinate coor, bool source) {
    // source is true only when both coordinates are missing, leaving the upload to the geocode
    // callbacks; any type other than home or company is not uploaded.
    if (source || (type != TKPOIView::kTypeHome && type != TKPOIView::kTypeCompany) || !api_) return;
    const char* name = type == TKPOIView::kTypeHome ? kHomeTag : kCompanyTag;
    api_->editAddrByToken(TKGlobalSetting::sharedInstance()->getPassengerUserToken(), std::string(name), displayName,
                          addr, coor, coType, uid, cityID);
}

void TKCommonAddressViewController::upload(const TKAddressModel& address) {
    if (!api_) return;
    // Sends the entry's own tag and stored coordinates, so after a geocode it carries the
    // looked-up position.
    api_->editAddrByToken(TKGlobalSetting::sharedInstance()->getPassengerUserToken(), address.tag(),
                          address.displayName(), address.addr(), TKCoordinate{address.lat(), address.lng()},
                          address.cotype(), address.uid(), address.cityid());
}

std::shared_ptr<TKAddressModel> TKCommonAddressViewController::addressWithAddr(const std::optional<std::string>& key) {
    auto list = TKGlobalSetting::sharedInstance()->commonAddressModel();
    if (!list || !key) return nullptr;
    // The first entry with equal address text wins; a second entry with the same text never gets
    // the coordinate.
    for (const auto& entry : list->list())
        if (entry && entry->addr() == key) return entry;
    return nullptr;
}

void TKCommonAddressViewController::geocodeSuccessWithSearch(TKGeocode&, const std::optional<std::string>& key,
                                                             TKCoordinate coor) {
    // snprintf cuts the line at 511 characters, so a very long key is only shortened in the log.
    char text[512];
    std::snprintf(text, sizeof text, "search=%s,key=%s,latitude=%f,longitude=%f", "TKGeocode",
                  key.value_or("(null)").c_str(), coor.latitude, coor.longitude);
    savedLog(text, __func__, __LINE__);
    auto address = addressWithAddr(key);
    if (!address) return;
    // Coordinates are narrowed to float for storage.
    address->setLat(static_cast<float>(coor.latitude));
    address->setLng(static_cast<float>(coor.longitude));
    upload(*address);
    commonAddresses()->saveCommonAddressData();
}

// The address still goes up, without a coordinate.
void TKCommonAddressViewController::geocodeFailedWithSearch(TKGeocode&, const std::optional<std::string>& key) {
    // The entry still holds whatever coordinates came from the pick, possibly 0.
    savedLog("geocodeFailed", __func__, __LINE__);
    auto address = addressWithAddr(key);
    if (!address) return;
    upload(*address);
    commonAddresses()->saveCommonAddressData();
}

// ---- replies ----

void TKCommonAddressViewController::tkApiAccessGetAddrListModel(TKApiAccess&,
                                                                const std::shared_ptr<TKAddressListModel>& model) {
    removeProgressHUD();
    // A reply that is not an object is no list: merging it would upload every local entry again.
    if (!model) return;
    if (model->errorCode() != 0) {
        // This box has no delegate and leaves showDialog_ alone.
        TKAlertView::showWithTitle(std::string(), model->errorMsg(), {}, std::nullopt, std::nullopt);
        return;
    }
    TKGlobalSetting::sharedInstance()->updateAddressList(model);
    if (auto table = tableView()) table->reloadData();
}

void TKCommonAddressViewController::tkApiAccessEditAddrModel(TKApiAccess&, const std::shared_ptr<TKEditAddrModel>& model) {
    removeProgressHUD();
    // Success needs a zero error code and a tag; a success without an address returns with no
    // reload and no alert.
    if (model && model->errorCode() == 0 && model->tag()) {
        if (!model->address()) return;
        auto list = commonAddresses();
        for (const auto& entry : list->list()) {
            // The reply's tag is matched against each entry's name, and only the first match is
            // updated.
            if (entry && entry->name() == model->tag()) {
                entry->setAddr(model->address());
                break;
            }
        }
        list->saveCommonAddressData();
        if (auto table = tableView()) table->reloadData();
        return;
    }
    // A null reply, a nonzero error code or a missing tag all end here.
    showError(model);
}

void TKCommonAddressViewController::showError(const std::shared_ptr<TKRequestModel>& model) {
    // A null reply is logged as code 0 with "(null)".
    const int code = model ? model->errorCode() : 0;
    const auto message = model ? model->errorMsg() : std::nullopt;
    savedLog(std::to_string(code) + "," + message.value_or("(null)"), __func__, __LINE__);
    // While one of this screen's boxes is showing, later errors are only logged.
    if (showDialog_) return;
    // A reply that could not be read carries no message, and a box with neither title nor
    // message tells the passenger nothing: it says the saving failed instead.
    const std::optional<std::string> shown = model ? message : std::optional<std::string>(kNoReplyText);
    // Only a box of this screen holds the flag: one refused because another shows would
    // otherwise silence every later error.
    showDialog_ = TKAlertView::showWithTitle(std::string(), shown, std::weak_ptr<TKAlertViewDelegate>(self()),
                                             std::nullopt, std::nullopt);
    if (showDialog_) TKAlertView::setEscapeIndex(0);
}

std::optional<bool> TKCommonAddressViewController::alertViewClickedIndex(int) {
    // Any button clears the flag so the next error can be shown.
    showDialog_ = false;
    return true;
}

void TKCommonAddressViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&,
                                                                     int) {
    // A transport failure only removes the progress indicator: no alert, and showDialog_ is
    // untouched.
    removeProgressHUD();
}
