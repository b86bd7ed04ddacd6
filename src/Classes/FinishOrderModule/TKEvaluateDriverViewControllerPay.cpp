// Paying the fare in the chat app: the payment server's parameters, the signed request handed to
// the chat app, its answer, and the payment server's result, which alone marks the order paid.
#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPayModel.h"
#include "Classes/Model/RequestModel/TKPayResultModel.h"
#include "Classes/TuKaKit/Api/Signature.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace {

constexpr const char* kPackage = "Sign=WXPay";
constexpr const char* kWait = "请稍候";
constexpr const char* kRefreshResult = "刷新支付结果";
constexpr const char* kCallService = "拨打客服电话";

// An amount in fen as the server takes it: the single-precision number's text ("2350", "1").
std::string fenText(double fen) {
    // The fen amount goes through float before rounding, so it is rounded at single precision:
    // 2350.0 gives "2350" and 0.6 gives "1". Above 2^24 the float can no longer hold every whole
    // number, so 16777217 comes out as "16777216".
    const float single = static_cast<float>(fen);
    return std::to_string(std::llround(single));
}

// The reply's timestamp read as an integer (its leading digits; nothing readable is 0) and
// kept in 32 bits.
std::uint32_t timestampOf(const std::optional<std::string>& text) {
    // A missing timestamp signs and sends as 0.
    if (!text) return 0;
    std::string_view digits(*text);
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '+')) digits.remove_prefix(1);
    // Only spaces and plus signs are skipped, and from_chars reads just the leading digits: "42x"
    // gives 42, while "abc" and an empty text give 0.
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Too many digits to read saturate: a negative one becomes 0 and a positive one becomes the
    // largest 32-bit value. The view is never empty here, because an empty input cannot overflow.
    if (ec == std::errc::result_out_of_range)
        return digits.front() == '-' ? 0 : std::numeric_limits<std::uint32_t>::max();
    if (ec != std::errc() || end == digits.data()) return 0;
    // Values that fit in a long long are clamped into 0 to 4294967295, so "-5" becomes 0.
    return static_cast<std::uint32_t>(std::clamp<long long>(value, 0, std::numeric_limits<std::uint32_t>::max()));
}

// The shared order status may be null, so every caller checks it.
std::shared_ptr<TKOrderStatusModel> orderStatus() { return TKGlobalSetting::sharedInstance()->orderStatus(); }

void logOrderStatus() {
    if (auto status = orderStatus())
        OVLoger::GetInstance()->addLog(status->description(), __FILE__, __func__, __LINE__, 0, true);
}

// Passing no delegate means this alert's clicks never reach payAlertView.
void showSimple(const std::string& message, const std::optional<std::string>& title = std::string()) {
    TKAlertView::showWithTitle(title, message, {}, "确定", std::optional<std::string>());
}

}  // namespace

// weakCall keeps the observers from keeping the page alive; an observer that outlives the page no
// longer calls into it. The tokens live in members, so they last as long as the page does.
void TKEvaluateDriverViewController::observePayment() {
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    auto& center = plat::NotificationCenter::defaultCenter();
    payResultObserver_ =
        center.addObserver("kPayResultNotification",
                           plat::weakCall(weak, [](auto& self, const plat::Notification& n) { self.payCallback(n); }));
    activeObserver_ =
        center.addObserver(plat::ApplicationDidBecomeActiveNotification,
                           plat::weakCall(weak, [](auto& self, const plat::Notification&) { self.enterForeground(); }));
    // The background observer does nothing.
    backgroundObserver_ = center.addObserver(plat::ApplicationDidEnterBackgroundNotification,
                                             [](const plat::Notification&) {});
}

