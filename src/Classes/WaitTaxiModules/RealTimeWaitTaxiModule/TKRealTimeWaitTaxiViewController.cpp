#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"

#include <cstdlib>

#include <fmt/format.h>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"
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
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr const char* kPushTipKey = "pushTip";
constexpr const char* kPopShareKey = "popShareTip";

void saveLog(const std::string& text, const char* func, int line) {
    OVLoger::GetInstance()->addLog(text, __FILE__, func, line, 0, true);
}

double kilometres(const std::optional<std::string>& distance) {
    return distance ? std::strtod(distance->c_str(), nullptr) : 0;
}

std::shared_ptr<TKOrderStatusModel> sharedStatus() {
    auto setting = TKGlobalSetting::sharedInstance();
    if (!setting->orderStatus()) setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
    return setting->orderStatus();
}

std::shared_ptr<TKDriverModel> storedDriver() {
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    return status ? status->driver() : nullptr;
}

}  // namespace

std::shared_ptr<TKRealTimeWaitTaxiViewController> TKRealTimeWaitTaxiViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    return std::make_shared<TKRealTimeWaitTaxiViewController>(Passkey{}, std::move(superView),
                                                              std::move(navigationController));
}

TKRealTimeWaitTaxiViewController::TKRealTimeWaitTaxiViewController(
    Passkey key, plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController)
    : TKWaitTaxiBaseViewController(key, std::move(superView), std::move(navigationController)) {}

TKRealTimeWaitTaxiViewController::~TKRealTimeWaitTaxiViewController() {
    plat::RunLoop::main().cancelAll(this);
    if (driverInfoView_ && driverInfoView_->superview()) driverInfoView_->removeFromSuperview();
    driverInfoView_.reset();
    removeTip();
    removeShareBar();
    removeStatusBar();
    snsContentModel_.reset();
}

std::shared_ptr<TKRealTimeWaitTaxiViewController> TKRealTimeWaitTaxiViewController::self() {
    return std::static_pointer_cast<TKRealTimeWaitTaxiViewController>(shared_from_this());
}

bool TKRealTimeWaitTaxiViewController::isIOS7() const {
    return plat::Device::current().systemVersionNumber() >= 7.0;
}

// ---- appearance ----

void TKRealTimeWaitTaxiViewController::viewWillAppearTK(bool animated) {
    TKWaitTaxiBaseViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    auto finish = setRightButtonTitle(std::string("我未上车"), 85);
    finish->addTarget(self(), &TKRealTimeWaitTaxiViewController::finishOrder, plat::control::TouchUpInside);
    if (!bottomView() && superView()) {
        auto panel = TKRealTimeWaitTaxiBottomView::create({pointOfBottomView({320, 54}), {320, 54}});
        panel->setDelegate(self());
        panel->setIsShortDistance(isShortDistance_);
        superView()->addSubview(panel);
        setBottomView(panel);
    }
    if (isIOS7()) createStatusBar();
    saveLog(fmt::format("_hasDrop={}", hasDrop_ ? 1 : 0), __func__, __LINE__);
    if (hasDrop_) {
        saveLog(fmt::format("_hasDrop={} createDriverInfoView", hasDrop_ ? 1 : 0), __func__, __LINE__);
        createDriverInfoView();
        if (driverInfoView_) {
            driverInfoView_->setFrame(frameOfOptionView(false));
            driverInfoView_->setModel(storedDriver());
        }
    }
    tickCount_ = 0;
}

