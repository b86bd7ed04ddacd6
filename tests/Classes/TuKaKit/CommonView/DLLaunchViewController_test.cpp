#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/DLAnimElemMgr.h"
#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"
#include "Classes/TuKaKit/CommonView/DLLaunchCell.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TouchDispatcher.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Row tops in the content (rows of 476, 187, 166, 128, 66, 80, 116, 83, 79, 126, 366, 77, 262).
const float kTops[] = {0, 476, 663, 829, 957, 1023, 1103, 1219, 1302, 1381, 1507, 1873, 1950, 2212};

// A presenter that acts as the home container does: on "tkmmvc" it dismisses the guide and
// empties the guide's caches.
class LaunchGuideTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        DLImageCacheMgr::sharedInst()->clearMem();
        DLAnimElemMgr::sharedInst()->clear();
        TKSoundHook::setPlayer([this](const std::string& name) { sounds.push_back(name); });
        closed = NotificationCenter::defaultCenter().addObserver(kTkmmvcNotification, [this](const Notification& n) {
            ++closes;
            EXPECT_TRUE(n.object.is_null());
            presenter->dismissViewController(false);
            DLImageCacheMgr::sharedInst()->clearMem();
            DLAnimElemMgr::sharedInst()->clear();
        });
    }
    void TearDown() override {
        TKSoundHook::setPlayer({});
        guide.reset();
        UiTest::TearDown();
    }

    void show() {
        if (!window) {
            window = Window::create();
            presenter = std::make_shared<ViewController>();
            window->setRootViewController(presenter);
            window->makeKeyAndVisible();
        }
        guide = DLLaunchViewController::create();
        presenter->presentViewController(guide, false);
        UiDriver::runUntilIdle();
        table = guide->tableView();
    }
    // Drags the content up by dy (a slow drag: it stays where it is left), then lets the
    // update run once.
    void scrollBy(float dy) {
        UiDriver::dragScrollView(*table, {0, -dy});
        UiDriver::advance(0.1);
    }
    std::shared_ptr<DLLaunchCell> cell(int row) {
        return std::dynamic_pointer_cast<DLLaunchCell>(table->cellForRow({0, row}));
    }
    static float scaleOf(const View& v) { return v.transform().a; }

    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> presenter;
    std::shared_ptr<DLLaunchViewController> guide;
    std::shared_ptr<TableView> table;
    std::vector<std::string> sounds;
    int closes = 0;
    ObserverToken closed;
};

TEST_F(LaunchGuideTest, RowsAnimateOnlyAfterTheFirstDragAndOnlyWhenWhollyInTheBand) {
    show();
    EXPECT_EQ(table->numberOfRowsInSection(0), 13);
    EXPECT_EQ(table->rectForRow({0, 12}).maxY(), 2212);
    UiDriver::advance(2);
    EXPECT_FALSE(guide->isActive());
    EXPECT_FALSE(cell(0)->isAnimated());

    // Row by row down to row 9: after each drag the rows whose whole frame lies between one
    // screen height above the screen and 90 % of its height (511.2 of 568) have animated.
    float offset = 0;
    for (float dy : {20.0f, 140.0f, 150.0f, 170.0f, 200.0f, 180.0f, 250.0f}) {
        scrollBy(dy);
        offset += dy;
        ASSERT_FLOAT_EQ(table->contentOffset().y, offset);
        for (const auto& ip : table->indexPathsForVisibleRows()) {
            float top = kTops[ip.row] - offset, bottom = kTops[ip.row + 1] - offset;
            bool inBand = top >= -568 && bottom <= 568 * 0.9f;
            if (inBand) {
                EXPECT_TRUE(cell(ip.row)->isAnimated()) << "row " << ip.row << " at offset " << offset;
            } else if (bottom > 568 * 0.9f) {
                EXPECT_FALSE(cell(ip.row)->isAnimated()) << "row " << ip.row << " at offset " << offset;
            }
        }
    }
    EXPECT_TRUE(guide->isActive());
    EXPECT_TRUE(table->isScrollEnabled());  // row 10 not reached yet (offset 1110)
}

