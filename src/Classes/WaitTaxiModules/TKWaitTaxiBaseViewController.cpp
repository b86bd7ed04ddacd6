/*
 * Holds what the wait-for-taxi pages share: the global order status, the taxi's distance and
 * minutes on the map, the one-time arrival tip with its notification or sound, the driver card
 * that opens the driver's page, the share tip panel and the status strip. Subclasses call these
 * from their appearance and reply handlers, and they supply the reminder kind and date and whether
 * the share tip may show. The share tip is scheduled kShareTipDelay after createShareView. If no
 * share content has come yet, isNeedPopTip_ keeps the wish until the content reply, or its
 * failure, arrives. Each tip shown restarts a kTipRetractDelay timer that closes the panel.
 */
#include "Classes/WaitTaxiModules/TKWaitTaxiBaseViewController.h"

#include <cstdlib>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "Classes/WaitTaxiModules/View/TKRealTimeWaitTaxiBottomView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace {
constexpr const char* kPushTipKey = "pushTip";
constexpr const char* kPopShareKey = "popShareTip";
}  // namespace

TKWaitTaxiBaseViewController::TKWaitTaxiBaseViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

TKWaitTaxiBaseViewController::~TKWaitTaxiBaseViewController() {
    // Cancels every delayed block registered with this page before the views go.
    plat::RunLoop::main().cancelAll(this);
    if (driverCard_ && driverCard_->superview()) driverCard_->removeFromSuperview();
    driverCard_.reset();
    removeTip();
    removeShareBar();
    removeStatusBar();
    snsContentModel_.reset();
}

std::string TKWaitTaxiBaseViewController::getNotifyText(const std::shared_ptr<TKDriverModel>& driver) {
    // Each driver field becomes empty when the driver or the field is missing, so the text is
    // always built.
    const auto field = [&](const std::optional<std::string>& (TKDriverModel::*get)() const) {
        return driver ? ((*driver).*get)().value_or("") : std::string();
    };
    return "车将到，请到路边等待。" + field(&TKDriverModel::company) + " " + field(&TKDriverModel::card) + " " +
           field(&TKDriverModel::name) + "将为您服务～";
}

bool TKWaitTaxiBaseViewController::isIOS7() const { return plat::Device::current().systemVersionNumber() >= 7.0; }

// ---- the shared order status ----

std::shared_ptr<TKOrderStatusModel> TKWaitTaxiBaseViewController::sharedStatus() {
    auto setting = TKGlobalSetting::sharedInstance();
    // Created on first use so callers can always write into the status.
    if (!setting->orderStatus()) setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
    return setting->orderStatus();
}

std::shared_ptr<TKDriverModel> TKWaitTaxiBaseViewController::storedDriver() {
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    return status ? status->driver() : nullptr;
}

double TKWaitTaxiBaseViewController::kilometres(const std::optional<std::string>& distance) {
    // Reads the leading number of the text, so "3.5" gives 3.5 and text without a leading number
    // gives 0.
    return distance ? std::strtod(distance->c_str(), nullptr) : 0;
}

int TKWaitTaxiBaseViewController::coorInterval() {
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    // Falls back to the default interval when no config is stored.
    return config ? config->safeCoorInterval() : TKConfigModel::kDefaultCoorInterval;
}

// ---- the taxi on the map ----

void TKWaitTaxiBaseViewController::showOnMap(const std::shared_ptr<TKOrderStatusPosModel>& pos) {
    auto map = TKMapViewManager::sharedInstance();
    map->setDistance(pos ? pos->distance() : std::nullopt);
    map->setEstimatedMinite(pos ? pos->time() : std::nullopt);
}

bool TKWaitTaxiBaseViewController::wantsTravelTime(const std::shared_ptr<TKOrderStatusPosModel>& pos) {
    // True only when real distance is enabled and the distance is over kRealDistanceFloor
    // kilometres; a missing position gives false.
    return pos && pos->realDistanceEnabled() >= 1 && kilometres(pos->distance()) > kRealDistanceFloor;
}

void TKWaitTaxiBaseViewController::askTravelTime(TKApiAccess& api, const std::shared_ptr<TKOrderStatusPosModel>& pos) {
    // Asks for a travel time from the passenger's location to the taxi's WGS-84 point, so pos must
    // not be null.
    api.getTencentNavTimeByStart(LocationService::sharedInstance()->standardCoor(),
                                 TKCoordinate{pos->lat_wgs84(), pos->lng_wgs84()});
}

std::optional<bool> TKWaitTaxiBaseViewController::updateShortDistance(const std::shared_ptr<TKOrderStatusPosModel>& pos) {
    // Returning nullopt leaves isShortDistance_ and the panel unchanged.
    if (!pos || !TKGlobal::isValidDistance(pos->distance())) return std::nullopt;
    // A distance equal to kShortDistance counts as short.
    const bool isShort = kilometres(pos->distance()) <= kShortDistance;
    isShortDistance_ = isShort;
    // Only a boarding panel takes the flag; any other panel is skipped by the cast.
    if (auto panel = std::dynamic_pointer_cast<TKRealTimeWaitTaxiBottomView>(bottomView()))
        panel->setIsShortDistance(isShort);
    return isShort;
}