void TKRealTimeWaitTaxiViewController::viewDidAppearTK(bool animated) {
    TKWaitTaxiBaseViewController::viewDidAppearTK(animated);
    isAppear_ = true;
    if (!apiAccess()) {
        createApiAccess();
        getSnsConfig();
    }
    polling();
    if (!hasDrop_) {
        hasDrop_ = true;
        saveLog(fmt::format("_hasDrop={}", 1), __func__, __LINE__);
        createDriverInfoView();
        if (driverInfoView_) {
            driverInfoView_->setModel(storedDriver());
            driverInfoView_->setFrame(frameOfOptionView(true));
            std::weak_ptr<TKDriverInfoView> card = driverInfoView_;
            const plat::Rect shown = frameOfOptionView(false);
            plat::ViewAnimation::animate(0.3, [card, shown] {
                if (auto c = card.lock()) c->setFrame(shown);
            });
        }
    }
    createShareView();
    isFirst_ = true;
}

void TKRealTimeWaitTaxiViewController::viewDidDisappearTK(bool keepBarItems) {
    TKWaitTaxiBaseViewController::viewDidDisappearTK(keepBarItems);
    isAppear_ = false;
    removeDriverInfoView();
    removeShareView();
    removeStatusBar();
}

// ---- the tick and the status ----

void TKRealTimeWaitTaxiViewController::polling() {
    // A configuration that never came, or one that says 0, must not stop (or break) the polls.
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    const int interval = config ? config->safeCoorInterval() : TKConfigModel::kDefaultCoorInterval;
    if (tickCount_ % interval == 0) {
        OVConsoleLog("-----------------------实时等待接驾");
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        const int known = status && status->driver() ? status->status() : 0;
        // The client comes with the first appearance, which also fetches the share content.
        if (apiAccess())
            apiAccess()->getOrderStatusByOid(TKGlobalSetting::sharedInstance()->getOrderOid(), known,
                                             kStatusWaitSeconds);
    }
    ++tickCount_;
}

void TKRealTimeWaitTaxiViewController::tkApiAccessGetOrderStatusModel(TKApiAccess& api,
                                                                      Ptr<TKOrderStatusModel> model) {
    auto stored = sharedStatus();
    if (!model || model->isValid()) stored->setPos(model ? model->pos() : nullptr);
    auto map = TKMapViewManager::sharedInstance();
    map->waitOnBoardReal();

    auto pos = model ? model->pos() : nullptr;
    if (pos && pos->realDistanceEnabled() >= 1 && kilometres(pos->distance()) > kRealDistanceFloor) {
        tickCount_ = 0;
        if (isFirst_) {
            isFirst_ = false;
            map->setDistance(pos->distance());
            map->setEstimatedMinite(pos->time());
        }
        api.getTencentNavTimeByStart(LocationService::sharedInstance()->standardCoor(),
                                     TKCoordinate{pos->lat_wgs84(), pos->lng_wgs84()});
    } else {
        stored->setPos(pos);
        map->setDistance(pos ? pos->distance() : std::nullopt);
        map->setEstimatedMinite(pos ? pos->time() : std::nullopt);
    }

    if (pos && TKGlobal::isValidDistance(pos->distance())) {
        const bool isShort = kilometres(pos->distance()) <= kShortDistance;
        isShortDistance_ = isShort;
        if (auto panel = std::dynamic_pointer_cast<TKRealTimeWaitTaxiBottomView>(bottomView()))
            panel->setIsShortDistance(isShort);
        if (isShort || model->status() == 2) popArriveTip();
    }
    if (model && model->driver()) stored->setDriver(model->driver());
}

void TKRealTimeWaitTaxiViewController::tkApiAccessOrderStatusPosModel(TKApiAccess&, Ptr<TKOrderStatusPosModel> model) {
    if (!model) return;
    auto map = TKMapViewManager::sharedInstance();
    map->setDistance(model->distance());
    map->setEstimatedMinite(model->time());
}

void TKRealTimeWaitTaxiViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                        const std::optional<plat::HttpError>&,
                                                                        int type) {
    if (type == 31) {
        auto status = TKGlobalSetting::sharedInstance()->orderStatus();
        auto pos = status ? status->pos() : nullptr;
        auto map = TKMapViewManager::sharedInstance();
        map->setDistance(pos ? pos->distance() : std::nullopt);
        map->setEstimatedMinite(pos ? pos->time() : std::nullopt);
    } else if (type == 21) {
        snsContentModel_ = builtInSnsContent();
        if (isNeedPopTip_) popShareTip();
    }
}

