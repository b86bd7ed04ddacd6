#pragma once
// The comment box of the rating panel: one paragraph of at most 140 characters under the hint
// "给师傅一些感谢或者建议吧". The return key types nothing.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class TKCommentInputView : public plat::ImageView, public plat::TextViewDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kPlaceholder = "给师傅一些感谢或者建议吧";
    // In UTF-16 code units.
    static constexpr std::size_t kMaxLength = 140;

    // initWithFrame:
    static std::shared_ptr<TKCommentInputView> create(const plat::Rect& frame);
    TKCommentInputView(Passkey, const plat::Rect& frame) : plat::ImageView(Key{}, frame) {}
    const char* className() const override { return "TKCommentInputView"; }

    void active();
    void reset();
    // The passenger has tried to edit the text at least once.
    bool hasInputText() const { return hasInputText_; }

    void textViewDidChange(plat::TextView& textView) override;
    bool textViewShouldChangeText(plat::TextView& textView, plat::Range range,
                                  const std::string& replacement) override;

    std::shared_ptr<plat::TextView> commentTextView() const { return commentTextView_; }
    std::shared_ptr<plat::Label> placeHolderLabel() const { return placeHolderLabel_; }

private:
    std::shared_ptr<plat::TextView> commentTextView_;
    std::shared_ptr<plat::Label> placeHolderLabel_;
    bool hasInputText_ = false;
};
