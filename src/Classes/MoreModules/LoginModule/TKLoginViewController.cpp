/*
 * Runs the phone-verification login screen. sendVerifyCode asks for an SMS code, and a successful
 * reply starts a 30-second countdown on the verify button. startButtonClicked logs in with the
 * phone and code. tkApiAccessLoginModel stores the user in TKGlobalSetting and closes the screen.
 * Ten seconds after the first code request, a "没收到?" button appears inside the code field. It
 * fetches a number and a text for the user to send by SMS; once that is sent, a timer polls the
 * login every three seconds, at most eleven times. loginUnderWay_, loggedIn_ and loginTimer_ keep
 * the pressed and polled logins from overlapping.
 */
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"

#include <cstdio>

#include "Classes/Model/RequestModel/TKGetNewCodeModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr int kPhoneLength = 11;
constexpr int kCodeLength = 4;
constexpr int kCountdownStart = 30;
// Seconds after the first code request before the "没收到?" button appears.
constexpr double kNewCodeButtonDelay = 10.0;
constexpr double kLoginPollInterval = 3.0;
// The number of login requests polling sends before it stops.
constexpr int kLoginPollAttempts = 11;
// An error code whose message also puts the focus back on the code field.
constexpr int kErrnoWrongCode = 113;
constexpr const char* kVerifyTitle = "验证";
constexpr const char* kBusy = "系统忙碌中";

// Mobile numbers: eleven digits, the first 1, the second 3 to 9.
bool isMobilePhone(const std::string& text) {
    // Byte size is checked first. For example, "13800138000" passes, and "12800138000" fails on
    // its second digit.
    if (text.size() != kPhoneLength || text[0] != '1' || text[1] < '3' || text[1] > '9') return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Counts UTF-16 units, the same units plat::utf16Substr uses in cutCode.
int lengthOf(const std::string& text) { return static_cast<int>(plat::utf16Length(text)); }

// What a typed or pasted piece of a phone number adds: its digits, without a leading country
// code ("+86", "0086", or "86" before eleven digits), so "+86 138-0013-8000" is 13800138000.
std::string phoneDigitsOf(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = text.find_first_not_of(" \t");
    const bool plus = first != std::string::npos && text[first] == '+';
    // "0086" is always stripped. A bare "86" is stripped only after a "+" or when 13 digits arrive
    // together, so typing "8" and then "6" one key at a time keeps them.
    if (digits.starts_with("0086")) digits.erase(0, 4);
    else if (digits.starts_with("86") && (plus || digits.size() == kPhoneLength + 2)) digits.erase(0, 2);
    return digits;
}

// Logs "(null)" for a missing reply instead of dereferencing it.
std::string describe(const std::shared_ptr<TKRequestModel>& model) {
    return model ? model->description() : std::string("(null)");
}

plat::Color loginGrey(int v) { return plat::Color::rgb(v, v, v); }

}  // namespace

std::shared_ptr<TKLoginViewController> TKLoginViewController::create() {
    return std::make_shared<TKLoginViewController>(Passkey{});
}

std::shared_ptr<TKLoginViewController> TKLoginViewController::self() {
    return std::static_pointer_cast<TKLoginViewController>(shared_from_this());
}

TKLoginViewController::~TKLoginViewController() {
    // The API delegate and the composer delegate are cleared first, so no late reply or composer
    // result reaches a half-destroyed screen.
    textObserver_.reset();
    if (apiAccess_) apiAccess_->setDelegate({});
    apiAccess_.reset();
    newCodeModel_.reset();
    delegate_.reset();
    if (composer_) composer_->setMessageComposeDelegate({});
    if (getNewCodeButton_) getNewCodeButton_->removeFromSuperview();
    getNewCodeButton_.reset();
    // Cancels the pending "没收到?" call, which was scheduled with this as its owner.
    plat::RunLoop::main().cancelAll(this);
    stopCountdown();
    removeLoginTimer();
    if (backButton_) backButton_->removeFromSuperview();
    // Paired with the set in viewDidLoad, so a screen whose view never loaded leaves the flag
    // alone.
    if (loaded_) TKGlobalSetting::sharedInstance()->setShowLogining(false);
}

// ---- view ----

