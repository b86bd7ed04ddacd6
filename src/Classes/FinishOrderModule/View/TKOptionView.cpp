/*
 * Builds the complaint form from a list of reasons: one button for each reason but the last, a
 * free-text box whose placeholder is the last reason, and a send button. Touching a button or
 * starting to edit the box makes that the choice; selectedIndex_ holds the button's tag, or -1 for
 * the box. Send hands the delegate the chosen button's title or the trimmed box text, or shows an
 * alert when there is neither. Keyboard notifications flip hasKeyBoard_ through setScrollViewSize,
 * and layoutForm is then animated to move the buttons up by kRaise or back down.
 */
#include "Classes/FinishOrderModule/View/TKOptionView.h"

#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Button i's top is 63 + 53 × i, before any raise.
constexpr float kOptionTipTop = 25, kOptionRaisedTipTop = -205, kOptionFirstButtonTop = 63, kOptionButtonStep = 53;
constexpr float kOptionBoxGap = 18, kOptionBoxHeight = 65, kOptionSendGap = 80, kOptionSendX = 41, kOptionSendHeight = 41;
constexpr double kOptionRaiseDuration = 0.3;

plat::Color optionInactiveText() { return plat::Color::rgb(0xB3, 0xB3, 0xB3); }
plat::Color optionBorderGray() { return plat::Color::gray().withAlpha(0.6f); }

// Trims only spaces and tabs; newlines stay. "  a b\t" gives "a b", and a string of blanks gives
// "".
std::string optionTrimSpacesAndTabs(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

// observeKeyboard calls shared_from_this, so it must run after make_shared.
std::shared_ptr<TKOptionView> TKOptionView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKOptionView>(Passkey{}, frame);
    view->setBackgroundColor(plat::Color::rgb(240, 240, 240));
    view->setClipsToBounds(true);
    view->observeKeyboard();
    return view;
}

TKOptionView::~TKOptionView() {
    showObserver_.reset();
    hideObserver_.reset();
    if (finishTextView_) finishTextView_->setDelegate({});
}

void TKOptionView::observeKeyboard() {
    std::weak_ptr<TKOptionView> weak = std::static_pointer_cast<TKOptionView>(shared_from_this());
    auto& center = plat::NotificationCenter::defaultCenter();
    // Only the height matters to setScrollViewSize: 140 raises the form and 0 lowers it. The
    // observers capture a weak pointer, and the destructor releases them.
    showObserver_ = center.addObserver(plat::KeyboardWillShowNotification, [weak](const plat::Notification&) {
        if (auto v = weak.lock()) v->setScrollViewSize({320, 140});
    });
    hideObserver_ = center.addObserver(plat::KeyboardDidHideNotification, [weak](const plat::Notification&) {
        if (auto v = weak.lock()) v->setScrollViewSize({0, 0});
    });
}

// Buttons are centred across the view. For example, index 2 not raised gives y = 63 + 106 = 169.
plat::Rect TKOptionView::buttonFrame(std::size_t index, bool raised) const {
    const float y = kOptionFirstButtonTop + kOptionButtonStep * static_cast<float>(index) - (raised ? kRaise : 0);
    return {(bounds().width() - kButtonWidth) / 2, y, kButtonWidth, kButtonHeight};
}

// Places everything for the present layout (normal or raised). Without buttons the box takes
// the first button's place, which the keyboard leaves free: that form stays where it is.
void TKOptionView::layoutForm() {
    const float width = bounds().width();
    const bool raised = hasKeyBoard_ && !arrayButtons_.empty();
    if (tipLabel_) tipLabel_->setFrame({0, raised ? kOptionRaisedTipTop : kOptionTipTop, width, 20});
    for (std::size_t i = 0; i < arrayButtons_.size(); ++i) arrayButtons_[i]->setFrame(buttonFrame(i, raised));
    // With no buttons, anchorBottom is 63 − 18 = 45, so the box lands at y 63. The box takes its x
    // and width from the anchor, but the send button uses the fixed x 41.
    plat::Rect anchor = buttonFrame(0, false);
    float anchorBottom = anchor.y() - kOptionBoxGap;
    if (!arrayButtons_.empty()) {
        anchor = arrayButtons_.back()->frame();
        anchorBottom = anchor.maxY();
    }
    // The box sits 18 below the anchor. The send button sits 80 below the box's top, which leaves
    // 15 points under the 65-point box.
    if (finishTextView_)
        finishTextView_->setFrame({anchor.x(), anchorBottom + kOptionBoxGap, anchor.width(), kOptionBoxHeight});
    if (sendButton_)
        sendButton_->setFrame(
            {kOptionSendX, anchorBottom + kOptionBoxGap + kOptionSendGap, kButtonWidth, kOptionSendHeight});
}

