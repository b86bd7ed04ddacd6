#pragma once
// The editing life cycle the text field and the text view share, on top of the view each one
// is (a control, a scroll view). Tapping or becomeFirstResponder asks whether editing may
// begin, takes the keyboard (or shows inputView in its place) and announces it; each key is
// offered as a change (a range of the old text in UTF-16 code units and its replacement) and
// made only when accepted; resigning asks, ending by force does not. An input method's
// composition is marked text, replaced until committed. What is asked and announced, and to
// whom, is the subclass's: the hooks below.
//
// While editing, a caret (a blue bar) blinks at the insertion point, on a timer that runs only
// as long as the view is first responder; a selection shows as a light blue band instead. The
// desktop's keys move the caret (moveLeft, moveRight, moveToLineStart, moveToLineEnd), select
// everything, delete forward, and copy or cut the selection.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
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

    // The desktop's keys, while editing; each answers whether anything changed. A move from a
    // selection lands at its start (left) or end (right); lines are those drawn.
    bool moveLeft();
    bool moveRight();
    bool moveToLineStart();
    bool moveToLineEnd();
    bool selectAll();
    bool deleteForward();  // the selection, else the character after the caret
    // The selected text for the clipboard: nothing when none is selected or copying is barred
    // (a secure field). cut also removes it, when the change is accepted.
    std::optional<std::string> copySelection() const;
    std::optional<std::string> cutSelection();

    // The caret while editing: the bar in bounds coordinates (none when not editing or when a
    // selection shows), and whether the blink shows it now.
    virtual std::optional<Rect> caretRect() const = 0;
    bool caretVisible() const { return editing_ && caretOn_ && selection_.length == 0; }
    static constexpr float kCaretWidth = 2;
    static constexpr double kCaretBlink = 0.5;  // seconds shown, then as long hidden
    static Color caretColor() { return Color::rgb(0, 122, 255); }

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

    // The selection moved or the text changed: keep the caret in view.
    virtual void caretMoved() {}
    // Bytes of a range of text(); the range of the line around a caret (UTF-16 units).
    std::pair<std::size_t, std::size_t> bytesOf(Range r) const;
    virtual Range lineAround(std::size_t caret) const;
    virtual bool allowsCopy() const { return true; }
    // Draws the selection band and the caret (while the blink shows it).
    void drawCaret(GraphicsContext& ctx, const std::vector<Rect>& selection) const;

    std::string text_;
    Range selection_;
    bool editing_ = false;
    Font font_ = Font::system(17);  // the text view starts smaller
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;

private:
    bool change(Range range, const std::string& replacement, std::optional<Range> marked);
    void moveCaretTo(std::size_t caret);
    void restartBlink();
    void stopBlink();

    TimerPtr blink_;
    bool caretOn_ = true;

    std::optional<Range> marked_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    ViewPtr inputView_;
};

}  // namespace plat
