/*
 * Lays out the tip panel: a slider of tip amounts with its caption, a send button, and for type 1
 * a dark header strip above the panel. setModel picks the layout from whether the model has
 * amounts and from the type. It rebuilds the slider on every call but creates the send button
 * once; later calls only move it. Slider changes and send presses go to a weak delegate, and the
 * send carries the selected index.
 */
#include "Classes/OrderTaxiModules/View/TKTipView.h"

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

constexpr float kButtonYWithSlider = 90;
constexpr const char* kDefaultCaption = "愿加小费:";

bool hasAmounts(const std::shared_ptr<TKTipListModel>& model) { return model && model->shouldTip(); }

// Only the ASCII colon counts: a full-width one gets a second colon.
std::string captionFor(const std::shared_ptr<TKTipListModel>& model) {
    const auto& title = model ? model->tipTitle() : std::nullopt;
    if (!title || title->empty()) return kDefaultCaption;
    // E.g. "小费" becomes "小费:", while "小费:" stays as it is.
    return title->find(':') == std::string::npos ? *title + ":" : *title;
}

// The caption's x shifts with the number of amounts: 4 start at 6, 3 at 10, 2 at 25, and any other
// count at 15. The slider then begins at the caption's right edge.
float captionX(std::size_t count) {
    switch (count) {
    case 4: return 6;
    case 3: return 10;
    case 2: return 25;
    default: return 15;
    }
}

}  // namespace

std::shared_ptr<TKTipView> TKTipView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKTipView>(Passkey{}, frame);
    view->addBottomTabBackground();
    return view;
}

plat::Size TKTipView::sizeByModel(const std::shared_ptr<TKTipListModel>& model) {
    // 140 tall with amounts and 62 without; the width is always 320.
    return hasAmounts(model) ? plat::Size{320, 140} : plat::Size{320, 62};
}

void TKTipView::setModel(const std::shared_ptr<TKTipListModel>& model, int type) {
    // The waiting flag is reset first, even for a type outside 0 to 3, which is otherwise ignored.
    isWait_ = false;
    if (type < 0 || type >= 4) return;
    const float width = bounds().width();
    plat::Rect buttonFrame{(width - kButtonWidth) / 2, 0, kButtonWidth, kButtonHeight};
    // A model with amounts, or type 2 without them, gets the slider row. Type 2 without amounts
    // builds the controls but hides them, so the button still sits at y 90.
    if (hasAmounts(model) || type == 2) {
        createFilterControl(model);
        if (type == 2 && !hasAmounts(model)) {
            tipSlider_->setHidden(true);
            tipLabel_->setHidden(true);
        }
        buttonFrame.origin.y = kButtonYWithSlider;
    } else {
        removeFilterControl();
        // Without the slider row the button is centred vertically and moved 3 points lower.
        buttonFrame.origin.y = (bounds().height() - kButtonHeight) / 2 + 3;
    }

    // The title is set only when the button is first made, so a later setModel with another type
    // keeps the first title.
    if (sendButton_) {
        sendButton_->setFrame(buttonFrame);
    } else {
        sendButton_ = plat::Button::create(plat::ButtonType::Custom, buttonFrame);
        sendButton_->setBackgroundImage(
            safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamedInMainBundle("common_button_normal"), 9, 5),
            plat::control::Normal);
        sendButton_->setBackgroundImage(
            safeStretchableImageWithLeftCapWidth(TKGlobal::imageNamedInMainBundle("common_button_press"), 9, 5),
            plat::control::Highlighted);
        sendButton_->setTitle(type == 1 || type == 3 ? "重发" : "确认发送", plat::control::Normal);
        sendButton_->setTitleColor(plat::Color::white(), plat::control::Normal);
        sendButton_->titleLabel()->setFont(plat::Font::boldSystem(18));
        sendButton_->addTarget(std::static_pointer_cast<TKTipView>(shared_from_this()), &TKTipView::sendButtonClicked,
                               plat::control::TouchUpInside);
        addSubview(sendButton_);
    }

    // Only type 1 adds a header strip, and each such call appends another one to headerViews_.
    if (type == 1) createTipHeaderWith(model, type);
}

void TKTipView::removeFilterControl() {
    if (tipSlider_) {
        // The target is removed before detaching, so a slider held elsewhere no longer calls back
        // into this panel.
        tipSlider_->removeTarget(this);
        tipSlider_->removeFromSuperview();
    }
    if (tipLabel_) tipLabel_->removeFromSuperview();
    tipSlider_.reset();
    tipLabel_.reset();
}

