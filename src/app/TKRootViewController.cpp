/*
 * Home screen of the side-menu container's content. On its first setup it places the shared map,
 * builds the order screen and custom navigation bar, shows a first-launch guide or an update page,
 * fetches the config and sends activation data. It listens for notifications about reveal state,
 * city, token loss, activity login, remote pushes and network errors. Each handler reaches the
 * screen only through a weak pointer, so a destroyed screen is skipped. Delayed work runs through
 * later on the main run loop with this object as target, and the destructor cancels it. Alerts
 * carry tags that alertView uses to route the clicked button.
 */
#include "app/TKRootViewController.h"

#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressViewController.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/TuKaKit/Api/TKTokenLink.h"
#include "Classes/TuKaKit/CommonView/DLAnimElemMgr.h"
#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKIdentifier.h"
#include "Classes/TuKaKit/CoreKit/TKUmentHelper.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "app/GHRevealViewController.h"
#include "app/TKUpdateViewController.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Run-loop key for the delayed config fetch, so getConfigMaybe can cancel a pending fetch before
// it schedules another.
constexpr const char* kInitDataKey = "initData";
constexpr const char* kWaitRealResponse = "kWaitRealResponse";
constexpr const char* kWaitPreResponse = "kWaitPreResponse";
constexpr const char* kUpdateCurrentCity = "notificationUpdateCurrentCity";
constexpr const char* kChangeCallType = "otificationChangeCallType";
// Posted by loginViewControllerDismiss with the saved activity payload and observed by this screen
// itself, so a login started for an activity ends by opening the activity page.
constexpr const char* kRemoteNotification = "TKRemoteNotification";

plat::NotificationCenter& center() { return plat::NotificationCenter::defaultCenter(); }

}  // namespace

TKRootViewController::TKRootViewController(Passkey, RevealBlock revealBlock,
                                           std::weak_ptr<GHRevealViewController> reveal)
    : revealBlock_(std::move(revealBlock)), revealViewController_(std::move(reveal)) {}

// Cancels every delayed call that later queued with this object as target, so none of them runs
// after destruction.
TKRootViewController::~TKRootViewController() { plat::RunLoop::main().cancelAll(this); }

std::shared_ptr<TKRootViewController> TKRootViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKRootViewController>(Passkey{}, std::move(revealBlock), std::move(revealViewController));
    c->setTitle(std::move(title));
    // The container's show state arrives as the notification object; anything other than a boolean
    // true counts as hidden and removes the mask.
    c->observe(GHRevealViewController::kShowChanged, [](TKRootViewController& s, const plat::Notification& n) {
        s.revealViewControllerShowChanged(n.object.is_boolean() && n.object.get<bool>());
    });
    c->observe("NotificationGetCurrentCity",
               [](TKRootViewController& s, const plat::Notification& n) { s.getCurrentCity(n.object); });
    c->observe(kTkmmvcNotification, [](TKRootViewController& s, const plat::Notification&) { s.dismissvc(); });
    c->observe("InvalidTokenNotification",
               [](TKRootViewController& s, const plat::Notification&) { s.invalidTokenNotification(); });
    c->observe("TKLoginToactivityNotification",
               [](TKRootViewController& s, const plat::Notification& n) { s.loginToactivityView(n.object); });
    c->observe(kRemoteNotification,
               [](TKRootViewController& s, const plat::Notification& n) { s.romoteNotifierInfo(n.object); });
    // Posted by the HTTP client's finishing hook, ahead of the request's delivery; the screen is
    // only reached on the main thread, and a poster elsewhere does not wait for it.
    std::weak_ptr<TKRootViewController> weak = c;
    // Registered directly rather than through observe: errorTip reads the status on the poster's
    // thread and only then hands the rest to the main thread.
    c->observers_.push_back(center().addObserver(
        TKApiAccess::kNetErrorNotifier, [weak](const plat::Notification& n) { errorTip(weak, n); }));
    return c;
}

