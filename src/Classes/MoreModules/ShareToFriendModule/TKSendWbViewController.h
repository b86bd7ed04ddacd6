#pragma once
// The microblog compose screen: a small stand-in until the page is built. It keeps what it was
// opened with and shows the text.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/sdk/SocialShare.h"

class TKSendWbViewController : public plat::ViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initFromWaitWithSendMsg:picUrl:type:activityId:
    static std::shared_ptr<TKSendWbViewController> create(std::optional<std::string> sendMsg,
                                                          std::optional<std::string> picUrl, int type,
                                                          std::optional<std::string> activityId) {
        auto c = std::make_shared<TKSendWbViewController>(Passkey{});
        c->isPresent_ = true;
        c->content_ = std::move(sendMsg);
        c->contentPicUrl_ = std::move(picUrl);
        c->typeOfSNS_ = plat::SocialShare::platformName(type);
        c->activityId_ = std::move(activityId);
        return c;
    }
    explicit TKSendWbViewController(Passkey) {}
    const char* className() const override { return "TKSendWbViewController"; }

    void viewDidLoad() override {
        view()->setBackgroundColor(plat::Color::rgb(0xEE, 0xF2, 0xF3));
        navigationItem().setTitle("告诉朋友");
        auto text = plat::Label::create({10, 20, 300, 120});
        text->setNumberOfLines(0);
        text->setText(content_.value_or(""));
        view()->addSubview(text);
    }

    bool isPresent() const { return isPresent_; }
    const std::optional<std::string>& content() const { return content_; }
    const std::optional<std::string>& contentPicUrl() const { return contentPicUrl_; }
    const std::optional<std::string>& typeOfSNS() const { return typeOfSNS_; }
    const std::optional<std::string>& activityId() const { return activityId_; }

private:
    bool isPresent_ = false;
    std::optional<std::string> content_, contentPicUrl_, typeOfSNS_, activityId_;
};
