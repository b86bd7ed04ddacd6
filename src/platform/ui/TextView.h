#pragma once
// A scrolling multi-line text, editable by default, editing as EditableText does: each change is
// offered to its delegate before it is made; after a change the delegate hears did-change and
// TextViewTextDidChangeNotification is posted. The return key inserts "\n". An input method's
// composition is marked text: setMarkedText replaces the marked part (or the selection) and
// keeps it marked (drawn underlined), unmarkText commits it; markedRange is absent when nothing
// is marked. While editing, the view scrolls to keep the caret in sight as text comes and goes.
#include <optional>
#include <string>

#include "platform/ui/EditableText.h"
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

class TextView : public EditableText<ScrollView> {
public:
    // Space between the bounds and the text.
    static constexpr float kInsetX = 5, kInsetY = 8;

    static std::shared_ptr<TextView> create(const Rect& frame = {});
    explicit TextView(Key, const Rect& frame = {});
    const char* className() const override { return "TextView"; }

    std::weak_ptr<TextViewDelegate> delegate() const { return textDelegate_; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d);

    bool isEditable() const { return editable_; }
    void setEditable(bool e);

    bool canBecomeFirstResponder() const override { return editable_; }

    // The input method's composition.
    using EditableText::markedRange;
    using EditableText::setMarkedText;
    using EditableText::unmarkText;

    std::string displayedText() const override { return text_; }
    Value notificationObject() { return text_input::notificationObject(*this); }
    static std::shared_ptr<TextView> fromNotification(const Notification& n);

    std::optional<Rect> caretRect() const override;

    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    // A tap starts editing; touches stay here.
    void touchesBegan(const TouchSet&, const Event&) override {}
    void touchesMoved(const TouchSet&, const Event&) override {}
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet&, const Event&) override {}

private:
    bool shouldBeginEditing() override;
    bool shouldEndEditing() override;
    bool shouldChangeText(Range range, const std::string& replacement) override;
    void didBeginEditing() override;
    void didEndEditing() override;
    void didChangeText() override;
    void textReplaced() override;
    void caretMoved() override;
    Range lineAround(std::size_t caret) const override;

    void updateContentSize();
    float textWidth() const;

    std::weak_ptr<TextViewDelegate> textDelegate_;
    bool editable_ = true;
    Size laidOutSize_;
};

using TextViewPtr = std::shared_ptr<TextView>;

}  // namespace plat
