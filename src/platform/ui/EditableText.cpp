/*
 * Implements the editing behaviour shared by text fields and text views on either base.
 * becomeFirstResponder sets editing_, places the caret and takes the keyboard. Each key goes
 * through change, which clamps the range, asks shouldChangeText and splices the replacement into
 * the UTF-8 text_ at UTF-16 positions, then moves the selection and the marked range. selection_
 * and marked_ are UTF-16 offsets into text_; markedBytes and bytesOf turn them into byte offsets
 * for drawing. The blink timer exists only between restartBlink and stopBlink, and finishEditing
 * tears editing down whether it was asked for or forced.
 */
#include "platform/ui/EditableText.h"

#include <algorithm>

#include "platform/ui/Control.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

template <class Base>
EditableText<Base>::~EditableText() {
    // Cancels the blink timer and hands the keyboard back before the view goes away.
    stopBlink();
    Keyboard::release(*this);
}

template <class Base>
void EditableText<Base>::setText(std::string text) {
    noteScreenChange();
    text_ = std::move(text);
    // The caret lands after the last UTF-16 unit, and any composition is dropped because its range
    // would no longer fit the new text.
    selection_ = {utf16Length(text_), 0};
    marked_.reset();
    textReplaced();
}

template <class Base>
void EditableText<Base>::setFont(const Font& f) {
    noteScreenChange();
    font_ = f;
    // A font change alters measurements, so it goes through textReplaced rather than only
    // setNeedsDisplay as the colour and alignment setters do.
    textReplaced();
}

template <class Base>
void EditableText<Base>::setTextColor(Color c) {
    noteScreenChange();
    textColor_ = c;
    this->setNeedsDisplay();
}

template <class Base>
void EditableText<Base>::setTextAlignment(TextAlignment a) {
    noteScreenChange();
    alignment_ = a;
    this->setNeedsDisplay();
}

template <class Base>
void EditableText<Base>::setSelectedRange(Range r) {
    noteScreenChange();
    std::size_t n = utf16Length(text_);
    // Location is clamped first so n - r.location cannot wrap: with n = 4, {6, 3} becomes {4, 0}
    // and {1, 10} becomes {1, 3}.
    r.location = std::min(r.location, n);
    r.length = std::min(r.length, n - r.location);
    selection_ = r;
    // While editing, moving the selection shows the caret at once and restarts its blink period.
    if (editing_) restartBlink();
    caretMoved();
    this->setNeedsDisplay();
}

// ---- first responder ----

template <class Base>
bool EditableText<Base>::isFirstResponder() const {
    // The view is first responder only when the keyboard's current responder is this very object.
    return Keyboard::firstResponder().get() == this;
}

template <class Base>
bool EditableText<Base>::becomeFirstResponder() {
    noteScreenChange();
    if (isFirstResponder()) return true;
    if (!this->canBecomeFirstResponder()) return false;
    // Holds a strong reference so the view outlives hooks that could drop its last owner.
    auto keep = this->weak_from_this().lock();
    if (!shouldBeginEditing()) return false;
    // shouldBeginEditing is asked first, so a refusal returns before makeWayFor is called.
    if (!Keyboard::makeWayFor(*this)) return false;
    // editing_ must be true before setSelectedRange, which starts the blink timer only while
    // editing.
    editing_ = true;
    setSelectedRange({utf16Length(text_), 0});
    Keyboard::take(*this, inputView_, keyboardType_, returnKeyType_);
    didBeginEditing();
    return true;
}

template <class Base>
bool EditableText<Base>::resignFirstResponder() {
    noteScreenChange();
    // A view that is not first responder counts as already resigned, so the answer is true.
    if (!isFirstResponder()) return true;
    if (!shouldEndEditing()) return false;
    finishEditing();
    return true;
}

template <class Base>
bool EditableText<Base>::endEditing(bool force) {
    noteScreenChange();
    bool resigned = false;
    if (isFirstResponder()) {
        if (force) {
            finishEditing();
            resigned = true;
        } else {
            resigned = resignFirstResponder();
        }
    }
    // The base call comes first in the ||, so it runs even when this view has resigned; the result
    // is true if either resigned.
    return View::endEditing(force) || resigned;
}

template <class Base>
void EditableText<Base>::finishEditing() {
    // didEndEditing and Keyboard::release run while a strong reference is held, as in
    // becomeFirstResponder.
    auto keep = this->weak_from_this().lock();
    noteScreenChange();
    editing_ = false;
    // The composition's characters stay in text_; only their marking is dropped.
    marked_.reset();
    stopBlink();
    Keyboard::release(*this);
    didEndEditing();
}

