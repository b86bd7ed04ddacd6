#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "PageFixture.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ViewAnimation.h"

using plat::Rect;
using tuka::test::LoggingPage;
using tuka::test::PageStackTest;
using Lines = std::vector<std::string>;

namespace {

float centreX(const plat::ViewPtr& v) { return v->frame().midX(); }

TEST_F(PageStackTest, PushSlidesThePanelsAndSwapsTheBarInTheHooksOrderAndDropsAStalePush) {
    auto a = page("A");
    auto rootTitle = bar()->titleView();
    stack->pushViewController(a, true, root);
    EXPECT_EQ(log->take(), (Lines{"0.0 A.willAppear(1)", "0.0 R.willDisappear(1)", "0.0 A.pushPre(1)",
                                  "0.0 A.pushAnimate(1)", "0.0 R.pushNewVC(1)"}));
    // Inside the slide: the new panel on the bottom edge, the old one just below it, both
    // moving for 0.3 s; the old title slides to the left and fades.
    EXPECT_EQ(a->bottomView()->frame(), Rect(0, 519, 320, 49));
    EXPECT_EQ(root->bottomView()->frame(), Rect(0, 568, 320, 49));
    auto moves = plat::ViewAnimation::recordsFor(a->bottomView().get());
    ASSERT_FALSE(moves.empty());
    EXPECT_DOUBLE_EQ(moves.back().duration, 0.3);
    EXPECT_EQ(bar()->lastTitleView(), rootTitle);
    EXPECT_EQ(centreX(rootTitle), 40);
    EXPECT_EQ(rootTitle->alpha(), 0);
    EXPECT_EQ(centreX(bar()->titleView()), 160);
    EXPECT_EQ(bar()->titleView()->frame().midY(), 22);
    EXPECT_EQ(bar()->leftButton()->alpha(), 1);

    // A push from a page that is no longer on top does nothing at all.
    auto late = page("L");
    stack->pushViewController(late, true, root);
    stack->pushViewController2(late, true, root);
    EXPECT_TRUE(log->take().empty());
    EXPECT_EQ(stack->pages().size(), 2u);
    EXPECT_EQ(late->navigationBarTK(), nullptr);

    advance(0.3);
    EXPECT_EQ(log->take(), (Lines{"0.3 A.didAppear(1)", "0.3 R.didDisappear(1)", "0.3 A.pushPost(1)"}));
    EXPECT_EQ(bar()->lastTitleView(), nullptr);
    EXPECT_EQ(rootTitle->superview(), nullptr);
    EXPECT_EQ(root->bottomView(), nullptr);
    EXPECT_TRUE(stack->isTopViewController(a));
    EXPECT_EQ(stack->preOrderViewController(), root);
    EXPECT_FALSE(stack->isRootViewController());
}

TEST_F(PageStackTest, PopGivesThePageBelowItsHooksBeforeTheSlideAndReleasesTheTopAfterIt) {
    auto a = page("A");
    pushSettled(a);
    log->restart();
    auto aTitle = bar()->titleView();
    std::weak_ptr<LoggingPage> weakA = a;
    a.reset();

    stack->popViewControllerAnimated(true);
    EXPECT_EQ(log->take(), (Lines{"0.0 A.willDisappear(1)", "0.0 A.popPre(1)", "0.0 R.willDisappear(1)",
                                  "0.0 R.willAppear(1)", "0.0 A.popAnimate(1)"}));
    EXPECT_EQ(root->bottomView()->frame(), Rect(0, 519, 320, 49));
    EXPECT_EQ(weakA.lock()->bottomView()->frame(), Rect(0, 568, 320, 49));
    EXPECT_EQ(bar()->lastTitleView(), aTitle);
    EXPECT_EQ(centreX(aTitle), 320 - 40);
    EXPECT_EQ(aTitle->alpha(), 0);

    advance(0.3);
    EXPECT_EQ(log->take(), (Lines{"0.3 A.popPost(1)", "0.3 A.didDisappear(1)", "0.3 R.didAppear(1)"}));
    EXPECT_TRUE(weakA.expired());
    EXPECT_TRUE(stack->isRootViewController());
    EXPECT_EQ(bar()->lastTitleView(), nullptr);
    EXPECT_EQ(centreX(bar()->titleView()), 160);

    // Without animation the flag still reaches the hooks and the panels still slide.
    pushSettled(page("B"));
    log->restart();
    stack->popViewControllerAnimated(false);
    advance(0.3);
    EXPECT_EQ(log->take(), (Lines{"0.0 B.willDisappear(0)", "0.0 B.popPre(1)", "0.0 R.willDisappear(0)",
                                  "0.0 R.willAppear(0)", "0.0 B.popAnimate(1)", "0.3 B.popPost(1)",
                                  "0.3 B.didDisappear(0)", "0.3 R.didAppear(0)"}));

    // Only the root: nothing happens.
    stack->popViewControllerAnimated(true);
    advance(0.3);
    EXPECT_TRUE(log->take().empty());
    EXPECT_EQ(stack->preOrderViewController(), nullptr);
}

TEST_F(PageStackTest, PopToRootDropsTheMiddlePagesAtOnceAndAnimatesOnlyWhenAsked) {
    auto setting = TKGlobalSetting::sharedInstance();
    auto pre = std::make_shared<TKPreOrderModel>();
    setting->setPreOrder(pre);
    struct Case {
        bool animated, clearPreTime;
        Lines atOnce, later;
    } cases[] = {
        {true, true,
         {"B.willDisappear(0)", "B.didDisappear(0)", "A.willDisappear(0)", "A.didDisappear(0)",
          "C.willDisappear(1)", "C.popPre(1)", "R.willDisappear(1)", "R.willAppear(1)", "C.popAnimate(1)"},
         {"C.popPost(1)", "C.didDisappear(1)", "R.didAppear(1)"}},
        {false, false,
         {"C.willDisappear(0)", "C.didDisappear(0)", "B.willDisappear(0)", "B.didDisappear(0)",
          "A.willDisappear(0)", "A.didDisappear(0)", "R.willAppear(0)", "R.didAppear(0)"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animated);
        for (const char* name : {"A", "B", "C"}) pushSettled(page(name));
        pre->setTime("2025-01-01 08:00");
        setting->setIsOrdering(true);
        log->restart();
        plat::ViewAnimation::clearRecords();

        stack->popToRootViewAnimated(c.animated, c.clearPreTime);
        EXPECT_FALSE(setting->isOrdering());
        EXPECT_EQ(pre->time().has_value(), !c.clearPreTime);
        auto stamp = [](double t, const Lines& lines) {
            Lines out;
            for (auto& l : lines) out.push_back(fmt::format("{:.1f} {}", t, l));
            return out;
        };
        EXPECT_EQ(log->take(), stamp(0, c.atOnce));
        // The page still sliding out is off the stack already.
        EXPECT_EQ(stack->pages().size(), 1u);
        EXPECT_EQ(stack->leavingPages().size(), c.animated ? 1u : 0u);
        if (!c.animated) {
            // No slide: the root's panel is where its own viewWillAppearTK put it.
            EXPECT_TRUE(plat::ViewAnimation::recordsFor(root->bottomView().get()).empty());
            EXPECT_EQ(root->bottomView()->frame(), Rect(0, 519, 320, 49));
            EXPECT_EQ(bar()->lastTitleView(), nullptr);
            EXPECT_EQ(bar()->titleView()->displayedText(), "R");
        }
        log->start = plat::Clock::monotonic();
        advance(0.3);
        EXPECT_EQ(log->take(), stamp(0.3, c.later));
        EXPECT_TRUE(stack->isRootViewController());
    }

    // With only the root the flag and the time are still cleared.
    pre->setTime("2025-01-01 08:00");
    setting->setIsOrdering(true);
    stack->popToRootViewAnimated(true);
    EXPECT_FALSE(setting->isOrdering());
    EXPECT_FALSE(pre->time().has_value());
    EXPECT_TRUE(log->take().empty());
}

TEST_F(PageStackTest, PushWithoutAnimationLeavesAnEmptyTitleBehindAndAnimatesNothing) {
    auto a = page("A");
    stack->pushViewController2(a, true, root);
    EXPECT_EQ(log->take(), (Lines{"0.0 R.willDisappear(1)", "0.0 R.didDisappear(1)", "0.0 A.willAppear(0)",
                                  "0.0 A.didAppear(0)"}));
    EXPECT_TRUE(plat::ViewAnimation::records().empty());
    EXPECT_EQ(root->bottomView(), nullptr);
    EXPECT_EQ(a->bottomView()->frame(), Rect(0, 519, 320, 49));
    auto empty = std::dynamic_pointer_cast<plat::Label>(bar()->lastTitleView());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), std::nullopt);
    EXPECT_EQ(empty->frame().width(), 50);
    EXPECT_EQ(bar()->titleView()->displayedText(), "A");
    EXPECT_EQ(centreX(bar()->titleView()), 160);
    // The root's own title is gone from the bar.
    for (auto& v : bar()->subviews()) EXPECT_NE(v->displayedText(), "R");
}