void TKLoginViewController::viewDidLoad() {
    loaded_ = true;
    TKGlobalSetting::sharedInstance()->setShowLogining(true);
    TukAnalytics::didEvent("l_page");
    setEdgesForExtendedLayout(plat::rect_edge::None);
    view()->setBackgroundColor(plat::Color::rgb(0xEE, 0xF0, 0xF0));
    buildViews();
    // Created after buildViews, because the views must exist before a reply can reach them.
    apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self()));
    std::weak_ptr<TKLoginViewController> weak = self();
    // cutCode runs after any field's text change. This trims codes longer than four, which the
    // code field's edit check lets through.
    textObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::TextFieldTextDidChangeNotification, [weak](const plat::Notification&) {
            if (auto s = weak.lock()) s->cutCode();
        });
    // Runs after buildViews, because it writes into the fields.
    prefill();
}

void TKLoginViewController::buildViews() {
    auto root = view();
    const float width = root->bounds().width();
    auto label = plat::Label::create({15, 15, width - 30, 20});
    label->setText("为方便司机接您时联系您，请验证手机");
    label->setFont(plat::Font::system(14));
    label->setTextColor(loginGrey(0x61));
    label->setBackgroundColor(plat::Color::clear());
    root->addSubview(label);

    // Each field sends its edits to this controller. The tag identifies it for the base screen.
    auto makeField = [&](plat::Rect frame, const char* placeholder, int tag) {
        auto field = plat::TextField::create(frame);
        field->setBackgroundColor(plat::Color::white());
        field->setBorderStyle(plat::TextBorderStyle::RoundedRect);
        field->setFont(plat::Font::system(17));
        field->setPlaceholder(placeholder);
        field->setKeyboardType(plat::KeyboardType::NumberPad);
        field->setTag(tag);
        field->setDelegate(std::weak_ptr<plat::TextFieldDelegate>(self()));
        root->addSubview(field);
        return field;
    };
    // The phone field ends 110 points from the right edge, which leaves room for the verify button
    // at width - 100.
    phoneField_ = makeField({15, 45, width - 125, 44}, "手机号", kPhoneFieldTag);
    codeField_ = makeField({15, 101, width - 30, 44}, "验证码", kCodeFieldTag);
    codeField_->setReturnKeyType(plat::ReturnKeyType::Done);

    // The button pictures are narrow caps: stretched from their middle, they keep their round ends.
    verifyButton_ = TKGlobal::createBtnfromFrame(
        {width - 100, 45, 85, 44}, stretchableImageWithCenter(TKGlobal::imageNamed("common_button_normal")),
        stretchableImageWithCenter(TKGlobal::imageNamed("common_button_press")), self(),
        &TKLoginViewController::sendVerifyCode);
    verifyButton_->setBackgroundImage(stretchableImageWithCenter(TKGlobal::imageNamed("gray_button_normal")),
                                      plat::control::Disabled);
    verifyButton_->setTitle(kVerifyTitle, plat::control::Normal);
    verifyButton_->setTitle(kVerifyTitle, plat::control::Disabled);
    verifyButton_->setTitleColor(plat::Color::white(), plat::control::Normal);
    verifyButton_->setTitleColor(loginGrey(0x99), plat::control::Disabled);
    // Stays disabled until the phone field reaches eleven digits.
    verifyButton_->setEnabled(false);
    root->addSubview(verifyButton_);

    startButton_ = TKGlobal::createBtnFromCenter({width / 2, 195}, "common_button_normal", "common_button_press", "开始",
                                                 self(), &TKLoginViewController::startButtonClicked);
    startButton_->setBackgroundImage(stretchableImageWithCenter(TKGlobal::imageNamed("gray_button_normal")),
                                     plat::control::Disabled);
    startButton_->setTitleColor(loginGrey(0x99), plat::control::Disabled);
    startButton_->setTag(kStartButtonTag);
    // Stays disabled until the phone field has eleven digits and the code field has four
    // characters.
    startButton_->setEnabled(false);
    root->addSubview(startButton_);
}

void TKLoginViewController::prefill() {
    auto& defaults = plat::UserDefaults::standard();
    if (auto saved = defaults.string("phoneNumber"); saved && !saved->empty()) phoneField_->setText(*saved);
    // The older "phone" key, when at least ten long, replaces the saved "phoneNumber" and enables
    // the verify button even at ten characters.
    if (auto older = defaults.string("phone"); older && lengthOf(*older) >= 10) {
        phoneField_->setText(*older);
        verifyButton_->setEnabled(true);
    }
    // Eleven or more characters also enable the verify button.
    if (lengthOf(phoneField_->text()) >= kPhoneLength) verifyButton_->setEnabled(true);
    phoneField_->becomeFirstResponder();
}

