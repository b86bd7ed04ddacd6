#pragma once
// A one-line text input. Tapping it makes it the first responder (it takes the keyboard, or
// shows its input view there). Keys reach it through insertText and deleteBackward (the UI
// driver types and pastes with them): each change is first offered to the delegate as a range
// of the old text (UTF-16 code units) and a replacement, and only an accepted change is made;
// then the editing-changed actions run and TextFieldTextDidChangeNotification is posted.
// Setting the text from code asks nobody and posts nothing.
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextInput.h"

namespace plat {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textFieldShouldChangeCharacters(TextField&, Range /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
// When the clear button and the side views show.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control {
public:
    static std::shared_ptr<TextField> create(const Rect& frame = {});
    explicit TextField(const Rect& frame = {});
    ~TextField() override;
    const char* className() const override { return "TextField"; }

    std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

    const std::string& text() const { return text_; }
    void setText(std::string text);  // the caret goes to the end
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s);
    ImagePtr background() const { return background_; }
    void setBackground(ImagePtr image);
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType t) { keyboardType_ = t; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType t) { returnKeyType_ = t; }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool s);
    TextFieldViewMode clearButtonMode() const { return clearMode_; }
    void setClearButtonMode(TextFieldViewMode m);
    ViewPtr leftView() const { return leftView_; }
    void setLeftView(ViewPtr v);
    TextFieldViewMode leftViewMode() const { return leftMode_; }
    void setLeftViewMode(TextFieldViewMode m);
    ViewPtr rightView() const { return rightView_; }
    void setRightView(ViewPtr v);
    TextFieldViewMode rightViewMode() const { return rightMode_; }
    void setRightViewMode(TextFieldViewMode m);
    // Shown in the keyboard's place while the field is first responder.
    ViewPtr inputView() const { return inputView_; }
    void setInputView(ViewPtr v) { inputView_ = std::move(v); }

    // First responder.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return editing_; }
    bool endEditing(bool force) override;

    // Keys, while editing. insertText replaces the selection (by default the caret at the end)
    // and answers whether the change was made; a paste is one insertText of the whole text.
    bool insertText(const std::string& text);
    bool deleteBackward();
    // The return key: asks the delegate.
    bool returnKey();
    // A tap on the clear button: empties the field when the delegate agrees.
    bool clear();
    Range selectedRange() const { return selection_; }
    void setSelectedRange(Range r);

    // Geometry, in bounds coordinates.
    Rect textRect() const;
    Rect clearButtonRect() const;  // empty when the button does not show
    bool showsClearButton() const;

    // What the field shows: the text (dots when secure), else the placeholder.
    std::string displayedText() const override;
    Value notificationObject() { return text_input::notificationObject(*this); }
    static std::shared_ptr<TextField> fromNotification(const Notification& n);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void willMoveToWindow(Window* newWindow) override;

private:
    bool shows(TextFieldViewMode mode) const;
    void attachSideViews();
    bool change(Range range, const std::string& replacement);
    void finishEditing();

    std::weak_ptr<TextFieldDelegate> delegate_;
    std::string text_, placeholder_;
    Range selection_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ImagePtr background_;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool secure_ = false, editing_ = false;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never, leftMode_ = TextFieldViewMode::Never,
                      rightMode_ = TextFieldViewMode::Never;
    ViewPtr leftView_, rightView_, inputView_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace plat