std::shared_ptr<TKRootViewController> TKRootViewController::self() {
    // Works only once the object is owned by a shared_ptr, so observe and later cannot run in the
    // constructor; create calls them after make_shared.
    return std::static_pointer_cast<TKRootViewController>(shared_from_this());
}

void TKRootViewController::observe(const std::string& name,
                                   std::function<void(TKRootViewController&, const plat::Notification&)> fn) {
    std::weak_ptr<TKRootViewController> weak = self();
    // The token is kept in observers_, and the handler holds the screen only weakly, so the
    // notification centre does not keep the screen alive.
    observers_.push_back(center().addObserver(name, [weak, fn = std::move(fn)](const plat::Notification& n) {
        // Posters off the main thread are moved to it.
        plat::performOnMain([weak, fn, n] {
            if (auto s = weak.lock()) fn(*s, n);
        });
    }));
}

// Runs fn on the main run loop after delay seconds, with this object as target so the destructor
// can cancel it; the key lets cancelPerform drop one kind of pending call, as getConfigMaybe does
// with kInitDataKey.
void TKRootViewController::later(double delay, std::function<void(TKRootViewController&)> fn, const std::string& key) {
    std::weak_ptr<TKRootViewController> weak = self();
    plat::RunLoop::main().performAfter(
        delay,
        [weak, fn = std::move(fn)] {
            if (auto s = weak.lock()) fn(*s);
        },
        this, key);
}

void TKRootViewController::presentInNavigation(const std::shared_ptr<plat::ViewController>& controller) {
    presentViewController(TKNavViewController::create(controller), true);
}

// ---- creation and appearance ----

void TKRootViewController::setFirstLaunchFlag(std::function<bool()> isFirstLaunch,
                                              std::function<void()> clearFirstLaunch) {
    // Both hooks may be left empty: addMapLoadLaunchIfNeed checks each one, and without
    // isFirstLaunch_ the first-launch guide never shows.
    isFirstLaunch_ = std::move(isFirstLaunch);
    clearFirstLaunch_ = std::move(clearFirstLaunch);
}

void TKRootViewController::viewDidLoad() {
    view()->setAutoresizingMask(plat::autoresizing::FlexibleWidth | plat::autoresizing::FlexibleHeight);
    view()->setBackgroundColor(plat::Color::lightGray());
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
    // Before version 6 the setup runs at load; from 6 on it waits for viewDidAppear. Either way
    // hasAddMap_ limits the one-time part to a single run.
    if (plat::Device::current().systemVersionNumber() < 6.0) addMapLoadLaunchIfNeed();
    // Created once; the API object refers back to this screen weakly as its delegate.
    if (!apiAccess_) apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self()));
}

void TKRootViewController::viewDidAppear(bool) {
    if (plat::Device::current().systemVersionNumber() >= 6.0) addMapLoadLaunchIfNeed();
}

