#pragma once
// The microblog post: a text of at most 140 UTF-16 units with one picture, to Sina Weibo or
// Tencent Weibo through the social-share kit. Presented (from a trip or activity page, with a
// ready text and picture) it closes by dismissing its container; pushed by the tell-friends
// screen with an invitation request it writes the mentions before the configuration's
// invitation text and pops. Only a post that went out is reported to the server and told to
// the delegate.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewControllerDelegate.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CommonView/UIPlaceHolderTextView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

class TKSendWbViewController : public plat::ViewController,
                               public plat::TextViewDelegate,
                               public UIPlaceHolderTextViewDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr int kMaxPostUnits = 140;
    static constexpr std::uint32_t kEditorLimit = 600;

    explicit TKSendWbViewController(Passkey) {}
    ~TKSendWbViewController() override;
    // initWithNibName:bundle: (the tell-friends screen then sets the delegate and the request).
    static std::shared_ptr<TKSendWbViewController> create();
    const char* className() const override { return "TKSendWbViewController"; }

    // initFromWaitWithSendMsg:picUrl:type:activityId: before the screen is shown: a ready text
    // and picture for the platform 11 or 12; the screen is to be presented.
    void initFromWaitWithSendMsg(const std::optional<std::string>& sendMsg, const std::optional<std::string>& picUrl,
                                 int type, const std::optional<std::string>& activityId);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    bool isPresent() const { return isPresent_; }
    // The invitation request: {"type": 0 Sina Weibo / 1 Tencent Weibo, "data": {"link_name"}}.
    const plat::Value& data() const { return data_; }
    void setData(plat::Value data) { data_ = std::move(data); }
    const std::string& content() const { return content_; }
    std::shared_ptr<plat::ImageView> contentImage() const { return contentImage_; }
    const std::string& typeOfSNS() const { return typeOfSNS_; }
    std::shared_ptr<UIPlaceHolderTextView> textview() const { return textview_; }
    const std::string& contentPicUrl() const { return contentPicUrl_; }
    std::shared_ptr<plat::Label> remainCountLabel() const { return remainCountLabel_; }
    std::weak_ptr<TKSendWbViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKSendWbViewControllerDelegate> d) { delegate_ = std::move(d); }
    const std::optional<std::string>& activityId() const { return activityId_; }
    std::shared_ptr<TKApiAccess> apiAccess() const { return apiAccess_; }

    void doSend(plat::Control& sender);
    void doBack(plat::Control& sender);

    void placeHolderTextView(UIPlaceHolderTextView& view, std::int32_t textCount) override;
    bool textViewShouldChangeText(plat::TextView& textView, plat::Range range, const std::string& replacement) override;
    void textViewDidChange(plat::TextView& textView) override;

private:
    void updateCounter(std::int32_t textCount);
    void posted(int code);
    void close();
    std::shared_ptr<plat::Button> makeBarButton(int tag, float x);

    bool isPresent_ = false;
    plat::Value data_;
    std::string content_;
    std::shared_ptr<plat::ImageView> contentImage_;
    std::string typeOfSNS_;
    std::shared_ptr<UIPlaceHolderTextView> textview_;
    std::string contentPicUrl_;
    std::shared_ptr<plat::Label> remainCountLabel_;
    std::weak_ptr<TKSendWbViewControllerDelegate> delegate_;
    std::optional<std::string> activityId_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<plat::Button> backButton_, sendButton_;
    std::shared_ptr<plat::ProgressHUD> hud_;
};