TEST_F(LaunchGuideTest, PopInSpritesComeOneAfterAnotherAndStayFinishedWhenTheRowReturns) {
    show();
    scrollBy(20);
    auto row0 = cell(0);
    ASSERT_TRUE(row0->isAnimated());
    auto sprites = row0->animContainerView()->subviews();
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_STREQ(sprites[0]->className(), "DLTextImageView");
    EXPECT_EQ(sprites[0]->center(), (Point{117, 384}));
    // The first sprite is in its first step; the others wait at scale 0, invisible.
    EXPECT_FLOAT_EQ(scaleOf(*sprites[0]), 1.5f);
    EXPECT_FLOAT_EQ(sprites[1]->alpha(), 0);
    EXPECT_FLOAT_EQ(scaleOf(*sprites[2]), 0);
    UiDriver::advance(0.3);  // one sprite's four steps (0.05 + 0.1 + 0.1 + 0.05 s)
    EXPECT_FLOAT_EQ(scaleOf(*sprites[0]), 1);
    EXPECT_FLOAT_EQ(scaleOf(*sprites[1]), 1.5f);
    EXPECT_FLOAT_EQ(sprites[2]->alpha(), 0);
    UiDriver::advance(1);
    for (auto& s : sprites) {
        EXPECT_FLOAT_EQ(scaleOf(*s), 1);
        EXPECT_FLOAT_EQ(s->alpha(), 1);
    }

    // Away and back: the row's sprites are at their end state and nothing animates again.
    scrollBy(400);
    scrollBy(400);
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);
    ViewAnimation::clearRecords();
    UiDriver::dragScrollView(*table, {0, 800});
    UiDriver::advance(1);
    ASSERT_EQ(table->contentOffset().y, 20);
    ASSERT_TRUE(cell(0));
    for (auto& s : cell(0)->animContainerView()->subviews()) {
        EXPECT_FLOAT_EQ(scaleOf(*s), 1);
        EXPECT_FLOAT_EQ(s->alpha(), 1);
        EXPECT_TRUE(ViewAnimation::recordsFor(s.get()).empty());
    }
}

TEST_F(LaunchGuideTest, FrameSpritesPlayTheirFrames) {
    show();
    scrollBy(560);  // rows 1 (476..663) and 2 in range
    auto sprite = std::dynamic_pointer_cast<ImageView>(cell(1)->animContainerView()->viewWithTag(1));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->animationImages().size(), 7u);
    EXPECT_EQ(sprite->animationRepeatCount(), 0);
    EXPECT_TRUE(sprite->isAnimating());
    auto still = std::dynamic_pointer_cast<ImageView>(cell(1)->animContainerView()->viewWithTag(2));
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->isAnimating());
    UiDriver::advance(5);
    EXPECT_TRUE(sprite->isAnimating());  // endless

    scrollBy(400);
    scrollBy(380);  // row 9 (1381..1507) in range at 1340
    auto once = std::dynamic_pointer_cast<ImageView>(cell(9)->animContainerView()->viewWithTag(1));
    ASSERT_TRUE(once);
    EXPECT_EQ(once->animationImages().size(), 5u);
    EXPECT_TRUE(once->isAnimating());
    UiDriver::advance(1.2);
    EXPECT_FALSE(once->isAnimating());  // one cycle, then its picture: the last frame
    EXPECT_EQ(once->displayedImage()->name(), "Section_9_0_5");
}

class SelfScrollTest : public LaunchGuideTest, public ::testing::WithParamInterface<std::pair<float, float>> {};

