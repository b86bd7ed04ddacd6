#pragma once
// Recognises a drag: it begins once the touch has moved 10 points, then reports the movement
// as a translation from the touch-down point and, at the end, the velocity.
#include "platform/ui/GestureRecognizer.h"

namespace plat {

class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> create(Action action = {});
    template <typename T, typename M>
    static std::shared_ptr<PanGestureRecognizer> create(const std::shared_ptr<T>& target, M method) {
        auto r = create();
        r->addTarget(target, method);
        return r;
    }
    const char* className() const override { return "PanGestureRecognizer"; }

    int minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(int n) { minTouches_ = n; }
    int maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(int n) { maxTouches_ = n; }

    // In the coordinate system of the view (null: the window).
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    Point velocityInView(const View* view) const;
    void setVelocity(Point windowVelocity) { velocity_ = windowVelocity; }  // tests

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;
    void reset() override;

    explicit PanGestureRecognizer(Key) {}

private:
    Point toView(Point windowVector, const View* view) const;
    Point fromView(Point vector, const View* view) const;

    int minTouches_ = 1, maxTouches_ = 1 << 30;
    Point startPoint_, base_, velocity_;
    double lastTime_ = 0;
};

}  // namespace plat
