// The home page's address picker: text calls to a typed or picked destination, the home and
// company addresses set on the way to a slide call, and the corrections of the passenger's own
// address and of a recorded order's start. The page acts only once the picker has closed.
#include "Classes/MainMenuModule/TKMainMenuViewController.h"

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr double kPickerTransition = 0.4;
constexpr const char* kFetchingAddress = "获取中";

// A coordinate reading below 0.1, for example 0.05, counts as not set, so the saved address is
// sent to geocoding.
bool belowValid(const std::optional<std::string>& coordinate) {
    return textFloatValue(coordinate.value_or("")) < 0.1f;
}

}  // namespace

// Outside a service city only the alert shows. Otherwise the last order id and the real-time
// parameters are cleared first, so the picker starts a new order.
void TKMainMenuViewController::textButtonClicked() {
    TukAnalytics::event("btn_txt_call");
    TukAnalytics::didEvent("tc_call_now");
    auto setting = TKGlobalSetting::sharedInstance();
    if (!setting->isInServiceCity()) {
        TKAlertView::showOutOfServiceError();
        return;
    }
    setting->saveOrderOid(std::nullopt);
    setting->resetRealTimeOrderParam();
    createPoiView(TKPOIView::kTypeDestination);
}

void TKMainMenuViewController::modifyAddressClicked() {
    shouldRefreshLocation_ = true;
    createPoiView(TKPOIView::kTypeOwnAddress);
}

void TKMainMenuViewController::modifyRecordTextClicked() {
    shouldRefreshRecordText_ = true;
    createPoiView(TKPOIView::kTypeRecordedStart);
}

// Opening the picker first ends any guide and drops an earlier picker still on screen; a new
// picker is made for each call.
void TKMainMenuViewController::createPoiView(int type) {
    if (guideView_) guideFinish();
    if (poiView_ && poiView_->superview()) poiView_->removeFromSuperview();
    auto setting = TKGlobalSetting::sharedInstance();
    auto& device = plat::Device::current();
    const auto height = static_cast<float>(device.screenHeight());
    // The picker is built just below the screen; for a screen 568 high, its frame starts at y 568
    // with a height of 548.
    poiView_ = TKPOIView::create({0, height, 320, height - 20});
    poiView_->setCityModel(setting->getLocationCurrentCityModel());
    const std::weak_ptr<TKPOIViewDelegate> delegate = self();
    // The destination picker is seeded with the current address and the current time; the other
    // types start from the reverse-geocoded address.
    if (type == TKPOIView::kTypeDestination) {
        auto from = std::make_shared<TKAddrRecommendModel>();
        from->setAddress(setting->getCurrentAddress());
        poiView_->requestCityModel(poiView_->cityModel(), from, nullptr,
                                   dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now()), type, delegate);
    } else {
        poiView_->saveReverseGeoCodingModel(setting->getReverseGeoCodingModel());
        poiView_->requestAddr(std::string(), type, delegate);
    }
    // Without a superview, the picker is still created and its request sent, but it is never
    // shown.
    if (!superView()) return;
    superView()->addSubview(poiView_);
    poiView_->setFrame({0, device.systemVersionNumber() >= 7.0 ? 20.0f : 0.0f, 320, height - 20});
    poiView_->setAlpha(0);
    // The animation blocks hold the picker only weakly, so a picker replaced during the 0.4 s fade
    // is not touched.
    std::weak_ptr<TKPOIView> weak = poiView_;
    plat::ViewAnimation::transition(poiView_, kPickerTransition, plat::animation::TransitionCrossDissolve,
                                    plat::weakCall(weak, [](auto& picker) { picker.setPropertyWhenShowPOI(true); }),
                                    plat::weakCall(weak, [](auto& picker, bool) { picker.setStartInput(); }));
}

void TKMainMenuViewController::poiView(TKPOIView&, const std::shared_ptr<TKAddrRecommendModel>& model, int type) {
    auto setting = TKGlobalSetting::sharedInstance();
    // Picks of the destination, home or company type set a flag for after the close; any other
    // type in that range is treated as the company.
    if (model && type >= TKPOIView::kTypeDestination && type <= TKPOIView::kTypeCompany) {
        if (type == TKPOIView::kTypeDestination) {
            textEndAddress_ = model;
            setting->setTUid(model->uid());
            setting->setTCoType(model->cotype());
            shouldGoToTextEnd_ = true;
        } else if (type == TKPOIView::kTypeHome) {
            model->setTag(std::string(kHomeTag));
            shouldGoHome_ = true;
        } else {
            model->setTag(std::string(kCompanyTag));
            shouldGoToCompany_ = true;
        }
        auto address = TKAddressModel::parseDataFromAddrRecommendModel(model, model->tag());
        // Home and company picks go into the shared common-address list, which is created if none
        // exists, and are saved locally at once.
        if (shouldGoHome_ || shouldGoToCompany_) {
            auto list = setting->commonAddressModel();
            if (!list) {
                list = std::make_shared<TKAddressListModel>();
                setting->setCommonAddressModel(list);
            }
            list->addAddrRecommendModel(address);
            setting->setTUid(model->uid());
            setting->setTCoType(model->cotype());
            list->saveCommonAddressData();
            // When the pick has no usable latitude or longitude, the address is geocoded first;
            // the list sync then waits for onGetGeoCodeResult.
            if (belowValid(model->lat()) || belowValid(model->lng())) {
                if (!mapSearch_) mapSearch_ = plat::RouteSearch::create();
                mapSearch_->setDelegate(std::weak_ptr<plat::RouteSearchDelegate>(self()));
                // An empty address is not searched; the next list sync uploads it as it is.
                if (!mapSearch_->geocode(address->addr().value_or(""), setting->getCurrentCity()))
                    setting->tryGetAddreList();
            } else {
                setting->tryGetAddreList();
            }
        } else {
            setting->tryGetAddreList();
        }
    } else if (model && (type == TKPOIView::kTypeOwnAddress || type == TKPOIView::kTypeRecordedStart)) {
        auto entry = std::make_shared<TKGeoCodingModel>();
        entry->setDisplayname(model->name());
        entry->setAddress(model->displayAddress());
        entry->setUid(model->uid());
        entry->setCotype(model->cotype());
        entry->setLat(model->lat());
        entry->setLng(model->lng());
        auto current = setting->getReverseGeoCodingModel();
        if (!current) {
            // No address known yet: the passenger's choice becomes the address.
            current = std::make_shared<TKReverseGeoCodingModel>();
            current->setCity(setting->getCurrentCity());
            current->list().push_back(entry);
            setting->setCurrentAddress(current);
            setting->setCurrentDisplayAddress(current);
        }
        current->saveUserSelectModel(entry);
        setting->saveCurrentAddressUid(model->uid(), model->cotype());
        if (type == TKPOIView::kTypeOwnAddress) shouldRefreshLocation_ = true;
        else shouldRefreshRecordText_ = true;
    }
    // Every pick closes the picker, including a null model, which sets no flag.
    hidePoiView();
}

