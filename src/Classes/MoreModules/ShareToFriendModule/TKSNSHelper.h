#pragma once
// Shares to the chat app: a small stand-in until the share helpers are built. It keeps the last
// share it was asked for and sends nothing.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

class TKSNSHelper {
public:
    struct Share {
        std::optional<std::string> title, message, webpageUrl;
        plat::ImagePtr image;
        std::string platform;
        std::optional<std::string> activityId;
        bool pictureOnly = false;
    };

    // wxShareTitle:message:webpageUrl:image:viewController:shareToWechat:activityId:
    static void wxShareTitle(const std::optional<std::string>& title, const std::optional<std::string>& message,
                             const std::optional<std::string>& webpageUrl, plat::ImagePtr image,
                             const std::shared_ptr<plat::ViewController>&, const std::string& platform,
                             const std::optional<std::string>& activityId) {
        last() = Share{title, message, webpageUrl, std::move(image), platform, activityId, false};
    }
    // wxShareImage:viewController:shareToWechat:activityId:
    static void wxShareImage(plat::ImagePtr image, const std::shared_ptr<plat::ViewController>&,
                             const std::string& platform, const std::optional<std::string>& activityId) {
        last() = Share{std::nullopt, std::nullopt, std::nullopt, std::move(image), platform, activityId, true};
    }
    static std::optional<Share>& last() {
        static std::optional<Share> share;
        return share;
    }

private:
    TKSNSHelper() = delete;
};
