/*
 * Shows the page for ending a running order: a fixed three-row list of end reasons, each row
 * opening to show a remark box, with a confirm button laid over the list. Confirming sends a
 * terminate request carrying the open row's reason ID and remark. The answer clears the order's
 * stored oid and local reminders, then either returns to the root page or offers to send the order
 * again. Resending rebuilds a text, voice or reservation order from the stored record of the ended
 * order, and the new order's answer hands over to a wait page through the stack delegate.
 * expendRowIndex_ is the state everything reads: it picks row heights, the reason ID, the remark
 * cell and the keyboard scroll, with -1 meaning no row is open.
 */
#include "Classes/FinishOrderModule/TKFinishOrderViewController.h"

#include <fmt/format.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/DateHelpers.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// The list always has exactly three rows; configured reasons are used only when the configuration
// holds at least three.
constexpr int kFinishRowCount = 3;
// The list width doubles as the off-screen x used by the push and pop animations.
constexpr float kFinishListWidth = 320, kFinishHeaderHeight = 73;
constexpr double kFinishRowAnimationDuration = 0.3;
constexpr double kFinishNetFailedShowTime = 1.0;
// Resend windows in minutes: 30 after departure for offering a resend, and 15 on either side of
// departure for choosing how a reservation is resent.
constexpr int kFinishResendMinutes = 30, kFinishSameOrderMinutes = 15;

// Fixed look of one row; r, g and b are 0–255 components passed to Color::rgb.
struct FinishRowLook {
    const char* icon;
    const char* highlightIcon;
    int r, g, b;
    const char* title;  // when no configuration is held
};
// Row i pairs with configured reason i; finishClicked gives the row at index 2 an extra contact
// question.
constexpr FinishRowLook kFinishRows[kFinishRowCount] = {
    {"consult_icon", "consult_highlight_icon", 155, 205, 182, "经过和司机协商结束订单"},
    {"complain_icon", "complain_highlight_icon", 227, 115, 120, "投诉司机不来或联系不到"},
    {"special_icon", "special_highlight_icon", 121, 204, 222, "遇到特殊情况已不需要用车"},
};

// Versions compare as numbers, so 6.1 passes the six check but not the seven check.
bool finishSystemSevenOrLater() { return plat::Device::current().systemVersionNumber() >= 7.0; }
bool finishSystemSixOrLater() { return plat::Device::current().systemVersionNumber() >= 6.0; }

// The reasons of the configuration in force; none while no configuration is held.
std::shared_ptr<TKFinishReasonListModel> finishReasonList() {
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    return config ? config->finishReasonListModel() : nullptr;
}

// Yields nullopt when no passenger user is held, and that nullopt is passed on to the terminate
// request as it stands.
std::optional<std::string> finishPassengerToken() {
    auto user = TKGlobalSetting::sharedInstance()->passengerUserModel();
    return user ? user->token() : std::nullopt;
}

// "{:f}" prints six decimals, so 31.5 becomes "31.500000".
std::string finishCoordinateText(float value) { return fmt::format("{:f}", value); }

}  // namespace

// Construction runs in two steps because self() needs an owning shared pointer, which the
// constructor does not yet have. The keyboard observers capture only a weak pointer, so the
// notification center does not keep the page alive, and a callback arriving after the page is gone
// does nothing. The analytics event counts one per page created.
std::shared_ptr<TKFinishOrderViewController> TKFinishOrderViewController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController) {
    auto page = std::make_shared<TKFinishOrderViewController>(Passkey{}, std::move(superView),
                                                              std::move(navigationController));
    page->createFinishOrderView();
    page->createApiAccess();
    std::weak_ptr<TKFinishOrderViewController> weak = page;
    auto& center = plat::NotificationCenter::defaultCenter();
    // The observer tokens are held in members and reset first thing in the destructor.
    page->keyboardShowObserver_ =
        center.addObserver(plat::KeyboardWillShowNotification, [weak](const plat::Notification& n) {
            if (auto p = weak.lock()) p->handleKeyboardWillShow(n);
        });
    page->keyboardHideObserver_ =
        center.addObserver(plat::KeyboardWillHideNotification, [weak](const plat::Notification& n) {
            if (auto p = weak.lock()) p->handleKeyboardWillHide(n);
        });
    TukAnalytics::didEvent("co_cancel_order");
    return page;
}