template <class Base>
void EditableText<Base>::addToFingerprint(Fingerprint& f) const {
    Base::addToFingerprint(f);
    f.add(text_);
    f.add(textColor_);
    f.add(editing_);
    // caretVisible includes the blink phase, so each toggle changes the fingerprint.
    f.add(caretVisible());
    f.add(selection_.location);
    f.add(selection_.length);
    // The composition is drawn underlined: committing it changes the picture, not the text.
    f.add(marked_ ? marked_->location : ~std::size_t{0});
    f.add(marked_ ? marked_->length : ~std::size_t{0});
}

template <class Base>
void EditableText<Base>::willMoveToWindow(Window* newWindow) {
    // Leaving every window ends editing without asking shouldEndEditing.
    if (!newWindow && isFirstResponder()) finishEditing();
}

// ---- keys ----

template <class Base>
bool EditableText<Base>::change(Range range, const std::string& replacement, std::optional<Range> marked) {
    auto keep = this->weak_from_this().lock();
    std::size_t n = utf16Length(text_);
    // With n = 3, a range {5, 2} clamps to {3, 0}, an insertion at the end.
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    if (!shouldChangeText(range, replacement)) return false;
    text_ = text_input::replace(text_, range, replacement);
    // The caret goes after the replacement: replacing {1, 2} with "xyz" puts it at 4. marked_ is
    // set after this call, so textReplaced and didChangeText see the new composition.
    setSelectedRange({range.location + utf16Length(replacement), 0});
    marked_ = marked;
    textReplaced();
    didChangeText();
    return true;
}

template <class Base>
bool EditableText<Base>::insertText(const std::string& text) {
    noteScreenChange();
    if (!editing_) return false;
    // A composition is replaced and committed if there is one, otherwise the selection: with
    // "abni" marked {2, 2}, insertText("你") gives "ab你" with no marked range and the caret at 3.
    return change(marked_.value_or(selection_), text, std::nullopt);
}

template <class Base>
bool EditableText<Base>::deleteBackward() {
    noteScreenChange();
    if (!editing_) return false;
    if (marked_) {
        // While composing, backspace shortens the composition by its last character instead of
        // touching committed text; removing its only character passes an empty string, which ends
        // the composition.
        std::string m = utf16Substr(text_, marked_->location, marked_->length);
        return setMarkedText(utf16Substr(m, 0, text_input::characterBefore(m, utf16Length(m)).location));
    }
    // With no selection, the character before the caret is removed; at offset 0 characterBefore
    // has length 0 and nothing changes.
    Range r = selection_.length > 0 ? selection_ : text_input::characterBefore(text_, selection_.location);
    if (r.length == 0) return false;
    return change(r, "", std::nullopt);
}

template <class Base>
bool EditableText<Base>::setMarkedText(const std::string& marked) {
    noteScreenChange();
    if (!editing_) return false;
    Range range = marked_.value_or(selection_);
    std::optional<Range> next;
    // The new marked range starts where the old composition or the selection did and spans the new
    // text: with the caret at 2 in "ab", setMarkedText("ni") gives "abni" marked {2, 2}. An empty
    // string clears the marking.
    if (!marked.empty()) next = Range{std::min(range.location, utf16Length(text_)), utf16Length(marked)};
    return change(range, marked, next);
}

template <class Base>
std::pair<std::size_t, std::size_t> EditableText<Base>::markedBytes() const {
    if (!marked_) return {0, 0};
    // UTF-16 offsets become byte offsets by measuring UTF-8 substrings: in "a你b" with {1, 1}
    // marked, the bytes are [1, 4).
    const std::size_t from = utf16Substr(text_, 0, marked_->location).size();
    return {from, from + utf16Substr(text_, marked_->location, marked_->length).size()};
}

template <class Base>
bool EditableText<Base>::unmarkText() {
    noteScreenChange();
    // Commits in place: the text stays and only the marking goes; the answer is false when nothing
    // was marked.
    if (!marked_) return false;
    marked_.reset();
    return true;
}

// ---- the desktop's keys and the caret ----

template <class Base>
void EditableText<Base>::moveCaretTo(std::size_t caret) {
    noteScreenChange();
    setSelectedRange({caret, 0});
}

template <class Base>
bool EditableText<Base>::moveLeft() {
    // Caret moves are refused during a composition, so the input method keeps its range.
    if (!editing_ || marked_) return false;
    if (selection_.length > 0) {
        moveCaretTo(selection_.location);
        return true;
    }
    // At offset 0 there is nothing to the left, so nothing changes.
    if (selection_.location == 0) return false;
    moveCaretTo(text_input::characterBefore(text_, selection_.location).location);
    return true;
}