void TKEvaluateDriverViewController::payClicked() {
    TKSoundHook::play("sfx_click");
    if (!payView_) return;
    // Once the order is paid, the same button opens the share bar instead.
    if (payView_->payStatus() == TKPayView::kPaid) {
        popShare();
        return;
    }
    // Only the kEntering state can start a payment; any other status ignores the tap.
    if (payView_->payStatus() != TKPayView::kEntering) return;
    // One payment at a time: the one under way decides.
    if (paymentUnderWay()) return;
    TukAnalytics::didEvent("pay_click");
    // Written as a negation so that NaN is rejected along with zero and negative amounts.
    if (!(payView_->payNumber() > 0)) {
        showSimple("请输入正确的金额");
        return;
    }
    if (!plat::ChatApp::shared().isInstalled()) {
        TukAnalytics::didEvent("pay_weixin_not_install");
        showSimple("您未安装微信\n请先安装才能进行支付");
        return;
    }
    createProgressHUD(kWait);
    if (!apiAccess()) createApiAccess();
    auto status = orderStatus();
    auto coupon = status ? status->couponModel() : nullptr;
    // The flag is raised before the request goes out, so a second tap returns at paymentUnderWay
    // until tkApiAccessPayModel clears it.
    payParamsUnderWay_ = true;
    // The total and the discount are sent as fen texts from fenText, and the coupon id only when
    // the order has a coupon.
    apiAccess()->genPayParamsWithOid(TKGlobalSetting::sharedInstance()->getOrderOid(),
                                     fenText(payView_->totalNumber()), fenText(payView_->discountNumber()),
                                     coupon ? coupon->coupon_id() : std::nullopt);
}

void TKEvaluateDriverViewController::tkApiAccessPayModel(TKApiAccess&, Ptr<TKPayModel> model) {
    // The flag is cleared and the indicator removed before anything else, so every return below
    // leaves payment free to start again.
    payParamsUnderWay_ = false;
    removeProgressHUD();
    if (!model) {
        TKAlertView::showEmptyResultError();
        return;
    }
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    auto delegate = std::static_pointer_cast<TKAlertViewDelegate>(self);
    // Only code 0 falls through to build the chat-app request; every other code returns after its
    // own handling.
    switch (model->errorCode()) {
    case 0: break;
    case 1011:
        // Paid already: the same as a confirmed result, so a restart does not ask again.
        payConfirmed();
        return;
    // This box carries kPayAmountTag, so any click on it puts the pay view back to kNotPaid (see
    // payAlertView).
    case 1014:
        if (TKAlertView::showWithTitle("", model->errorMsg(), delegate, "确定", std::optional<std::string>())) {
            TKAlertView::setUniqueTag(kPayAmountTag);
            TKAlertView::setEscapeIndex(0);
        }
        return;
    // For these three codes, the box's buttons 1 and 2 lead to refreshPayResult and to the phone
    // call, through kPayResultTag.
    case 1016:
    case 1017:
    case 1018:
        if (TKAlertView::showWithTitle("", model->errorMsg(), delegate, 2, "关闭",
                                       std::vector<std::string>{kRefreshResult, kCallService})) {
            TKAlertView::setUniqueTag(kPayResultTag);
            TKAlertView::setEscapeIndex(0);
        }
        return;
    // There is no delegate and no tag here, so clicking only closes the box.
    default:
        TKAlertView::showWithTitle(std::nullopt, model->errorMsg(), {}, "我知道了", std::optional<std::string>());
        return;
    }

    plat::ChatAppPayRequest request;
    request.appId = plat::ChatApp::shared().registeredAppId().value_or("");
    request.partnerId = model->partnerid().value_or("");
    request.prepayId = model->prepayid().value_or("");
    request.nonceStr = model->noncestr().value_or("");
    // The timestamp must be set before signing, because the signature covers its decimal text.
    request.timeStamp = timestampOf(model->timestamp());
    request.package = kPackage;
    // The signature is computed from the request fields filled in above, so it must come after all
    // of them.
    request.sign = generateSignWithPay(request, *model);
    // The amount is attached only when it is positive, rounded to whole fen.
    if (payView_ && payView_->totalNumber() > 0) request.amountFen = std::llround(payView_->totalNumber());
    payRequest_ = std::move(request);

    if (auto status = orderStatus()) {
        auto share = model->shareModel();
        // A missing share model is replaced by one parsed from an empty object with an empty
        // picture, so the order status always holds a share model after a payment.
        if (!share) {
            share = TKPayShareModel::parseDataFromJson(plat::Value::object());
            share->setWeixin_share_pic(std::string());
        }
        status->setShareModel(share);
        if (auto coupon = status->couponModel()) {
            coupon->setPay_order_title(model->pay_order_title());
            coupon->setPay_order_subtitle(model->pay_order_subtitle());
        }
    }
    logOrderStatus();
    // With a prompt, the chat app is opened only after the prompt closes: kPayPromptTag sends any
    // button to enterWeixin.
    if (model->show_prompt()) {
        if (TKAlertView::showWithTitle(model->prompt_title(), model->prompt_subtitle(), delegate, 7, "继续支付",
                                       std::vector<std::string>{}))
            TKAlertView::setUniqueTag(kPayPromptTag);
    } else {
        enterWeixin();
    }
}

