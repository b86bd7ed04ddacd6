#pragma once
// The rating panel of the evaluation page: five whole stars; touching them opens the comment
// box and the submit button "提交评价"; once rated the stars are fixed and the comment shows in
// quotes, scrolling when long. The owner hears each change of the state through
// onCommentStatusChange (new, old). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/FinishOrderModule/View/TKCommentInputView.h"
#include "Classes/FinishOrderModule/View/TKPayTitleView.h"
#include "Classes/TuKaKit/CommonView/DLStarRatingControl.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class TKCommentView : public plat::View, public DLStarRatingDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    enum CommentStatus : std::int32_t { kNotRated = 0, kEditing = 1, kRated = 2 };
    static constexpr const char* kSubmitTitle = "提交评价";

    // initWithFrame:
    static std::shared_ptr<TKCommentView> create(const plat::Rect& frame);
    TKCommentView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}
    ~TKCommentView() override;
    const char* className() const override { return "TKCommentView"; }

    // The submit button's action (touch up inside).
    template <typename T, typename M>
    void addTarget(const std::shared_ptr<T>& target, M method) {
        commentButton_->addTarget(target, method, plat::control::TouchUpInside);
    }
    std::int32_t commentStatus() const { return commentStatus_; }
    // Switches the parts with a 0.3 s cross-dissolve; values outside 0..2 only set the height.
    void setCommentStatus(std::int32_t status);
    float heightForView() const { return viewHeight_; }
    std::function<void(std::int32_t newStatus, std::int32_t oldStatus)> onCommentStatusChange;

    // Whole stars, 0 to 5.
    std::int32_t commentScore() const;
    void setCommentScore(std::int32_t score);
    // What is typed in the box.
    std::string commentText() const;
    // The rated text shown in state 2.
    void setCommentText(const std::string& text);
    void starChanged();
    void newRating(DLStarRatingControl& control, float rating) override;

    std::shared_ptr<TKPayTitleView> titleView() const { return titleView_; }
    std::shared_ptr<DLStarRatingControl> starControl() const { return starControl_; }
    std::shared_ptr<TKCommentInputView> commentInputView() const { return commentInputView_; }
    std::shared_ptr<plat::Button> commentButton() const { return commentButton_; }
    std::shared_ptr<plat::ScrollView> commentScrollView() const { return commentScrollView_; }
    std::shared_ptr<plat::Label> commentTipLable() const { return commentTipLable_; }

private:
    void applyStatus();

    std::int32_t commentStatus_ = kNotRated;
    float viewHeight_ = 70;
    std::shared_ptr<TKPayTitleView> titleView_;
    std::shared_ptr<DLStarRatingControl> starControl_;
    std::shared_ptr<TKCommentInputView> commentInputView_;
    std::shared_ptr<plat::Button> commentButton_;
    std::shared_ptr<plat::ScrollView> commentScrollView_;
    std::shared_ptr<plat::Label> commentTipLable_;
};