TKFinishOrderViewController::TKFinishOrderViewController(Passkey key, plat::ViewPtr superView,
                                                         std::weak_ptr<plat::NavigationController> navigationController)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}

// removeFinishOrderView returns at once when viewDidDisappearTK has already removed the list.
TKFinishOrderViewController::~TKFinishOrderViewController() {
    keyboardShowObserver_.reset();
    keyboardHideObserver_.reset();
    removeFinishOrderView();
    innerOrderInfo_.reset();
}

// Valid only while a shared_ptr owns the page, which is why create builds the view after
// construction instead of the constructor.
std::shared_ptr<TKFinishOrderViewController> TKFinishOrderViewController::self() {
    return std::static_pointer_cast<TKFinishOrderViewController>(shared_from_this());
}

// ---- life cycle ----

void TKFinishOrderViewController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    // Title, back button and an empty right button are set again on every appearance.
    setTitle(std::string(kTitle));
    setBackButton();
    setRightButton(nullptr);
}

void TKFinishOrderViewController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    // The list is torn down whenever the page leaves the screen.
    removeFinishOrderView();
}

void TKFinishOrderViewController::setListLeft(float x) {
    // Does nothing once the list is gone.
    if (!tableView_) return;
    plat::Rect f = tableView_->frame();
    f.origin.x = x;
    tableView_->setFrame(f);
}

// Push starts the list at x = 320, just off its own width, and slides it to 0; pop slides it back
// to 320.
void TKFinishOrderViewController::pushPreAnimateTK(bool) { setListLeft(kFinishListWidth); }
void TKFinishOrderViewController::pushAnimateTK(bool) { setListLeft(0); }
void TKFinishOrderViewController::pushPostAnimateTK(bool) { setListLeft(0); }
void TKFinishOrderViewController::popAnimateTK(bool) { setListLeft(kFinishListWidth); }

// ---- the list ----

void TKFinishOrderViewController::createFinishOrderView() {
    auto host = superView();
    // Host height falls back to 568 without a superview; the top inset is 64 on system 7 or later
    // and 44 before, so a 568-high host gives a 504-high list.
    const float hostHeight = host ? host->bounds().height() : 568;
    const float top = finishSystemSevenOrLater() ? 64 : 44;
    tableView_ = plat::TableView::create({0, top, kFinishListWidth, hostHeight - top});
    // The page is data source and delegate; removeFinishOrderView clears both before the list
    // goes.
    tableView_->setDataSource(std::static_pointer_cast<plat::TableViewDataSource>(self()));
    tableView_->setDelegate(std::static_pointer_cast<plat::TableViewDelegate>(self()));
    tableView_->setBackgroundColor(plat::Color::rgb(238, 239, 240));
    tableView_->setBackgroundView(nullptr);
    tableView_->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    tableView_->setScrollEnabled(false);

    // Both a tap and a pan on the list call tableViewTapped, so touching or dragging anywhere
    // drops the remark keyboard. cancelsTouchesInView is off so rows and the button still get
    // their touches, and the shared delegate keeps touches inside the open box away from these
    // recognisers.
    auto gestureDelegate = std::static_pointer_cast<plat::GestureRecognizerDelegate>(self());
    auto tap = plat::TapGestureRecognizer::create(self(), &TKFinishOrderViewController::tableViewTapped);
    tap->setCancelsTouchesInView(false);
    tap->setDelegate(gestureDelegate);
    tableView_->addGestureRecognizer(tap);
    auto pan = plat::PanGestureRecognizer::create(self(), &TKFinishOrderViewController::tableViewTapped);
    pan->setCancelsTouchesInView(false);
    pan->setDelegate(gestureDelegate);
    tableView_->addGestureRecognizer(pan);

    auto header = plat::View::create({0, 0, kFinishListWidth, kFinishHeaderHeight});
    auto headerLabel = plat::Label::create(header->bounds());
    auto reasons = finishReasonList();
    // With no configuration the header gets no text.
    headerLabel->setText(reasons ? reasons->title() : std::nullopt);
    headerLabel->setFont(plat::Font::system(14));
    headerLabel->setTextAlignment(plat::TextAlignment::Center);
    headerLabel->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    headerLabel->setBackgroundColor(plat::Color::clear());
    header->addSubview(headerLabel);
    tableView_->setTableHeaderView(header);

    // Rebuilding the list also resets the selection to no open row.
    expendRowIndex_ = -1;
    dataArray_.clear();
    // Either every row takes its configured description or every row keeps its built-in title; the
    // two are never mixed.
    const bool configured = reasons && reasons->list().size() >= kFinishRowCount;
    for (int i = 0; i < kFinishRowCount; ++i) {
        const FinishRowLook& look = kFinishRows[i];
        std::optional<std::string> title = look.title;
        if (configured) title = reasons->list()[static_cast<std::size_t>(i)]->finishDesc();
        dataArray_.push_back(TKFinishDataModel::modelWithIcon(look.icon, look.highlightIcon, title,
                                                              plat::Color::rgb(look.r, look.g, look.b)));
    }

    const float listHeight = tableView_->frame().height();
    // The button sits 13 above the list's bottom edge: with a 504-high list its top is 504 − 13 −
    // 41 = 450.
    finishButton_ = plat::Button::create(plat::ButtonType::Custom, {56, listHeight - 13 - 41, 201, 41});
    finishButton_->setTitle(std::string("确认"), plat::control::Normal);
    finishButton_->setBackgroundImage(
        safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamed("common_button_normal"), 9, 5),
        plat::control::Normal);
    finishButton_->setBackgroundImage(
        safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamed("common_button_press"), 9, 5),
        plat::control::Highlighted);
    finishButton_->addTarget(self(), &TKFinishOrderViewController::finishClicked, plat::control::TouchUpInside);
    // The button is a subview of the list itself, so it scrolls with the list when the keyboard
    // offset is applied.
    tableView_->addSubview(finishButton_);

    // Without a host the list is built but not shown.
    if (host) host->addSubview(tableView_);
}