void TKRootViewController::addMapLoadLaunchIfNeed() {
    auto& defaults = plat::UserDefaults::standard();
    auto nav = navigationController();
    // Modal pages are presented from the navigation controller when there is one, otherwise from
    // this screen.
    std::shared_ptr<plat::ViewController> presenter = nav ? std::static_pointer_cast<plat::ViewController>(nav) : self();
    // First launch shows the guide and also sets kShowUpdateKey, so the update page never follows
    // it. On a later launch the update page shows only on the first setup and only while the key
    // is unset. In every other case nothing is presented.
    if (isFirstLaunch_ && isFirstLaunch_()) {
        auto guide = DLLaunchViewController::create(plat::TableViewStyle::Plain);
        guide->setModalTransitionStyle(plat::ModalTransitionStyle::CrossDissolve);
        guide->setModalPresentationStyle(plat::ModalPresentationStyle::FullScreen);
        presenter->presentViewController(guide, false);
        // Kept weakly so that dismissvc can close the guide when kTkmmvcNotification arrives.
        lavc_ = guide;
        if (clearFirstLaunch_) clearFirstLaunch_();
        defaults.setBool(kShowUpdateKey, true);
        defaults.synchronize();
    } else if (!hasAddMap_ && !defaults.boolValue(kShowUpdateKey)) {
        auto page = TKUpdateViewController::create();
        page->setModalTransitionStyle(plat::ModalTransitionStyle::CrossDissolve);
        page->setModalPresentationStyle(plat::ModalPresentationStyle::FullScreen);
        presenter->presentViewController(page, true);
        defaults.setBool(kShowUpdateKey, true);
        defaults.synchronize();
    }
    // Everything below runs once per screen, although viewDidAppear calls this method on every
    // appearance.
    if (hasAddMap_) return;
    hasAddMap_ = true;

    auto container = view();
    const auto& map = TKMapViewManager::sharedInstance()->mapView();
    // The map fills the container below a 44-point bar on a 320-point-wide layout; a container 568
    // high gives a map 524 high.
    map->setFrame({0, 44, 320, container->bounds().height() - 44});
    container->addSubview(map);

    orderViewController_ = TKMainMenuViewController::create(container, nav);
    navigationBarTK_ = TKNavigationBar::create(orderViewController_, container);
    navigationBarTK_->setDelegate(std::weak_ptr<TKOrderViewControllerDelegate>(self()));
    auto bar = navigationBarTK_->navigationBarView();
    container->addSubview(bar);
    // From version 7 a black 20-point strip is laid across the top of the container, above the
    // bar.
    if (plat::Device::current().systemVersionNumber() >= 7.0) {
        auto strip = plat::View::create({0, 0, 320, 20});
        strip->setBackgroundColor(plat::Color::black());
        container->addSubview(strip);
    }
    // Pans on the bar go through dragContentView, which filters them before handing them to the
    // reveal container.
    auto pan = plat::PanGestureRecognizer::create(self(), &TKRootViewController::dragContentView);
    pan->setCancelsTouchesInView(true);
    bar->addGestureRecognizer(pan);

    // The config fetch waits kConfigDelay and activation waits kActiveDelay; each does nothing
    // when the global setting reports that no request is needed.
    getConfigMaybe();
    later(kActiveDelay, [](TKRootViewController& s) { s.sendActiveDataMaybe(); });
    LocationService::sharedInstance()->startAllLocationChange();
}

void TKRootViewController::dismissvc() {
    // Closes the guide if it still exists, then clears the in-memory caches of the image and
    // animation managers.
    if (auto guide = lavc_.lock()) guide->dismissViewController(true);
    lavc_.reset();
    DLImageCacheMgr::sharedInst()->clearMem();
    DLAnimElemMgr::sharedInst()->clear();
}

// ---- side menu and screens ----

void TKRootViewController::popCurrentScreen() {
    // createMaskImageView always makes a mask, but adds it to the view only when a screenshot is
    // stored. The mask is animated either way, and the completion drops it and clears the stored
    // screenshot.
    createMaskImageView();
    if (!maskImageView_) return;
    const float height = static_cast<float>(plat::Device::current().screenHeight());
    std::weak_ptr<TKRootViewController> weak = self();
    auto mask = maskImageView_;
    plat::ViewAnimation::animate(
        0.2, [mask, height] { mask->setFrame({320, -20, 320, height}); },
        [weak](bool) {
            if (auto s = weak.lock()) s->removeMaskImageView();
            // Cleared even when the screen is gone by the time the animation ends.
            TKGlobalSetting::sharedInstance()->setCurrentScreenImg(nullptr);
        });
}

void TKRootViewController::createMaskImageView() {
    removeMaskImageView();
    auto& device = plat::Device::current();
    const float y = device.systemVersionNumber() < 7.0 ? -20.0f : 0.0f;
    auto image = TKGlobalSetting::sharedInstance()->currentScreenImg();
    maskImageView_ = plat::ImageView::create({0, y, 320, static_cast<float>(device.screenHeight())});
    maskImageView_->setImage(image);
    if (image) view()->addSubview(maskImageView_);
}