void TKLoginViewController::viewWillAppear(bool) {
    TukAnalytics::event("i_login_view");
    setTitle("验证手机");
    navigationItem().setTitle("验证手机");
    navigationItem().setHidesBackButton(true);
    if (!backButton_) {
        // Made once. The standard back button is hidden in favor of this one, which fades in on
        // each appearance.
        backButton_ = TKBarButtonFader::makeBackButton();
        backButton_->addTarget(self(), &TKLoginViewController::backButtonClicked, plat::control::TouchUpInside);
    }
    TKBarButtonFader::fadeIn(navigationController(), backButton_);
}

void TKLoginViewController::viewWillDisappear(bool) { TKBarButtonFader::fadeOut(backButton_); }

// Empty before the views are built.
std::string TKLoginViewController::phoneText() const { return phoneField_ ? phoneField_->text() : std::string(); }

// ---- buttons ----

void TKLoginViewController::sendVerifyCode(plat::Control&) {
    TKSoundHook::play("sfx_click");
    TukAnalytics::didEvent("l_verify");
    TukAnalytics::event("i_login_verifycode");
    phoneField_->resignFirstResponder();
    // The number is checked before the progress indicator appears, so a bad number only shows an
    // alert.
    if (!isMobilePhone(phoneText())) {
        showAlert("请正确输入手机号");
        return;
    }
    createProgressHUD("正在发送验证码");
    apiAccess_->getSmsCodeByPhone(phoneText());
    // Only the first request schedules the "没收到?" button. scheduleNewCodeButton also refuses a
    // second pending call.
    if (!getNewCodeButton_) scheduleNewCodeButton();
}

void TKLoginViewController::startButtonClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    TukAnalytics::didEvent("l_login_confirm");
    TukAnalytics::event("i_login_start");
    phoneField_->resignFirstResponder();
    codeField_->resignFirstResponder();
    if (!isMobilePhone(phoneText())) {
        showAlert("请输入正确的手机号");
        return;
    }
    const std::string code = codeField_->text();
    if (lengthOf(code) < kCodeLength) {
        showAlert("请填写正常的验证码，没有收到请尝试重新发送");
        return;
    }
    // The progress indicator is shown before the in-progress check, so a repeated press still
    // shows it, and the pending reply hides it.
    createProgressHUD("正在登录");
    // The code is masked before logging.
    saveLog("tfPhone=" + phoneText() + ",tfCode=" + OVLoger::maskSecret(code));
    if (loginUnderWay_) return;  // its reply answers this press too
    loginUnderWay_ = true;
    apiAccess_->loginByPhone(phoneText(), code);
}

// Action of the "没收到?" button: it fetches the number and text for the SMS that logs the user in.
void TKLoginViewController::rightButtonClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    if (!isMobilePhone(phoneText())) {
        showAlert("请输入正确的手机号");
        return;
    }
    createProgressHUD("");
    apiAccess_->getNewCode();
}

void TKLoginViewController::backButtonClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    close();
}

void TKLoginViewController::close() {
    // A pushed screen is popped. A presented one is dismissed, and the delegate learns of it only
    // after the animation ends.
    if (loginEnterType_ == kEnterPushed) {
        if (auto nav = navigationController()) nav->popViewController(true);
        return;
    }
    // Held weakly, so closing does not keep the delegate alive.
    std::weak_ptr<TKLoginViewControllerDelegate> delegate = delegate_;
    dismissViewController(true, [delegate] {
        if (auto d = delegate.lock()) d->loginViewControllerDismiss();
    });
}

// ---- the "没收到?" button ----

void TKLoginViewController::scheduleNewCodeButton() {
    // Cleared in createNewCodeButton, so at most one delayed call is pending at a time.
    if (newCodeButtonScheduled_) return;
    newCodeButtonScheduled_ = true;
    std::weak_ptr<TKLoginViewController> weak = self();
    // Scheduled with this as owner, so the destructor's cancelAll can remove it.
    plat::RunLoop::main().performAfter(
        kNewCodeButtonDelay,
        [weak] {
            if (auto s = weak.lock()) s->createNewCodeButton();
        },
        this, "newCodeButton");
}