// The fields are joined as name=value pairs with '&' between them. For example, if only appid "a"
// and timestamp 7 were present, the signed text would be "appid=a&timestamp=7".
std::string TKEvaluateDriverViewController::generateSignWithPay(const plat::ChatAppPayRequest& request,
                                                                const TKPayModel& payModel) {
    // appid is left out when it is empty. noncestr, partnerid and prepayid are left out when the
    // model lacks them, even though the request then carries "". The timestamp is always included,
    // even when it is 0.
    std::vector<std::pair<std::string, std::optional<std::string>>> pairs = {
        {"appid", request.appId.empty() ? std::nullopt : std::optional<std::string>(request.appId)},
        {"appkey", payModel.appkey()},
        {"noncestr", payModel.noncestr() ? std::optional<std::string>(request.nonceStr) : std::nullopt},
        {"package", request.package},
        {"partnerid", payModel.partnerid() ? std::optional<std::string>(request.partnerId) : std::nullopt},
        {"prepayid", payModel.prepayid() ? std::optional<std::string>(request.prepayId) : std::nullopt},
        {"timestamp", std::to_string(request.timeStamp)},
    };
    // The pairs are sorted by name, so the order in the list above does not affect the signature.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string joined;
    for (const auto& [name, value] : pairs) {
        // Absent fields are skipped entirely, with no stray separator.
        if (!value) continue;
        if (!joined.empty()) joined += '&';
        joined += name + "=" + *value;
    }
    // The result is the SHA-1 digest of the joined text, via Signature.
    return Signature::sha1(joined);
}

// If there is no request yet, or the chat app refuses the hand-over, an error alert shows and
// enterWeixin_ stays unset.
void TKEvaluateDriverViewController::enterWeixin() {
    if (!payRequest_ || !plat::ChatApp::shared().sendPay(*payRequest_)) {
        TKAlertView::showWithTitle(std::nullopt, "支付错误", {}, "确定", std::optional<std::string>());
        return;
    }
    // This flag makes a return to the foreground ask whether the passenger paid, unless the chat
    // app's answer clears it first.
    enterWeixin_ = true;
    TukAnalytics::didEvent("pay_weixin_entered");
}

// Clearing the flag first means the "did you pay" question is no longer offered.
void TKEvaluateDriverViewController::payCallback(const plat::Notification& notification) {
    enterWeixin_ = false;
    const plat::Value& object = notification.object;
    // An answer that does not say its code counts as a failure.
    int code = -1;
    std::optional<std::string> text;
    if (object.is_object()) {
        if (auto it = object.find("errCode"); it != object.end() && it->is_number_integer())
            code = static_cast<int>(std::clamp<std::int64_t>(it->get<std::int64_t>(), -9999, 9999));
        if (auto it = object.find("errStr"); it != object.end() && it->is_string()) text = it->get<std::string>();
    }
    // A success from the chat app is not proof of payment. It starts a polling series with the
    // paid flag, and only the server's result confirms the payment.
    if (code == 0) {
        startPollingResult(true);
    } else if (code == -2) {
        TukAnalytics::didEvent("pay_weixin_cancelled");
    } else {
        alertOnPage([text](auto& self) { self.showPayErrorDialogWithMsg(text); });
    }
}

// If the chat app's answer has already arrived, the flag is clear and nothing is asked.
void TKEvaluateDriverViewController::enterForeground() {
    if (!enterWeixin_) return;
    alertOnPage([](auto& page) {
        // The flag is checked again because a held alert may run later, after an answer has
        // cleared it.
        if (!page.enterWeixin_) return;
        auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(page.shared_from_this());
        if (TKAlertView::showWithTitle(std::nullopt, "您是否完成了微信支付?",
                                       std::static_pointer_cast<TKAlertViewDelegate>(self), "未支付", "已支付")) {
            TKAlertView::setUniqueTag(kPayAskTag);
            TKAlertView::setEscapeIndex(0);
        }
    });
}

