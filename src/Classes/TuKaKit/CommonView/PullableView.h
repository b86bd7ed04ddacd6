#pragma once
// A panel that slides between a closed and an opened centre: dragged by the handle strip along
// its lower edge, or toggled by a tap on it (opening by a tap ends with a short bounce). While
// it moves by itself it ignores drags and taps; the delegate hears each settled state.
#include <memory>
#include <string>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

class PullableView;

class PullableViewDelegate {
public:
    virtual ~PullableViewDelegate() = default;
    virtual void pullableViewDidChangeState(PullableView&, bool /*opened*/) {}
};

class PullableView : public plat::View {
protected:
    // Subclasses (the share tip panel) pass it on.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<PullableView> create(const plat::Rect& frame);
    PullableView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "PullableView"; }

    void handleDrag(plat::GestureRecognizer& recognizer);
    void handleTap(plat::GestureRecognizer& recognizer);
    void setToggleOnTap(bool toggle);
    bool toggleOnTap() const { return toggleOnTap_; }
    void setOpened(bool opened, bool animated);
    void animationDidStop(const std::string& animationId);
    // Opens with the bounce: +5, -5, then the opened centre.
    void dropDownAnimate();
    void setDropOpenWithDelta(int delta, float animationDuration, const std::string& animationId);

    std::shared_ptr<plat::View> handleView() const { return handleView_; }
    plat::Point closedCenter() const { return closedCenter_; }
    void setClosedCenter(plat::Point p) { closedCenter_ = p; }
    plat::Point openedCenter() const { return openedCenter_; }
    void setOpenedCenter(plat::Point p) { openedCenter_ = p; }
    std::shared_ptr<plat::PanGestureRecognizer> dragRecognizer() const { return dragRecognizer_; }
    std::shared_ptr<plat::TapGestureRecognizer> tapRecognizer() const { return tapRecognizer_; }
    bool animate() const { return animate_; }
    void setAnimate(bool a) { animate_ = a; }
    float animationDuration() const { return animationDuration_; }
    void setAnimationDuration(float d) { animationDuration_ = d; }
    std::weak_ptr<PullableViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<PullableViewDelegate> d) { delegate_ = std::move(d); }
    bool opened() const { return opened_; }

protected:
    // Attaches the recognisers; subclasses' create calls it once the object is shared.
    void setUp();

private:
    void beginMove(const std::string& animationId, float duration, plat::Point target);
    void tellDelegate();

    std::shared_ptr<plat::View> handleView_;
    plat::Point closedCenter_, openedCenter_, startPos_, minPos_, maxPos_;
    std::shared_ptr<plat::PanGestureRecognizer> dragRecognizer_;
    std::shared_ptr<plat::TapGestureRecognizer> tapRecognizer_;
    bool opened_ = false, verticalAxis_ = true, toggleOnTap_ = true, animate_ = true;
    float animationDuration_ = 0.2f;
    std::weak_ptr<PullableViewDelegate> delegate_;
};
