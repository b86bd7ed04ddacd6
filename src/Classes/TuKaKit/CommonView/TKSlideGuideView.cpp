/*
 * Plays a looping hint: a hand with a touch dot presses the call-taxi button and drags to the home
 * icon, which grows; then everything fades out and resets, and the cycle starts again. Each step
 * runs through next, which holds the view weakly and runs the step only while the view still
 * exists and sits in a window, so the loop ends by itself once the guide is removed. startAnimate
 * begins a cycle, and loopAnimate ends it by calling startAnimate again.
 */
#include "Classes/TuKaKit/CommonView/TKSlideGuideView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewAnimation.h"

namespace {

plat::Point plus(plat::Point p, float dx, float dy) { return {p.x + dx, p.y + dy}; }
plat::AffineTransform scale(float s) { return plat::AffineTransform::scale(s, s); }

std::shared_ptr<plat::ImageView> imageView(const plat::Rect& frame, const char* image) {
    auto v = plat::ImageView::create(frame);
    v->setImage(plat::Image::named(image));
    return v;
}

}  // namespace

std::shared_ptr<TKSlideGuideView> TKSlideGuideView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKSlideGuideView>(Passkey{}, frame);
    // The parts are built in the constructor; adding them in this order puts the dot and the hand
    // above the icons and the button.
    for (auto& part : {v->homeImageView_, v->workImageView_, v->callTaxiImageView_, v->pointImageView_,
                       v->handImageView_})
        v->addSubview(part);
    return v;
}

TKSlideGuideView::TKSlideGuideView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {
    float w = frame.width();
    homeImageView_ = imageView({46, 32, 40, 40}, "slide_guide_home");
    workImageView_ = imageView({w - 86, 32, 40, 40}, "slide_guide_work");
    callTaxiImageView_ = imageView({46, homeImageView_->frame().maxY() + 24, 158, 35}, "slide_guide_button_normal");
    pointImageView_ = imageView({0, 0, 30, 30}, "slide_guide_point");
    // The dot starts hidden and shrunk to a fifth at the button's centre; the hand waits hidden 18
    // to the right of it and 40 below it.
    pointImageView_->setCenter(callTaxiImageView_->center());
    pointImageView_->setAlpha(0);
    pointImageView_->setTransform(scale(0.2f));
    handImageView_ = imageView({0, 9, 60, 60}, "slide_guide_hand");
    handImageView_->setCenter(plus(pointImageView_->center(), 18, 40));
    handImageView_->setAlpha(0);
}

template <typename Fn>
void TKSlideGuideView::next(Fn fn, double delay) {
    std::weak_ptr<TKSlideGuideView> weak = std::static_pointer_cast<TKSlideGuideView>(shared_from_this());
    auto step = [weak, fn] {
        auto self = weak.lock();
        // Nobody sees a guide that has left its window: the loop ends there.
        if (self && self->window()) fn(*self);
    };
    // A delay of zero or less runs the step at once instead of on the main run loop.
    if (delay > 0)
        plat::RunLoop::main().performAfter(delay, step);
    else
        step();
}

void TKSlideGuideView::crossDissolve(const std::shared_ptr<plat::ImageView>& view, const char* image, float s) {
    auto picture = plat::Image::named(image);
    plat::ViewAnimation::transition(view, 0.5, plat::animation::TransitionCrossDissolve, [view, picture, s] {
        view->setImage(picture);
        // A scale of zero or less keeps the current transform, so callers pass 0 to change only
        // the picture.
        if (s > 0) view->setTransform(scale(s));
    });
}

void TKSlideGuideView::startAnimate() {
    auto hand = handImageView_, dot = pointImageView_;
    plat::ViewAnimation::animate(0.4, [hand, dot] {
        // The hand fades in while sliding to 15 right and 27 below the dot, as if touching it.
        hand->setCenter(plus(dot->center(), 15, 27));
        hand->setAlpha(1);
    });
    crossDissolve(callTaxiImageView_, "slide_guide_button_pressed", 0);
    std::weak_ptr<TKSlideGuideView> weak = std::static_pointer_cast<TKSlideGuideView>(shared_from_this());
    plat::ViewAnimation::animate(0.5, [dot] {
        dot->setAlpha(1);
        dot->setTransform(scale(1.0f));
    }, [weak](bool) {
        auto guide = weak.lock();
        if (!guide) return;
        // Once the dot shows, dot and hand glide to the home icon over 0.8 s. After 0.3 s the home
        // icon cross-fades to its pressed picture at 1.3 times its size, and one second after the
        // glide ends the cycle winds down.
        guide->next([](TKSlideGuideView& self) {
            auto hand = self.handImageView_, dot = self.pointImageView_, home = self.homeImageView_;
            std::weak_ptr<TKSlideGuideView> w = std::static_pointer_cast<TKSlideGuideView>(self.shared_from_this());
            plat::ViewAnimation::animate(0.8, [hand, dot, home] {
                dot->setCenter(home->center());
                hand->setCenter(plus(dot->center(), 15, 27));
            }, [w](bool) {
                if (auto s = w.lock()) s->next([](TKSlideGuideView& v) { v.loopAnimate(); }, 1.0);
            });
            self.next([](TKSlideGuideView& v) { v.zoomOutHome(); }, 0.3);
        }, 0);
    });
}

void TKSlideGuideView::zoomOutHome() { crossDissolve(homeImageView_, "slide_guide_home_pressed", 1.3f); }

void TKSlideGuideView::loopAnimate() {
    auto hand = handImageView_, dot = pointImageView_;
    std::weak_ptr<TKSlideGuideView> weak = std::static_pointer_cast<TKSlideGuideView>(shared_from_this());
    // Fading the hand and dot first, then restoring the button, the home picture and the home
    // scale, and only then moving the dot and hand back keeps the reset out of sight.
    plat::ViewAnimation::animate(0.3, [hand, dot] {
        hand->setAlpha(0);
        dot->setAlpha(0);
    }, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->next([](TKSlideGuideView& v) {
            v.crossDissolve(v.callTaxiImageView_, "slide_guide_button_normal", 0);
            auto home = v.homeImageView_;
            auto picture = plat::Image::named("slide_guide_home");
            plat::ViewAnimation::transition(home, 0.5, plat::animation::TransitionCrossDissolve,
                                            [home, picture] { home->setImage(picture); });
            std::weak_ptr<TKSlideGuideView> w = std::static_pointer_cast<TKSlideGuideView>(v.shared_from_this());
            plat::ViewAnimation::animate(0.5, [home] { home->setTransform(scale(1.0f)); }, [w](bool) {
                auto s = w.lock();
                if (!s) return;
                s->next([](TKSlideGuideView& g) {
                    // Restores the constructor's layout; the dot and hand are still transparent
                    // from the fade, and startAnimate fades them in again.
                    g.pointImageView_->setTransform(scale(0.2f));
                    g.pointImageView_->setCenter(g.callTaxiImageView_->center());
                    g.handImageView_->setCenter(plus(g.pointImageView_->center(), 18, 40));
                    g.startAnimate();
                }, 0);
            });
        }, 0);
    });
}