// Dropped also when it never showed (no screenshot), so that the next slide shows the next one.
void TKRootViewController::removeMaskImageView() {
    if (maskImageView_ && maskImageView_->superview()) maskImageView_->removeFromSuperview();
    maskImageView_ = nullptr;
}

void TKRootViewController::addMaskView() {
    // Built once and reused. Its alpha of 0.01 leaves it nearly invisible while it still receives
    // touches. Pans on it go straight to the reveal container's dragContentView and skip this
    // screen's login and recording checks.
    if (!maskView22_) {
        maskView22_ = plat::View::create(view()->bounds());
        maskView22_->setBackgroundColor(plat::Color::rgb(0, 0, 0, 0.01f));
        std::shared_ptr<plat::PanGestureRecognizer> pan;
        if (auto reveal = revealViewController_.lock())
            pan = plat::PanGestureRecognizer::create(reveal, &GHRevealViewController::dragContentView);
        else
            pan = plat::PanGestureRecognizer::create();
        pan->setCancelsTouchesInView(true);
        maskView22_->addGestureRecognizer(pan);
    }
    // Skipped when the mask is already shown, so repeated show notifications leave a single mask.
    if (!maskView22_->superview()) view()->addSubview(maskView22_);
}

void TKRootViewController::removeMaskView() {
    if (maskView22_ && maskView22_->superview()) maskView22_->removeFromSuperview();
}

void TKRootViewController::revealViewControllerShowChanged(bool showing) {
    if (showing) addMaskView();
    else removeMaskView();
}

void TKRootViewController::dragContentView(plat::GestureRecognizer& gesture) {
    // A drag on the bar is dropped when no user is logged in, when a page is pushed above the
    // order screen, or while home is recording; any other drag goes to the reveal container.
    if (!TKGlobalSetting::sharedInstance()->hasLogin()) return;
    if (!navigationBarTK_ || !navigationBarTK_->isRootViewController()) return;
    auto home = std::dynamic_pointer_cast<TKMainMenuViewController>(navigationBarTK_->rootViewController());
    if (home && home->isCurrentRecording()) return;
    if (auto reveal = revealViewController_.lock()) reveal->dragContentView(gesture);
}

void TKRootViewController::revealSidebar() {
    if (revealBlock_) revealBlock_();
}

void TKRootViewController::presentLoginViewController() {
    auto login = TKLoginViewController::create();
    // Opened with the invalid-token entry type, unlike the activity login below.
    login->setLoginEnterType(TKLoginViewController::kEnterInvalidToken);
    presentInNavigation(login);
}

void TKRootViewController::orderViewControllerSwitchToMyOrder() {
    // Handed to the delegate; nothing happens without one. The side menu implements this hook.
    if (auto d = delegate_.lock()) d->rootViewControllerSwitchMyOrder(*this);
}

// ---- configuration and activation ----

void TKRootViewController::getConfigMaybe() {
    // Hops to the main thread, cancels any pending fetch and schedules a new one kConfigDelay
    // later, so a burst of requests ends in a single initData.
    plat::performOnMain([weak = std::weak_ptr<TKRootViewController>(self())] {
        auto s = weak.lock();
        if (!s) return;
        plat::RunLoop::main().cancelPerform(s.get(), kInitDataKey);
        s->later(kConfigDelay, [](TKRootViewController& r) { r.initData(); }, kInitDataKey);
    });
}

void TKRootViewController::initData() {
    auto setting = TKGlobalSetting::sharedInstance();
    // Skipped when the global setting reports the config as current, or before viewDidLoad has
    // made apiAccess_.
    if (!setting->configNeedsUpdate() || !apiAccess_) return;
    apiAccess_->getConfigByAppTypeByVersion(setting->configVersionForFetch());
}

void TKRootViewController::sendActiveDataMaybe() {
    if (!TKGlobalSetting::sharedInstance()->checkNeedSendActive() || !apiAccess_) return;
    const auto& device = plat::Device::current();
    // Sends the device's MAC, IDFA and IDFV strings; skipped under the same kind of checks as
    // initData.
    apiAccess_->avtiveWithMac(macaddressString(device), idfaString(device), idfvString(device));
}

