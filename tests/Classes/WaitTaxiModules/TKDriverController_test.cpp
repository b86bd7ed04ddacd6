/*
 * Drives the driver page against the dev server. Each test seeds the first driver's comments in
 * the server's world, pushes the page on the order-flow stack, and settles the network and run
 * loop before checking. Paging is seen through the "page" parameter of each p_getdriverinfo
 * request, so a test can tell which pages were asked and how often. A scroll is made by jumping
 * the table's offset and calling the deceleration callback by hand. Pages are pushed over home or
 * over a given page below, and popped with the same animation advance and settle, so the next case
 * starts from the page below.
 */
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKCommentModel.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "Classes/WaitTaxiModules/TKDriverController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "WaitTaxiFixture.h"

namespace tuka::test {
namespace {

class DriverPageTest : public WaitTaxiTest {
protected:
    // The first driver of the fleet with that many comments, level 3 and 4 alternating.
    std::string seedDriver(std::size_t comments) {
        std::string did;
        server.withWorld([&](tuka::dev::World& world) {
            auto& d = world.drivers.front();
            did = d.did;
            d.level = 3;
            d.comments.clear();
            // Odd indexes get level 4 and even ones level 3. Times fall one hour per comment from
            // 1700000000, so comment 2 is 7200 seconds older than comment 0. The short text goes
            // on every third index (0, 3, 6…).
            for (std::size_t i = 0; i < comments; ++i)
                d.comments.push_back({{"passenger_phone", "138****" + std::to_string(1000 + i)},
                                      {"comment_level", i % 2 ? "4" : "3"},
                                      {"comment_time", std::to_string(1700000000 - 3600 * i)},
                                      {"comment_txt", i % 3 ? "师傅很准时，车里很干净" : "路线熟悉"}});
        });
        return did;
    }
    // Pushes over below when one is given, otherwise over home. Advancing one bar animation and
    // settling lets the push and the page's first p_getdriverinfo request finish before the caller
    // looks.
    std::shared_ptr<TKDriverController> open(const std::string& did, std::shared_ptr<TKOrderViewController> below = {}) {
        auto page = TKDriverController::create(host, {}, did);
        stack->pushViewController(page, true, below ? below : home);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        return page;
    }
    // The passenger scrolls to the end of what is loaded.
    void scrollToEnd(TKDriverController& page) {
        auto table = page.tableView();
        // An offset far past any content puts the table at its end whatever the row heights are.
        // The deceleration callback is then called directly, since no real scroll happens.
        table->setContentOffset({0, 100000});
        page.scrollViewDidEndDecelerating(*table);
        settle();
    }
    std::vector<std::string> pagesAsked() const {
        std::vector<std::string> out;
        // A request without a page parameter shows as "?", so it fails the comparison instead of
        // dropping out of the list.
        for (auto& r : server.requests("p_getdriverinfo")) out.push_back(r.param("page").value_or("?"));
        return out;
    }
};

TEST_F(DriverPageTest, LoadsCommentsPageByPageUntilAShortPage) {
    struct Row {
        std::size_t comments;
        std::vector<std::string> pages;
    };
    // The rows imply ten comments per page. 23 asks pages 0, 1 and 2 (10, 10, 3). 19 stops after
    // the short page 1 of 9. 10 needs page 1 to come back empty before it stops. 4 is already
    // short on page 0.
    for (const Row& row : std::vector<Row>{{23, {"0", "1", "2"}}, {19, {"0", "1"}}, {10, {"0", "1"}}, {4, {"0"}}}) {
        SCOPED_TRACE(row.comments);
        // Clearing per row keeps pagesAsked to this driver's requests.
        server.clearRequests();
        const std::string did = seedDriver(row.comments);
        auto page = open(did);
        EXPECT_EQ(server.requests("p_getdriverinfo").front().param("did"), did);
        // Five scrolls are more than the three pages any row needs, so the extra ones check that
        // nothing is asked after the short page.
        for (int i = 0; i < 5; ++i) scrollToEnd(*page);
        EXPECT_EQ(pagesAsked(), row.pages);
        EXPECT_EQ(page->commentList().size(), row.comments);
        EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), static_cast<int>(row.comments));
        EXPECT_FALSE(page->hasMore());
        EXPECT_EQ(page->footView()->loadMoreLabel()->text(), TKDriverFooterView::kNoMoreText);
        EXPECT_FALSE(page->footView()->loadView()->isAnimating());
        // Popping back to home lets the next row open a fresh page.
        stack->popViewControllerAnimated(true);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
}

TEST_F(DriverPageTest, ADriverWithoutCommentsShowsTheEmptyViewAndAsksNoMore) {
    auto page = open(seedDriver(0));
    EXPECT_EQ(page->headerView()->starImageView()->frame().size.width, 54);  // a score of 3
    EXPECT_FALSE(UiDriver::findByClass("TKDriverEmptyView").empty());
    EXPECT_EQ(page->footView()->loadMoreLabel()->text(), TKDriverFooterView::kNoMoreText);
    // Neither a scroll nor a direct loadMore asks again once the empty first page has set the
    // no-more state.
    scrollToEnd(*page);
    page->loadMore();
    settle();
    EXPECT_EQ(pagesAsked(), std::vector<std::string>{"0"});
}

TEST_F(DriverPageTest, AFailedPageIsAskedAgainOnTheNextScroll) {
    const std::string did = seedDriver(15);
    auto page = open(did);
    // A reply past the size bound fails as a transport failure.
    server.setLargeReply("p_getdriverinfo", plat::HttpClient::kDefaultMaxReplyBytes + 1024, true);
    scrollToEnd(*page);
    // The failed request leaves loading off and the page counter at 1, so the next scroll asks
    // page 1 again instead of skipping it.
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->page(), 1);
    // Without the scripted reply the retry gets the remaining 5 comments, making 10 + 5 = 15.
    server.clearScript("p_getdriverinfo");
    scrollToEnd(*page);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string>{"0", "1", "1"}));
    EXPECT_EQ(page->commentList().size(), 15u);
}