template <class Base>
bool EditableText<Base>::moveRight() {
    if (!editing_ || marked_) return false;
    if (selection_.length > 0) {
        moveCaretTo(selection_.end());
        return true;
    }
    const Range next = text_input::characterAfter(text_, selection_.location);
    // A zero-length characterAfter means the caret is already at the end.
    if (next.length == 0) return false;
    moveCaretTo(next.end());
    return true;
}

template <class Base>
bool EditableText<Base>::moveToLineStart() {
    if (!editing_ || marked_) return false;
    const std::size_t to = lineAround(selection_.location).location;
    // Answers false when the caret already sits at the line start, so callers can tell that
    // nothing happened.
    if (selection_ == Range{to, 0}) return false;
    moveCaretTo(to);
    return true;
}

template <class Base>
bool EditableText<Base>::moveToLineEnd() {
    if (!editing_ || marked_) return false;
    // The end is taken from the line around the selection's end, not its start.
    const std::size_t to = lineAround(selection_.end()).end();
    if (selection_ == Range{to, 0}) return false;
    moveCaretTo(to);
    return true;
}

template <class Base>
bool EditableText<Base>::selectAll() {
    if (!editing_ || marked_) return false;
    const Range all{0, utf16Length(text_)};
    // noteScreenChange is called only after the no-op checks, so an empty text or a full selection
    // records nothing.
    if (all.length == 0 || selection_ == all) return false;
    noteScreenChange();
    setSelectedRange(all);
    return true;
}

template <class Base>
bool EditableText<Base>::deleteForward() {
    noteScreenChange();
    if (!editing_ || marked_) return false;
    const Range r = selection_.length > 0 ? selection_ : text_input::characterAfter(text_, selection_.location);
    if (r.length == 0) return false;
    return change(r, "", std::nullopt);
}

template <class Base>
std::optional<std::string> EditableText<Base>::copySelection() const {
    // Copying does not require editing; allowsCopy and a non-empty selection are the only
    // conditions.
    if (!allowsCopy() || selection_.length == 0) return std::nullopt;
    return utf16Substr(text_, selection_.location, selection_.length);
}

template <class Base>
std::optional<std::string> EditableText<Base>::cutSelection() {
    noteScreenChange();
    auto copied = copySelection();
    // The copy is taken first, but nothing is returned when editing is off, a composition is
    // active or shouldChangeText refuses the removal.
    if (!copied || !editing_ || marked_ || !change(selection_, "", std::nullopt)) return std::nullopt;
    return copied;
}

template <class Base>
std::pair<std::size_t, std::size_t> EditableText<Base>::bytesOf(Range r) const {
    // Same UTF-16 to byte conversion as markedBytes, for any range.
    const std::size_t from = utf16Substr(text_, 0, r.location).size();
    return {from, from + utf16Substr(text_, r.location, r.length).size()};
}

template <class Base>
Range EditableText<Base>::lineAround(std::size_t) const {
    // By default the whole text is one line, whatever the caret; the method is virtual so a
    // subclass can supply real lines.
    return {0, utf16Length(text_)};
}

template <class Base>
void EditableText<Base>::restartBlink() {
    // Shown while keys come, blinking once they stop; the timer lives only while editing.
    caretOn_ = true;
    // The old timer is invalidated first, so only one timer toggles the caret.
    if (blink_) blink_->invalidate();
    std::weak_ptr<View> weak = this->weak_from_this();
    // The timer captures a weak pointer so the repeating timer does not keep the view alive; once
    // the view is gone each tick returns at once.
    blink_ = RunLoop::main().schedule(kCaretBlink, true, [weak] {
        auto view = weak.lock();
        if (!view) return;
        // The static_cast holds because the pointer was taken from this object.
        auto* self = static_cast<EditableText*>(view.get());
        noteScreenChange();
        self->caretOn_ = !self->caretOn_;
        self->setNeedsDisplay();
    });
}

template <class Base>
void EditableText<Base>::stopBlink() {
    if (blink_) blink_->invalidate();
    blink_.reset();
    // caretOn_ is reset so the next editing session starts with the caret shown.
    caretOn_ = true;
}

template <class Base>
void EditableText<Base>::drawCaret(GraphicsContext& ctx, const std::vector<Rect>& selection) const {
    if (!editing_) return;
    if (selection_.length > 0) {
        // A selection draws bands at 25% alpha of the caret colour in place of the caret.
        for (const Rect& r : selection) ctx.fillRect(r, caretColor().withAlpha(0.25f));
        return;
    }
    // During the hidden half of the blink, nothing is drawn.
    if (!caretOn_) return;
    if (auto caret = caretRect()) ctx.fillRect(*caret, caretColor());
}

// Explicit instantiation: the members are defined in this file, so only these two bases link when
// used elsewhere.
template class EditableText<Control>;
template class EditableText<ScrollView>;

}  // namespace plat