void TKFinishOrderViewController::removeFinishOrderView() {
    if (!tableView_) return;
    // Clearing data source and delegate stops the list from calling back into the page after
    // removal.
    tableView_->setDataSource({});
    tableView_->setDelegate({});
    tableView_->removeFromSuperview();
    tableView_.reset();
}

// The section is ignored; the count is fixed.
int TKFinishOrderViewController::tableViewNumberOfRowsInSection(plat::TableView&, int) { return kFinishRowCount; }

plat::TableViewCellPtr TKFinishOrderViewController::tableViewCellForRow(plat::TableView& tableView,
                                                                        const plat::IndexPath& indexPath) {
    // All rows share one reuse identifier; only newly made cells get their selection style set.
    static const std::string kIdentifier = "cell";
    auto cell = std::dynamic_pointer_cast<TKExpendTableViewCell>(tableView.dequeueReusableCell(kIdentifier));
    if (!cell) {
        cell = TKExpendTableViewCell::create(kIdentifier);
        cell->setSelectionStyle(plat::TableViewCellSelectionStyle::None);
    }
    // Every dequeued cell is fully reconfigured, since a reused cell still carries its previous
    // row, model and open state. A row past dataArray_ gets a null model, and each cell is handed
    // out closed.
    cell->setRowIndex(indexPath.row);
    cell->setDelegate(std::static_pointer_cast<TKExpendDelegate>(self()));
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->setModel(row < dataArray_.size() ? dataArray_[row] : nullptr);
    cell->setExpend(false);
    return cell;
}

std::optional<float> TKFinishOrderViewController::tableViewHeightForRow(plat::TableView&,
                                                                        const plat::IndexPath& indexPath) {
    // -1 matches no row, so with nothing open every row takes the closed height.
    return indexPath.row == expendRowIndex_ ? kOpenRowHeight : kClosedRowHeight;
}

std::shared_ptr<TKExpendTableViewCell> TKFinishOrderViewController::cellAtRow(std::int32_t row) const {
    // A negative row, including the -1 no-selection value, yields null without asking the list.
    if (!tableView_ || row < 0) return nullptr;
    return std::dynamic_pointer_cast<TKExpendTableViewCell>(tableView_->cellForRow({0, row}));
}

