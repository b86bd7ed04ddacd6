/*
 * Checks the BLRecommandScrollView carousel held by a TKGuideScrollView. The fixture opens a key
 * window, and make() builds a 320-point-wide strip with one tip per page. It hooks a Pages
 * delegate, which records clicked and shown page indices in order, and lays the strip out. The
 * tests drag the inner scroll view, advance the clock and read which tip sits at the middle of the
 * visible area. They cover wraparound, the eight-second auto-scroll, its pause while touched, and
 * the zero-, one- and two-page cases.
 */
#include "Classes/TuKaKit/CommonView/BLRecommandScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/TKGuideScrollView.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class Pages : public BLRecommandScrollViewDelegate {
public:
    // Indices are appended in call order, so the tests can check the exact sequence of pages shown
    // and tapped.
    void recommandScrollViewDidClickPageAtIndex(BLRecommandScrollView&, std::int32_t i) override { clicks.push_back(i); }
    void recommandScrollViewPageOnShow(BLRecommandScrollView&, std::int32_t i) override { shown.push_back(i); }
    std::vector<std::int32_t> clicks, shown;
};

class CarouselTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
    }
    std::shared_ptr<TKGuideScrollView> make(int pages) {
        std::vector<std::string> tips;
        for (int i = 0; i < pages; ++i) tips.push_back("提示 " + std::to_string(i));
        auto strip = TKGuideScrollView::create({0, 100, 320, 55}, tips);
        // The delegate is set before the strip is laid out, so it also sees calls made during
        // layout.
        strip->scrollView()->setDelegate(pages_);
        window->addSubview(strip);
        UiDriver::layout();
        return strip;
    }
    // The tip text of the page in the middle of what shows.
    static std::string shownTip(const BLRecommandScrollView& c) {
        auto& sv = *c.scrollView();
        // mid is the content x at the centre of the visible area. The page whose frame spans it is
        // the one showing, and its first non-empty text is returned. If no page spans it, the
        // result is empty.
        float mid = sv.contentOffset().x + sv.bounds().width() / 2;
        for (auto& page : sv.subviews())
            if (page->frame().minX() <= mid && mid < page->frame().maxX())
                for (auto& s : page->subviews())
                    if (!s->displayedText().empty()) return s->displayedText();
        return {};
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
};

TEST_F(CarouselTest, WrapsAroundInBothDirections) {
    auto strip = make(4);
    auto c = strip->scrollView();
    EXPECT_EQ(shownTip(*c), "提示 0");
    // Only three page views exist for four tips.
    EXPECT_EQ(c->workingViews().size(), 3u);
    // Back from the first page: the last one.
    UiDriver::dragScrollView(*c->scrollView(), {320, 0}, {600, 0});
    UiDriver::advance(1);
    EXPECT_EQ(c->currentPage(), 3);
    EXPECT_EQ(shownTip(*c), "提示 3");
    // On from the last page: the first again, then the second.
    UiDriver::dragScrollView(*c->scrollView(), {-320, 0}, {-600, 0});
    UiDriver::advance(1);
    EXPECT_EQ(shownTip(*c), "提示 0");
    UiDriver::dragScrollView(*c->scrollView(), {-320, 0}, {-600, 0});
    UiDriver::advance(1);
    EXPECT_EQ(shownTip(*c), "提示 1");
    // Pages 3, 0 and 1 were each reported once, in the order they appeared.
    EXPECT_EQ(pages_->shown, (std::vector<std::int32_t>{3, 0, 1}));
    // After each move, the offset returns to 320, the middle of three 320-wide slots.
    EXPECT_FLOAT_EQ(c->scrollView()->contentOffset().x, 320);  // recentred on the middle slot

    UiDriver::tap(*c);
    // A tap reports the page currently showing.
    EXPECT_EQ(pages_->clicks, std::vector<std::int32_t>{1});
}

TEST_F(CarouselTest, AutoScrollsEveryEightSecondsAndPausesWhileDragged) {
    auto c = make(3)->scrollView();
    // Nothing moves at 7.9 s, but by 8.4 s the strip has advanced one page.
    UiDriver::advance(7.9);
    EXPECT_EQ(c->currentPage(), 0);
    UiDriver::advance(0.5);
    EXPECT_EQ(c->currentPage(), 1);
    EXPECT_EQ(shownTip(*c), "提示 1");
    // A finger on the strip: nothing moves by itself.
    UiDriver::dragScrollView(*c->scrollView(), {-20, 0}, {}, 2, false);
    UiDriver::advance(20);
    EXPECT_EQ(c->currentPage(), 1);
    UiDriver::touchUp(UiDriver::screenCenter(*c));
    UiDriver::advance(8.5);
    EXPECT_EQ(c->currentPage(), 2);
    UiDriver::advance(8);
    EXPECT_EQ(c->currentPage(), 0);  // past the last page to the first
}

TEST_F(CarouselTest, FewPages) {
    // With no tips, the carousel is hidden.
    auto none = make(0)->scrollView();
    EXPECT_TRUE(none->isHidden());

    auto one = make(1)->scrollView();
    EXPECT_EQ(one->workingViews().size(), 1u);
    EXPECT_FALSE(one->scrollView()->bounces());
    // One page gets one view, no bounce and no timer queued on the main run loop.
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);  // no auto-scroll

    auto two = make(2)->scrollView();
    EXPECT_EQ(two->workingViews().size(), 2u);
    // Two pages give 640 points of content, with the second view centred at 320 + 160 = 480.
    // Auto-scroll alternates between the two.
    EXPECT_EQ(two->scrollView()->contentSize().width, 640);
    EXPECT_EQ(two->workingViews()[1]->center().x, 480);
    UiDriver::advance(8.5);
    EXPECT_EQ(two->currentPage(), 1);
    UiDriver::advance(8);
    EXPECT_EQ(two->currentPage(), 0);

    struct Case {
        std::int32_t in, out;
    };
    auto five = make(5)->scrollView();
    // Page values wrap: -1 becomes 4 and 5 becomes 0, while 0 and 4 stay as they are.
    for (Case k : {Case{-1, 4}, Case{5, 0}, Case{0, 0}, Case{4, 4}}) EXPECT_EQ(five->validPageValue(k.in), k.out) << k.in;
}

}  // namespace