// A push's second half rereads the stack, so pushes that overlap within the 0.3 s finish on
// whatever pair is on top when they end; a pop's halves act on the pages it popped.
TEST_F(PageStackTest, OverlappingTransitionsActOnTheNewestPages) {
    auto a = page("A"), b = page("B");
    stack->pushViewController(a, true, root);
    advance(0.1);
    stack->pushViewController(b, true, a);
    log->take();
    advance(0.3);
    // Both endings take B over A: A never hears didAppear, the root never didDisappear.
    EXPECT_EQ(log->take(), (Lines{"0.3 B.didAppear(1)", "0.3 A.didDisappear(1)", "0.3 B.pushPost(1)",
                                  "0.4 B.didAppear(1)", "0.4 A.didDisappear(1)", "0.4 B.pushPost(1)"}));
    EXPECT_EQ(stack->pages().size(), 3u);

    // A popped page is off the stack at once: a push naming it is dropped, one naming the page
    // below goes onto that page, and the pop's end takes off the popped page alone.
    auto c = page("C"), d = page("D");
    stack->popViewControllerAnimated(true);
    EXPECT_TRUE(stack->isTopViewController(a));
    EXPECT_TRUE(b->hasBegunToLeave());
    EXPECT_EQ(stack->leavingPages().size(), 1u);
    advance(0.1);
    stack->pushViewController(c, true, b);
    EXPECT_EQ(c->navigationBarTK(), nullptr);
    stack->pushViewController(d, true, a);
    log->restart();
    advance(0.2);
    EXPECT_EQ(log->take(), (Lines{"0.2 B.popPost(1)", "0.2 B.didDisappear(1)"}));
    EXPECT_TRUE(stack->isTopViewController(d));
    advance(0.1);
    EXPECT_EQ(log->take(), (Lines{"0.3 D.didAppear(1)", "0.3 A.didDisappear(1)", "0.3 D.pushPost(1)"}));
    EXPECT_EQ(stack->pages().size(), 3u);
    EXPECT_EQ(stack->preOrderViewController(), a);
    EXPECT_TRUE(stack->leavingPages().empty());
    EXPECT_FALSE(a->hasBegunToLeave());
}

