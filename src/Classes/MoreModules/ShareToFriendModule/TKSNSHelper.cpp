/*
 * Helps with sharing: it turns the kit's error codes into messages, fills the social kit's single
 * shared share data for WeChat, and makes sure a microblog is signed in before a post.
 * wxShareTitle and wxShareImage each write into that shared data and then call shareToWechat.
 * shareToWechat records the WeChat kind and activity id in the global settings and then asks the
 * kit to share. Fields a call does not set keep what an earlier share left there.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"

#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/ProgressHUD.h"

namespace {

constexpr int kMessageKindPicture = 1;
constexpr int kMessageKindWebPage = 3;

}  // namespace

// Maps the kit's error codes to passenger messages. 5024 and 5025 share one message, as do 5027
// and 5028, and any unknown code falls to the general failure text.
std::string TKSNSHelper::shareErrorMsgForErrorCode(int code) {
    switch (code) {
    case 5001: return "appkey错误或没有绑定任何平台，新绑定的appkey约需两分钟后才能生效";
    case 5002: return "appkey已被禁用";
    case 5003: return "请求的参数中没有uid";
    case 5004: return "未知的错误，具体的错误信息会在log的输出中";
    case 5005: return "访问频率超限，可一会儿再试";
    case 5006: return "请求参数中没有content字段";
    case 5007: return "请求参数中content字段的内容为空";
    case 5008: return "没有上传图片";
    case 5009: return "appkey没有绑定目标平台的key和secret";
    case 5010: return "userid无效，这个用户并没有进行授权";
    case 5013: return "请求的参数中没有appkey这个字段";
    case 5014: return "没有对此用户进行授权";
    case 5016: return "分享信息重复";
    case 5017: return "分享图片大小有问题";
    case 5024:
    case 5025: return "获取access token失败，具体看log输出";
    case 5027:
    case 5028: return "授权已经过期";
    case 500: return "给定uid的用户并不存在";
    case 501: return "绑定账户失败";
    case 502: return "解绑定失败";
    case 503: return "评论失败";
    case 504: return "获取评论失败";
    case 505: return "用户被加入黑名单";
    case 506: return "获取好友失败";
    case 507: return "获取授权url失败";
    case 508: return "解除授权失败";
    case 511: return "获取bar失败";
    case 512: return "从平台获取用户信息失败";
    case 513: return "url跳转失败";
    case 514: return "从social获取用户信息失败";
    case 515: return "请求的参数错误";
    case 516: return "请求喜欢失败";
    case 517: return "版本号错误";
    default: return "分享失败";
    }
}

void TKSNSHelper::showErrorCode(int code) {
    // An alert with no title and a single confirm button.
    TKAlertView::showWithTitle(std::string(), shareErrorMsgForErrorCode(code), {}, std::string("确定"), std::nullopt);
}

bool TKSNSHelper::wxShareTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                               const std::optional<std::string>& webpageUrl, plat::ImagePtr image,
                               const std::shared_ptr<plat::ViewController>&, const std::optional<std::string>& platform,
                               const std::optional<std::string>& activityId) {
    auto& data = plat::SocialShare::shared().shareData();
    data.shareImage = std::move(image);
    // A missing title, message or link is stored as empty text, so nothing of the last share's
    // values stays in these fields.
    data.title = title.value_or("");
    data.description = message.value_or("");
    data.messageKind = kMessageKindWebPage;
    data.webpageUrl = webpageUrl.value_or("");
    return shareToWechat(platform, activityId);
}

bool TKSNSHelper::wxShareImage(plat::ImagePtr image, const std::shared_ptr<plat::ViewController>&,
                               const std::optional<std::string>& platform,
                               const std::optional<std::string>& activityId) {
    auto& data = plat::SocialShare::shared().shareData();
    data.shareImage = std::move(image);
    // The title is fixed and the kind set to picture; description and webpageUrl keep whatever the
    // shared data already holds.
    data.title = "途卡打车";
    data.messageKind = kMessageKindPicture;
    return shareToWechat(platform, activityId);
}

bool TKSNSHelper::shareToWechat(const std::optional<std::string>& platform,
                                const std::optional<std::string>& activityId) {
    auto setting = TKGlobalSetting::sharedInstance();
    // With no platform the share goes to "wxsession". Any name other than the two WeChat ones is
    // recorded as kShareTypeOther but is still passed to the kit to share to.
    const std::string name = platform.value_or("wxsession");
    int type = kShareTypeOther;
    if (name == "wxsession") type = kShareTypeWechatSession;
    else if (name == "wxtimeline") type = kShareTypeWechatTimeline;
    // Stored in the global settings before the share starts; the activity id is passed on as
    // given, absent included.
    setting->setShareWechatType(type);
    setting->setActivityId(activityId);
    return plat::SocialShare::shared().shareToPlatform(name);
}

void TKSNSHelper::prepareMicroblogShare(int platform, const std::shared_ptr<plat::ViewController>& presenter,
                                        const plat::ViewPtr& hudHost, std::function<void()> ready,
                                        std::function<void(int)> failed) {
    const std::string name = plat::SocialShare::platformName(platform).value_or("");
    auto& kit = plat::SocialShare::shared();
    // Already signed in: ready runs at once, within this call, with no login and no friends
    // request.
    if (kit.isAuthorized(name)) {
        if (ready) ready();
        return;
    }
    // The indicator's host is held weakly; if it is gone when the login ends, the friends are
    // still asked for, with no indicator.
    std::weak_ptr<plat::View> host = hudHost;
    // After the login, whatever its result: the friends; only their arrival opens the post.
    auto askFriends = [host, name, ready, failed] {
        auto view = host.lock();
        auto hud = view ? plat::ProgressHUD::showOn(view, true) : nullptr;
        // The callback keeps the indicator and hides it whatever the answer; then ready on success
        // or failed with the code runs, when set.
        plat::SocialShare::shared().requestFriends(name, [hud, ready, failed](const plat::SocialResponse& friends) {
            if (hud) hud->hide(true);
            if (friends.responseCode == plat::SocialShare::kSuccess) {
                if (ready) ready();
            } else if (failed) {
                failed(friends.responseCode);
            }
        });
    };
    kit.login(name, presenter, [name, askFriends](const plat::SocialResponse&) {
        // Only the platform named "sina" asks for the social account between the login and the
        // friends.
        if (name == "sina")
            plat::SocialShare::shared().requestSocialAccount([askFriends](const plat::SocialResponse&) { askFriends(); });
        else
            askFriends();
    });
}
