/*
 * Runs an endless carousel on a scroll view. reloadData sizes a per-page view cache from the data
 * source. loadData then lays out either every page (when there are fewer than three) or a
 * previous/current/next window. The scroll callbacks move currentPage_ and rebuild the window once
 * an edge slot is reached. Auto-scroll is a main-run-loop task keyed on this object that schedules
 * itself again each time it runs.
 */
#include "Classes/TuKaKit/CommonView/BLRecommandScrollView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/TapGestureRecognizer.h"

std::shared_ptr<BLRecommandScrollView> BLRecommandScrollView::create(const plat::Rect& frame) {
    auto v = std::make_shared<BLRecommandScrollView>(Passkey{}, frame);
    // The delegate needs a shared pointer to this view, which the constructor cannot get, so it is
    // set here after construction.
    v->scrollView_->setDelegate(std::static_pointer_cast<BLRecommandScrollView>(v->shared_from_this()));
    v->addSubview(v->scrollView_);
    return v;
}

BLRecommandScrollView::BLRecommandScrollView(Passkey, const plat::Rect& frame)
    : plat::View(Key{}, frame),
      scrollView_(plat::ScrollView::create(bounds())),
      pageControl_(plat::PageControl::create()) {
    // Three page-wide slots with the offset on the middle one; loadData replaces these once data
    // arrives.
    float w = bounds().width(), h = bounds().height();
    scrollView_->setContentSize({3 * w, h});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setContentOffset({w, 0});
    scrollView_->setPagingEnabled(true);
    pageControl_->setIndicatorDiameter(4);
    pageControl_->setIndicatorMargin(4);
    pageControl_->setUserInteractionEnabled(false);
    pageControl_->setHidden(true);
}

BLRecommandScrollView::~BLRecommandScrollView() {
    plat::RunLoop::main().cancelAll(this);
    scrollView_->setDelegate({});
}

void BLRecommandScrollView::setPageControlOffset(float offset) {
    pageControlOffset_ = offset;
    pageControl_->setCenter({bounds().midX(), bounds().height() + offset});
}

void BLRecommandScrollView::reloadData() {
    auto source = datasource_.lock();
    totalPages_ = source ? source->numberOfPagesInRecommandScrollView(*this) : 0;
    // No source, or a count of zero or less, hides the whole carousel and leaves the page cache as
    // it was.
    if (totalPages_ <= 0) {
        totalPages_ = 0;
        setHidden(true);
        return;
    }
    setHidden(false);
    pageControl_->setNumberOfPages(totalPages_);
    // One empty cache slot per page, so every page is asked for again after a reload.
    curViews_.assign(static_cast<std::size_t>(totalPages_), nullptr);
    workingViews_.clear();
    loadData();
    startAutoScroll();
}

void BLRecommandScrollView::loadData() {
    pageControl_->setCurrentPage(currentPage_);
    for (auto& v : std::vector<std::shared_ptr<plat::View>>(scrollView_->subviews())) v->removeFromSuperview();
    std::size_t slots;
    if (lessMinScrollCount()) {
        workingViews_.clear();
        for (std::int32_t i = 0; i < totalPages_; ++i) addViewAtPage(i);
        scrollView_->setBounces(false);
        slots = static_cast<std::size_t>(totalPages_);
    } else {
        getDisplayImagesWithCurpage(currentPage_);
        scrollView_->setBounces(true);
        slots = 3;
    }
    pageControl_->setHidden(slots == 1);
    float w = bounds().width(), h = bounds().height();
    scrollView_->setContentSize({static_cast<float>(slots) * w, h});
    for (std::size_t i = 0; i < workingViews_.size(); ++i) {
        auto& v = workingViews_[i];
        // Slot i is centred at (2i + 1) × half the width: with a width of 320, slots 0, 1 and 2
        // sit at 160, 480 and 800.
        v->setCenter({static_cast<float>(2 * i + 1) * bounds().midX(), bounds().midY()});
        scrollView_->addSubview(v);
    }
    // With few pages the offset starts at the first slot; with the window it starts on the middle
    // slot, the current page.
    scrollView_->setContentOffset(lessMinScrollCount() ? plat::Point{0, 0} : plat::Point{scrollView_->bounds().width(), 0});
}

