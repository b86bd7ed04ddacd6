#include "Classes/OrderTaxiModules/View/TKTipView.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"

std::shared_ptr<TKTipView> TKTipView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKTipView>(Passkey{}, frame);
    view->addBottomTabBackground();
    return view;
}

TKTipView::TKTipView(Passkey key, const plat::Rect& frame) : TKOrderBottomViewBase(key, frame) {}

plat::Size TKTipView::sizeByModel(const std::shared_ptr<TKTipListModel>& model) {
    return model && model->shouldTip() ? plat::Size{320, 140} : plat::Size{320, 62};
}

void TKTipView::setModel(const std::shared_ptr<TKTipListModel>& model, std::int32_t type) {
    if (type >= 4) return;
    for (auto& label : amounts_) label->removeFromSuperview();
    amounts_.clear();
    if (tipLabel_) tipLabel_->removeFromSuperview();
    tipLabel_.reset();
    const float width = bounds().size.width;
    const bool hasAmounts = model && model->shouldTip();
    if (hasAmounts) {
        const auto& list = model->list();
        tipLabel_ = plat::Label::create({10, 30, 90, 20});
        const std::string title = model->tipTitle().value_or("");
        tipLabel_->setText(title.empty() ? "愿加小费:" : (title.find(':') == std::string::npos ? title + ":" : title));
        tipLabel_->setFont(plat::Font::system(16));
        tipLabel_->setTextColor(plat::Color::rgb(0xB3, 0xB3, 0xB3));
        tipLabel_->setTextAlignment(plat::TextAlignment::Right);
        addSubview(tipLabel_);
        const float step = 205.0f / static_cast<float>(list.size());
        selectedIndex_ = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            auto label = plat::Label::create({100 + step * static_cast<float>(i), 30, step, 20});
            label->setText(list[i] + "元");
            label->setFont(plat::Font::system(14));
            label->setTextAlignment(plat::TextAlignment::Center);
            addSubview(label);
            amounts_.push_back(label);
            if (std::atoi(list[i].c_str()) == defaultSelected_) selectedIndex_ = static_cast<std::int32_t>(i);
        }
    }
    const plat::Rect buttonFrame = hasAmounts ? plat::Rect{(width - 202) / 2, 90, 202, 41}
                                              : plat::Rect{(width - 202) / 2, (bounds().size.height - 41) / 2 + 3, 202, 41};
    if (!sendButton_) {
        sendButton_ = plat::Button::create(plat::ButtonType::Custom, buttonFrame);
        sendButton_->setBackgroundImage(TKGlobal::imageNamed("common_button_normal"));
        sendButton_->setBackgroundImage(TKGlobal::imageNamed("common_button_press"), plat::control::Highlighted);
        sendButton_->setTitle(type == 1 || type == 3 ? "重发" : "确认发送");
        sendButton_->addTarget(std::static_pointer_cast<TKTipView>(shared_from_this()), &TKTipView::sendButtonClicked,
                               plat::control::TouchUpInside);
        addSubview(sendButton_);
    } else {
        sendButton_->setFrame(buttonFrame);
    }
    showSelection();
}

void TKTipView::setSelectedIndex(std::int32_t index) {
    selectedIndex_ = index;
    showSelection();
}

void TKTipView::setDisableMaxIndex(std::int32_t index) {
    disableMaxIndex_ = index;
    if (selectedIndex_ >= index) return showSelection();
    selectedIndex_ = index;
    showSelection();
    if (auto d = delegate_.lock()) d->tipViewChangedTip(*this, selectedIndex_);
}

void TKTipView::setConfirmButtonTitle(const std::optional<std::string>& title) {
    if (sendButton_) sendButton_->setTitle(title);
}

void TKTipView::sendButtonClicked(plat::Control&) {
    AudioManager::sharedInstance()->startPlayAudioFile("sfx_click");
    if (auto d = delegate_.lock()) d->tipViewSenderClicked(*this, amounts_.empty() ? 0 : selectedIndex_);
}

void TKTipView::showSelection() {
    for (size_t i = 0; i < amounts_.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const plat::Color colour = index == selectedIndex_ ? plat::Color::rgb(0xFF, 0x7F, 0x01)
                                   : index < disableMaxIndex_ ? plat::Color::rgb(0xD0, 0xD0, 0xD0)
                                                              : plat::Color::rgb(0x61, 0x61, 0x61);
        amounts_[i]->setTextColor(colour);
    }
}