// Tapping the open row closes it and sets -1; tapping another row closes the open one and opens
// the tapped one. With row 0 open, tapping row 2 closes cell 0, opens cell 2 and sets the index to
// 2. The empty beginUpdates/endUpdates pair afterwards makes the list ask for heights again, so
// the rows resize animated to match the new index.
void TKFinishOrderViewController::titleClickedWithRowIndex(std::int32_t rowIndex) {
    plat::ViewAnimation::animate(kFinishRowAnimationDuration, 0, 0, [this, rowIndex] {
        if (expendRowIndex_ == rowIndex) {
            if (auto cell = cellAtRow(rowIndex)) cell->setExpend(false);
            expendRowIndex_ = -1;
            return;
        }
        if (auto open = cellAtRow(expendRowIndex_)) open->setExpend(false);
        if (auto cell = cellAtRow(rowIndex)) cell->setExpend(true);
        expendRowIndex_ = rowIndex;
    });
    if (!tableView_) return;
    tableView_->beginUpdates();
    tableView_->endUpdates();
}

// A touch in the open remark box belongs to the box: the list's recognisers would take its
// keyboard away again.
bool TKFinishOrderViewController::gestureRecognizerShouldReceiveTouch(plat::GestureRecognizer&,
                                                                      const plat::Touch& touch) {
    auto cell = cellAtRow(expendRowIndex_);
    // With no open row every touch goes to the list's recognisers.
    if (!cell) return true;
    const auto& box = cell->textView();
    // The touch is converted into the box's own coordinates before it is tested against the box
    // bounds.
    return !box->bounds().contains(touch.locationInView(box.get()));
}

void TKFinishOrderViewController::tableViewTapped() {
    // Only the open row's box can hold the keyboard, so that is the only one asked to resign.
    if (auto cell = cellAtRow(expendRowIndex_)) cell->textView()->resignFirstResponder();
}

void TKFinishOrderViewController::handleKeyboardWillShow(const plat::Notification&) {
    if (!tableView_ || expendRowIndex_ < 0) return;
    // Scrolls the open row up by 52 per row plus 35: row 2 gives an offset of 139. The move is
    // animated only on system 6 or later.
    tableView_->setContentOffset({0, 52.0f * static_cast<float>(expendRowIndex_) + 35}, finishSystemSixOrLater());
}

void TKFinishOrderViewController::handleKeyboardWillHide(const plat::Notification&) {
    if (!tableView_) return;
    // The list goes back to the top however it was scrolled.
    tableView_->setContentOffset({0, 0}, finishSystemSixOrLater());
}

// ---- confirming and ending ----

std::int32_t TKFinishOrderViewController::getSelectedFinishID() const {
    auto reasons = finishReasonList();
    if (!reasons || expendRowIndex_ < 0) return kAgreedID;
    const auto& list = reasons->list();
    const auto row = static_cast<std::size_t>(expendRowIndex_);
    return row < list.size() && list[row] ? list[row]->finishID() : kAgreedID;
}

void TKFinishOrderViewController::finishClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    // With no row open nothing is sent; an alert asks for a reason.
    if (expendRowIndex_ < 0) {
        TKAlertView::showWithTitle(std::string(), std::string(kNoReasonText), {}, std::nullopt, std::nullopt);
        return;
    }
    // Only the three known IDs are tracked; any other configured ID sends no event.
    switch (getSelectedFinishID()) {
        case kAgreedID: TukAnalytics::didEvent("co_agreement"); break;
        case kNoShowID: TukAnalytics::didEvent("co_complaints"); break;
        case kNotNeededID: TukAnalytics::didEvent("co_not_need_taxi"); break;
        default: break;
    }
    // The third row does not end the order at once: the alert offers button 0 to end it and button
    // 1 to call the driver, both handled in alertView. The tag is set only when the alert was
    // actually shown.
    if (expendRowIndex_ == 2) {
        if (TKAlertView::showWithTitle(std::string(), std::string(kContactText),
                                       std::static_pointer_cast<TKAlertViewDelegate>(self()), std::string("已经联系"),
                                       std::string("联系司机")))
            TKAlertView::setUniqueTag(kContactAlertTag);
        return;
    }
    // The other rows end the order straight away.
    terminateOrder();
}