void TKRootViewController::tkApiAccessActiveModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    // Only a valid answer adds to the sent-active count.
    if (model && model->isValid()) TKGlobalSetting::sharedInstance()->addSendedActiveCount();
}

std::optional<bool> TKRootViewController::tkApiAccessGetConfigModel(TKApiAccess&, Ptr<TKConfigModel> model) {
    auto setting = TKGlobalSetting::sharedInstance();
    // A missing or rejected model answers false; an accepted one answers true after the steps
    // below.
    if (!model || !setting->acceptConfigModel(model)) return false;
    // The statistics call runs on a background thread, and only when the model's is_use_um is
    // non-zero.
    if (model->is_use_um() != 0) plat::runInBackground([] { TKUmentHelper::sharedInstance()->umengStat(); });
    // A stored current city is converted again against the new city list; with no list it is
    // converted against an empty one.
    if (TKGlobal::isValidString(setting->getCurrentCity())) {
        const auto cities = model->cityListModel();
        const std::vector<std::shared_ptr<TKCityModel>> none;
        setting->saveCurrentCity(TKGlobal::convertCityName(setting->getCurrentCity(), cities ? cities->list() : none));
        center().post(kUpdateCurrentCity);
    }
    // Posted for every accepted config, whether a city was stored or not.
    center().post(kChangeCallType);
    return true;
}

void TKRootViewController::tkApiAccessSaveConfigData(TKApiAccess&, const plat::Value& data) {
    TKGlobalSetting::saveConfigData(data);
}

void TKRootViewController::getCurrentCity(const plat::Value& cityName) {
    auto setting = TKGlobalSetting::sharedInstance();
    // An empty or non-string object leaves the city unchanged but still posts the call-type
    // change. With a city list in the config the name is converted and the city update posted;
    // without a list the raw name is saved and no city update goes out.
    if (cityName.is_string() && !cityName.get<std::string>().empty()) {
        const std::string name = cityName.get<std::string>();
        const auto config = setting->configModel();
        const auto cities = config ? config->cityListModel() : nullptr;
        if (cities && !cities->list().empty()) {
            setting->saveCurrentCity(TKGlobal::convertCityName(name, cities->list()));
            center().post(kUpdateCurrentCity);
        } else {
            setting->saveCurrentCity(name);
        }
    }
    center().post(kChangeCallType);
}

// ---- TKOrderViewControllerDelegate ----

bool TKRootViewController::orderViewControllerRevealSidebar(TKOrderViewController&) {
    // Every order-screen hook below returns true in all cases.
    revealSidebar();
    return true;
}

bool TKRootViewController::orderViewControllerSwitchToMyOrder(TKOrderViewController&) {
    orderViewControllerSwitchToMyOrder();
    return true;
}

bool TKRootViewController::orderViewControllerWithOid(TKOrderViewController&, const std::string& oid) {
    if (apiAccess_) apiAccess_->setOnCarForOid(oid);
    return true;
}

bool TKRootViewController::orderViewControllerGetConfigData(TKOrderViewController&) {
    getConfigMaybe();
    return true;
}

bool TKRootViewController::orderViewControllerShowAppComment(TKOrderViewController&) {
    later(kPromptDelay, [](TKRootViewController& s) { s.showAppComment(); });
    return true;
}

bool TKRootViewController::orderViewControllerSetupCommonAddress(TKOrderViewController&) {
    auto setting = TKGlobalSetting::sharedInstance();
    auto city = setting->getLocationCurrentCityModel();
    // The common-address prompt is scheduled only when entrance is not 1, the user is in a service
    // city, and that city is not marked text-only.
    if (setting->entrance() != 1 && setting->isInServiceCity() && !(city && city->shouldOnlyText()))
        later(kPromptDelay, [](TKRootViewController& s) { s.showSetupCommonAddress(); });
    return true;
}

