/*
 * Builds the feedback screen: a hint label, a text view with a face image that hides once text is
 * entered, and a submit button in the bar. feedBack trims the text and checks that it is non-empty
 * and within kMaxLength UTF-16 units. It then shows a HUD, disables the button and sends the text
 * with the current city's ID through TKApiAccess. A success shows a thanks HUD and pops the screen
 * after kThanksDuration, while a failure re-enables the button and shows an alert. didBeginLeaving
 * detaches the API delegate and cancels the pending pop.
 */
#include "Classes/MoreModules/SettingModule/TKAdviceViewController.h"

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKZipLogAndUploadOperation.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

namespace {

const plat::Color kAdviceOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);
constexpr const char* kAdviceHint = "给途卡一些建议，让我们更加努力";

// Spaces and tabs go from both ends; line breaks stay.
std::string trimmedAdvice(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of only spaces and tabs comes back empty, which feedBack treats as no advice.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    // For "  hi\n " first is 2 and last is 4 (the line break), giving substr(2, 3) = "hi\n".
    return text.substr(first, last - first + 1);
}

}  // namespace

std::shared_ptr<TKAdviceViewController> TKAdviceViewController::create() {
    return std::make_shared<TKAdviceViewController>(Passkey{});
}

TKAdviceViewController::~TKAdviceViewController() {
    // No late answer reaches this object, and any pending autoGoBack tagged with this is removed.
    if (api_) api_->setDelegate({});
    plat::RunLoop::main().cancelAll(this);
}

void TKAdviceViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("建议与反馈")));
    // The base table is hidden, because this screen shows its own views.
    if (auto table = tableView()) table->setHidden(true);
    view()->setBackgroundColor(plat::Color::rgb(0xEE, 0xF0, 0xF0));

    tipLabel_ = plat::Label::create({20, 15, 280, 20});
    tipLabel_->setText(std::string(kAdviceHint));
    tipLabel_->setFont(plat::Font::system(14));
    tipLabel_->setTextColor(plat::Color::fromFloats(0.4f, 0.4f, 0.4f));
    tipLabel_->setBackgroundColor(plat::Color::clear());
    view()->addSubview(tipLabel_);

    textView_ = plat::TextView::create({20, tipLabel_->frame().maxY() + 10, 280, 100});
    textView_->setBackgroundColor(plat::Color::white());
    textView_->layer().setBorderWidth(1);
    textView_->layer().setBorderColor(plat::Color::gray().withAlpha(0.6f));
    textView_->layer().setCornerRadius(5);
    textView_->setFont(plat::Font::system(16));
    textView_->setReturnKeyType(plat::ReturnKeyType::Done);
    auto self = std::static_pointer_cast<TKAdviceViewController>(shared_from_this());
    // The text view holds the controller weakly as its delegate.
    textView_->setDelegate(std::weak_ptr<plat::TextViewDelegate>(self));
    view()->addSubview(textView_);

    placeImage_ = plat::ImageView::create({0, 0, 60, 60});
    placeImage_->setImage(TKGlobal::imageNamed("face_icon"));
    placeImage_->setCenter(textView_->center());
    // With interaction off, taps on the face image reach the text view beneath it.
    placeImage_->setUserInteractionEnabled(false);
    view()->addSubview(placeImage_);

    button_ = plat::Button::create(plat::ButtonType::Custom, {260, 0, 60, 44});
    button_->setTitle("提交", plat::control::Normal);
    button_->titleLabel()->setFont(plat::Font::system(14));
    button_->setTitleColor(kAdviceOrange, plat::control::Normal);
    button_->setTitleShadowColor(plat::Color::white().withAlpha(0.5f), plat::control::Normal);
    button_->titleLabel()->setShadowOffset({0, 1});
    button_->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_normal"), plat::control::Normal);
    button_->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_press"), plat::control::Highlighted);
    std::weak_ptr<TKAdviceViewController> weak = self;
    button_->addAction(
        [weak](plat::Control& sender, const plat::Event*) {
            if (auto s = weak.lock()) s->feedBack(sender);
        },
        plat::control::TouchUpInside);
    setRightBarButton(button_);

    // The API holds its delegate weakly; didBeginLeaving resets api_, so feedBack's check stops
    // any send after leaving.
    api_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self));
}