void TKFinishOrderViewController::showPlainHUD() {
    if (auto host = superView()) plat::ProgressHUD::showOn(host, true);
}

void TKFinishOrderViewController::hidePlainHUD() {
    if (auto host = superView()) plat::ProgressHUD::hideAllFor(host, true);
}

void TKFinishOrderViewController::terminateOrder() {
    std::optional<std::string> remark;
    // The remark is the open row's box text, or nothing when that cell cannot be found.
    if (auto cell = cellAtRow(expendRowIndex_)) remark = cell->textView()->text();
    showPlainHUD();
    // The request object is built again if it has gone.
    if (!apiAccess()) createApiAccess();
    apiAccess()->terminateOrderByToken(finishPassengerToken(), TKGlobalSetting::sharedInstance()->getOrderOid(),
                                       getSelectedFinishID(), remark);
}

void TKFinishOrderViewController::tkApiAccessTerminateOrderModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    // The terminate answer goes through processByRequstModel.
    processByRequstModel(model);
}

void TKFinishOrderViewController::processByRequstModel(const std::shared_ptr<TKRequestModel>& model) {
    // keep holds the page alive through pops and alerts that may drop the stack's reference to it.
    auto keep = self();
    // The server answered: the order is over there, or the answer says why not. Either way the
    // order's reminders and its status entry are done with.
    const auto oid = TKGlobalSetting::sharedInstance()->getOrderOid();
    TKOrderHelper::removeOrderOid(oid);
    TKLocalNotifier::sharedInstance()->cancelLocalNotificationForOrderID(oid);
    hidePlainHUD();
    // On failure the server's error text is prompted when non-empty, otherwise kEndFailedText, and
    // the page stays so the passenger can try again.
    if (!model || !model->isValid()) {
        const bool hasText = model && TKGlobal::isValidString(model->errorMsg());
        PromptCenter::sharedInstance()->addType(1, hasText ? model->errorMsg() : std::string(kEndFailedText));
        return;
    }
    // A successful end either returns to root or, when shouldRecallOrder allows it, offers a
    // resend whose buttons alertView handles: 0 pops to root, 1 resends.
    if (!shouldRecallOrder()) {
        popToRoot(true);
        return;
    }
    if (TKAlertView::showWithTitle(std::string(), std::string(kResendText),
                                   std::static_pointer_cast<TKAlertViewDelegate>(keep), std::string("不用了"),
                                   std::string("马上重发"))) {
        TKAlertView::setUniqueTag(kResendAlertTag);
        TKAlertView::setEscapeIndex(0);
    }
}

// A resend is offered only for the agreed and no-show reasons. Real-time orders always qualify. A
// reservation qualifies only while now is before departure plus 30 minutes, so a 10:00 departure
// allows it until 10:30. A reservation with no readable time, and every other order type, does not
// qualify.
bool TKFinishOrderViewController::shouldRecallOrder() const {
    const std::int32_t id = getSelectedFinishID();
    if (id != kAgreedID && id != kNoShowID) return false;
    auto setting = TKGlobalSetting::sharedInstance();
    const TKOrderType type = setting->getOrderType();
    if (isRealTime(type)) return true;
    if (type != TKOrderType::Reservation) return false;
    auto pre = setting->preOrder();
    const auto departure = pre && pre->time() ? TKDateUtil::dateFromDateTime(*pre->time()) : std::nullopt;
    if (!departure) return false;
    return plat::Date::now().seconds < dateByAddingMinutes(*departure, kFinishResendMinutes).seconds;
}