TEST_P(SelfScrollTest, RowTenScrollsTheGuideToItsEndWhereTheEnterButtonCloses) {
    auto [screenHeight, target] = GetParam();
    Device::current().setScreen(320, screenHeight, 2);
    show();
    ASSERT_EQ(table->bounds().height(), screenHeight);
    scrollBy(400);
    scrollBy(400);
    scrollBy(400);
    EXPECT_TRUE(table->isScrollEnabled());
    // Row 10 (1507..1873) comes wholly into range.
    float rest = 1873 - screenHeight * 0.9f - 1200 + 1;
    ViewAnimation::clearRecords();
    scrollBy(rest);
    EXPECT_FALSE(table->isScrollEnabled());
    EXPECT_FLOAT_EQ(table->contentOffset().y, target);
    bool moved = false;
    for (auto& r : ViewAnimation::recordsFor(table.get()))
        if (r.property == "bounds" && r.duration == 1.0) moved = true;
    EXPECT_TRUE(moved);
    // Blocked for that second: a drag does not move the content.
    UiDriver::dragScrollView(*table, {0, 100});
    EXPECT_FLOAT_EQ(table->contentOffset().y, target);

    UiDriver::advance(1.0);
    EXPECT_TRUE(table->isScrollEnabled());
    EXPECT_FLOAT_EQ(table->contentOffset().y, 2212 - screenHeight);  // row 12 at the bottom
    EXPECT_FALSE(guide->updateTimer()->isValid());

    // The enter button shows 1.0 s after row 12's cell was built, and closes the guide.
    std::shared_ptr<Button> enter;
    for (auto& v : cell(12)->subviews())
        if (auto b = std::dynamic_pointer_cast<Button>(v)) enter = b;
    ASSERT_TRUE(enter);
    UiDriver::advance(1.0);
    EXPECT_FALSE(enter->isHidden());
    EXPECT_FLOAT_EQ(enter->alpha(), 1);
    EXPECT_EQ(enter->center(), (Point{160, 212}));
    UiDriver::tap(*enter);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"sfx_success"});
    EXPECT_EQ(guide->skipButton()->superview(), nullptr);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
}

// Where the guide ends, its closing picture "一句话叫车" shows whole: every pixel row of it is
// drawn on the screen, none is covered by what holds the status bar or the skip button.
TEST_P(SelfScrollTest, TheClosingPictureShowsWholeWhereTheGuideEnds) {
    const float screenHeight = GetParam().first;
    Device::current().setScreen(320, screenHeight, 2);
    show();
    for (int i = 0; i < 3; ++i) scrollBy(400);
    scrollBy(1873 - screenHeight * 0.9f - 1200 + 1);
    UiDriver::advance(3);  // the scroll, then the picture's 1-s fade after its 1-s delay
    ASSERT_FLOAT_EQ(table->contentOffset().y, 2212 - screenHeight);
    std::shared_ptr<ImageView> badge;
    for (auto& v : cell(10)->subviews())
        if (auto image = std::dynamic_pointer_cast<ImageView>(v); image && v->frame().size == (Size{126, 60})) badge = image;
    ASSERT_TRUE(badge);
    ASSERT_FLOAT_EQ(badge->alpha(), 1);
    const Rect onScreen = cell(10)->convertRectTo(badge->frame(), nullptr);
    ASSERT_GE(onScreen.y(), 0);
    ASSERT_LE(onScreen.maxY(), screenHeight);

    const PixelBuffer shown = render::renderScreen(2);
    badge->setHidden(true);
    const PixelBuffer without = render::renderScreen(2);
    badge->setHidden(false);
    int drawn = 0;
    for (int y = static_cast<int>(2 * onScreen.y()); y < static_cast<int>(2 * onScreen.maxY()); ++y) {
        bool differs = false;
        for (int x = static_cast<int>(2 * onScreen.x()); x < static_cast<int>(2 * onScreen.maxX()) && !differs; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * shown.width + static_cast<std::size_t>(x);
            differs = shown.argb[at] != without.argb[at];
        }
        if (differs) ++drawn;
    }
    EXPECT_EQ(drawn, 120);
}

// Every sprite of the rows lies within the screen's width once it has come in.
TEST_F(LaunchGuideTest, SpritesStayWithinTheScreensWidth) {
    show();
    for (int i = 0; i < 4; ++i) {
        scrollBy(340);
        UiDriver::advance(3);
    }
    int sprites = 0;
    for (const auto& [row, entry] : DLAnimElemMgr::sharedInst()->animationElems()) {
        const auto& container = entry.at("container");
        ASSERT_TRUE(container);
        for (const auto& sprite : container->subviews()) {
            SCOPED_TRACE("row " + row);
            const float half = sprite->bounds().width() / 2;
            EXPECT_GE(sprite->center().x - half, 0);
            EXPECT_LE(sprite->center().x + half, 320);
            ++sprites;
        }
    }
    EXPECT_EQ(sprites, 21);  // rows 0 to 9
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, SelfScrollTest,
                         ::testing::Values(std::pair{568.0f, 1664.0f}, std::pair{480.0f, 1752.0f}));