void TKWaitTaxiBaseViewController::tkApiAccessOrderStatusPosModel(TKApiAccess&, Ptr<TKOrderStatusPosModel> model) {
    if (model) showOnMap(model);
}

void TKWaitTaxiBaseViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                    const std::optional<plat::HttpError>&, int type) {
    // Failure type 31 falls back to the stored position on the map; type 21 uses the built-in
    // share content and pops a waiting share tip.
    if (type == 31) {
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        showOnMap(status ? status->pos() : nullptr);
    } else if (type == 21) {
        shareContentAnswered_ = true;
        snsContentModel_ = builtInSnsContent();
        if (isNeedPopTip_) popShareTip();
    }
}

// ---- arrival and the pages after ----

void TKWaitTaxiBaseViewController::popArriveTip() {
    // Shown once per page: isPopArrive_ stays set for the page's life.
    if (isPopArrive_) return;
    TKMapViewManager::sharedInstance()->enter3DModel(true);
    // Shows the panel and restarts its retract timer before the arrival text is added.
    initPop();
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    if (shareTipView_) {
        shareTipView_->addItemWithText(config ? config->waitTip() : std::nullopt, true, nullptr);
        shareTipView_->dropDownAnimate();
    }
    isPopArrive_ = true;
    auto setting = TKGlobalSetting::sharedInstance();
    const auto& oid = setting->getOrderOid();
    auto notifier = TKLocalNotifier::sharedInstance();
    // In the background the arrival is a local notification with the sound file; in the foreground
    // the sound plays directly.
    if (setting->backGroundRun()) {
        notifier->registerHaveResponseLocalNotificationForOid(oid, storedDriver(), getNotifyText(storedDriver()),
                                                              "taxi_arrive.m4a");
    } else {
        AudioManager::sharedInstance()->startPlayWithFile("taxi_arrive");
    }
    // The on-board reminder uses the subclass's kind and date in both cases.
    notifier->registerOnBoardLocalNotificationForOid(oid, onBoardReminderKind(), onBoardReminderDate());
}

void TKWaitTaxiBaseViewController::pushFinishOrder(const char* pageEvent,
                                                   const std::shared_ptr<TKOrderViewController>& finishPage) {
    TukAnalytics::event(pageEvent);
    TukAnalytics::didEvent("co_cancel_order");
    TKSoundHook::play("sfx_click");
    // The passenger ends the wait: no reply about the taxi acts any more (coming back to this
    // page makes a new client).
    dropServerRequests();
    pushNext(finishPage);
}

void TKWaitTaxiBaseViewController::pushNext(const std::shared_ptr<TKOrderViewController>& page) {
    if (auto stack = navigationBarTK()) stack->pushViewController(page, true, shared_from_this());
}

// ---- the driver card and the status strip ----

void TKWaitTaxiBaseViewController::createDriverCard(const plat::Rect& frame, const char* photoEvent) {
    // Any earlier card is removed first, so only one card exists.
    dropDriverCard();
    if (!superView()) return;
    driverCard_ = TKDriverInfoView::create(frame);
    std::weak_ptr<TKWaitTaxiBaseViewController> weak = selfBase();
    const std::string event = photoEvent;
    // The closure holds the page weakly and reads the stored driver at tap time, so it opens the
    // page of the current driver.
    driverCard_->addClickHeadEvent([weak, event] {
        auto page = weak.lock();
        if (!page) return;
        TukAnalytics::didEvent(event);
        auto driver = storedDriver();
        auto stack = page->navigationBarTK();
        if (!stack) return;
        stack->pushViewController(TKDriverController::create(page->superView(), page->navigationController(),
                                                             driver ? driver->did() : std::nullopt),
                                  true, page);
    });
    auto pan = plat::PanGestureRecognizer::create();
    // Single-finger drags on the card go to handleDrag, which moves the share tip panel only while
    // it is shown.
    pan->setMaximumNumberOfTouches(1);
    pan->addTarget(selfBase(), &TKWaitTaxiBaseViewController::handleDrag);
    driverCard_->addGestureRecognizer(pan);
    auto bar = barView();
    if (bar && bar->superview().get() == superView().get())
        superView()->insertSubviewBelow(driverCard_, bar.get());
    else
        superView()->addSubview(driverCard_);
}

void TKWaitTaxiBaseViewController::dropDriverCard() {
    if (!driverCard_) return;
    if (driverCard_->superview()) driverCard_->removeFromSuperview();
    driverCard_.reset();
}

void TKWaitTaxiBaseViewController::handleDrag(plat::GestureRecognizer& recognizer) {
    if (!shareTipView_ || shareTipView_->isHidden()) return;
    shareTipView_->handleDrag(recognizer);
}

void TKWaitTaxiBaseViewController::createStatusBar() {
    // A black 20-point strip across the top, rebuilt on each call.
    removeStatusBar();
    if (!superView()) return;
    statusBar_ = plat::View::create({0, 0, 320, 20});
    statusBar_->setBackgroundColor(plat::Color::black());
    superView()->addSubview(statusBar_);
}