TEST_F(PageStackTest, BarViewSitsUnderTheStatusBarFromSystem7AndDestructionUnlinksThePages) {
    EXPECT_EQ(bar()->frame(), Rect(0, 20, 320, 44));
    EXPECT_EQ(tuka::test::UiDriver::imageName(bar()->image()), "mainmenu_navbar_bg");
    EXPECT_TRUE(bar()->isUserInteractionEnabled());
    plat::Device::current().setSystemVersion("6.1");
    auto old = TKNavigationBar::create(page("X"), host);
    EXPECT_EQ(old->navigationBarView()->frame(), Rect(0, 0, 320, 44));

    EXPECT_EQ(root->navigationBarTK(), stack);
    stack.reset();
    EXPECT_EQ(root->navigationBarTK(), nullptr);
}

}  // namespace

namespace {

// A pushed page's bar (title, back and right buttons) over its panel, written to
// docs/example-pages.png (with TUKA_DOCS_DIR set) so that a person can look at it.
TEST_F(PageStackTest, ExamplePageBarOverItsPanel) {
    host->setBackgroundColor(plat::Color::rgb(226, 230, 222));
    auto strip = plat::View::create({0, 0, 320, 20});
    strip->setBackgroundColor(plat::Color::black());
    host->addSubview(strip);
    bar()->setBackgroundColor(plat::Color::white());
    auto confirm = page("确认叫车");
    pushSettled(confirm);
    confirm->setRightButtonTitle("取消", 60);
    auto panel = confirm->bottomView();
    panel->setBackgroundColor(plat::Color::white());
    panel->addSubview(TKOrderBottomViewBase::createBottomMiddleGrayTitle("小费", {20, 14, 40, 20}));
    panel->addSubview(TKOrderBottomViewBase::createBottomMiddleGrayTitle("确认发送", {230, 14, 80, 20}));
    panel->addVerticalDevideLine({210, 4}, 41);
    advance(0.3);

    plat::PixelBuffer px = plat::render::renderScreen(2);
    ASSERT_EQ(px.width, 640);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    const std::string path = dir + "/example-pages.png";
    ASSERT_TRUE(plat::render::writePng(px, path));
    EXPECT_GT(plat::file::size(path).value_or(0), 5000u);
}

}  // namespace