void TKLoginViewController::createNewCodeButton() {
    newCodeButtonScheduled_ = false;
    // Nothing happens if the button already exists or the code field is gone.
    if (getNewCodeButton_ || !codeField_) return;
    const plat::Rect field = codeField_->bounds();
    // Placed in the code field's own coordinates, 10 points in from its right edge. For a field
    // 290 wide, that is x 220.
    getNewCodeButton_ = TKGlobal::createBtnfromFrame(
        {field.width() - 70, 7, 60, 26}, stretchableImageWithCenter(TKGlobal::imageNamed("new_code_button")),
        stretchableImageWithCenter(TKGlobal::imageNamed("new_code_button_pressed")), self(),
        &TKLoginViewController::rightButtonClicked);
    getNewCodeButton_->setTitle("没收到?", plat::control::Normal);
    getNewCodeButton_->setTitleColor(loginGrey(0x88), plat::control::Normal);
    getNewCodeButton_->titleLabel()->setFont(plat::Font::system(13));
    // Added invisible and faded in over 0.3 seconds.
    getNewCodeButton_->setAlpha(0);
    codeField_->addSubview(getNewCodeButton_);
    std::weak_ptr<plat::Button> weak = getNewCodeButton_;
    plat::ViewAnimation::animate(0.3, [weak] {
        if (auto b = weak.lock()) b->setAlpha(1);
    });
}

// ---- countdown ----

void TKLoginViewController::startCountdown() {
    // Any running countdown stops first, so a new code restarts from 30.
    stopCountdown();
    timeCount_ = kCountdownStart;
    std::weak_ptr<TKLoginViewController> weak = self();
    countdownTimer_ = plat::RunLoop::main().schedule(1.0, true, [weak] {
        if (auto s = weak.lock()) s->countdownTick();
    });
    // The first tick fires at once, so "30秒" shows without a one-second wait. The titles run 30秒
    // down to 0秒, and the next tick, 31 seconds in, restores the title and enables the button.
    countdownTimer_->fire();
}

void TKLoginViewController::countdownTick() {
    if (timeCount_ >= 0) {
        char title[16];
        std::snprintf(title, sizeof title, "%d秒", timeCount_);
        verifyButton_->setEnabled(false);
        verifyButton_->setTitle(std::string(title), plat::control::Disabled);
        --timeCount_;
        return;
    }
    stopCountdown();
    verifyButton_->setTitle(kVerifyTitle, plat::control::Disabled);
    verifyButton_->setEnabled(true);
}

// The timer is invalidated before it is dropped, so no tick runs after it is released.
void TKLoginViewController::stopCountdown() {
    if (countdownTimer_) countdownTimer_->invalidate();
    countdownTimer_.reset();
}

// ---- text fields ----

bool TKLoginViewController::textFieldShouldChangeCharacters(plat::TextField& field, plat::Range range,
                                                            const std::string& replacement) {
    if (&field == phoneField_.get()) {
        // Only digits reach the phone field, typed or pasted alike; the limit counts them. Every
        // edit stops the countdown, the refused ones too; one without a digit changes nothing,
        // so the buttons follow the text as it stays.
        const std::string digits = phoneDigitsOf(replacement);
        // An empty replacement is a deletion, not a refused edit. A non-empty one with no digits,
        // such as "a", is refused and changes nothing.
        const bool noDigit = digits.empty() && !replacement.empty();
        // Pasting "+86 138-0013-8000" into an empty field gives 0 - 0 + 11 = 11, so both checks
        // pass. The digits then replace the range through setText instead of the pasted text.
        const int newLength =
            lengthOf(field.text()) - (noDigit ? 0 : static_cast<int>(range.length)) + lengthOf(digits);
        if (countdownTimer_) {
            stopCountdown();
            // The button stays disabled, but its title returns from the seconds count to "验证".
            verifyButton_->setTitle(kVerifyTitle, plat::control::Disabled);
        }
        verifyButton_->setEnabled(newLength >= kPhoneLength);
        startButton_->setEnabled(newLength >= kPhoneLength && lengthOf(codeField_->text()) >= kCodeLength);
        // An edit that would pass eleven digits is refused, but the buttons above already follow
        // its length.
        if (noDigit || newLength > kPhoneLength) return false;
        if (digits == replacement) return true;
        field.setText(plat::text_input::replace(field.text(), range, digits));
        return false;
    }
    // In the code field every character counts, digits or not.
    const int newLength =
        lengthOf(field.text()) - static_cast<int>(range.length) + lengthOf(replacement);
    if (&field == codeField_.get())
        startButton_->setEnabled(newLength >= kCodeLength && lengthOf(phoneText()) == kPhoneLength);
    return true;
}

