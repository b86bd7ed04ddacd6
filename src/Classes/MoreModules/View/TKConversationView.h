#pragma once
// One item of the share tip panel: a taxi icon and a speech bubble beside it that holds a text
// (with or without the "告诉朋友" button) or an activity picture. The button or the picture runs
// the item's click block. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/CommonView/TKTapImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKSnsContentModel;

class TKConversationView : public plat::View, public TKTapImageViewDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kShareTitle = "告诉朋友";
    static constexpr float kBubbleX = 62, kBubbleY = 7.5f, kBubbleWidth = 243;
    static constexpr float kTextX = 21, kTextY = 9, kTextWidth = 208;

    // initWithFrame:
    static std::shared_ptr<TKConversationView> create(const plat::Rect& frame);
    TKConversationView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    const char* className() const override { return "TKConversationView"; }

    // setContentText:showButton:clickEvent: (the flag hides the button when true).
    void setContentText(const std::optional<std::string>& text, bool isHideButton, std::function<void()> clickEvent);
    // The text is the model's title, the button's title its icon_name.
    void setContentSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, bool isHideButton,
                                   std::function<void()> clickEvent);
    // The model's picture, "default_activity" until it comes (and when it cannot).
    void setActivitySnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, std::function<void()> clickEvent);

    void shareClick();
    void tkImageViewTapAction() override;

    std::shared_ptr<plat::ImageView> detailBg() const { return detailBg_; }
    std::shared_ptr<plat::Label> detailLabel() const { return detailLabel_; }
    std::shared_ptr<plat::Button> shareButton() const { return shareButton_; }
    std::shared_ptr<TKTapImageView> activityImageView() const { return activityImageView_; }
    const std::function<void()>& shareClickBlock() const { return shareClickBlock_; }

private:
    void setUp();
    std::shared_ptr<plat::Label> label();
    std::shared_ptr<plat::Button> button();
    void setBubbleSize(float width, float height);

    std::shared_ptr<plat::ImageView> detailBg_;
    std::shared_ptr<plat::Label> detailLabel_;
    std::shared_ptr<plat::Button> shareButton_;
    std::shared_ptr<TKTapImageView> activityImageView_;
    std::function<void()> shareClickBlock_;
};