TEST_F(LaunchGuideTest, SkipClosesFromAnyRowAndAReopenedGuideAnimatesAfresh) {
    show();
    auto skip = guide->skipButton();
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->superview(), window);  // stays put while the guide scrolls
    EXPECT_EQ(skip->frame(), (Rect{266, 23, 50, 30}));
    scrollBy(20);
    scrollBy(560);
    EXPECT_TRUE(cell(1)->isAnimated());
    auto firstContainer = cell(1)->animContainerView();
    UiDriver::advance(2);

    UiDriver::tap(*skip);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(sounds, std::vector<std::string>{"sfx_success"});
    EXPECT_EQ(skip->superview(), nullptr);
    EXPECT_EQ(guide->updateTimer(), nullptr);
    EXPECT_TRUE(DLAnimElemMgr::sharedInst()->animationElems().empty());
    EXPECT_EQ(DLImageCacheMgr::sharedInst()->cache(), nullptr);

    // Shown again: nothing animated until the first drag, then every row in range afresh.
    show();
    scrollBy(20);
    EXPECT_TRUE(cell(0)->isAnimated());
    auto sprites = cell(0)->animContainerView()->subviews();
    EXPECT_FLOAT_EQ(scaleOf(*sprites[2]), 0);  // starting over, not at the end state
    scrollBy(560);
    EXPECT_TRUE(cell(1)->isAnimated());
    EXPECT_NE(cell(1)->animContainerView(), firstContainer);
}

TEST_F(LaunchGuideTest, StoreAndPictureCache) {
    auto store = DLAnimElemMgr::sharedInst();
    auto c = DLAnimContainerView::create({});
    store->animationElems()["3"] = {{"container", c}};
    // The entry of a row shows only once the store holds more entries than the row number.
    EXPECT_FALSE(store->animationContainerIn(3));
    for (const char* k : {"0", "1", "2"}) store->animationElems()[k] = {};
    ASSERT_TRUE(store->animationContainerIn(3));
    EXPECT_EQ(store->animationContainerIn(3)->at("container"), c);
    EXPECT_FALSE(store->animationContainerIn(5));
    EXPECT_FALSE(store->animationContainerIn(-1));

    auto cache = DLImageCacheMgr::sharedInst();
    auto a = cache->imageNamed("Section_0_0.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), (Size{60, 40}));
    EXPECT_EQ(cache->imageNamed("Section_0_0.png"), a);
    EXPECT_EQ(cache->cache()->cachedCount(), 1u);
    EXPECT_EQ(cache->imageNamed("no_such_picture.png"), nullptr);
    EXPECT_NE(cache->inm("s_1.png").find("s_1"), std::string::npos);
    cache->clearMem();
    EXPECT_EQ(cache->cache(), nullptr);
}

// The skip button has its picture and no background: wherever the pages scroll under it, each
// pixel of its frame is the page with the picture laid over it, and the page as it is where
// the picture leaves it clear.
TEST_F(LaunchGuideTest, TheSkipButtonHidesNothingButItsPicture) {
    show();
    auto skip = guide->skipButton();
    ASSERT_TRUE(skip);
    // The picture alone, as the button's frame holds it.
    auto alone = ImageView::create({0, 0, 50, 30});
    alone->setImage(Image::named("skip_normal"));
    const PixelBuffer picture = render::renderView(*alone, 2);
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 60);
    const int x0 = 2 * 266, y0 = 2 * 23;
    int pagesUnder = 0, clearShowingPage = 0, mostUnder = 0;
    PixelBuffer mostShown;  // left in the test output for a person to look at
    for (float offset = 0; offset <= 2212 - 568; offset += 48) {
        SCOPED_TRACE(offset);
        table->setContentOffset({0, offset});
        UiDriver::advance(0.1);
        const PixelBuffer shown = render::renderScreen(2);
        skip->setHidden(true);
        const PixelBuffer page = render::renderScreen(2);
        skip->setHidden(false);
        int under = 0, wrong = 0;
        const std::uint32_t orange = page.argb[static_cast<std::size_t>(y0) * page.width + x0 - 4];
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y0 + y) * page.width + static_cast<std::size_t>(x0 + x);
                const std::uint32_t p = picture.argb[static_cast<std::size_t>(y) * picture.width + x];
                const std::uint32_t pa = p >> 24;
                if (page.argb[at] != orange) {
                    ++under;
                    if (pa == 0) ++clearShowingPage;
                }
                // The picture over the page, premultiplied, channel by channel.
                for (int shift = 0; shift < 32; shift += 8) {
                    const int under = static_cast<int>((page.argb[at] >> shift) & 0xff);
                    const int over = static_cast<int>((p >> shift) & 0xff);
                    const int expected = over + (under * (255 - static_cast<int>(pa)) + 127) / 255;
                    if (std::abs(static_cast<int>((shown.argb[at] >> shift) & 0xff) - expected) > 2) {
                        ++wrong;
                        break;
                    }
                }
            }
        EXPECT_EQ(wrong, 0);
        if (under > 0) ++pagesUnder;
        if (under > mostUnder) {
            mostUnder = under;
            mostShown = shown;
        }
    }
    if (mostUnder > 0) {
        EXPECT_TRUE(render::writePng(mostShown, tuka::test::outputDir() + "/guide-skip-over-a-page.png"));
    }
    // The pages did pass under it, also where its round corners leave the frame clear.
    EXPECT_GE(pagesUnder, 3);
    EXPECT_GT(clearShowingPage, 0);
}