void TKTipView::createFilterControl(const std::shared_ptr<TKTipListModel>& model) {
    removeFilterControl();
    std::vector<std::string> titles;
    int preselected = 0;
    if (model) {
        const auto& list = model->list();
        for (std::size_t i = 0; i < list.size(); ++i) {
            titles.push_back(list[i] + "元");
            // This preselects the last amount whose integer value equals defaultSelected_; with no
            // match the index stays 0.
            if (textIntValue(list[i]) == defaultSelected_) preselected = static_cast<int>(i);
        }
    }

    tipLabel_ = plat::Label::create({captionX(titles.size()), 48, 90, 20});
    tipLabel_->setFont(plat::Font::system(16));
    tipLabel_->setTextColor(plat::Color::rgb(0xB3, 0xB3, 0xB3));
    tipLabel_->setBackgroundColor(plat::Color::clear());
    tipLabel_->setTextAlignment(plat::TextAlignment::Right);
    tipLabel_->setText(captionFor(model));
    addSubview(tipLabel_);

    // The slider starts where the caption ends, e.g. 15 + 90 = 105 for a single amount.
    tipSlider_ = SEFilterControl::create({tipLabel_->frame().maxX(), 18, 205, 35}, std::move(titles));
    tipSlider_->handler()->setImage(TKGlobal::imageNamed("tip_thumb"), plat::control::Normal);
    tipSlider_->addTarget(std::static_pointer_cast<TKTipView>(shared_from_this()), &TKTipView::filterValueChanged,
                          plat::control::ValueChanged);
    addSubview(tipSlider_);
    tipSlider_->setSelectedIndex(preselected, false);
}

void TKTipView::createTipHeaderWith(const std::shared_ptr<TKTipListModel>& model, int) {
    const float width = bounds().width();
    // The strip hangs above the panel's top edge: 20 points up with amounts, 28 without.
    auto strip = plat::View::create({0, hasAmounts(model) ? -20.0f : -28.0f, width, 33});
    strip->setBackgroundColor(plat::Color::black().withAlpha(0.5f));
    auto label = plat::Label::create({17, 0, width, 33});
    label->setBackgroundColor(plat::Color::clear());
    label->setTextColor(plat::Color::white());
    label->setFont(plat::Font::system(12));
    const auto config = TKGlobalSetting::sharedInstance()->configModel();
    label->setText(config ? std::optional<std::string>(config->getRealTimeRecallTip()) : std::nullopt);
    strip->addSubview(label);
    addSubview(strip);
    headerViews_.push_back(strip);
}

void TKTipView::setSelectedIndex(int index) {
    if (tipSlider_) tipSlider_->setSelectedIndex(index, false);
}

void TKTipView::setDisableMaxIndex(int index) {
    if (tipSlider_) tipSlider_->setDisableMaxIndex(index);
}

// A negative value from the slider reads as 0, and so does a missing slider.
int TKTipView::disableMaxIndex() const { return tipSlider_ ? std::max(0, tipSlider_->maxDisableIndex()) : 0; }

void TKTipView::setConfirmButtonTitle(const std::optional<std::string>& title) {
    if (sendButton_) sendButton_->setTitle(title, plat::control::Normal);
}

void TKTipView::setComfirmButtonFrame(plat::Size size) {
    if (!sendButton_) return;
    const plat::Rect old = sendButton_->frame();
    // Keeps the button's y and centres the new size horizontally; before setModel has created the
    // button this does nothing.
    sendButton_->setFrame({(bounds().width() - size.width) / 2, old.y(), size.width, size.height});
}

void TKTipView::filterValueChanged(plat::Control&) {
    if (auto d = delegate_.lock(); d && tipSlider_) d->tipViewChangedTip(*this, tipSlider_->SelectedIndex());
}

void TKTipView::sendButtonClicked(plat::Control&) {
    // The delegate may take the panel off its page.
    auto keep = shared_from_this();
    AudioManager::sharedInstance()->startPlayAudioFile("sfx_click");
    // With no slider, the index sent is 0.
    if (auto d = delegate_.lock()) d->tipViewSenderClicked(*this, tipSlider_ ? tipSlider_->SelectedIndex() : 0);
    isWait_ = false;
}