// ---- arrival and boarding ----

void TKRealTimeWaitTaxiViewController::popArriveTip() {
    if (isPopArrive_) return;
    TKMapViewManager::sharedInstance()->enter3DModel(true);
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
    if (setting->backGroundRun()) {
        notifier->registerHaveResponseLocalNotificationForOid(oid, storedDriver(), getNotifyText(storedDriver()),
                                                              "taxi_arrive.m4a");
    } else {
        AudioManager::sharedInstance()->startPlayWithFile("taxi_arrive");
    }
    notifier->registerOnBoardLocalNotificationForOid(oid, 0, TKOrderHelper::strivedTimeForOid(oid));
}

void TKRealTimeWaitTaxiViewController::realTimeWaitTaxiBottomViewConfirmBoard(TKRealTimeWaitTaxiBottomView&) {
    TukAnalytics::didEvent("co_on_board");
    const std::optional<std::string> oid = TKGlobalSetting::sharedInstance()->getOrderOid();
    TKOrderHelper::removeOrderOid(oid);
    TKLocalNotifier::sharedInstance()->cancelOnBoardNotificationForOid(oid, 0);
    if (auto d = stackDelegate()) d->orderViewControllerWithOid(*this, oid.value_or(""));
    if (auto stack = navigationBarTK())
        stack->pushViewController(TKEvaluateDriverViewController::create(superView(), navigationController()), true,
                                  self());
    TKOrderHelper::toWaitRealOrder(3);
}

void TKRealTimeWaitTaxiViewController::finishOrder(plat::Control&) {
    TukAnalytics::event("d_finish_order_real");
    TukAnalytics::didEvent("co_cancel_order");
    TKSoundHook::play("sfx_click");
    if (auto stack = navigationBarTK())
        stack->pushViewController(TKFinishOrderViewController::create(superView(), navigationController()), true,
                                  self());
}

// ---- the driver card and the status strip ----

plat::Rect TKRealTimeWaitTaxiViewController::frameOfOptionView(bool hidden) const {
    const float y = (hidden ? -36.0f : 44.0f) + (isIOS7() ? 20.0f : 0.0f);
    const float width = superView() ? superView()->bounds().width() : 320;
    return {0, y, width, 80};
}

void TKRealTimeWaitTaxiViewController::createDriverInfoView() {
    removeDriverInfoView();
    if (!superView()) return;
    driverInfoView_ = TKDriverInfoView::create(frameOfOptionView(false));
    std::weak_ptr<TKRealTimeWaitTaxiViewController> weak = self();
    driverInfoView_->addClickHeadEvent([weak] {
        auto page = weak.lock();
        if (!page) return;
        TukAnalytics::didEvent("tk_real_wait_taxi");
        auto driver = storedDriver();
        auto stack = page->navigationBarTK();
        if (!stack) return;
        stack->pushViewController(TKDriverController::create(page->superView(), page->navigationController(),
                                                             driver ? driver->did() : std::nullopt),
                                  true, page);
    });
    auto pan = plat::PanGestureRecognizer::create();
    pan->setMaximumNumberOfTouches(1);
    pan->addTarget(self(), &TKRealTimeWaitTaxiViewController::handleDrag);
    driverInfoView_->addGestureRecognizer(pan);
    auto bar = barView();
    if (bar && bar->superview().get() == superView().get())
        superView()->insertSubviewBelow(driverInfoView_, bar.get());
    else
        superView()->addSubview(driverInfoView_);
}

void TKRealTimeWaitTaxiViewController::removeDriverInfoView() {
    saveLog(fmt::format("self.driverInfoView={}", driverInfoView_ ? "TKDriverInfoView" : "(null)"), __func__, __LINE__);
    if (!driverInfoView_) return;
    if (driverInfoView_->superview()) driverInfoView_->removeFromSuperview();
    driverInfoView_.reset();
}