// Dispatches on the alert's tag and returns true in every case.
std::optional<bool> TKFinishOrderViewController::alertView(TKAlertView& alertView, int clickedIndex) {
    auto keep = self();
    if (alertView.tag() == kContactAlertTag) {
        if (clickedIndex == 0) {
            terminateOrder();
        } else if (clickedIndex == 1) {
            TKSoundHook::play("sfx_click");
            auto status = TKGlobalSetting::sharedInstance()->orderStatus();
            auto driver = status ? status->driver() : nullptr;
            // An empty number is dialled when no status, driver or phone number is held.
            TKGlobal::telePhoneCall(driver && driver->phoneNumber() ? *driver->phoneNumber() : std::string());
        }
    } else if (alertView.tag() == kResendAlertTag) {
        if (clickedIndex == 0) {
            popToRoot(true);
        } else if (clickedIndex == 1) {
            TKSoundHook::play("sfx_click");
            // Once the box has gone: the sending HUD must not go up on the closing box's window.
            std::weak_ptr<TKFinishOrderViewController> weak = keep;
            // Posting to the main run loop defers the resend until the alert callback has
            // returned; if the page is gone by then nothing is sent.
            plat::RunLoop::main().post([weak] {
                if (auto page = weak.lock()) page->recallNewOrder();
            });
        }
    }
    return true;
}

// ---- sending the order again ----

void TKFinishOrderViewController::recallNewOrder() {
    auto setting = TKGlobalSetting::sharedInstance();
    // The stored record of the ended order is kept in innerOrderInfo_ because the resend methods
    // and tkApiAccessNewOrderModel read it later. The HUD goes up before any branch so failResend
    // can take it down.
    innerOrderInfo_ = TKOrderHelper::orderInfoForOid(setting->getOrderOid());
    createProgressHUD(kSendingText);
    setting->setEntrance(0);
    const std::int32_t finishType = getSelectedFinishID();
    // Without the record nothing tells what was ordered: no guess is sent.
    if (!innerOrderInfo_) {
        failResend();
        return;
    }
    // Type 0 with input 1 resends as text, type 0 with input 0 as voice, type 1 as a reservation;
    // any other pairing fails.
    if (innerOrderInfo_->type() == 0 && innerOrderInfo_->input() == 1) {
        resendTextOrder(finishType);
    } else if (innerOrderInfo_->type() == 0 && innerOrderInfo_->input() == 0) {
        resendVoiceOrder(finishType);
    } else if (innerOrderInfo_->type() == 1) {
        resendReservation();
    } else {
        failResend();
    }
}

// Every resend failure takes the HUD down, prompts kResendFailedText and returns to root.
void TKFinishOrderViewController::failResend() {
    removeProgressHUD();
    PromptCenter::sharedInstance()->addType(1, std::string(kResendFailedText));
    popToRoot(true);
}

// The pickup comes from the current location and current address, and only the destination from
// the stored record. The order is saved locally and then sent with the same arguments, both
// carrying the ended order's oid and reason. The answer comes back through
// tkApiAccessNewOrderModel.
void TKFinishOrderViewController::resendTextOrder(std::int32_t finishType) {
    auto setting = TKGlobalSetting::sharedInstance();
    if (!setting->orderModel()) setting->setOrderModel(std::make_shared<TKOrderModel>());
    setting->orderModel()->setType(21);
    setting->setTip(0);
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    const auto lat = static_cast<float>(coor.latitude), lng = static_cast<float>(coor.longitude);
    const auto token = setting->getPassengerUserToken();
    const auto from = setting->getCurrentAddress();
    const auto fromAddress = setting->getDisplayDetailAddress();
    const std::optional<std::string> to = innerOrderInfo_->to_name();
    const std::optional<std::string> toAddress = innerOrderInfo_->to_address();
    const auto lastOid = setting->getOrderOid();
    TKOrderHelper::saveCommonAddrOrderByToken(token, lat, lng, from, fromAddress, setting->fUid(), setting->fCoType(),
                                              to, toAddress, setting->tUid(), setting->tCoType(), 0,
                                              setting->channel(), lastOid, finishType);
    apiAccess()->commonAddrOrderByToken(token, lat, lng, from, fromAddress, setting->fUid(), setting->fCoType(), to,
                                        toAddress, setting->tUid(), setting->tCoType(), 0, setting->channel(),
                                        lastOid, finishType);
}

