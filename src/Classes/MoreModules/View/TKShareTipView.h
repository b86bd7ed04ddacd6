#pragma once
// A small stand-in until the share tip panel is built: the pull-out panel under the driver
// card that carries text items (the share content's title, the arrival text). It opens at the frame it is given and
// closes upwards by its height.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/PullableView.h"
#include "platform/ui/Label.h"

class TKSnsContentModel;

class TKShareTipView : public PullableView {
public:
    static std::shared_ptr<TKShareTipView> create(const plat::Rect& frame);
    TKShareTipView(Passkey key, const plat::Rect& frame);
    const char* className() const override { return "TKShareTipView"; }

    // addItemWithText:isHideButton:buttonClick:
    void addItemWithText(const std::optional<std::string>& text, bool isHideButton, std::function<void()> buttonClick);
    // The stand-in shows the content's title as a text item.
    void addItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, bool isHideButton,
                                    std::function<void()> buttonClick);
    void addActivityItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model,
                                            std::function<void()> buttonClick);
    std::vector<std::string> itemTexts() const;

private:
    std::vector<std::shared_ptr<plat::Label>> items_;
};
