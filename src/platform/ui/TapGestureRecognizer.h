#pragma once
// Recognises taps: the touch ends close to where it began (within 10 points), as many times
// as required, each tap within 0.35 s of the previous one.
#include "platform/ui/GestureRecognizer.h"

namespace plat {

class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create(Action action = {});
    template <typename T, typename M>
    static std::shared_ptr<TapGestureRecognizer> create(const std::shared_ptr<T>& target, M method) {
        auto r = create();
        r->addTarget(target, method);
        return r;
    }
    const char* className() const override { return "TapGestureRecognizer"; }

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = n; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int n) { touchesRequired_ = n; }

    void touchesBegan(const Touch& touch) override;
    void touchesMoved(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void reset() override;

    explicit TapGestureRecognizer(Key) {}

private:
    int tapsRequired_ = 1, touchesRequired_ = 1, taps_ = 0;
    double lastTapTime_ = -1;
    Point start_;
};

}  // namespace plat