// Any earlier series is stopped first, so at most one timer polls.
void TKEvaluateDriverViewController::startPollingResult(bool paid) {
    removeTimer();
    showWaitOnPage();
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    payTimerPaid_ = paid;
    // The timer repeats every kPayPollInterval seconds and holds the page weakly.
    payTimer_ = plat::RunLoop::main().schedule(kPayPollInterval, true,
                                               plat::weakCall(weak, [](auto& self) { self.getPayResult(); }));
    // The first query goes out at once rather than after the first interval.
    getPayResult();
}

// Tracing a series from a count of 0: the immediate call and the ticks send queries 1 to 18 inside
// the series. On the next tick the count is 18, so the timer stops, the count resets, and one last
// query goes out while no series is running (count left at 1).
void TKEvaluateDriverViewController::getPayResult() {
    if (pollingTimes_ >= kPayPollLimit) removeTimer();
    ++pollingTimes_;
    // That last query is therefore sent with paid false, and its answer is handled as a one-off
    // query: a 0 or empty result shows a box.
    queryPayResult(isPolling() && payTimerPaid_);
}

// The API access is created lazily, as in payClicked.
void TKEvaluateDriverViewController::queryPayResult(bool paid) {
    if (!apiAccess()) createApiAccess();
    resultQueryUnderWay_ = true;
    apiAccess()->getPayResultWithOid(TKGlobalSetting::sharedInstance()->getOrderOid(), paid);
}

// Because no series is running, an empty or 0 answer to this query shows its box at once.
void TKEvaluateDriverViewController::refreshPayResult() {
    showWaitOnPage();
    queryPayResult(false);
}

// The old indicator is removed first, so repeated calls never stack indicators.
void TKEvaluateDriverViewController::showWaitOnPage() {
    removeProgressHUD();
    // Over the page only: a covered page gets it back when it shows again.
    if (isTopPage()) createProgressHUD(kWait);
}

void TKEvaluateDriverViewController::alertOnPage(std::function<void(TKEvaluateDriverViewController&)> show) {
    if (isTopPage()) {
        show(*this);
        return;
    }
    // Only one alert is held; a newer one replaces any older one.
    heldAlert_ = std::move(show);
}

// This takes no arguments so that it fits afterClose's member-pointer type.
void TKEvaluateDriverViewController::startPollingUnpaid() { startPollingResult(false); }

bool TKEvaluateDriverViewController::paymentUnderWay() const {
    return payParamsUnderWay_ || isPolling() || resultQueryUnderWay_;
}

// The early return leaves pollingTimes_ unchanged when no series is running.
void TKEvaluateDriverViewController::removeTimer() {
    if (!isPolling()) return;
    pollingTimes_ = 0;
    payTimer_->invalidate();
    payTimer_.reset();
}

void TKEvaluateDriverViewController::tkApiAccessPayResult(TKApiAccess&, Ptr<TKPayResultModel> model) {
    // While a series runs, the query flag stays raised through empty and 0 answers, so
    // paymentUnderWay stays true between ticks.
    if (!isPolling()) resultQueryUnderWay_ = false;
    if (!model) {
        // Inside a series, an empty or 0 answer just waits for the next tick.
        if (isPolling()) return;
        removeProgressHUD();
        alertOnPage([](auto&) { TKAlertView::showEmptyResultError(); });
        return;
    }
    const std::int32_t stat = model->trade_stat();
    // A trade_stat of 0 means no result yet; outside a series it offers refreshing or calling.
    if (stat == 0) {
        if (isPolling()) return;
        removeProgressHUD();
        alertOnPage([](auto& self) {
            auto delegate = std::static_pointer_cast<TKAlertViewDelegate>(
                std::static_pointer_cast<TKEvaluateDriverViewController>(self.shared_from_this()));
            if (TKAlertView::showWithTitle("", kNoPayResult, delegate, 2, "关闭",
                                           std::vector<std::string>{kRefreshResult, kCallService})) {
                TKAlertView::setUniqueTag(kPayResultTag);
                TKAlertView::setEscapeIndex(0);
            }
        });
        return;
    }
    // Any other trade_stat ends the payment: the flag, the series and the indicator are all
    // cleared, and pending requests are cancelled.
    resultQueryUnderWay_ = false;
    removeTimer();
    removeProgressHUD();
    // The result is known: a slower query still under way could only repeat it or contradict it.
    // (The poll's indicator kept the page from sending anything else meanwhile.)
    if (auto api = apiAccess()) api->cancelRequests();
    // Values other than 1 and -3 to -1 end the payment without any box.
    if (stat == 1) {
        payConfirmed();
    } else if (stat >= -3 && stat <= -1) {
        alertOnPage([info = model->pay_info()](auto& self) { self.showPayErrorDialogWithMsg(info); });
    }
}