void TKRealTimeWaitTaxiViewController::handleDrag(plat::GestureRecognizer& recognizer) {
    if (!shareTipView_ || shareTipView_->isHidden()) return;
    shareTipView_->handleDrag(recognizer);
}

void TKRealTimeWaitTaxiViewController::createStatusBar() {
    removeStatusBar();
    if (!superView()) return;
    statusBar_ = plat::View::create({0, 0, 320, 20});
    statusBar_->setBackgroundColor(plat::Color::black());
    superView()->addSubview(statusBar_);
}

void TKRealTimeWaitTaxiViewController::removeStatusBar() {
    if (statusBar_ && statusBar_->superview()) statusBar_->removeFromSuperview();
    statusBar_.reset();
}

// ---- the share tip ----

void TKRealTimeWaitTaxiViewController::getSnsConfig() {
    if (apiAccess()) apiAccess()->getSnsConfig();
}

void TKRealTimeWaitTaxiViewController::tkApiAccessSnsContentModel(TKApiAccess&, Ptr<TKSnsContentModel> model) {
    snsContentModel_ = model;
    if (isNeedPopTip_) popShareTip();
}

void TKRealTimeWaitTaxiViewController::createShareView() {
    if (shareTipView_) {
        if (isPopShare_ || isPopArrive_) shareTipView_->setHidden(false);
        return;
    }
    if (!superView()) return;
    if (auto bar = barView()) superView()->bringSubviewToFront(bar.get());
    shareTipView_ = TKShareTipView::create({0, isIOS7() ? 144.0f : 124.0f, 320, 115});
    if (driverInfoView_ && driverInfoView_->superview().get() == superView().get())
        superView()->insertSubviewBelow(shareTipView_, driverInfoView_.get());
    else
        superView()->addSubview(shareTipView_);
    shareTipView_->setHidden(true);
    shareTipView_->setDelegate(std::static_pointer_cast<PullableViewDelegate>(self()));
    std::weak_ptr<TKRealTimeWaitTaxiViewController> weak = self();
    plat::RunLoop::main().performAfter(
        kShareTipDelay,
        [weak] {
            if (auto page = weak.lock()) page->popShareTip();
        },
        this, kPopShareKey);
}

void TKRealTimeWaitTaxiViewController::removeShareView() {
    if (shareTipView_) shareTipView_->setHidden(true);
}

void TKRealTimeWaitTaxiViewController::popShareTip() {
    if (!snsContentModel_) {
        isNeedPopTip_ = true;
        return;
    }
    if (isPopShare_ || !shareTipView_) return;
    initPop();
    std::weak_ptr<TKRealTimeWaitTaxiViewController> weak = self();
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

void TKRealTimeWaitTaxiViewController::initPop() {
    if (isAppear_ && shareTipView_) shareTipView_->setHidden(false);
    plat::RunLoop::main().cancelPerform(this, kPushTipKey);
    std::weak_ptr<TKRealTimeWaitTaxiViewController> weak = self();
    plat::RunLoop::main().performAfter(
        kTipRetractDelay,
        [weak] {
            if (auto page = weak.lock()) page->pushTip();
        },
        this, kPushTipKey);
}

void TKRealTimeWaitTaxiViewController::pushTip() {
    if (shareTipView_) shareTipView_->setOpened(false, true);
}

void TKRealTimeWaitTaxiViewController::pullableViewDidChangeState(PullableView&, bool opened) {
    if (!opened) plat::RunLoop::main().cancelPerform(this, kPushTipKey);
}

void TKRealTimeWaitTaxiViewController::removeTip() {
    if (!shareTipView_) return;
    shareTipView_->setDelegate({});
    if (shareTipView_->superview()) shareTipView_->removeFromSuperview();
    shareTipView_.reset();
}