// Removes every subview, including any not made here, and detaches the old box's delegate before
// the form is rebuilt.
void TKOptionView::setModel(const std::vector<std::shared_ptr<TKIDDescriptionModel>>& list) {
    arrayButtons_.clear();
    const auto old = subviews();
    for (const auto& view : old) view->removeFromSuperview();
    if (finishTextView_) finishTextView_->setDelegate({});
    finishTextView_.reset();

    tipLabel_ = plat::Label::create({0, kOptionTipTop, bounds().width(), 20});
    tipLabel_->setTextAlignment(plat::TextAlignment::Center);
    tipLabel_->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    tipLabel_->setBackgroundColor(plat::Color::clear());
    tipLabel_->setText(std::string());
    addSubview(tipLabel_);

    auto self = std::static_pointer_cast<TKOptionView>(shared_from_this());
    // Makes list.size() − 1 buttons; a list of 0 or 1 makes none. For example, 4 reasons give
    // buttons tagged 0 to 2, and reason 3 becomes the placeholder. Each tag is the button's index
    // and becomes selectedIndex_ when pressed. The action fires on touch-down, not on release.
    for (std::size_t i = 0; list.size() >= 2 && i + 1 < list.size(); ++i) {
        auto button = TKOptionItemButton::create(buttonFrame(i, false));
        button->setTag(static_cast<int>(i));
        button->addTarget(self, &TKOptionView::optionItemButtonClicked, plat::control::TouchDown);
        button->setTitle(list[i] ? list[i]->finishDesc() : std::nullopt, plat::control::Normal);
        button->setTitleColor(plat::Color::gray(), plat::control::Normal);
        button->setTitleColor(redColor(), plat::control::Highlighted);
        button->setBackgroundColor(faceColor());
        button->layer().setCornerRadius(5);
        button->layer().setBorderColor(optionBorderGray());
        button->layer().setBorderWidth(1);
        addSubview(button);
        arrayButtons_.push_back(button);
    }

    finishTextView_ = TKFinishTextView::create({0, 0, kButtonWidth, kOptionBoxHeight});
    // An empty list, a null last item or a missing description leaves the placeholder empty. With
    // one item, there are no buttons and that item is the placeholder.
    const auto& last = list.empty() ? nullptr : list.back();
    finishTextView_->setPlaceHolder(last && last->finishDesc() ? *last->finishDesc() : std::string());
    finishTextView_->setDelegate(std::static_pointer_cast<TKFinishTextViewDelegate>(self));
    addSubview(finishTextView_);

    sendButton_ = plat::Button::create(plat::ButtonType::Custom, {kOptionSendX, 0, kButtonWidth, kOptionSendHeight});
    sendButton_->setBackgroundImage(
        safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamedInMainBundle("common_button_normal"), 9, 5),
        plat::control::Normal);
    sendButton_->setBackgroundImage(
        safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamedInMainBundle("common_button_press"), 9, 5),
        plat::control::Highlighted);
    sendButton_->addTarget(self, &TKOptionView::sendButtonClicked, plat::control::TouchUpInside);
    addSubview(sendButton_);
    // Layout runs last, because the box and the send button are placed after the final button, and
    // it also applies the raise if the keyboard is already up.
    layoutForm();
}

// Needs exactly one image per list item: the button count plus one. The last image goes unused,
// and any other count changes nothing.
void TKOptionView::setImageList(const std::vector<plat::ImagePtr>& images) {
    if (arrayButtons_.empty() || images.size() != arrayButtons_.size() + 1) return;
    for (std::size_t i = 0; i < arrayButtons_.size(); ++i) arrayButtons_[i]->setIconImage(images[i]);
}

