#pragma once
// An on/off switch drawn with the application's images: a tap on the track toggles it, the knob
// can be dragged from end to end, and every change of the state sends the value-changed event
// once, before the knob moves.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

class TKSwitch : public plat::Control {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKSwitch> create(const plat::Rect& frame);
    TKSwitch(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKSwitch"; }

    // A tap recogniser on the knob that toggles the switch (one at a time).
    void addGesture();
    void removeGesture();
    void setOn(bool on, bool animated);
    void refreshHandlePosition();
    void switchTouch() { setOn(!isOn_, true); }
    void touchMove(plat::Control& handle, const plat::Event* event);
    void touchUp(plat::Control& handle);
    void refreshView();
    bool isStatusOn() const { return isOn_; }

    std::shared_ptr<plat::Button> handleButton() const { return handleButton_; }
    void setHandleButton(std::shared_ptr<plat::Button> v) { handleButton_ = std::move(v); }
    std::shared_ptr<plat::ImageView> barImageView() const { return barImageView_; }
    void setBarImageView(std::shared_ptr<plat::ImageView> v) { barImageView_ = std::move(v); }
    bool isOn() const { return isOn_; }
    // Sends the value-changed event when the state changes.
    void setIsOn(bool on);
    std::shared_ptr<plat::TapGestureRecognizer> handleGesture() const { return handleGesture_; }
    void setHandleGesture(std::shared_ptr<plat::TapGestureRecognizer> v) { handleGesture_ = std::move(v); }

private:
    float onPosition() const;
    static constexpr float kOffPosition = -4;

    bool isOn_ = false;
    std::shared_ptr<plat::ImageView> barImageView_;
    std::shared_ptr<plat::Button> handleButton_;
    std::shared_ptr<plat::TapGestureRecognizer> handleGesture_;
};
