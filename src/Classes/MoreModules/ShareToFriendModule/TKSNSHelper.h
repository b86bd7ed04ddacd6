#pragma once
// The social-share kit's response texts and the alert that shows them, and the two shares to
// the chat app (a web page with a thumbnail, or a picture). A chat-app share records its share
// type and activity in TKGlobalSetting; the application delegate reports them to the server
// when the chat app answers. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

class TKSNSHelper {
public:
    // The "sharetype" codes of the share report, the same for the whole client.
    static constexpr int kShareTypeSinaWeibo = 4;
    static constexpr int kShareTypeTencentWeibo = 3;
    static constexpr int kShareTypeWechatSession = 2;
    static constexpr int kShareTypeWechatTimeline = 1;
    static constexpr int kShareTypeOther = -1;

    static std::string shareErrorMsgForErrorCode(int code);
    // An alert with the code's text and "确定".
    static void showErrorCode(int code);

    // A web page with its thumbnail. No platform means a conversation ("wxsession"); the other
    // is the moments ("wxtimeline"). Answers whether the chat app took the share.
    static bool wxShareTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                             const std::optional<std::string>& webpageUrl, plat::ImagePtr image,
                             const std::shared_ptr<plat::ViewController>& viewController,
                             const std::optional<std::string>& platform,
                             const std::optional<std::string>& activityId);
    // A picture, titled with the client's name.
    static bool wxShareImage(plat::ImagePtr image, const std::shared_ptr<plat::ViewController>& viewController,
                             const std::optional<std::string>& platform,
                             const std::optional<std::string>& activityId);

    // Before a microblog post (platform 11 or 12): without the kit's authorisation, its login
    // shown from `presenter` (Sina Weibo then asks for the bound account), then the friend list
    // behind a progress indicator on hudHost; `ready` runs when the list came back with success,
    // `failed` with another code. A login that never ends leads to nothing more. Already
    // authorised: `ready` at once.
    static void prepareMicroblogShare(int platform, const std::shared_ptr<plat::ViewController>& presenter,
                                      const plat::ViewPtr& hudHost, std::function<void()> ready,
                                      std::function<void(int code)> failed = {});

private:
    TKSNSHelper() = delete;
    static bool shareToWechat(const std::optional<std::string>& platform, const std::optional<std::string>& activityId);
};