TEST_F(DriverPageTest, AnErrorReplyOnTheFirstPageShowsEmptyTexts) {
    // An errno reply for an unknown did leaves the header with an empty name, a single-space
    // detail and no stars, and the empty view still shows.
    server.setErrno("p_getdriverinfo", 1101, "司机不存在");
    auto page = open("no-such-driver");
    EXPECT_EQ(page->headerView()->nameLabel()->text(), "");
    EXPECT_EQ(page->headerView()->detailLabel()->text(), " ");
    EXPECT_FALSE(UiDriver::findByClass("TKDriverEmptyView").empty());
    EXPECT_EQ(page->headerView()->starImageView()->frame().size.width, 0);
}

TEST_F(DriverPageTest, CommentRowsShowPhoneTimeStarsAndText) {
    // The zone is set only around loadUIWithComment, so the title is formatted at load time.
    // comment_time 0 is midnight UTC on 1 January, which shows as 01-01 08:00 in UTC+8.
    plat::Clock::setTimeZone("Asia/Shanghai");
    auto cell = TKDriverDetailCell::create("Cell");
    auto comment = TKCommentModel::parseDataFromJson(plat::Value{{"passenger_phone", "138****0000"},
                                                                 {"comment_level", "4"},
                                                                 {"comment_time", "0"},
                                                                 {"comment_txt", "路线熟悉"}});
    ASSERT_TRUE(comment);
    cell->loadUIWithComment(comment);
    plat::Clock::setTimeZone("");
    EXPECT_EQ(cell->titleLabel()->text(), "138****0000 01-01 08:00");
    // Level 4 gives 38 and the clamped level 5 below gives 47.5, so 9.5 per star.
    EXPECT_EQ(cell->starImageView()->frame().size.width, 38);
    // A row with text is taller than the 50 that a missing text gets, and the separator sits on
    // the row's last point.
    const float height = TKDriverDetailCell::heightForRowWithComment(std::string("路线熟悉"));
    EXPECT_GT(height, 50);
    EXPECT_EQ(cell->seprateLine()->frame().origin.y, height - 1);
    EXPECT_EQ(TKDriverDetailCell::heightForRowWithComment(std::nullopt), 50);
    // A level from a hostile reply stays within the five stars.
    cell->loadUIWithComment(TKCommentModel::parseDataFromJson(plat::Value{{"comment_level", "1e9"}}));
    EXPECT_EQ(cell->starImageView()->frame().size.width, 47.5f);
}

// A page below with a right button of its own; the evaluation page's is "投诉".
class RightButtonPage : public TKOrderViewController {
public:
    RightButtonPage(Passkey key, plat::ViewPtr superView, std::string title)
        : TKOrderViewController(key, std::move(superView), {}), title_(std::move(title)) {}
    static std::shared_ptr<RightButtonPage> make(plat::ViewPtr superView, std::string title) {
        return std::make_shared<RightButtonPage>(Passkey{}, std::move(superView), std::move(title));
    }
    // The button is set on every appearance, so it returns once the driver page above is popped.
    void viewWillAppearTK(bool animated) override {
        TKOrderViewController::viewWillAppearTK(animated);
        setRightButtonTitle(title_, 60);
    }

private:
    std::string title_;
};

