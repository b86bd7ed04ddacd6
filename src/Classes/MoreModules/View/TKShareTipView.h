#pragma once
// The pull-out panel that hangs from the top of the map while the passenger waits for the taxi:
// speech-bubble items (TKConversationView) stacked from the top over a stretched background,
// and the drag handle under them. It rests closed with only the handle showing below its open
// top edge; the owner drops it open, and the passenger drags it by the handle or by any item,
// or taps the handle. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MoreModules/View/TKConversationView.h"
#include "Classes/TuKaKit/CommonView/PullableView.h"
#include "platform/ui/ImageView.h"

class TKSnsContentModel;

class TKShareTipView : public PullableView {
public:
    static constexpr float kHandleWidth = 38, kHandleHeight = 17;

    // initWithFrame: the origin is where the panel's top rests when open; the height is its own.
    static std::shared_ptr<TKShareTipView> create(const plat::Rect& frame);
    TKShareTipView(Passkey key, const plat::Rect& frame) : PullableView(key, frame) {}
    const char* className() const override { return "TKShareTipView"; }

    // addItemWithText:isHideButton:buttonClick:
    void addItemWithText(const std::optional<std::string>& text, bool isHideButton, std::function<void()> buttonClick);
    void addItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, bool isHideButton,
                                    std::function<void()> buttonClick);
    void addActivityItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model,
                                            std::function<void()> buttonClick);
    void handlePan(plat::GestureRecognizer& recognizer);
    void resizeCommonCenter();

    std::shared_ptr<plat::ImageView> gestureView() const { return gestureView_; }
    std::shared_ptr<plat::ImageView> backgroundView() const { return backgroundView_; }
    plat::Point originPoint() const { return originPoint_; }
    std::vector<std::shared_ptr<TKConversationView>> items() const;
    // The texts of the items, in order (an activity item's is empty).
    std::vector<std::string> itemTexts() const;

private:
    void addItem(const std::function<void(TKConversationView&)>& layOut);

    std::shared_ptr<plat::ImageView> gestureView_;
    std::shared_ptr<plat::ImageView> backgroundView_;
    plat::Point originPoint_;
};
