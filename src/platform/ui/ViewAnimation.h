#pragma once
// View animations on the run loop's clock. The changes made in an animation block take effect
// at once; the completion (or the did-stop callback of the begin/commit form) runs when delay
// plus duration have passed on the clock, in the order the animations end. Every property
// change made inside an animation is recorded, so tests and the renderer can see what is
// animating, for how long and with which curve.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class View;

namespace animation {
enum Options : unsigned {
    LayoutSubviews = 1u << 0,
    AllowUserInteraction = 1u << 1,
    BeginFromCurrentState = 1u << 2,
    Repeat = 1u << 3,
    Autoreverse = 1u << 4,
    OverrideInheritedDuration = 1u << 5,
    OverrideInheritedCurve = 1u << 6,
    AllowAnimatedContent = 1u << 7,
    ShowHideTransitionViews = 1u << 8,
    CurveEaseInOut = 0u << 16,
    CurveEaseIn = 1u << 16,
    CurveEaseOut = 2u << 16,
    CurveLinear = 3u << 16,
    TransitionNone = 0u << 20,
    TransitionFlipFromLeft = 1u << 20,
    TransitionFlipFromRight = 2u << 20,
    TransitionCurlUp = 3u << 20,
    TransitionCurlDown = 4u << 20,
    TransitionCrossDissolve = 5u << 20,
    TransitionFlipFromTop = 6u << 20,
    TransitionFlipFromBottom = 7u << 20,
};
}  // namespace animation

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
enum class AnimationTransition { None, FlipFromLeft, FlipFromRight, CurlUp, CurlDown };

class ViewAnimation {
public:
    using Block = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static void animate(double duration, Block animations, Completion completion = {});
    static void animate(double duration, double delay, unsigned options, Block animations,
                        Completion completion = {});
    // A transition of one view (cross-dissolve, flips); the changes apply at once.
    static void transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                           Block animations, Completion completion = {});
    // Replaces fromView by toView in fromView's superview.
    static void transition(const std::shared_ptr<View>& fromView, const std::shared_ptr<View>& toView,
                           double duration, unsigned options, Completion completion = {});
    static void performWithoutAnimation(const Block& block);

    // The begin/commit form. Nested begins are committed together by the outermost commit.
    static void beginAnimations(const std::string& animationId = {});
    static void commitAnimations();
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationRepeatCount(float count);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    static void setAnimationTransition(AnimationTransition transition, const std::shared_ptr<View>& view,
                                       bool cache);
    // Called with the animation id and finished = true when the animation has run. With a
    // delegate set, only while the delegate is alive.
    static void setAnimationDelegate(std::weak_ptr<void> delegate);
    static void setAnimationDidStop(std::function<void(const std::string& animationId, bool finished)> fn);
    static void setAnimationWillStart(std::function<void(const std::string& animationId)> fn);

    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static bool isInsideAnimation();  // a block or begin/commit is open

    // What ran: one record per changed property (or per transition).
    struct Record {
        std::weak_ptr<View> view;
        const View* viewAddress = nullptr;
        std::string property;  // "frame", "center", "bounds", "alpha", "transform",
                               // "backgroundColor", "contents" (images, texts) or "transition"
        std::string animationId;
        double start = 0;      // clock time the animation begins (after the delay)
        double duration = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
        unsigned options = 0;
        bool repeats = false;
        double end() const { return repeats ? 1e300 : start + duration; }
    };
    static std::vector<Record> records();
    static std::vector<Record> recordsFor(const View* view);
    static void clearRecords();
    // The view is in an animation now that does not allow user interaction.
    static bool blocksInteraction(const View& view);

    // Views call this when an animatable property changes.
    static void noteChange(View& view, const char* property);
};

}  // namespace plat
