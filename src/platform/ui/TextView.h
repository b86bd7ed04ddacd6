#pragma once
// A scrolling multi-line text, editable by default. Like the text field it takes the keyboard
// when tapped and offers each change to its delegate (range in UTF-16 code units, replacement)
// before making it; after a change the delegate hears did-change and
// TextViewTextDidChangeNotification is posted. The return key inserts "\n". An input method's
// composition is marked text: setMarkedText replaces the marked part (or the selection) and
// keeps it marked, unmarkText commits it; markedRange is absent when nothing is marked.
#include <optional>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInput.h"

namespace plat {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeText(TextView&, Range /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView {
public:
    // Space between the bounds and the text.
    static constexpr float kInsetX = 5, kInsetY = 8;

    static std::shared_ptr<TextView> create(const Rect& frame = {});
    explicit TextView(const Rect& frame = {});
    ~TextView() override;
    const char* className() const override { return "TextView"; }

    std::weak_ptr<TextViewDelegate> delegate() const { return textDelegate_; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d);

    const std::string& text() const { return text_; }
    void setText(std::string text);  // asks nobody, posts nothing; the caret goes to the end
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return editable_; }
    void setEditable(bool e);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    ViewPtr inputView() const { return inputView_; }
    void setInputView(ViewPtr v) { inputView_ = std::move(v); }

    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return editing_; }
    bool endEditing(bool force) override;

    // Keys, while editing (see the text field).
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool setMarkedText(const std::string& marked);
    bool unmarkText();
    std::optional<Range> markedRange() const { return marked_; }
    Range selectedRange() const { return selection_; }
    void setSelectedRange(Range r);

    std::string displayedText() const override { return text_; }
    Value notificationObject() { return text_input::notificationObject(*this); }
    static std::shared_ptr<TextView> fromNotification(const Notification& n);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    // A tap starts editing; touches stay here.
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet&, const Event&) override {}
    void willMoveToWindow(Window* newWindow) override;

private:
    bool change(Range range, const std::string& replacement, std::optional<Range> marked);
    void finishEditing();
    void updateContentSize();

    std::weak_ptr<TextViewDelegate> textDelegate_;
    std::string text_;
    Range selection_;
    std::optional<Range> marked_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    bool editable_ = true, editing_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    ViewPtr inputView_;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace plat
