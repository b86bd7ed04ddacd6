#include "Classes/MoreModules/View/TKShareTipView.h"

#include "Classes/Model/RequestModel/TKSnsContentModel.h"

std::shared_ptr<TKShareTipView> TKShareTipView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKShareTipView>(Passkey{}, frame);
    view->setUp();
    const plat::Point open{frame.midX(), frame.midY()};
    view->setOpenedCenter(open);
    view->setClosedCenter({open.x, open.y - frame.size.height});
    view->setCenter(view->closedCenter());
    return view;
}

TKShareTipView::TKShareTipView(Passkey key, const plat::Rect& frame) : PullableView(key, frame) {
    setBackgroundColor(plat::Color::rgb(0xFF, 0xF4, 0xE5));
}

void TKShareTipView::addItemWithText(const std::optional<std::string>& text, bool, std::function<void()>) {
    const float y = 10 + 30.0f * static_cast<float>(items_.size());
    auto label = plat::Label::create({15, y, bounds().size.width - 30, 24});
    label->setFont(plat::Font::system(14));
    label->setTextColor(plat::Color::rgb(0x61, 0x61, 0x61));
    label->setBackgroundColor(plat::Color::clear());
    label->setText(text);
    addSubview(label);
    items_.push_back(label);
}

std::vector<std::string> TKShareTipView::itemTexts() const {
    std::vector<std::string> out;
    for (const auto& l : items_) out.push_back(l->text().value_or(""));
    return out;
}

void TKShareTipView::addItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model, bool isHideButton,
                                                std::function<void()> buttonClick) {
    addItemWithText(model ? model->title() : std::nullopt, isHideButton, std::move(buttonClick));
}

void TKShareTipView::addActivityItemWithSnsContentModel(const std::shared_ptr<TKSnsContentModel>& model,
                                                        std::function<void()> buttonClick) {
    addItemWithText(model ? model->activity_title() : std::nullopt, true, std::move(buttonClick));
}