void TKAdviceViewController::updatePlaceImage() {
    // The check uses the untrimmed text, so a few spaces already hide the image.
    if (placeImage_ && textView_) placeImage_->setHidden(!textView_->text().empty());
}

bool TKAdviceViewController::textViewShouldChangeText(plat::TextView& textView, plat::Range,
                                                      const std::string& replacement) {
    // The Done key ends editing instead of inserting a newline; only a replacement of exactly "\n"
    // is caught, so pasted text with line breaks still goes in.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

void TKAdviceViewController::textViewDidChange(plat::TextView&) { updatePlaceImage(); }

void TKAdviceViewController::textViewDidEndEditing(plat::TextView&) { updatePlaceImage(); }

void TKAdviceViewController::feedBack(plat::Control&) {
    if (hasBegunToLeave() || !api_) return;
    TKSoundHook::play("sfx_click");
    if (textView_) textView_->resignFirstResponder();
    // The logs go up with every press, also when the text is refused.
    auto operation = std::make_shared<TKZipLogAndUploadOperation>();
    TKGlobalSetting::sharedInstance()->addOperation([operation] { operation->main(); });

    const std::string content = trimmedAdvice(textView_ ? textView_->text() : std::string());
    if (content.empty()) {
        showAlert(kAdviceHint);
        return;
    }
    // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (plat::utf16Length(content) > kMaxLength) {
        showAlert("反馈内容不能超过250个字");
        return;
    }
    // An earlier HUD is removed first, so only one is ever on screen.
    if (sendingHUD_) sendingHUD_->hide(false);
    sendingHUD_ = plat::ProgressHUD::showOn(view(), true);
    // The button stays disabled until an answer or failure arrives, which keeps a second tap from
    // sending twice.
    button_->setEnabled(false);
    std::optional<std::string> area;
    const auto city = plat::UserDefaults::standard().string(TKCurrentAddressService::kCurrentCityKey);
    // area stays empty when no city is saved or no model matches it.
    if (auto model = TKGlobalSetting::sharedInstance()->findCityModel(city)) area = model->ID();
    api_->feedBackWithContent(content, area);
}

void TKAdviceViewController::tkApiAccessFeekBack(TKApiAccess&, Ptr<TKRequestModel> model) {
    if (sendingHUD_) sendingHUD_->hide(true);
    sendingHUD_.reset();
    // Only error code 0 counts as success; a null model falls to the alert below.
    if (model && model->errorCode() == 0) {
        auto thanks = plat::ProgressHUD::showOn(view(), true);
        thanks->setMode(plat::ProgressHUDMode::Text);
        thanks->setLabelText("感谢您的反馈");
        thanks->hide(true, kThanksDuration);
        std::weak_ptr<TKAdviceViewController> weak =
            std::static_pointer_cast<TKAdviceViewController>(shared_from_this());
        // The pop is scheduled for the same time the thanks HUD hides, and is tagged with this so
        // cancelAll can remove it.
        plat::RunLoop::main().performAfter(
            kThanksDuration,
            [weak] {
                if (auto self = weak.lock()) self->autoGoBack();
            },
            this, "autoGoBack");
        return;
    }
    button_->setEnabled(true);
    // The server's message is shown when present, otherwise the generic network text.
    showAlert(model && model->errorMsg() ? *model->errorMsg() : std::string("网络连接失败"));
}

void TKAdviceViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&,
                                                              int) {
    if (sendingHUD_) sendingHUD_->hide(true);
    sendingHUD_.reset();
    button_->setEnabled(true);
    showAlert("网络连接失败");
}

void TKAdviceViewController::didBeginLeaving() {
    // The feedback still reaches the server; whatever it answers, the passenger has moved on.
    if (api_) api_->setDelegate({});
    api_.reset();
    if (sendingHUD_) sendingHUD_->hide(false);
    sendingHUD_.reset();
    // This removes the scheduled autoGoBack so it cannot pop whichever screen comes next.
    plat::RunLoop::main().cancelAll(this);
}

void TKAdviceViewController::autoGoBack() {
    auto nav = navigationController();
    // The pop happens only if this screen is still on top, so it never pops a screen pushed over
    // it.
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

void TKAdviceViewController::showAlert(const std::string& message) {
    // The alert has an empty title and shows only the message.
    TKAlertView::showWithTitle(std::string(), message, {}, std::string(), std::nullopt);
}
