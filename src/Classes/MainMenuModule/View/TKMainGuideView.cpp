/*
 * Builds the two-step guide card and moves it between its steps. create places both
 * TKGuideBaseView panels side by side: the record panel sits at x 0 and the slide panel one card
 * width to the right. The card clips to its bounds, so only one panel shows at a time. A tap on
 * the confirm button goes through comfirmClicked, which either moves on to step 2 or, once on step
 * 2, tells the delegate. create calls setGuideStep(1) last, after every panel exists, because that
 * call moves them.
 */
#include "Classes/MainMenuModule/View/TKMainGuideView.h"

#include "platform/foundation/WeakCall.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<TKMainGuideView> TKMainGuideView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKMainGuideView>(Passkey{}, frame);
    float w = frame.width(), h = frame.height();
    v->setBackgroundColor(plat::Color::rgb(250, 249, 247));
    v->layer().setCornerRadius(9);
    v->setClipsToBounds(true);

    auto line = plat::ImageView::create({0, 0, w, 8});
    if (auto tip = plat::Image::named("tip_line")) line->setImage(tip->resizable({0, 10, 0, 10}, plat::ImageResizingMode::Stretch));
    v->addSubview(line);

    v->recordGuideView_ = TKGuideBaseView::create({0, 0, w, 250}, "我在哪, 要去哪", "按住现在用车按钮, 清晰",
                                                  "说出\"我在哪, 要去哪\"");
    v->recordView_ = TKRecordGuideView::create({0, 96, w, 172});
    v->recordGuideView_->addSubview(v->recordView_);
    v->addSubview(v->recordGuideView_);

    v->slideGuideView_ = TKGuideBaseView::create({w, 0, w, 250}, "滑动, 让叫车更快", "按住现在用车按钮, 滑向\"回家",
                                                 "上班\"即可一键叫车");
    v->slideView_ = TKSlideGuideView::create({0, 96, w, 172});
    v->slideGuideView_->addSubview(v->slideView_);
    v->addSubview(v->slideGuideView_);

    // Centred horizontally, 20 points above the bottom edge: with w 300 and h 300 the frame is x
    // 55, y 240, 190 by 40.
    v->comfirmButton_ = plat::Button::create(plat::ButtonType::Custom, {(w - 190) / 2, h - 20 - 40, 190, 40});
    // Each background is set only if its image loads, so a missing image leaves that state without
    // a background.
    for (auto [name, state] : {std::pair{"common_button_normal", plat::control::Normal},
                               std::pair{"common_button_press", plat::control::Highlighted}})
        if (auto image = plat::Image::named(name))
            v->comfirmButton_->setBackgroundImage(image->resizable({0, 8, 0, 8}, plat::ImageResizingMode::Stretch),
                                                  state);
    v->comfirmButton_->setTitle("我知道了");
    v->comfirmButton_->addTarget(v, &TKMainGuideView::comfirmClicked, plat::control::TouchUpInside);
    v->addSubview(v->comfirmButton_);
    v->setGuideStep(1);
    return v;
}

// With guideStep_ at any value other than 1 or 2, a tap does nothing. The delegate is held weakly,
// so the call is skipped if the delegate is gone.
void TKMainGuideView::comfirmClicked() {
    if (guideStep_ == 1) {
        setGuideStep(2);
    } else if (guideStep_ == 2) {
        if (auto d = delegate_.lock()) d->guideFinish();
    }
}

void TKMainGuideView::setGuideStep(std::int32_t step) {
    guideStep_ = step;
    // Step 1 puts the panels in place at once, without animation; only step 2 animates.
    float w = bounds().width();
    auto moveX = [](const std::shared_ptr<plat::View>& v, float x) {
        plat::Rect f = v->frame();
        f.origin.x = x;
        v->setFrame(f);
    };
    if (step == 1) {
        moveX(recordGuideView_, 0);
        moveX(slideGuideView_, w);
    } else if (step == 2) {
        // The sample is stopped before its panel slides out, so it does not keep playing off
        // screen.
        recordView_->stopPlay();
        auto first = recordGuideView_, second = slideGuideView_;
        // Held weakly so the completion does not keep the slide view alive; startAnimate runs only
        // if it still exists once the 0.5 s slide ends.
        std::weak_ptr<TKSlideGuideView> slide = slideView_;
        plat::ViewAnimation::animate(
            0.5,
            [first, second, moveX] {
                moveX(first, -first->frame().width());  // its right edge at 0
                moveX(second, 0);
            },
            plat::weakCall(slide, [](auto& s, bool) { s.startAnimate(); }));
    }
}
