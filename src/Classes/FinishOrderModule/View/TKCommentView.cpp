/*
 * Builds the driver-rating panel: a title, a five-star control, a comment box with a submit
 * button, and a scroll view for the saved comment, all hidden until a status is set.
 * setCommentStatus switches between not rated, editing and rated, and resizes the panel to that
 * status's height. It then cross-fades into applyStatus, which shows only the parts for that
 * status. Touching the stars while not rated switches to editing. onCommentStatusChange hears
 * every status set, with the new and old values.
 */
#include "Classes/FinishOrderModule/View/TKCommentView.h"

#include <algorithm>
#include <cmath>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr float kCommentLeft = 53, kCommentWidth = 200;
constexpr float kStarsTop = 13 + 15, kStarsHeight = 42;
constexpr float kBoxTop = kStarsTop + kStarsHeight + 2, kBoxHeight = 59;
// Vertical stack: stars from 28 to 70, box from 72 to 131, and the 40-point submit button from 136
// to 176, within 180, the largest panel height.
constexpr float kSubmitTop = kBoxTop + kBoxHeight + 5;
constexpr float kRatedTextHeight = 45, kMaxTextHeight = 1000;
// Indexed by the status value itself.
constexpr float kCommentHeights[] = {70, 180, 120};

}  // namespace

std::shared_ptr<TKCommentView> TKCommentView::create(const plat::Rect& frame) {
    auto v = std::make_shared<TKCommentView>(Passkey{}, frame);
    v->titleView_ = TKPayTitleView::create({kCommentLeft, 0, kCommentWidth, 13}, "评价师傅");
    v->titleView_->setHidden(true);
    v->addSubview(v->titleView_);

    v->starControl_ = DLStarRatingControl::create({48, kStarsTop, 210, kStarsHeight}, 5, false);
    v->starControl_->setHidden(true);
    v->starControl_->setDelegate(std::static_pointer_cast<DLStarRatingDelegate>(v));
    v->starControl_->addTarget(v, &TKCommentView::starChanged, plat::control::TouchUpInside);
    v->addSubview(v->starControl_);

    v->commentInputView_ = TKCommentInputView::create({kCommentLeft, kBoxTop, kCommentWidth, kBoxHeight});
    v->commentInputView_->setHidden(true);
    v->addSubview(v->commentInputView_);

    v->commentButton_ = plat::Button::create(plat::ButtonType::Custom, {kCommentLeft, kSubmitTop, kCommentWidth, 40});
    for (auto [name, state] : {std::pair{"common_button_normal", plat::control::Normal},
                               std::pair{"common_button_press", plat::control::Highlighted}})
        if (auto image = TKGlobal::imageNamed(name))
            v->commentButton_->setBackgroundImage(image->resizable({0, 8, 0, 8}, plat::ImageResizingMode::Stretch),
                                                  state);
    v->commentButton_->setTitle(kSubmitTitle);
    v->commentButton_->titleLabel()->setFont(plat::Font::boldSystem(17));
    v->commentButton_->setTitleColor(plat::Color::white());
    v->commentButton_->setHidden(true);
    v->addSubview(v->commentButton_);

    // The saved comment sits at 70, in the space the comment box uses while editing. It shows 45
    // points at a time and scrolls beyond that.
    const float scrollTop = kStarsTop + kStarsHeight;
    v->commentScrollView_ = plat::ScrollView::create({kCommentLeft, scrollTop, kCommentWidth, kRatedTextHeight});
    v->commentScrollView_->setHidden(true);
    // Starts at zero height; setCommentText sizes it to its text.
    v->commentTipLable_ = plat::Label::create({0, 0, kCommentWidth, 0});
    v->commentTipLable_->setNumberOfLines(0);
    v->commentTipLable_->setFont(plat::Font::boldSystem(13));
    v->commentTipLable_->setTextColor(plat::Color::rgb(0x88, 0x88, 0x88));
    v->commentTipLable_->setTextAlignment(plat::TextAlignment::Center);
    v->commentScrollView_->addSubview(v->commentTipLable_);
    v->addSubview(v->commentScrollView_);
    return v;
}

TKCommentView::~TKCommentView() {
    // Clears the star control's delegate so the control is left with no delegate pointing at this
    // destroyed panel.
    if (starControl_) starControl_->setDelegate({});
}

void TKCommentView::setCommentStatus(std::int32_t status) {
    const std::int32_t old = commentStatus_;
    commentStatus_ = status;
    // A status outside the known range keeps the previous height and changes no visibility, but it
    // is still stored and still reported to the listener.
    if (status >= kNotRated && status <= kRated) viewHeight_ = kCommentHeights[status];
    plat::Rect f = frame();
    f.size.height = viewHeight_;
    setFrame(f);
    if (status >= kNotRated && status <= kRated) {
        auto self = std::static_pointer_cast<TKCommentView>(shared_from_this());
        // applyStatus runs inside a 0.3-second cross-dissolve, so parts fade in and out while the
        // frame height changes at once.
        plat::ViewAnimation::transition(self, 0.3, plat::animation::TransitionCrossDissolve,
                                        [self] { self->applyStatus(); });
    }
    // Called after the frame change, so a listener relaying out can read the new height.
    if (onCommentStatusChange) onCommentStatusChange(status, old);
}

void TKCommentView::applyStatus() {
    titleView_->setHidden(commentStatus_ != kRated);
    // The stars show in every known status.
    starControl_->setHidden(false);
    commentInputView_->setHidden(commentStatus_ != kEditing);
    commentButton_->setHidden(commentStatus_ != kEditing);
    commentScrollView_->setHidden(commentStatus_ != kRated);
    switch (commentStatus_) {
    case kNotRated:
        commentInputView_->reset();
        starControl_->setEnabled(true);
        // Going back to not rated clears the rating and dismisses the keyboard.
        starControl_->setRating(0);
        break;
    case kEditing:
        TukAnalytics::didEvent("pay_comment_appear");
        starControl_->setEnabled(true);
        // Entering editing opens the keyboard on the comment box.
        commentInputView_->active();
        break;
    case kRated:
        commentInputView_->reset();
        starControl_->setEnabled(false);
        break;
    default:
        break;
    }
}

std::int32_t TKCommentView::commentScore() const {
    // A fractional or out-of-range rating becomes an integer in 0..5; for example, 3.7 gives 3.
    return std::clamp(static_cast<std::int32_t>(starControl_->rating()), 0, 5);
}

void TKCommentView::setCommentScore(std::int32_t score) { starControl_->setRating(static_cast<float>(score)); }

std::string TKCommentView::commentText() const { return commentInputView_->commentTextView()->text(); }

void TKCommentView::setCommentText(const std::string& text) {
    commentTipLable_->setText(text);
    const float width = commentTipLable_->frame().width();
    // Measured at the label's current width with a 1000-point ceiling. The scroll view's content
    // size follows, so a long comment scrolls inside the 45-point window.
    const float height = std::min(
        plat::text::measure(text, commentTipLable_->font(), {width, kMaxTextHeight}).height, kMaxTextHeight);
    commentTipLable_->setFrame({0, 0, width, height});
    commentScrollView_->setContentSize({width, height});
}

void TKCommentView::starChanged() {
    // Only a change made while not rated moves to editing; in other statuses the status is left as
    // it is.
    if (commentStatus_ == kNotRated) setCommentStatus(kEditing);
}

// Both the delegate callback and the TouchUpInside target lead here, and the status check makes
// the second call do nothing.
void TKCommentView::newRating(DLStarRatingControl&, float) { starChanged(); }