void TKMainMenuViewController::poiCancel(TKPOIView& view) {
    // Only cancelling a destination pick is counted in analytics.
    if (view.apiAddressRecommendType() == TKPOIView::kTypeDestination) TukAnalytics::didEvent("tc_cancel");
    hidePoiView();
}

// The local copy keeps the picker alive until the fade ends, even if poiView_ has been replaced by
// then.
void TKMainMenuViewController::hidePoiView() {
    auto picker = poiView_;
    if (!picker) return;
    std::weak_ptr<TKMainMenuViewController> weak = self();
    plat::ViewAnimation::transition(picker, kPickerTransition, plat::animation::TransitionCrossDissolve, [picker] {
        picker->setPropertyWhenShowPOI(false);
    }, [weak, picker](bool) {
        if (picker->superview()) picker->removeFromSuperview();
        auto page = weak.lock();
        if (!page) return;
        // poiView_ is cleared only if it still holds this picker, so a picker opened during the
        // fade stays. If the page is gone, no pick is acted on.
        if (page->poiView_ == picker) page->poiView_.reset();
        page->actAfterPick();
    });
}

// One flag per pick; without one (the passenger went back) nothing happens.
void TKMainMenuViewController::actAfterPick() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto saved = [&](const char* tag) {
        auto list = setting->commonAddressModel();
        return list ? list->getNameByTag(std::string(tag)) : nullptr;
    };
    // Flags are checked in this order, and only the first one set is cleared and acted on per
    // close.
    if (shouldGoHome_) {
        shouldGoHome_ = false;
        // The saved address is looked up by its tag and is null when there is no common-address
        // list.
        pushRealTimeOrderViewController(saved(kHomeTag), false, true);
    } else if (shouldGoToCompany_) {
        shouldGoToCompany_ = false;
        pushRealTimeOrderViewController(saved(kCompanyTag), false, true);
    } else if (shouldGoToTextEnd_) {
        shouldGoToTextEnd_ = false;
        // The text call gets a new address model holding the picked place's display address and
        // name; it stays empty if no destination was kept.
        auto destination = std::make_shared<TKAddressModel>();
        if (textEndAddress_) {
            destination->setAddr(textEndAddress_->displayAddress());
            destination->setDisplayName(textEndAddress_->name());
        }
        pushRealTimeOrderViewController(destination, true, false);
    } else if (shouldRefreshLocation_) {
        shouldRefreshLocation_ = false;
        TKMapViewManager::sharedInstance()->updateUserLocation();
    } else if (shouldRefreshRecordText_) {
        shouldRefreshRecordText_ = false;
        auto from = setting->getDisplayCurrentAddress();
        // An invalid current display address is replaced by the fetching text before the record is
        // redrawn.
        if (!TKGlobal::isValidString(from)) from = std::string(kFetchingAddress);
        auto order = setting->realTimeOrderModel();
        auto to = order && order->addrRecommendModel() ? order->addrRecommendModel()->addr() : std::nullopt;
        TKMapViewManager::sharedInstance()->reloadUserRecord(from, to);
    }
}

// Search errors are ignored. On success, the first saved address whose text equals the searched
// address gets the coordinates, and it is uploaded, saved and synced; if none matches, nothing
// changes.
void TKMainMenuViewController::onGetGeoCodeResult(plat::RouteSearch&, const plat::GeoCodeResult& result,
                                                  int errorCode) {
    if (errorCode != plat::SearchErrorNone) return;
    auto setting = TKGlobalSetting::sharedInstance();
    auto list = setting->commonAddressModel();
    if (!list) return;
    std::shared_ptr<TKAddressModel> found;
    for (const auto& entry : list->list()) {
        if (entry && entry->addr() == result.address) {
            found = entry;
            break;
        }
    }
    if (!found) return;
    // The list stores the coordinates as floats, while the upload is sent the full double values.
    found->setLat(static_cast<float>(result.location.latitude));
    found->setLng(static_cast<float>(result.location.longitude));
    if (apiAccess())
        apiAccess()->editAddrByToken(setting->getPassengerUserToken(), found->tag(), found->displayName(), found->addr(),
                                     TKCoordinate{result.location.latitude, result.location.longitude},
                                     found->cotype(), found->uid(), found->cityid());
    list->saveCommonAddressData();
    setting->tryGetAddreList();
}
