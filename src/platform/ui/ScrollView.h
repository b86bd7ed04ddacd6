#pragma once
// A view that shows part of a larger content: the content offset is the bounds' origin. A
// one-finger drag (its own pan recogniser) moves the content; on release it decelerates,
// settles on a page (paging) or springs back inside the content (bounces). Past an edge the
// content follows the finger while bouncing and stops there otherwise. From the start of a
// drag until the content comes to rest the main run loop is in tracking mode, so timers of the
// default mode wait. Programmatic scrolls (animated or not) report did-scroll as well.
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace plat {

class PanGestureRecognizer;
class ScrollView;

// Every method has a default body. The calls of a drag come in this order: will begin
// dragging, did scroll (each move), did end dragging (with or without deceleration), and
// when it decelerates: will begin decelerating, did scroll (each step), did end decelerating.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // After an animated setContentOffset has arrived.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
public:
    static constexpr float DecelerationRateNormal = 0.998f;
    static constexpr float DecelerationRateFast = 0.99f;
    // Length of animated scrolls, page settling and springing back.
    static constexpr double kScrollAnimationDuration = 0.3;

    static std::shared_ptr<ScrollView> create(const Rect& frame = {});
    explicit ScrollView(Key, const Rect& frame = {});
    ~ScrollView() override;
    const char* className() const override { return "ScrollView"; }

    std::weak_ptr<ScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets inset) { contentInset_ = inset; }
    Point contentOffset() const { return bounds().origin; }
    // Animated: stops any motion and moves in kScrollAnimationDuration. At once: a drag or a
    // deceleration in progress goes on from the new offset (as an endless carousel recentres).
    void setContentOffset(Point offset, bool animated = false);
    // The offsets the content rests between (insets included).
    Point minContentOffset() const;
    Point maxContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return paging_; }
    void setPagingEnabled(bool paging) { paging_ = paging; }
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool b) { alwaysBounceHorizontal_ = b; }
    // Share of the speed kept per millisecond after a flick.
    float decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(float rate);
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool s) { showsHorizontal_ = s; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool s) { showsVertical_ = s; }

    // A finger is on the content / it has moved it / the content moves on by itself.
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return motion_ == Motion::Decelerating; }

    PanGestureRecognizer& panGestureRecognizer() const { return *pan_; }
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) override;
    void didMoveToSuperview() override { attachPan(); }
    void didMoveToWindow() override { attachPan(); }

protected:
    // After every change of the offset, before the delegate hears of it (tables place rows).
    virtual void contentOffsetDidChange() {}

private:
    enum class Motion { None, Decelerating, Animating };
    friend class ScrollPan;
    void attachPan();
    void touchDown();
    void handlePan(PanGestureRecognizer& pan);
    void endDrag(Point velocity);
    void applyOffset(Point offset);
    Point clamped(Point offset) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    void startMotion(Motion motion, Point target, double duration, float decay);
    void step();
    void stopMotion();
    void finishMotion();
    void setRunLoopTracking(bool on);

    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    Size contentSize_;
    EdgeInsets contentInset_;
    Point dragStartOffset_;
    bool scrollEnabled_ = true, paging_ = false, bounces_ = true;
    bool alwaysBounceVertical_ = false, alwaysBounceHorizontal_ = false;
    bool showsHorizontal_ = true, showsVertical_ = true;
    bool tracking_ = false, dragging_ = false, holdsRunLoop_ = false;
    float decelerationRate_ = DecelerationRateNormal;

    // The motion after a release or of an animated scroll: from start to target over duration,
    // along an exponential decay (decay > 0, per second) or an ease-out curve.
    Motion motion_ = Motion::None;
    Point motionStart_, motionTarget_;
    double motionBegan_ = 0, motionDuration_ = 0;
    float motionDecay_ = 0;
    TimerPtr timer_;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace plat
