/*
 * Builds a tip strip: a 320 x 6 edge picture on top and, below it, a 320 x 49 carousel whose data
 * source is the view itself. Each string in the list becomes a grey page with an icon and wrapped
 * 12-pt text. The destructor stops the carousel's auto-scroll.
 */
#include "Classes/TuKaKit/CommonView/TKGuideScrollView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<TKGuideScrollView> TKGuideScrollView::create(const plat::Rect& frame,
                                                             std::vector<std::string> dataArray) {
    auto v = std::make_shared<TKGuideScrollView>(Passkey{}, frame, std::move(dataArray));
    auto edge = plat::ImageView::create({0, 0, 320, 6});
    edge->setImage(plat::Image::named("saw_bg"));
    v->addSubview(edge);
    v->scrollView_ = BLRecommandScrollView::create({0, 6, 320, 49});
    // shared_from_this works only once a shared_ptr owns the view, which is why the data source is
    // set here and not in the constructor.
    v->scrollView_->setDatasource(std::static_pointer_cast<TKGuideScrollView>(v->shared_from_this()));
    v->addSubview(v->scrollView_);
    v->scrollView_->reloadData();
    return v;
}

TKGuideScrollView::TKGuideScrollView(Passkey, const plat::Rect& frame, std::vector<std::string> dataArray)
    : plat::View(Key{}, frame), dataArray_(std::move(dataArray)) {}

TKGuideScrollView::~TKGuideScrollView() {
    if (scrollView_) scrollView_->stopAutoScroll();
}

std::shared_ptr<plat::View> TKGuideScrollView::recommandScrollView(BLRecommandScrollView&, std::int32_t index) {
    // An index outside the list, such as 3 with three tips, gives no page.
    if (index < 0 || index >= static_cast<std::int32_t>(dataArray_.size())) return nullptr;
    auto page = plat::View::create({0, 0, 320, 49});
    page->setBackgroundColor(plat::Color::rgb(203, 199, 193));
    auto icon = plat::ImageView::create({17, 9, 33, 30});
    icon->setImage(plat::Image::named("guide_tip"));
    page->addSubview(icon);
    auto label = plat::Label::create({icon->frame().maxX() + 10, 7, 245, 35});
    label->setBackgroundColor(std::nullopt);
    label->setTextColor(plat::Color::rgb(114, 114, 114));
    label->setNumberOfLines(0);
    label->setFont(plat::Font::system(12));
    label->setText(dataArray_[static_cast<std::size_t>(index)]);
    page->addSubview(label);
    return page;
}