// The voice data comes from TKOrderHelper::recordData and its duration from the stored record. The
// request also takes currentUid and currentCoType, which the local save does not.
void TKFinishOrderViewController::resendVoiceOrder(std::int32_t finishType) {
    auto setting = TKGlobalSetting::sharedInstance();
    if (!setting->orderModel()) setting->setOrderModel(std::make_shared<TKOrderModel>());
    setting->orderModel()->setType(20);
    setting->setTip(0);
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    const auto lat = static_cast<float>(coor.latitude), lng = static_cast<float>(coor.longitude);
    const auto token = setting->getPassengerUserToken();
    const auto voice = TKOrderHelper::recordData();
    const float voiceTime = innerOrderInfo_->voiceTime();
    const auto currentAddress = setting->getDisplayCurrentAddress();
    const auto fromAddress = setting->getDisplayDetailAddress();
    const auto lastOid = setting->getOrderOid();
    TKOrderHelper::saveVoiceOrderByToken(token, lat, lng, voice, voiceTime, 0, setting->channel(), currentAddress,
                                         fromAddress, lastOid, finishType);
    apiAccess()->voiceOrderByToken(token, lat, lng, voice, voiceTime, 0, setting->channel(), currentAddress,
                                   fromAddress, setting->currentUid(), setting->currentCoType(), lastOid, finishType);
}

// With a 10:00 departure: after 10:15 it is too late, and the page prompts and returns to root.
// Between 9:45 and 10:15 the trip goes as a text order. Before 9:45 it goes again as a
// reservation. An unreadable departure fails the resend.
void TKFinishOrderViewController::resendReservation() {
    const auto departure = TKDateUtil::dateFromDateTime(innerOrderInfo_->time());
    if (!departure) {
        failResend();
        return;
    }
    const double now = plat::Date::now().seconds;
    if (now > dateByAddingMinutes(*departure, kFinishSameOrderMinutes).seconds) {
        removeProgressHUD();
        PromptCenter::sharedInstance()->addType(1, std::string(kTooLateText));
        popToRoot(true);
        return;
    }
    if (now > dateByAddingMinutes(*departure, -kFinishSameOrderMinutes).seconds) {
        // Too close to the departure for a reservation: the trip goes as a text order now.
        resendTextOrder(getSelectedFinishID());
        return;
    }
    auto setting = TKGlobalSetting::sharedInstance();
    auto pre = setting->preOrder();
    // A shared reservation is created if none is held, so what follows writes into the same object
    // later readers use.
    if (!pre) {
        pre = std::make_shared<TKPreOrderModel>();
        setting->setPreOrder(pre);
    }
    const TKOrderInfoModel& record = *innerOrderInfo_;
    pre->setTip(0);
    pre->setFrom(record.from_name());
    pre->setFromAddress(record.from_address());
    pre->setTo(record.to_name());
    pre->setToAddress(record.to_address());
    // Coordinates are stored on the reservation as "{:f}" text.
    pre->setLatf(finishCoordinateText(record.flat()));
    pre->setLngf(finishCoordinateText(record.flng()));
    pre->setLatt(finishCoordinateText(record.tlat()));
    pre->setLngt(finishCoordinateText(record.tlng()));
    const TKCoordinate coor = LocationService::sharedInstance()->coor();
    const auto lat = static_cast<float>(coor.latitude), lng = static_cast<float>(coor.longitude);
    // Pickup and destination coordinates come from the record, separate from the current location
    // sent as lat and lng.
    const TKCoordinate fromCoor{record.flat(), record.flng()}, toCoor{record.tlat(), record.tlng()};
    // City index, time condition and time come from the shared reservation, not from the record.
    TKOrderHelper::saveSimplePreOrderLat(lat, lng, pre->from(), pre->fromAddress(), pre->to(), pre->toAddress(),
                                         std::to_string(pre->cityIdx()), pre->timeCon(), pre->tip(), fromCoor, toCoor,
                                         std::nullopt, 0, pre->time());
    apiAccess()->simplePreOrderLat(lat, lng, pre->from(), pre->fromAddress(), setting->fUid(), setting->fCoType(),
                                   pre->to(), pre->toAddress(), setting->tUid(), setting->tCoType(), pre->cityIdx(),
                                   pre->timeCon(), pre->tip(), fromCoor, toCoor, std::nullopt, 0);
}