bool TKRootViewController::orderViewControllerWaitResponse(TKOrderViewController&, TKOrderType orderType) {
    later(kHandOffDelay, [orderType](TKRootViewController&) {
        // The order type is posted as its number in string form, so a type whose number is 2 posts
        // the string "2".
        center().post(kWaitRealResponse, plat::Value(std::to_string(toNumber(orderType))));
    });
    return true;
}

bool TKRootViewController::orderViewControllerPreWaitResponse(TKOrderViewController&) {
    later(kHandOffDelay, [](TKRootViewController&) { center().post(kWaitPreResponse); });
    return true;
}

bool TKRootViewController::orderViewControllerShowMsg(TKOrderViewController&, const std::string& msg) {
    later(kHandOffDelay, [msg](TKRootViewController&) {
        // Shown with no title and no delegate, so no tag routes its button through alertView.
        TKAlertView::showWithTitle(std::string(), msg, {}, std::nullopt, std::nullopt);
    });
    return true;
}

// ---- prompts and network errors ----

void TKRootViewController::showAppComment() {
    // The tag and escape index are set only when showWithTitle reports that the alert was shown;
    // alertView switches on that tag.
    if (TKAlertView::showWithTitle(std::string(), std::string("请给我们更多动力\n让我们更加努力"),
                                   std::weak_ptr<TKAlertViewDelegate>(self()), 4, std::string("不再提示"),
                                   std::vector<std::string>{"给途卡好评", "下次再评"})) {
        TKAlertView::setUniqueTag(kTagAppComment);
        TKAlertView::setEscapeIndex(2);
    }
}

void TKRootViewController::showSetupCommonAddress() {
    TukAnalytics::event(std::string("addr_show"));
    // Logged each time the prompt is tried, even when another alert stops it from showing.
    if (TKAlertView::showWithTitle(std::string(), std::string("设置常用地址，从此即刻叫车"),
                                   std::weak_ptr<TKAlertViewDelegate>(self()), 5, std::string("不再提示"),
                                   std::vector<std::string>{"马上设置", "下次再说"})) {
        TKAlertView::setUniqueTag(kTagCommonAddress);
        TKAlertView::setEscapeIndex(2);
    }
}

// 502 has its own message. Other codes from 400 to 498 and from 500 to 510 get a generic message
// ending in the code, so 404 ends in "[404]". Every other code, 499 and 2xx among them, gives no
// message and no alert.
std::optional<std::string> TKRootViewController::serverErrorMessage(int status) {
    if (status == 502) return "服务器很忙!请稍等片刻~~[502]";
    if ((status >= 400 && status <= 498) || (status >= 500 && status <= 510))
        return "系统忙碌中[" + std::to_string(status) + "]";
    return std::nullopt;
}

void TKRootViewController::errorTip(std::weak_ptr<TKRootViewController> weak, const plat::Notification& notification) {
    // The status comes as a number in the notification object; a missing or non-number object
    // becomes 0, which serverErrorMessage maps to no message.
    const int status = notification.object.is_number() ? notification.object.get<int>() : 0;
    plat::performOnMain(
        [weak = std::move(weak), status, userInfo = notification.userInfo] {
            if (auto s = weak.lock()) s->errorTipOnMainThread(status, userInfo);
        },
        false);
}

void TKRootViewController::errorTipOnMainThread(int status, const plat::Value& userInfo) {
    const auto message = serverErrorMessage(status);
    if (!message) return;
    const int type = TKApiAccess::requestTypeOf(userInfo);
    // Suggestions while typing and log uploads fail quietly.
    if (type == TKApiRequestType::kPlaceSuggestion || type == TKApiRequestType::kTraceLog) return;
    // One server-error alert at a time: the flag is set when an alert shows and cleared in
    // alertView when its button is pressed.
    if (hasShowServerError_) return;
    // A box already on screen drops this one; the flag and tag belong only to a box that shows.
    if (!TKAlertView::showWithTitle(std::nullopt, message, std::weak_ptr<TKAlertViewDelegate>(self()),
                                    std::string("我知道了"), std::nullopt))
        return;
    hasShowServerError_ = true;
    TKAlertView::setUniqueTag(kTagServerError);
    TKAlertView::setEscapeIndex(0);
}

