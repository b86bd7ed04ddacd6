/*
 * Composes a microblog post with one picture and sends it through the social-share kit.
 * viewDidLoad fills the text box in one of two ways: from the text given to
 * initFromWaitWithSendMsg, or, for a pushed screen, from the invitation request and the configured
 * invitation text. It then starts the picture's download. The bar buttons are built once and fade
 * in and out with the screen. doSend checks the 140-unit limit, shows a progress indicator and
 * posts; the kit's answer goes to posted, which either shows the error or tells the delegate,
 * prompts success and closes.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"

#include <algorithm>
#include <cstdio>

#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/NodeModel/TKShareModel.h"
#include "Classes/Model/NodeModel/TKWbShareModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/NavigationController.h"

namespace {

// Colour of the send title and of a counter with fewer than 11 units left.
const plat::Color kComposeOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);
// The counter's place under the text box: its right end and its least width.
constexpr float kCounterRight = 303, kCounterWidth = 41;

// What a post to the platform reports: the share type and the delegate's platform number.
struct PostKind {
    // shareType goes into the server report; platform is what the delegate is told.
    int shareType, platform;
    // Analytics event counted after a successful post; it is null for an unknown platform, which
    // then counts nothing.
    const char* successEvent;
};

// Any name other than "sina" or "tencent" gives the other share type, platform -1 and no event.
PostKind postKindOf(const std::string& platform) {
    if (platform == "sina") return {TKSNSHelper::kShareTypeSinaWeibo, 11, "d_share_sina_success"};
    if (platform == "tencent") return {TKSNSHelper::kShareTypeTencentWeibo, 12, "d_share_qqweibo_success"};
    return {TKSNSHelper::kShareTypeOther, -1, nullptr};
}

// Walks the configuration down to its microblog share model; a missing link at any level gives
// null.
std::shared_ptr<TKWbShareModel> configuredWbShare() {
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    auto share = config ? config->shareModel() : nullptr;
    return share ? share->wbShareModel() : nullptr;
}

}  // namespace

std::shared_ptr<TKSendWbViewController> TKSendWbViewController::create() {
    return std::make_shared<TKSendWbViewController>(Passkey{});
}

// Stops any picture download still aimed at the image view. It then takes the bar buttons and the
// progress indicator, which may live outside this screen's view, off their superviews.
TKSendWbViewController::~TKSendWbViewController() {
    if (contentImage_) plat::ImageDownloader::shared().cancel(*contentImage_);
    for (auto& button : {backButton_, sendButton_})
        if (button) button->removeFromSuperview();
    if (hud_) hud_->removeFromSuperview();
}

// Must run before viewDidLoad. The presented flag makes viewDidLoad use this text and picture and
// makes close dismiss. A missing text or URL becomes empty, and a platform number the kit has no
// name for leaves typeOfSNS_ empty.
void TKSendWbViewController::initFromWaitWithSendMsg(const std::optional<std::string>& sendMsg,
                                                     const std::optional<std::string>& picUrl, int type,
                                                     const std::optional<std::string>& activityId) {
    isPresent_ = true;
    content_ = sendMsg.value_or("");
    contentPicUrl_ = picUrl.value_or("");
    typeOfSNS_ = plat::SocialShare::platformName(type).value_or("");
    activityId_ = activityId;
}

void TKSendWbViewController::viewDidLoad() {
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    // The stock back button is hidden; viewWillAppear puts the custom one in its place.
    navigationItem().setHidesBackButton(true);
    navigationItem().setLeftBarButtonItem(nullptr);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("告诉朋友")));
    view()->setBackgroundColor(plat::Color::rgb(0xEE, 0xF2, 0xF3));

    // Background image behind the picture and the text box.
    auto frame = plat::ImageView::create({6, 9, 305, 156});
    frame->setImage(TKGlobal::imageNamed("tellFriendTextField.png"));
    view()->addSubview(frame);

    // The editor accepts up to 600 units, more than a post may hold, so an over-long text is not
    // cut off; the counter shows the excess and doSend refuses it.
    textview_ = UIPlaceHolderTextView::create({91, 18, 212, 115});
    textview_->setPlaceholder("请输入分享内容");
    textview_->setTextColor(plat::Color::rgb(0x88, 0x88, 0x88));
    textview_->setFont(plat::Font::system(14));
    textview_->setTextLimit(kEditorLimit);
    textview_->setBackgroundColor(plat::Color::clear());
    // The screen is the delegate of both the text view and the placeholder view, held weakly; the
    // placeholder view reports the count that drives the counter.
    auto self = std::static_pointer_cast<TKSendWbViewController>(shared_from_this());
    textview_->setDelegate(std::weak_ptr<plat::TextViewDelegate>(self));
    textview_->setPlaceHolderTextViewDelegate(std::weak_ptr<UIPlaceHolderTextViewDelegate>(self));
    view()->addSubview(textview_);

    std::string picUrl;
    if (isPresent_) {
        textview_->setText(content_);
        picUrl = contentPicUrl_;
    } else if (data_.is_object()) {
        const auto type = data_.find("type");
        const bool tencent = type != data_.end() && type->is_number() && type->get<double>() == 1;
        typeOfSNS_ = tencent ? "tencent" : "sina";
        auto wb = configuredWbShare();
        // The configured detail is used, or the default invitation text when the detail is absent
        // or empty.
        std::string invitation = wb && wb->detail() ? *wb->detail() : std::string();
        if (invitation.empty()) invitation = TKDefaultWbShareContent();
        std::string mentions;
        if (const auto inner = data_.find("data"); inner != data_.end() && inner->is_object())
            if (const auto name = inner->find("link_name"); name != inner->end() && name->is_string())
                mentions = name->get<std::string>();
        // Mentions go before the invitation; for example, link_name "@a @b" and invitation "Join
        // us" give "@a @b, Join us". Without a link_name, the invitation stands alone.
        content_ = mentions.empty() ? invitation : mentions + ", " + invitation;
        textview_->setText(content_);
        picUrl = wb && wb->pic_url() ? *wb->pic_url() : std::string();
    }

    contentImage_ = plat::ImageView::create({24, 28, 58, 58});
    contentImage_->setClipsToBounds(true);
    view()->addSubview(contentImage_);
    // An empty URL falls back to the default share picture. That covers no configured picture, an
    // empty given one, or a screen neither presented nor given an object request. The placeholder
    // shows until the download ends.
    plat::ImageDownloader::shared().setImageWithURL(contentImage_, picUrl.empty() ? TKDefaultSharePicUrl() : picUrl,
                                                     "share_placeholder");

    // Starts at its least width with its right end at 303, so x = 303 - 41 = 262.
    remainCountLabel_ = plat::Label::create({kCounterRight - kCounterWidth, 145, kCounterWidth, 15});
    remainCountLabel_->setFont(plat::Font::system(14));
    remainCountLabel_->setBackgroundColor(plat::Color::clear());
    view()->addSubview(remainCountLabel_);
    // Counts in UTF-16 units, the unit of the post limit, so the counter is right before the first
    // edit.
    updateCounter(static_cast<std::int32_t>(plat::utf16Length(textview_->text())));
}

// Builds a 60 x 44 bar button routed by its tag: the left tag goes to doBack, any other to doSend.
// The action holds the screen weakly, so a button left in the bar does not keep the screen alive.
std::shared_ptr<plat::Button> TKSendWbViewController::makeBarButton(int tag, float x) {
    auto button = plat::Button::create(plat::ButtonType::Custom, {x, 0, 60, 44});
    button->setTag(tag);
    // Insets of 11.5 and 23.5 on each side leave a 13 x 21 area for the image in the 60 x 44
    // button.
    button->setImageEdgeInsets({11.5f, 23.5f, 11.5f, 23.5f});
    std::weak_ptr<TKSendWbViewController> weak = std::static_pointer_cast<TKSendWbViewController>(shared_from_this());
    const bool back = tag == TKBarButtonFader::kLeftTag;
    button->addAction(
        [weak, back](plat::Control& sender, const plat::Event*) {
            auto self = weak.lock();
            if (!self) return;
            if (back) self->doBack(sender);
            else self->doSend(sender);
        },
        plat::control::TouchUpInside);
    return button;
}

void TKSendWbViewController::viewWillAppear(bool) {
    auto nav = navigationController();
    // Without a navigation controller, no bar buttons are shown.
    if (!nav) return;
    // Any view already in the bar with the left tag is removed first, so two back buttons never
    // stack.
    if (auto old = nav->navigationBar()->viewWithTag(TKBarButtonFader::kLeftTag)) old->removeFromSuperview();
    // Both buttons are built on the first appearance only and reused on later ones.
    if (!backButton_) {
        backButton_ = makeBarButton(TKBarButtonFader::kLeftTag, 0);
        backButton_->setImage(TKGlobal::imageNamed("icon_back"), plat::control::Normal);
        backButton_->setImage(TKGlobal::imageNamed("icon_back_pressed"), plat::control::Highlighted);
        backButton_->setBackgroundImage(TKGlobal::imageNamed("tab_button_left_normal"), plat::control::Normal);
        backButton_->setBackgroundImage(TKGlobal::imageNamed("tab_button_left_press"), plat::control::Highlighted);
    }
    if (!sendButton_) {
        // At x 260, the 60-point send button ends at x 320.
        sendButton_ = makeBarButton(TKBarButtonFader::kRightTag, 260);
        sendButton_->setTitle("发送", plat::control::Normal);
        sendButton_->titleLabel()->setFont(plat::Font::system(14));
        sendButton_->setTitleColor(kComposeOrange, plat::control::Normal);
        sendButton_->setTitleColor(kComposeOrange, plat::control::Highlighted);
        sendButton_->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_normal"), plat::control::Normal);
        sendButton_->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_press"), plat::control::Highlighted);
    }
    TKBarButtonFader::fadeIn(nav, backButton_);
    TKBarButtonFader::fadeIn(nav, sendButton_);
}

// Fades both buttons out as the screen leaves; viewWillAppear fades them back in.
void TKSendWbViewController::viewWillDisappear(bool) {
    TKBarButtonFader::fadeOut(backButton_);
    TKBarButtonFader::fadeOut(sendButton_);
}

void TKSendWbViewController::updateCounter(std::int32_t textCount) {
    if (!remainCountLabel_) return;
    // For example, 130 units leave 10, which is under 11, so the count turns orange; 100 units
    // leave 40, shown in grey.
    const int remain = kMaxPostUnits - textCount;
    const std::string count = std::to_string(remain) + "字";
    remainCountLabel_->setText(count);
    // A count past the limit ("-460字") is wider than the counter's place: it grows to the left,
    // its right end where it was, so that the whole count shows.
    const float width = std::max(kCounterWidth, plat::text::measure(count, remainCountLabel_->font()).width);
    remainCountLabel_->setFrame({kCounterRight - width, 145, width, 15});
    remainCountLabel_->setTextColor(remain < 11 ? kComposeOrange : plat::Color::rgb(0xD3, 0xD3, 0xD3));
}

void TKSendWbViewController::placeHolderTextView(UIPlaceHolderTextView&, std::int32_t textCount) {
    updateCounter(textCount);
}

bool TKSendWbViewController::textViewShouldChangeText(plat::TextView& textView, plat::Range,
                                                      const std::string& replacement) {
    // Return ends editing instead of adding a line break: the text is kept, the keyboard closes
    // and no newline is inserted.
    if (replacement == "\n") {
        content_ = textView.text();
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

// Keeps content_ in step with every edit.
void TKSendWbViewController::textViewDidChange(plat::TextView& textView) { content_ = textView.text(); }

void TKSendWbViewController::doSend(plat::Control&) {
    TKSoundHook::play("sfx_click");
    textview_->resignFirstResponder();
    const std::string text = textview_->text();
    // Over 140 UTF-16 units, an alert asks for the invitations to be split over several posts and
    // nothing is sent; exactly 140 is allowed.
    if (plat::utf16Length(text) > static_cast<std::size_t>(kMaxPostUnits)) {
        TKAlertView::showWithTitle(std::string(), std::string("邀请的朋友有点多，分多条微博邀请吧~"), {},
                                   std::string("确定"), std::nullopt);
        return;
    }
    content_ = text;
    auto nav = navigationController();
    // Any earlier indicator is removed, so only one shows; it covers the navigation container's
    // view when there is one, so the bar is blocked too.
    if (hud_) hud_->removeFromSuperview();
    hud_ = plat::ProgressHUD::showOn(nav ? nav->view() : view(), true);
    std::weak_ptr<TKSendWbViewController> weak = std::static_pointer_cast<TKSendWbViewController>(shared_from_this());
    // The post is reported even when the screen has gone before the kit answered.
    const PostKind kind = postKindOf(typeOfSNS_);
    // The kind and activity are captured by value because the callback may run after the screen is
    // gone.
    const auto activityId = activityId_;
    plat::SocialShare::shared().post(
        typeOfSNS_, text, contentImage_ ? contentImage_->image() : nullptr,
        [weak, kind, activityId](const plat::SocialResponse& response) {
            auto self = weak.lock();
            // A failed post is neither counted nor reported; it is shown through posted only if
            // the screen still exists.
            if (response.responseCode != plat::SocialShare::kSuccess) {
                if (self) self->posted(response.responseCode);
                return;
            }
            if (kind.successEvent) TukAnalytics::event(std::string(kind.successEvent));
            // Reuses the screen's API object, or creates one and keeps it on the screen; once the
            // screen is gone, a fresh one serves this single report.
            std::shared_ptr<TKApiAccess> api = self ? self->apiAccess_ : nullptr;
            if (!api) api = std::make_shared<TKApiAccess>();
            if (self) self->apiAccess_ = api;
            // Reports the share with its type, for example 4 for Sina Weibo, and the activity,
            // which is absent for a pushed screen.
            api->shareCallbackWithActivityId(activityId, kind.shareType);
            if (self) self->posted(response.responseCode);
        });
    // Counts the send attempt at once, before the kit answers.
    if (typeOfSNS_ == "sina") TukAnalytics::event(std::string("j_send_sinaweibo_count"));
    else if (typeOfSNS_ == "tencent") TukAnalytics::event(std::string("j_send_qqweibo_count"));
}

void TKSendWbViewController::posted(int code) {
    if (code != plat::SocialShare::kSuccess) {
        char record[96];
        std::snprintf(record, sizeof record, "分享失败，失败的错误码：%d", code);
        OVLoger::GetInstance()->addLog(std::string(record), "TKSendWbViewController", "doSend", __LINE__, 2, true);
        // Shows the kit's text for the code and removes the indicator; the screen stays open, so
        // the post can be sent again.
        TKSNSHelper::showErrorCode(code);
        if (hud_) hud_->hide(false);
        hud_.reset();
        return;
    }
    // The delegate is told 11, 12 or -1, as postKindOf maps the platform name.
    if (auto d = delegate_.lock()) d->sendWbViewControllerSendWbSuccess(*this, postKindOf(typeOfSNS_).platform);
    if (hud_) hud_->hide(false);
    hud_.reset();
    PromptCenter::sharedInstance()->addType(0, std::string("分享成功"));
    close();
}

void TKSendWbViewController::doBack(plat::Control&) {
    TKSoundHook::play("sfx_click");
    close();
}

// A presented screen dismisses its navigation container, or itself when it has none; a pushed
// screen pops, and a pushed screen without a navigation controller stays where it is.
void TKSendWbViewController::close() {
    auto nav = navigationController();
    if (isPresent_) {
        if (nav) nav->dismissViewController(true);
        else dismissViewController(true);
    } else if (nav) {
        nav->popViewController(true);
    }
}
