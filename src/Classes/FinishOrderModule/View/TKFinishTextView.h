#pragma once
// The framed reason box of the complaint form: an icon and a text with a placeholder. The
// return key closes the keyboard and types nothing; the box tells its delegate when editing is
// about to begin and when it ended.
#include <memory>
#include <string>

#include "Classes/TuKaKit/CommonView/UIPlaceHolderTextView.h"
#include "Classes/TuKaKit/TKBase/TKViewBase.h"
#include "platform/ui/ImageView.h"

class TKFinishTextViewDelegate {
public:
    virtual ~TKFinishTextViewDelegate() = default;
    virtual void textBeginEdit() {}
    virtual void textEditDone(const std::string& /*text*/) {}
};

class TKFinishTextView : public TKViewBase, public plat::TextViewDelegate {
public:
    // initWithFrame:
    static std::shared_ptr<TKFinishTextView> create(const plat::Rect& frame);
    TKFinishTextView(Passkey key, const plat::Rect& frame) : TKViewBase(key, frame) {}
    ~TKFinishTextView() override;
    const char* className() const override { return "TKFinishTextView"; }

    static plat::Color redColor() { return plat::Color::rgb(227, 115, 120); }

    void setPlaceHolder(const std::string& text);
    // The text as last changed.
    const std::string& content() const { return content_; }

    bool textViewShouldBeginEditing(plat::TextView& textView) override;
    bool textViewShouldChangeText(plat::TextView& textView, plat::Range range, const std::string& replacement) override;
    void textViewDidChange(plat::TextView& textView) override;
    void textViewDidEndEditing(plat::TextView& textView) override;

    std::weak_ptr<TKFinishTextViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKFinishTextViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<UIPlaceHolderTextView>& textView() const { return textView_; }
    const std::shared_ptr<plat::ImageView>& finishTextBgImageView() const { return finishTextBgImageView_; }
    const std::shared_ptr<plat::ImageView>& textViewIconImageView() const { return textViewIconImageView_; }

private:
    void build();

    std::shared_ptr<plat::ImageView> finishTextBgImageView_;
    std::shared_ptr<plat::ImageView> textViewIconImageView_;
    std::shared_ptr<UIPlaceHolderTextView> textView_;
    std::string content_;
    std::weak_ptr<TKFinishTextViewDelegate> delegate_;
};
