#pragma once
// Base of the status bubbles: a background of two stretchable halves and up to five labels in
// a row, which a subclass makes as it needs them. The bubble clips to its bounds.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TKBubbleBaseView : public plat::View {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKBubbleBaseView> create(const plat::Rect& frame);
    TKBubbleBaseView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKBubbleBaseView"; }

    // Centred text of the system font of that size, clear background; not added to the bubble.
    static std::shared_ptr<plat::Label> createLabelWithColor(plat::Color color, const plat::Rect& frame, int fontSize);
    // The top of the regular labels; the numbers sit at half of it.
    static float getLabelOffsetY() { return 2.0f; }

    static plat::Color orange();
    static plat::Color grey();
    // The two halves of the bubbles' backgrounds, stretched between their caps.
    static plat::ImagePtr bubbleHalf(const std::string& name);
    // Each half as high as the bubble and half as wide, the right one after the left one.
    static void placeHalves(plat::View& bubble, plat::View& left, plat::View& right);

    const std::shared_ptr<plat::ImageView>& leftBg() const { return leftBg_; }
    const std::shared_ptr<plat::ImageView>& rightBg() const { return rightBg_; }
    const std::shared_ptr<plat::Label>& textLabel1() const { return textLabel1_; }
    const std::shared_ptr<plat::Label>& textLabel2() const { return textLabel2_; }
    const std::shared_ptr<plat::Label>& textLabel3() const { return textLabel3_; }
    const std::shared_ptr<plat::Label>& textLabel4() const { return textLabel4_; }
    const std::shared_ptr<plat::Label>& textLabel5() const { return textLabel5_; }

protected:
    void buildBackground();

    std::shared_ptr<plat::ImageView> leftBg_, rightBg_;
    std::shared_ptr<plat::Label> textLabel1_, textLabel2_, textLabel3_, textLabel4_, textLabel5_;
};
