#pragma once
// The editing life cycle the text field and the text view share, on top of the view each one
// is (a control, a scroll view). Tapping or becomeFirstResponder asks whether editing may
// begin, takes the keyboard (or shows inputView in its place) and announces it; each key is
// offered as a change (a range of the old text in UTF-16 code units and its replacement) and
// made only when accepted; resigning asks, ending by force does not. An input method's
// composition is marked text, replaced until committed. What is asked and announced, and to
// whom, is the subclass's: the hooks below.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui/Font.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"

namespace plat {

template <class Base>
class EditableText : public Base {
public:
    ~EditableText() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);  // asks nobody, posts nothing; the caret goes to the end
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    // Shown in the keyboard's place while the view is first responder.
    ViewPtr inputView() const { return inputView_; }
    void setInputView(ViewPtr v) { inputView_ = std::move(v); }

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return editing_; }
    bool endEditing(bool force) override;

    // Keys, while editing. insertText replaces the marked text or the selection (by default the
    // caret at the end) and answers whether the change was made; a paste is one insertText.
    bool insertText(const std::string& text);
    bool deleteBackward();
    Range selectedRange() const { return selection_; }
    void setSelectedRange(Range r);

    void willMoveToWindow(Window* newWindow) override;
    void addToFingerprint(Fingerprint& f) const override;

protected:
    using Base::Base;

    // Marked text, for the views that take an input method's composition.
    bool setMarkedText(const std::string& marked);
    bool unmarkText();
    std::optional<Range> markedRange() const { return marked_; }
    // The marked text's bytes in text(), for drawing it underlined: [first, second).
    std::pair<std::size_t, std::size_t> markedBytes() const;

    // Asked before editing begins, ends (not when forced) and before each change.
    virtual bool shouldBeginEditing() = 0;
    virtual bool shouldEndEditing() = 0;
    virtual bool shouldChangeText(Range range, const std::string& replacement) = 0;
    // Announced after the state has changed.
    virtual void didBeginEditing() = 0;
    virtual void didEndEditing() = 0;
    virtual void didChangeText() = 0;
    // The text was replaced, by a key or from code: show it again.
    virtual void textReplaced() = 0;

    // Ends editing without asking.
    void finishEditing();

    std::string text_;
    Range selection_;
    bool editing_ = false;
    Font font_ = Font::system(17);  // the text view starts smaller
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;

private:
    bool change(Range range, const std::string& replacement, std::optional<Range> marked);

    std::optional<Range> marked_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    ViewPtr inputView_;
};

}  // namespace plat