// Answers arriving after the page stopped being the top of the stack are dropped. A missing model,
// or a success without an oid, only prompts kNoReplyText and leaves the page in place. A success
// saves the new oid, renames the last stored order, resets the status to 0 and asks the delegate
// to wait: a record with input 1 waits as a text order, anything else as voice. Success and server
// refusal both end with kBackToRoot and a pop to root.
void TKFinishOrderViewController::tkApiAccessNewOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) {
    auto keep = self();
    removeProgressHUD();
    auto stack = navigationBarTK();
    if (!stack || !stack->isTopViewController(keep)) return;
    // A success without an order id names no order to follow: it reads as no reply.
    if (!model || (model->isValid() && !TKGlobal::isValidString(model->oid()))) {
        PromptCenter::sharedInstance()->addType(1, std::string(kNoReplyText));
        return;
    }
    if (model->isValid()) {
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid(model->oid());
        TKOrderHelper::renameLastOrderWithOid(model->oid());
        if (auto status = setting->orderStatus()) status->setStatus(0);
        const TKOrderType orderType = innerOrderInfo_ && innerOrderInfo_->input() == 1 ? TKOrderType::RealTimeText
                                                                                      : TKOrderType::RealTimeVoice;
        if (auto d = stackDelegate()) d->orderViewControllerWaitResponse(*this, orderType);
    } else {
        const bool hasText = TKGlobal::isValidString(model->errorMsg());
        PromptCenter::sharedInstance()->addType(1, hasText ? model->errorMsg() : std::string(kNoReplyText));
    }
    plat::NotificationCenter::defaultCenter().post("kBackToRoot");
    stack->popToRootViewAnimated(true);
}

// Same guards as the new-order answer, but the prompt shows its own fixed text. A refusal prompts,
// posts kBackToRoot and pops. A success saves the oid, asks the delegate for the reservation wait,
// and pops with a second argument of false and no kBackToRoot notification.
void TKFinishOrderViewController::tkApiAccessPreOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) {
    auto keep = self();
    removeProgressHUD();
    auto stack = navigationBarTK();
    if (!stack || !stack->isTopViewController(keep)) return;
    if (!model || (model->isValid() && !TKGlobal::isValidString(model->oid()))) {
        PromptCenter::sharedInstance()->addType(1, std::string("系统错误"));
        return;
    }
    if (!model->isValid()) {
        const bool hasText = TKGlobal::isValidString(model->errorMsg());
        PromptCenter::sharedInstance()->addType(1, hasText ? model->errorMsg() : std::string(kNoReplyText));
        plat::NotificationCenter::defaultCenter().post("kBackToRoot");
        stack->popToRootViewAnimated(true);
        return;
    }
    auto setting = TKGlobalSetting::sharedInstance();
    setting->saveOrderOid(model->oid());
    TKOrderHelper::renameLastOrderWithOid(model->oid());
    if (auto status = setting->orderStatus()) status->setStatus(0);
    if (auto d = stackDelegate()) d->orderViewControllerPreWaitResponse(*this);
    // The reservation wait page reads the departure the shared reservation keeps.
    stack->popToRootViewAnimated(true, false);
}

void TKFinishOrderViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                   const std::optional<plat::HttpError>&, int type) {
    auto keep = self();
    // A failed new-order or reservation request ends the resend: HUD down, prompt, back to root.
    if (type == TKApiRequestType::kNewOrder || type == TKApiRequestType::kPreOrder) {
        removeProgressHUD();
        PromptCenter::sharedInstance()->addType(1, std::string(kNoReplyText));
        plat::NotificationCenter::defaultCenter().post("kBackToRoot");
        if (auto stack = navigationBarTK()) stack->popToRootViewAnimated(true);
        return;
    }
    // No answer to the end request: the order still runs at the server, so its reminders and
    // status entry stay, and the passenger may confirm again.
    hidePlainHUD();
    auto host = superView();
    if (!host) return;
    auto hud = plat::ProgressHUD::showOn(host, true);
    hud->setLabelText(kNetFailedText);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, kFinishNetFailedShowTime);
}

// Clears the stored crash-order record, pops the stack to root, then posts kBackToRoot; keep holds
// the page until the post is done.
void TKFinishOrderViewController::popToRoot(bool animated) {
    auto keep = self();
    TKOrderHelper::removeCrashOrder();
    if (auto stack = navigationBarTK()) stack->popToRootViewAnimated(animated, true);
    plat::NotificationCenter::defaultCenter().post("kBackToRoot");
}