void BLRecommandScrollView::getDisplayImagesWithCurpage(std::int32_t page) {
    workingViews_.clear();
    addViewAtPage(validPageValue(page - 1));
    addViewAtPage(validPageValue(page));
    addViewAtPage(validPageValue(page + 1));
}

void BLRecommandScrollView::addGestureRecognizerForView(const std::shared_ptr<plat::View>& view) {
    for (auto& r : std::vector<plat::GestureRecognizerPtr>(view->gestureRecognizers()))
        view->removeGestureRecognizer(r.get());
    auto tap = plat::TapGestureRecognizer::create();
    tap->addTarget(std::static_pointer_cast<BLRecommandScrollView>(shared_from_this()), &BLRecommandScrollView::handleTap);
    view->addGestureRecognizer(tap);
}

void BLRecommandScrollView::addViewAtPage(std::int32_t page) {
    // An out-of-range page, or a page the source returns no view for, adds nothing, so later views
    // shift to earlier slots; a missing view is asked for again next time.
    if (page < 0 || page >= static_cast<std::int32_t>(curViews_.size())) return;
    auto& cached = curViews_[static_cast<std::size_t>(page)];
    if (!cached) {
        auto source = datasource_.lock();
        if (auto v = source ? source->recommandScrollView(*this, page) : nullptr) {
            v->setUserInteractionEnabled(true);
            addGestureRecognizerForView(v);
            cached = v;
        }
    }
    if (cached) workingViews_.push_back(cached);
}

// Wraps by one turn only, which is enough for current ± 1: with 5 pages, −1 gives 4 and 5 gives 0.
std::int32_t BLRecommandScrollView::validPageValue(std::int32_t value) const {
    if (value < 0) value += totalPages_;
    if (value >= totalPages_) value -= totalPages_;
    return value;
}

void BLRecommandScrollView::handleTap(plat::GestureRecognizer&) {
    if (auto d = delegate_.lock()) d->recommandScrollViewDidClickPageAtIndex(*this, currentPage_);
}

void BLRecommandScrollView::stopAutoScroll() { plat::RunLoop::main().cancelAll(this); }

void BLRecommandScrollView::startAutoScroll() {
    stopAutoScroll();
    // A single page never auto-scrolls; cancelling first keeps at most one task queued.
    if (totalPages_ == 1) return;
    std::weak_ptr<BLRecommandScrollView> weak = std::static_pointer_cast<BLRecommandScrollView>(shared_from_this());
    plat::RunLoop::main().performAfter(
        kAutoScrollInterval, plat::weakCall(weak, [](auto& self) { self.autoScrollImpl(); }), this, "autoScroll");
}

void BLRecommandScrollView::autoScrollImpl() {
    // Animating to the third slot makes scrollViewDidScroll advance the page and recentre; with
    // two pages it toggles between offsets 0 and one width.
    float w = bounds().width();
    if (!lessMinScrollCount())
        scrollView_->setContentOffset({2 * w, 0}, true);
    else
        scrollView_->setContentOffset(scrollView_->contentOffset().x >= w ? plat::Point{0, 0} : plat::Point{w, 0}, true);
    // Reschedules itself, so auto-scroll runs until a drag or the destructor cancels it.
    startAutoScroll();
}

void BLRecommandScrollView::scrollViewDidScroll(plat::ScrollView& scrollView) {
    int x = static_cast<int>(scrollView.contentOffset().x);
    float w = bounds().width();
    if (lessMinScrollCount()) {
        currentPage_ = x >= w ? 1 : 0;
        pageControl_->setCurrentPage(currentPage_);
        return;
    }
    // Edge slots trigger a move: with width 320, x ≥ 640 is next and x below 1 (the first slot) is
    // previous.
    bool next = x >= 2 * w, previous = x < 1;
    if (!next && !previous) return;
    currentPage_ = validPageValue(currentPage_ + (next ? 1 : -1));
    if (auto d = delegate_.lock()) d->recommandScrollViewPageOnShow(*this, currentPage_);
    // Rebuilds the window around the new page and puts the offset back on the middle slot.
    loadData();
}

void BLRecommandScrollView::scrollViewDidEndDecelerating(plat::ScrollView& scrollView) {
    // Animates back to the middle slot when a fling stops between slots.
    if (!lessMinScrollCount()) scrollView.setContentOffset({scrollView.bounds().width(), 0}, true);
}
