#pragma once
// A one-line text input, editing as EditableText does. Keys reach it through insertText and
// deleteBackward (the UI driver types and pastes with them): each change is first offered to the
// delegate, and only an accepted change is made; then the editing-changed actions run and
// TextFieldTextDidChangeNotification is posted. Setting the text from code asks nobody and
// posts nothing. An input method's composition is marked text, as in the text view. While
// editing, a text wider than the field slides so that the caret, where typing goes, stays in
// sight. A secure field's text is never copied.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/EditableText.h"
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

class TextField : public EditableText<Control> {
public:
    static std::shared_ptr<TextField> create(const Rect& frame = {});
    explicit TextField(Key, const Rect& frame = {});
    const char* className() const override { return "TextField"; }
    void addToFingerprint(Fingerprint& f) const override;

    std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle s);
    ImagePtr background() const { return background_; }
    void setBackground(ImagePtr image);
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

    bool canBecomeFirstResponder() const override { return isEnabled(); }

    // The input method's composition, shown underlined in place until committed.
    using EditableText::markedRange;
    using EditableText::setMarkedText;
    using EditableText::unmarkText;

    // The return key: asks the delegate.
    bool returnKey();
    // A tap on the clear button: empties the field when the delegate agrees.
    bool clear();

    // Geometry, in bounds coordinates.
    Rect textRect() const;
    std::optional<Rect> caretRect() const override;
    Rect clearButtonRect() const;  // empty when the button does not show
    bool showsClearButton() const;

    // What the field shows: the text (dots when secure), else the placeholder.
    std::string displayedText() const override;
    Value notificationObject() { return text_input::notificationObject(*this); }
    static std::shared_ptr<TextField> fromNotification(const Notification& n);

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    bool shouldBeginEditing() override;
    bool shouldEndEditing() override;
    bool shouldChangeText(Range range, const std::string& replacement) override;
    void didBeginEditing() override;
    void didEndEditing() override;
    void didChangeText() override;
    void textReplaced() override { setNeedsDisplay(); }
    bool allowsCopy() const override { return !secure_; }

    // The line the text sits on and where its first character starts; slid: the text is
    // wider than the line while editing, drawn from originX (left of the line once it slid to
    // show the caret).
    struct Line {
        Rect line;
        float originX = 0;
        bool slid = false;
    };
    Line lineLayout() const;
    std::string shownText() const;
    std::size_t shownIndex(std::size_t caret) const;  // a caret's byte in shownText()

    bool shows(TextFieldViewMode mode) const;
    void attachSideViews();

    std::weak_ptr<TextFieldDelegate> delegate_;
    std::string placeholder_;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    ImagePtr background_;
    bool secure_ = false;
    TextFieldViewMode clearMode_ = TextFieldViewMode::Never, leftMode_ = TextFieldViewMode::Never,
                      rightMode_ = TextFieldViewMode::Never;
    ViewPtr leftView_, rightView_;
    mutable float slide_ = 0;  // how far the text slid left to show the caret
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace plat