void TKOptionView::setButtonText(const std::string& text) {
    if (sendButton_) sendButton_->setTitle(text, plat::control::Normal);
}

void TKOptionView::setTipText(const std::string& text) {
    if (!tipLabel_) return;
    tipLabel_->setFont(plat::Font::system(16));
    tipLabel_->setText(text);
}

// Any out-of-range index does nothing, so passing -1 (no button chosen) has no effect.
void TKOptionView::releaseButton(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= arrayButtons_.size()) return;
    auto& button = arrayButtons_[static_cast<std::size_t>(index)];
    button->setBackgroundColor(faceColor());
    button->setTitleColor(plat::Color::gray(), plat::control::Normal);
}

// Greys the box's text and background; editing turns them back through textBeginEdit.
void TKOptionView::showBoxInactive() {
    if (!finishTextView_) return;
    finishTextView_->textView()->setBackgroundColor(faceColor());
    finishTextView_->textView()->setTextColor(optionInactiveText());
    finishTextView_->finishTextBgImageView()->setBackgroundColor(faceColor());
}

void TKOptionView::optionItemButtonClicked(plat::Control& sender) {
    TKSoundHook::play("sfx_click");
    auto* button = dynamic_cast<plat::Button*>(&sender);
    // Touching the already chosen button skips the restyle, but the box is still greyed below.
    if (button && sender.tag() != selectedIndex_) {
        releaseButton(selectedIndex_);
        button->setBackgroundColor(plat::Color::white());
        button->setTitleColor(redColor(), plat::control::Normal);
        selectedIndex_ = sender.tag();
        // Closing the keyboard here leads to the did-hide notification, which lowers the form.
        if (finishTextView_) finishTextView_->textView()->resignFirstResponder();
    }
    showBoxInactive();
}

// Starting to edit takes the choice away from any button and gives it to the box as -1.
void TKOptionView::textBeginEdit() {
    if (finishTextView_) {
        finishTextView_->textView()->setTextColor(redColor());
        finishTextView_->textView()->setBackgroundColor(plat::Color::white());
        finishTextView_->finishTextBgImageView()->setBackgroundColor(plat::Color::white());
    }
    releaseButton(selectedIndex_);
    selectedIndex_ = -1;
}

void TKOptionView::textEditDone(const std::string&) {}

void TKOptionView::sendButtonClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    if (finishTextView_) finishTextView_->textView()->resignFirstResponder();
    // The keyboard is closed first; content() holds the text as of its last change.
    std::string text = finishTextView_ ? optionTrimSpacesAndTabs(finishTextView_->content()) : std::string();
    const bool chosen = selectedIndex_ >= 0 && static_cast<std::size_t>(selectedIndex_) < arrayButtons_.size();
    // With no button chosen and a blank box, only the alert is shown and the delegate hears
    // nothing.
    if (!chosen && text.empty()) {
        TKAlertView::showWithTitle(std::string(), std::string(kNoReasonText), {}, std::nullopt, std::nullopt);
        return;
    }
    // A chosen button wins over typed text: the text becomes the button's title, or "" if it has
    // none. For the box, the delegate gets index -1 with the trimmed text.
    if (chosen) text = arrayButtons_[static_cast<std::size_t>(selectedIndex_)]->title(plat::control::Normal).value_or("");
    if (auto d = delegate_.lock()) d->optionView(*this, selectedIndex_, text);
}

void TKOptionView::setScrollViewSize(plat::Size size) {
    // Only a change between raised and lowered animates; repeated notifications for the same state
    // return here. The animation holds only a weak reference to the view.
    const bool raised = size.height > 0;
    if (raised == hasKeyBoard_) return;
    hasKeyBoard_ = raised;
    std::weak_ptr<TKOptionView> weak = std::static_pointer_cast<TKOptionView>(shared_from_this());
    plat::ViewAnimation::animate(kOptionRaiseDuration, plat::weakCall(weak, [](auto& v) { v.layoutForm(); }));
}