void TKWaitTaxiBaseViewController::removeStatusBar() {
    if (statusBar_ && statusBar_->superview()) statusBar_->removeFromSuperview();
    statusBar_.reset();
}

// ---- the share tip ----

void TKWaitTaxiBaseViewController::getSnsConfig() {
    if (apiAccess()) apiAccess()->getSnsConfig();
}

void TKWaitTaxiBaseViewController::tkApiAccessSnsContentModel(TKApiAccess&, Ptr<TKSnsContentModel> model) {
    // If popShareTip ran before any content came, the tip pops now.
    shareContentAnswered_ = true;
    snsContentModel_ = model;
    if (isNeedPopTip_) popShareTip();
}

void TKWaitTaxiBaseViewController::createShareView() {
    auto delegate = std::static_pointer_cast<PullableViewDelegate>(selfBase());
    if (shareTipView_) {
        // On a return, the existing panel shows again only if a tip already popped, and a page
        // that skipped the new-panel delegate sets it here.
        if (isPopShare_ || isPopArrive_) {
            shareTipView_->setHidden(false);
            if (!delegatesNewTipPanel()) shareTipView_->setDelegate(delegate);
        }
        return;
    }
    if (!superView()) return;
    if (auto bar = barView()) superView()->bringSubviewToFront(bar.get());
    shareTipView_ = TKShareTipView::create({0, isIOS7() ? 144.0f : 124.0f, 320, 115});
    if (driverCard_ && driverCard_->superview().get() == superView().get())
        superView()->insertSubviewBelow(shareTipView_, driverCard_.get());
    else
        superView()->addSubview(shareTipView_);
    // Starts hidden; initPop reveals it when a tip pops.
    shareTipView_->setHidden(true);
    if (delegatesNewTipPanel()) shareTipView_->setDelegate(delegate);
    std::weak_ptr<TKWaitTaxiBaseViewController> weak = selfBase();
    plat::RunLoop::main().performAfter(
        kShareTipDelay,
        [weak] {
            if (auto page = weak.lock()) page->popShareTip();
        },
        this, kPopShareKey);
}

void TKWaitTaxiBaseViewController::removeShareView() {
    // Only hides; the panel and its delegate stay.
    if (shareTipView_) shareTipView_->setHidden(true);
}

void TKWaitTaxiBaseViewController::popShareTip() {
    // In order: the subclass may forbid it, missing content defers it, and an already-popped tip
    // or a missing panel ends it.
    if (!shouldPopShareTip()) return;
    if (!snsContentModel_) {
        isNeedPopTip_ = true;
        return;
    }
    if (isPopShare_ || !shareTipView_) return;
    initPop();
    std::weak_ptr<TKWaitTaxiBaseViewController> weak = selfBase();
    // icon_type 0 adds a share item and 1 an activity item; any other value adds nothing but still
    // drops the panel down and marks the tip popped.
    if (snsContentModel_->icon_type() == 0) {
        shareTipView_->addItemWithSnsContentModel(snsContentModel_, false, [weak] {
            if (auto page = weak.lock()) page->shareTipClicked();
        });
    } else if (snsContentModel_->icon_type() == 1) {
        shareTipView_->addActivityItemWithSnsContentModel(snsContentModel_, [weak] {
            if (auto page = weak.lock()) page->activityTipClicked(page->snsContentModel_);
        });
    }
    shareTipView_->dropDownAnimate();
    isPopShare_ = true;
}

void TKWaitTaxiBaseViewController::initPop() {
    // The panel shows only while the page is on screen.
    if (isAppear_ && shareTipView_) shareTipView_->setHidden(false);
    // Cancelling first restarts the retract timer on each tip; for example, an arrival tip
    // followed by a share tip retracts kTipRetractDelay after the share tip.
    plat::RunLoop::main().cancelPerform(this, kPushTipKey);
    std::weak_ptr<TKWaitTaxiBaseViewController> weak = selfBase();
    plat::RunLoop::main().performAfter(
        kTipRetractDelay,
        [weak] {
            if (auto page = weak.lock()) page->pushTip();
        },
        this, kPushTipKey);
}

void TKWaitTaxiBaseViewController::pushTip() {
    // Closes the panel with animation without hiding it.
    if (shareTipView_) shareTipView_->setOpened(false, true);
}

void TKWaitTaxiBaseViewController::pullableViewDidChangeState(PullableView&, bool opened) {
    // A user closing the panel cancels the pending retract; opening it leaves the timer running.
    if (!opened) plat::RunLoop::main().cancelPerform(this, kPushTipKey);
}

void TKWaitTaxiBaseViewController::removeTip() {
    if (!shareTipView_) return;
    // The delegate is cleared before removal, so the panel calls nothing on this page.
    shareTipView_->setDelegate({});
    if (shareTipView_->superview()) shareTipView_->removeFromSuperview();
    shareTipView_.reset();
}