// The coupon is marked paid before paySuccess and the log, and removeCrashOrderIfFinish runs last,
// after the paid state is recorded.
void TKEvaluateDriverViewController::payConfirmed() {
    if (auto status = orderStatus())
        if (auto coupon = status->couponModel()) coupon->setIs_pay(true);
    paySuccess();
    logOrderStatus();
    removeCrashOrderIfFinish();
}

// Index 0 ("取消") only closes the box; index 1 ("再试一次") reruns payClicked through kPayErrorTag.
void TKEvaluateDriverViewController::showPayErrorDialogWithMsg(const std::optional<std::string>& message) {
    auto self = std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    if (TKAlertView::showWithTitle(std::nullopt, message, std::static_pointer_cast<TKAlertViewDelegate>(self), "取消",
                                   "再试一次")) {
        TKAlertView::setUniqueTag(kPayErrorTag);
        TKAlertView::setEscapeIndex(0);
    }
}

std::optional<bool> TKEvaluateDriverViewController::payAlertView(int tag, int clickedIndex) {
    std::weak_ptr<TKEvaluateDriverViewController> weak =
        std::static_pointer_cast<TKEvaluateDriverViewController>(shared_from_this());
    // What may show an alert or an indicator of its own runs once this box has closed: one box
    // shows at a time, and an indicator made now would go with the box's window.
    const auto afterClose = [this, weak](void (TKEvaluateDriverViewController::*step)()) {
        // The step runs on the next main-loop turn, weakly bound, with this page and "afterAlert"
        // given as the request's target and name.
        plat::RunLoop::main().performAfter(0, plat::weakCall(weak, [step](auto& self) { (self.*step)(); }), this,
                                           "afterAlert");
    };
    switch (tag) {
    case kPayErrorTag:
        if (clickedIndex == 1) afterClose(&TKEvaluateDriverViewController::payClicked);
        break;
    case kPayResultTag:
        if (clickedIndex == 1) {
            afterClose(&TKEvaluateDriverViewController::refreshPayResult);
        } else if (clickedIndex == 2) {
            // Without a config or a company, the phone number is empty.
            auto config = TKGlobalSetting::sharedInstance()->configModel();
            auto company = config ? config->companyModel() : nullptr;
            const std::string phone = company ? company->phone().value_or("") : std::string();
            // Only a device whose model reads "iPhone" opens the tel URL. Every other device gets
            // a platform alert showing the number 0.1 s later.
            if (plat::Device::current().model() == "iPhone") {
                plat::Application::shared().openURL("tel://" + phone);
                return false;
            }
            plat::RunLoop::main().performAfter(0.1, [phone] {
                plat::AlertView::create("提示", "您的设备不支持电话，请用其他电话拨打:" + phone, {}, "确定")->show();
            });
        }
        break;
    case kPayAmountTag:
        // Any button on the amount alert resets the pay view.
        if (payView_) payView_->setPayStatus(TKPayView::kNotPaid);
        break;
    case kPayPromptTag:
        // Any button on the prompt continues to the chat app.
        afterClose(&TKEvaluateDriverViewController::enterWeixin);
        break;
    case kPayAskTag:
        // Either answer clears the flag, so the question is not asked twice. Only "已支付" (index 1)
        // starts a series, and it is sent unpaid.
        enterWeixin_ = false;
        if (clickedIndex == 1) afterClose(&TKEvaluateDriverViewController::startPollingUnpaid);
        break;
    default: break;
    }
    // Every case ends here with true, except the iPhone call, which returns false.
    return true;
}