// The return key only hides the keyboard.
bool TKLoginViewController::textFieldShouldReturn(plat::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void TKLoginViewController::textFieldDidBeginEditing(plat::TextField& field) {
    if (&field == phoneField_.get()) TukAnalytics::didEvent("l_phone");
    else if (&field == codeField_.get()) TukAnalytics::didEvent("l_vcode");
}

// A pasted "123456" becomes "1234".
void TKLoginViewController::cutCode() {
    if (codeField_ && lengthOf(codeField_->text()) > kCodeLength)
        codeField_->setText(plat::utf16Substr(codeField_->text(), 0, kCodeLength));
}

// ---- replies ----

void TKLoginViewController::tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    saveLog("tfPhone=" + phoneText() + ",aModel=" + describe(model));
    // The indicator is hidden whatever the reply holds.
    hideProgressHUDs();
    if (!model) {
        showAlert(kBusy);
        return;
    }
    if (model->errorCode() != 0) {
        // Shows the reply's own message, or the busy text when it has none.
        showAlert(model->errorMsg().value_or(kBusy));
        return;
    }
    codeField_->becomeFirstResponder();
    // The countdown starts only after a successful reply, and it blocks the verify button for its
    // whole run.
    startCountdown();
    PromptCenter::sharedInstance()->addType(0, std::string("验证码已发送\n请耐心等待"));
}

void TKLoginViewController::tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel> model) {
    saveLog("tfPhone=" + phoneText() + ",aModel=" + describe(model));
    // Cleared on every reply, so the next press or poll can send.
    loginUnderWay_ = false;
    // Replies that arrive after a success, from a poll and a press at once, are ignored.
    if (loggedIn_) return;
    if (!model || model->errorCode() != 0) {
        // The poll stops after sending its eleventh request, so the reply to that request falls
        // through and shows the alert.
        if (loginTimer_) return;  // the SMS may not have arrived yet: the poll goes on
        hideProgressHUDs();
        TukAnalytics::didEvent("l_login_fail");
        if (model && model->errorCode() == kErrnoWrongCode) codeField_->becomeFirstResponder();
        const auto message = model ? model->errorMsg() : std::nullopt;
        // An empty message counts as none.
        showAlert(message && !message->empty() ? *message : kBusy);
        return;
    }
    auto keep = self();  // closing may release the screen
    loggedIn_ = true;
    hideProgressHUDs();
    saveLog("get passenger token ok, token is " + OVLoger::maskSecret(model->token().value_or("")));
    auto setting = TKGlobalSetting::sharedInstance();
    // The user model and the phone are stored before the change notification is posted and the
    // settings are saved.
    setting->setPassengerUserModel(model);
    setting->setPhoneNumber(phoneText());
    plat::NotificationCenter::defaultCenter().post("ID_kChangeUserLogin");
    setting->save();
    if (auto d = delegate_.lock()) d->loginViewControllerSuccessed(*this, loginEnterType_);
    TukAnalytics::didEvent("l_login_ok");
    setting->tryGetAddreList();
    // Stops any polling, so no further login is sent after a success.
    removeLoginTimer();
    // Closes the screen the same way the back button does, click sound included.
    backButtonClicked(*startButton_);
}

void TKLoginViewController::tkApiAccessNewCodeModel(TKApiAccess&, Ptr<TKGetNewCodeModel> model) {
    hideProgressHUDs();
    if (!model) {
        showAlert(kBusy);
        return;
    }
    if (model->errorCode() != 0) {
        showAlert(model->errorMsg().value_or(kBusy));
        return;
    }
    // Kept for the composer and for the polls that follow.
    newCodeModel_ = model;
    openComposer();
}

void TKLoginViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&,
                                                             int type) {
    // Any failed login clears the in-progress flag. Failures of other requests leave it alone.
    if (type == TKApiRequestType::kLogin) loginUnderWay_ = false;
    // After a success, or while polling, failures stay silent and the next poll tries again.
    if (loggedIn_ || loginTimer_) return;
    hideProgressHUDs();
    showAlert("网络连接失败");
}

// ---- the SMS-up login ----

void TKLoginViewController::openComposer() {
    // Devices that cannot send texts get an alert, and no polling starts.
    if (!plat::MessageComposer::canSendText()) {
        showAlert("此设备没有短信功能");
        return;
    }
    // The delegate of any earlier composer is cleared before it is replaced.
    if (composer_) composer_->setMessageComposeDelegate({});
    composer_ = plat::MessageComposer::create();
    // Addressed to the number from the reply, with the reply's text as the message body.
    composer_->setRecipients({newCodeModel_->phone_number().value_or("")});
    composer_->setBody(newCodeModel_->content().value_or(""));
    composer_->setMessageComposeDelegate(std::weak_ptr<plat::MessageComposerDelegate>(self()));
    composer_->present();
}

void TKLoginViewController::messageComposeViewController(plat::MessageComposer& composer,
                                                         plat::MessageComposeResult result) {
    std::weak_ptr<TKLoginViewController> weak = self();
    // The rest runs after the composer closes, and only if the screen still exists.
    composer.dismiss(true, [weak, result] {
        auto s = weak.lock();
        if (!s) return;
        s->composer_.reset();
        s->phoneField_->resignFirstResponder();
        s->codeField_->resignFirstResponder();
        // Polling starts only when the message was sent and the model is still there.
        if (result != plat::MessageComposeResult::Sent || !s->newCodeModel_) return;
        // The code from the reply is shown in the code field and also used by the polls.
        s->codeField_->setText(s->newCodeModel_->code().value_or(""));
        s->createProgressHUD("正在登录");
        s->startButton_->setEnabled(true);
        // Restarting the timer also resets the attempt count, so each sent message gets its own
        // eleven polls.
        s->removeLoginTimer();
        s->loginTimer_ = plat::RunLoop::main().schedule(kLoginPollInterval, true, [weak] {
            if (auto t = weak.lock()) t->loginTimerTick();
        });
        // The first poll goes out at once, then one follows every three seconds.
        s->loginTimer_->fire();
    });
}

void TKLoginViewController::loginTimerTick() {
    const auto code = newCodeModel_ ? newCodeModel_->code() : std::nullopt;
    // A poll while the last one is under way would spend the code twice.
    if (loginUnderWay_) return;
    saveLog("tfPhone=" + phoneText() + ",newCodeModel.code=" + OVLoger::maskSecret(code.value_or("")));
    loginUnderWay_ = true;
    apiAccess_->loginByPhone(phoneText(), code);
    // Counts only the requests actually sent.
    if (++loginTimes_ >= kLoginPollAttempts) removeLoginTimer();
}

void TKLoginViewController::removeLoginTimer() {
    if (!loginTimer_) return;
    loginTimer_->invalidate();
    loginTimer_.reset();
    // Reset here, so the next poll starts counting from zero.
    loginTimes_ = 0;
}

// ---- helpers ----

void TKLoginViewController::showAlert(const std::string& message) {
    TKAlertView::showWithTitle(std::string(), message, {}, std::string(), std::string());
}

void TKLoginViewController::createProgressHUD(const std::string& label) {
    // Any earlier indicator is hidden first, so only one shows at a time.
    hideProgressHUDs();
    auto nav = navigationController();
    // Shown on the navigation controller's view when there is one, so it also covers the bar.
    plat::ViewPtr host = nav ? nav->view() : view();
    progressHUD_ = plat::ProgressHUD::showOn(host, true);
    progressHUD_->setRemoveFromSuperViewOnHide(true);
    progressHUD_->setLabelText(label);
}

void TKLoginViewController::hideProgressHUDs() {
    auto nav = navigationController();
    // Picks the same host as createProgressHUD, so it finds the indicators that method showed.
    plat::ViewPtr host = nav ? nav->view() : view();
    plat::ProgressHUD::hideAllFor(host, true);
    progressHUD_.reset();
}

void TKLoginViewController::saveLog(const std::string& text) {
    OVLoger::GetInstance()->addLog(text, __FILE__, __func__, __LINE__, 0, true);
}
