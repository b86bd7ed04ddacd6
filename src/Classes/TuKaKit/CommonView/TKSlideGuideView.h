#pragma once
// The slide-call lesson of the home screen's guide: a hand presses a miniature call button, a
// dot grows under the finger and travels to the home icon, which lights up and grows; about
// 3.1 s a cycle, over and over. The cycle stops once the view has left its window.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class TKSlideGuideView : public plat::View {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKSlideGuideView> create(const plat::Rect& frame);
    TKSlideGuideView(Passkey, const plat::Rect& frame);
    const char* className() const override { return "TKSlideGuideView"; }

    // One cycle; its end starts the next.
    void startAnimate();
    void loopAnimate();
    void zoomOutHome();

    std::shared_ptr<plat::ImageView> homeImageView() const { return homeImageView_; }
    void setHomeImageView(std::shared_ptr<plat::ImageView> v) { homeImageView_ = std::move(v); }
    std::shared_ptr<plat::ImageView> workImageView() const { return workImageView_; }
    void setWorkImageView(std::shared_ptr<plat::ImageView> v) { workImageView_ = std::move(v); }
    std::shared_ptr<plat::ImageView> callTaxiImageView() const { return callTaxiImageView_; }
    void setCallTaxiImageView(std::shared_ptr<plat::ImageView> v) { callTaxiImageView_ = std::move(v); }
    std::shared_ptr<plat::ImageView> handImageView() const { return handImageView_; }
    void setHandImageView(std::shared_ptr<plat::ImageView> v) { handImageView_ = std::move(v); }
    std::shared_ptr<plat::ImageView> pointImageView() const { return pointImageView_; }
    void setPointImageView(std::shared_ptr<plat::ImageView> v) { pointImageView_ = std::move(v); }

private:
    // Runs fn on this view later, unless it is gone or has left its window.
    template <typename Fn>
    void next(Fn fn, double delay);
    void crossDissolve(const std::shared_ptr<plat::ImageView>& view, const char* image, float scale);

    std::shared_ptr<plat::ImageView> homeImageView_, workImageView_, callTaxiImageView_, handImageView_,
        pointImageView_;
};
