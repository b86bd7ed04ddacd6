#pragma once
// A multi-line text input with a grey hint while it is empty, an optional length limit in
// UTF-16 units (cut without splitting a surrogate pair, and not while an input method is still
// composing), and a delegate that hears the length after every change. An empty hint turns the
// limit and the delegate off. It hears the text-change notice of every text view, so a change
// elsewhere on the screen reports this view's own length again.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class UIPlaceHolderTextView;

class UIPlaceHolderTextViewDelegate {
public:
    virtual ~UIPlaceHolderTextViewDelegate() = default;
    virtual void placeHolderTextView(UIPlaceHolderTextView& view, std::int32_t textCount) = 0;
};

class UIPlaceHolderTextView : public plat::TextView {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr std::uint32_t kNoLimit = 2147483647;
    static constexpr int kPlaceHolderTag = 999;

    // initWithFrame:
    static std::shared_ptr<UIPlaceHolderTextView> create(const plat::Rect& frame);
    UIPlaceHolderTextView(Passkey, const plat::Rect& frame);
    ~UIPlaceHolderTextView() override;
    const char* className() const override { return "UIPlaceHolderTextView"; }

    void textChanged(const plat::Notification& notification);
    // The hint label takes the hint and its colour when the view draws.
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string v) { placeholder_ = std::move(v); }
    plat::Color placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(plat::Color c) { placeholderColor_ = c; }
    std::uint32_t textLimit() const { return textLimit_; }
    void setTextLimit(std::uint32_t v) { textLimit_ = v; }
    std::shared_ptr<plat::Label> placeHolderLabel() const { return placeHolderLabel_; }
    void setPlaceHolderLabel(std::shared_ptr<plat::Label> l) { placeHolderLabel_ = std::move(l); }
    std::weak_ptr<UIPlaceHolderTextViewDelegate> placeHolderTextViewDelegate() const { return delegate_; }
    void setPlaceHolderTextViewDelegate(std::weak_ptr<UIPlaceHolderTextViewDelegate> d) { delegate_ = std::move(d); }

private:
    void setup();

    std::string placeholder_;
    plat::Color placeholderColor_ = plat::Color::lightGray();
    std::uint32_t textLimit_ = kNoLimit;
    std::shared_ptr<plat::Label> placeHolderLabel_;
    std::weak_ptr<UIPlaceHolderTextViewDelegate> delegate_;
    bool supportsMarkedText_ = false;
    plat::ObserverToken observer_;
};