TEST_F(DriverPageTest, ShowsNoRightButtonWhicheverPageItIsPushedFrom) {
    auto bar = stack->navigationBarView();
    // Collects the non-empty label texts of buttons in the bar's right half (x past 160 of the
    // 320-wide host). A leftover button is thus counted by what is drawn, not only by
    // bar->rightButton().
    auto rightButtonsIn = [&] {
        std::vector<std::string> titles;
        for (const auto& v : bar->subviews())
            if (auto button = std::dynamic_pointer_cast<plat::Button>(v); button && button->frame().x() > 160)
                for (const auto& inside : button->subviews())
                    if (auto label = std::dynamic_pointer_cast<plat::Label>(inside); label && label->text().value_or("") != "")
                        titles.push_back(*label->text());
        return titles;
    };
    struct Below {
        const char* name;
        std::string right;
        std::function<std::shared_ptr<TKOrderViewController>()> open;
    };
    const std::vector<Below> belows{
        {"the wait for the taxi", "我未上车",
         [&]() -> std::shared_ptr<TKOrderViewController> {
             tuka::dev::OrderPlan plan;
             // The plan goes to takeOrder, which polls until a driver holds the order and leaves
             // the shared status that the wait page reads.
             plan.takeAtPoll = 1;
             takeOrder(plan);
             auto page = TKRealTimeWaitTaxiViewController::create(host, {});
             stack->pushViewController(page, true, home);
             UiDriver::advance(TKNavigationBar::kAnimationDuration);
             settle();
             return page;
         }},
        {"a page with a complaint button", "投诉",
         [&]() -> std::shared_ptr<TKOrderViewController> {
             auto page = RightButtonPage::make(host, "投诉");
             stack->pushViewController(page, true, home);
             UiDriver::advance(TKNavigationBar::kAnimationDuration);
             settle();
             return page;
         }},
    };
    for (const Below& below : belows) {
        SCOPED_TRACE(below.name);
        auto page = below.open();
        // Each page below must show its own button first, or the empty result after the push would
        // prove nothing.
        ASSERT_EQ(rightButtonsIn(), std::vector<std::string>{below.right});
        auto driver = open(seedDriver(2), page);
        EXPECT_EQ(stack->topOrderViewController(), driver);
        EXPECT_FALSE(bar->rightButton());
        EXPECT_TRUE(rightButtonsIn().empty());
        if (below.right == "我未上车") {
            // Written to docs/example-driver-from-wait-taxi.png (with TUKA_DOCS_DIR set) for a person to look at.
            UiDriver::finishDownloads();
            settle();
            UiDriver::layout();
            const char* docs = std::getenv("TUKA_DOCS_DIR");
            // An unset or empty TUKA_DOCS_DIR falls back to the test root.
            const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
            plat::file::makeDirectories(dir);
            EXPECT_TRUE(plat::render::writePng(plat::render::renderScreen(2), dir + "/example-driver-from-wait-taxi.png"));
        }
        // Back on the page below, its own button shows again.
        stack->popViewControllerAnimated(true);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
        EXPECT_EQ(rightButtonsIn(), std::vector<std::string>{below.right});
        // The second pop leaves home on top for the next page below.
        stack->popViewControllerAnimated(true);
        UiDriver::advance(TKNavigationBar::kAnimationDuration);
        settle();
    }
}

TEST_F(DriverPageTest, BackReturnsToThePageBelow) {
    auto page = open(seedDriver(3));
    ASSERT_TRUE(page->tableView());
    // Any button serves as the sender for the back handler.
    page->backButtonClicked(*plat::Button::create());
    UiDriver::advance(TKNavigationBar::kAnimationDuration);
    settle();
    EXPECT_EQ(stack->topOrderViewController(), home);
    // After the pop the page has dropped its table and its API access.
    EXPECT_FALSE(page->tableView());
    EXPECT_FALSE(page->apiAccess());
}

// Written to docs/example-driver.png (with TUKA_DOCS_DIR set) for a person to look at.
TEST_F(DriverPageTest, ExampleDriverScreen) {
    std::string did;
    // Uses the first driver as the world starts, without seeding, so the picture shows the
    // server's own data.
    server.withWorld([&](tuka::dev::World& world) { did = world.drivers.front().did; });
    open(did);
    UiDriver::finishDownloads();
    settle();
    UiDriver::layout();
    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // An unset or empty TUKA_DOCS_DIR falls back to the test root.
    const std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-driver.png"));
}

}  // namespace
}  // namespace tuka::test