// docs/example-guide.png (with TUKA_DOCS_DIR set): the first row with its sprites popped in.
TEST_F(LaunchGuideTest, RendersTheFirstRow) {
    show();
    scrollBy(20);
    UiDriver::advance(2);
    UiDriver::dragScrollView(*table, {0, 20});
    UiDriver::advance(1);
    ASSERT_EQ(table->contentOffset().y, 0);
    PixelBuffer px = render::renderScreen(2);
    ASSERT_EQ(px.height, 1136);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    file::makeDirectories(dir);
    std::string path = dir + "/example-guide.png";
    ASSERT_TRUE(render::writePng(px, path));
    EXPECT_GT(file::size(path).value_or(0), 10000u);
}

// Scrolled so that "按住说话" would run through the clock: the pages end under a strip as high
// as the status bar, which stays the guide's plain orange beside the bar's texts, and show right
// below it; the pages still take drags that start there (docs/example-guide-scrolled.png with
// TUKA_DOCS_DIR set).
TEST_F(LaunchGuideTest, ThePagesEndBelowTheStatusBar) {
    show();
    auto band = guide->topBand();
    ASSERT_TRUE(band);
    EXPECT_EQ(band->frame(), (Rect{0, 0, 320, 20}));
    table->setContentOffset({0, kTops[1] + 62});
    UiDriver::advance(0.5);
    const PixelBuffer px = render::renderScreen(2);
    const std::uint32_t orange = px.argb[static_cast<std::size_t>(40) * px.width + 300];
    auto others = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = 2 * y0; y < 2 * y1; ++y)
            for (int x = 2 * x0; x < 2 * x1; ++x)
                if (px.argb[static_cast<std::size_t>(y) * px.width + x] != orange) ++n;
        return n;
    };
    // Between the carrier and the clock, where "说话" would be; then the second line below.
    EXPECT_EQ(others(60, 120, 1, 19), 0);
    EXPECT_GT(others(16, 100, 21, 40), 0);
    bool inTable = false;
    for (auto v = TouchDispatcher::shared().viewAt({100, 30}); v && !inTable; v = v->superview()) inTable = v == table;
    EXPECT_TRUE(inTable);

    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : PlatformTest::root();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writePng(px, dir + "/example-guide-scrolled.png"));

    guide->skipGuide();
    EXPECT_FALSE(band->superview());
}

}  // namespace
