#pragma once
// A horizontal carousel of pages from a data source: with three pages or more it pages without
// end in both directions (three slots around the current page, recentred after each move),
// scrolls on by itself every 8.0 s, pauses while the user drags, and tells its delegate of taps
// and page changes. The page control is kept up to date but not shown.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class BLRecommandScrollView;

class BLRecommandScrollViewDatasource {
public:
    virtual ~BLRecommandScrollViewDatasource() = default;
    virtual std::int32_t numberOfPagesInRecommandScrollView(BLRecommandScrollView&) = 0;
    virtual std::shared_ptr<plat::View> recommandScrollView(BLRecommandScrollView&, std::int32_t pageForIndex) = 0;
};

class BLRecommandScrollViewDelegate {
public:
    virtual ~BLRecommandScrollViewDelegate() = default;
    virtual void recommandScrollViewDidClickPageAtIndex(BLRecommandScrollView&, std::int32_t) {}
    virtual void recommandScrollViewPageOnShow(BLRecommandScrollView&, std::int32_t) {}
};

class BLRecommandScrollView : public plat::View, public plat::ScrollViewDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr double kAutoScrollInterval = 8.0;

    static std::shared_ptr<BLRecommandScrollView> create(const plat::Rect& frame);
    BLRecommandScrollView(Passkey, const plat::Rect& frame);
    ~BLRecommandScrollView() override;
    const char* className() const override { return "BLRecommandScrollView"; }

    void setPageControlOffset(float offset);
    float pageControlOffset() const { return pageControlOffset_; }
    void reloadData();
    bool lessMinScrollCount() const { return totalPages_ < 3; }
    void loadData();
    void getDisplayImagesWithCurpage(std::int32_t page);
    void addGestureRecognizerForView(const std::shared_ptr<plat::View>& view);
    void addViewAtPage(std::int32_t page);
    std::int32_t validPageValue(std::int32_t value) const;
    void handleTap(plat::GestureRecognizer& recognizer);
    void stopAutoScroll();
    void startAutoScroll();
    void autoScrollImpl();

    void scrollViewWillBeginDragging(plat::ScrollView&) override { stopAutoScroll(); }
    void scrollViewDidEndDragging(plat::ScrollView&, bool) override { startAutoScroll(); }
    void scrollViewDidScroll(plat::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(plat::ScrollView& scrollView) override;

    std::int32_t currentPage() const { return currentPage_; }
    void setCurrentPage(std::int32_t p) { currentPage_ = p; }
    std::weak_ptr<BLRecommandScrollViewDatasource> datasource() const { return datasource_; }
    void setDatasource(std::weak_ptr<BLRecommandScrollViewDatasource> d) { datasource_ = std::move(d); }
    std::weak_ptr<BLRecommandScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<BLRecommandScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<plat::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<plat::PageControl> pageControl() const { return pageControl_; }
    // The page views placed now, in slot order.
    const std::vector<std::shared_ptr<plat::View>>& workingViews() const { return workingViews_; }

private:
    std::int32_t totalPages_ = 0;
    std::vector<std::shared_ptr<plat::View>> curViews_;
    std::vector<std::shared_ptr<plat::View>> workingViews_;
    std::int32_t currentPage_ = 0;
    float pageControlOffset_ = 0;
    std::weak_ptr<BLRecommandScrollViewDatasource> datasource_;
    std::weak_ptr<BLRecommandScrollViewDelegate> delegate_;
    std::shared_ptr<plat::ScrollView> scrollView_;
    std::shared_ptr<plat::PageControl> pageControl_;
};
