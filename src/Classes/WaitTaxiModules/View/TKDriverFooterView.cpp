/*
 * The constructor builds the status label and spinner, and create adds them to the view. loading
 * sets "正在加载" and spins, and noMore sets the closing line and stops. The label stays empty until
 * one of those is called.
 */
#include "Classes/WaitTaxiModules/View/TKDriverFooterView.h"

std::shared_ptr<TKDriverFooterView> TKDriverFooterView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKDriverFooterView>(Key{}, frame);
    view->addSubview(view->loadMoreLabel_);
    view->addSubview(view->loadView_);
    return view;
}

TKDriverFooterView::TKDriverFooterView(Key key, const plat::Rect& frame)
    : plat::View(key, frame),
      loadView_(plat::ActivityIndicator::create(plat::ActivityIndicatorStyle::Gray)),
      loadMoreLabel_(plat::Label::create({0, 20, frame.size.width, 20})) {
    loadMoreLabel_->setFont(plat::Font::system(14));
    loadMoreLabel_->setTextColor(plat::Color::gray());
    loadMoreLabel_->setBackgroundColor(plat::Color::clear());
    loadMoreLabel_->setTextAlignment(plat::TextAlignment::Center);
    // The spinner sits at x 210 whatever the frame's width.
    loadView_->setFrame({210, 20, 20, 20});
}

void TKDriverFooterView::loading() {
    loadMoreLabel_->setText(std::string(kLoadingText));
    loadView_->startAnimating();
}

void TKDriverFooterView::normal() { loadView_->stopAnimating(); }

void TKDriverFooterView::noMore() {
    loadMoreLabel_->setText(std::string(kNoMoreText));
    loadView_->stopAnimating();
}