std::optional<bool> TKRootViewController::alertView(TKAlertView& alertView, int clickedIndex) {
    auto setting = TKGlobalSetting::sharedInstance();
    // App comment: buttons 0 and 1 both stop the prompt for this version, and 1 also opens the
    // store reviews. Common address: 0 skips it for this version, 1 opens the address editor, 2
    // only logs. A server-error alert clears the flag so that the next error can show. Every tag
    // returns true.
    switch (alertView.tag()) {
    case kTagAppComment:
        if (clickedIndex == 0) setting->skipCurrentVersionShowAppComment();
        if (clickedIndex == 1) {
            setting->skipCurrentVersionShowAppComment();
            TKGlobal::showAppStoreReviews();
        }
        break;
    case kTagCommonAddress:
        if (clickedIndex == 0) {
            TukAnalytics::event(std::string("addr_set_skip"));
            setting->skipCurrentVersionShowSetupCommonAddress();
        } else if (clickedIndex == 1) {
            TukAnalytics::event(std::string("addr_set_common"));
            presentInNavigation(TKCommonAddressViewController::create());
        } else if (clickedIndex == 2) {
            TukAnalytics::event(std::string("addr_set_nexttime"));
        }
        break;
    case kTagServerError:
        hasShowServerError_ = false;
        break;
    default:
        break;
    }
    return true;
}

// ---- tokens and remote notifications ----

void TKRootViewController::invalidTokenNotification() {
    auto setting = TKGlobalSetting::sharedInstance();
    // All user info is deleted first. Login is offered afterwards only when offline processing is
    // allowed, no user is logged in and no login is already showing.
    setting->deleteAllUserInfo();
    if (shouldProcessOffline_ && !setting->hasLogin() && !setting->showLogining()) presentLoginViewController();
}

void TKRootViewController::loginToactivityView(const plat::Value& payload) {
    // Kept so that loginViewControllerDismiss can repost it as a remote notification once the user
    // has logged in.
    activityInfo_ = payload;
    auto login = TKLoginViewController::create();
    login->setDelegate(std::weak_ptr<TKLoginViewControllerDelegate>(self()));
    login->setLoginEnterType(TKLoginViewController::kEnterActivity);
    presentInNavigation(login);
}

// The login screen says so as it disappears; the page opens once its presentation has ended.
void TKRootViewController::loginViewControllerDismiss() {
    // Deferred to the next turn of the run loop; the page is posted only if a passenger token
    // exists by then, so a cancelled login opens nothing.
    later(0, [](TKRootViewController& s) {
        if (TKGlobalSetting::sharedInstance()->getPassengerUserToken()) center().post(kRemoteNotification, s.activityInfo_);
    });
}

void TKRootViewController::romoteNotifierInfo(const plat::Value& payload) {
    // Only objects whose type is 3 are handled; anything else returns early, before the stored
    // activity payload is cleared.
    if (!payload.is_object() || intValueForKey(payload, "type", 0) != 3) return;
    activityInfo_ = nullptr;
    const auto url = payload.find("url");
    if (url == payload.end() || !url->is_string()) return;
    // The token goes only to the operator's own hosts; any other page opens without it.
    const auto address = TKTokenLink::pageUrl(url->get<std::string>(),
                                              TKGlobalSetting::sharedInstance()->getPassengerUserToken());
    // No page opens when pageUrl gives no address.
    if (!address) return;
    const auto title = payload.find("title");
    const bool hasTitle = title != payload.end() && title->is_string() && !title->get<std::string>().empty();
    auto page = TKActionViewController::create();
    page->setContentUrlString(*address);
    page->setIsPrensent(true);
    // A missing, non-string or empty title falls back to kDefaultActivityTitle.
    page->setNavTitle(hasTitle ? title->get<std::string>() : std::string(kDefaultActivityTitle));
    presentInNavigation(page);
}
