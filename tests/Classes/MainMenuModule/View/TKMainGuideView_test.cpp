/*
 * Tests the two-step guide card. It starts on step 1, showing the record guide, with the slide
 * guide parked at x 250, just past the card's right edge. A tap on the 我知道了 button slides step 2
 * in, and the next tap calls the delegate's guideFinish. The second test puts the card on step 2
 * among several common views and writes the rendered screen to a PNG for the docs.
 */
#include "Classes/MainMenuModule/View/TKMainGuideView.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/TuKaKit/CommonView/DLStarRatingControl.h"
#include "Classes/TuKaKit/CommonView/TKGuideScrollView.h"
#include "Classes/TuKaKit/CommonView/TKSwitch.h"
#include "Classes/TuKaKit/CommonView/UIPlaceHolderTextView.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// Counts guideFinish calls, so the test can check that the second confirm tap finishes exactly
// once.
class Finisher : public MainGuideViewDelegate {
public:
    void guideFinish() override { ++finished; }
    int finished = 0;
};

class MainGuideTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        // The card is 250 wide, so the expected confirm button frame leaves 30 on each side: 30 +
        // 190 + 30 = 250.
        card = TKMainGuideView::create({35, 0, 250, 327});
        window->addSubview(card);
        UiDriver::layout();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TKMainGuideView> card;
};

TEST_F(MainGuideTest, TwoStepsThenFinish) {
    auto finisher = std::make_shared<Finisher>();
    card->setDelegate(finisher);
    EXPECT_EQ(card->guideStep(), 1);
    EXPECT_EQ(card->comfirmButton()->frame(), (Rect{30, 267, 190, 40}));
    EXPECT_EQ(card->recordGuideView()->titleLabel()->text(), "我在哪, 要去哪");
    EXPECT_EQ(card->slideGuideView()->frame().x(), 250);
    // The card sits at screen x 35, so its right edge is 285; the slide guide's title must not be
    // visible inside the card.
    EXPECT_FALSE(UiDriver::isShown(*card->slideGuideView()->titleLabel()) &&
                 UiDriver::screenFrame(*card->slideGuideView()).x() < 285);

    // Two quick presses: the first slides step 2 in, the second finishes.
    ASSERT_TRUE(UiDriver::tapText("我知道了"));
    EXPECT_EQ(card->guideStep(), 2);
    // A maxX of 0 means the record guide has been pushed fully off the card's left edge while the
    // slide guide takes x 0.
    EXPECT_EQ(card->recordGuideView()->frame().maxX(), 0);
    EXPECT_EQ(card->slideGuideView()->frame().x(), 0);
    EXPECT_FLOAT_EQ(card->slideView()->handImageView()->alpha(), 0);  // the lesson starts after the slide
    // The second tap comes 0.2 s in, before the hand has faded in; 0.3 s more brings its alpha to
    // 1.
    UiDriver::advance(0.2);
    ASSERT_TRUE(UiDriver::tapText("我知道了"));
    EXPECT_EQ(finisher->finished, 1);
    UiDriver::advance(0.3);
    EXPECT_FLOAT_EQ(card->slideView()->handImageView()->alpha(), 1);

    // A delegate without its own guideFinish: nothing happens.
    auto silent = std::make_shared<MainGuideViewDelegate>();
    card->setDelegate(silent);
    UiDriver::tapText("我知道了");
    EXPECT_EQ(finisher->finished, 1);
}

// docs/example-common-views.png (with TUKA_DOCS_DIR set): the guide card on its second step
// over a dark backdrop, with a star row, a switch, a hint text view and the tips strip.
TEST_F(MainGuideTest, RendersTheCommonViews) {
    auto backdrop = View::create({0, 0, 320, 568});
    backdrop->setBackgroundColor(Color::rgb(0, 0, 0, 0.6f));
    // Index 0 puts the backdrop behind the card and every view added later.
    window->insertSubview(backdrop, 0);
    card->setFrame({35, 40, 250, 327});
    // Calling comfirmClicked directly reaches step 2 without a tap; the 1.4 s advance lets the
    // slide and the hand animation settle before rendering.
    card->comfirmClicked();
    UiDriver::advance(1.4);
    auto stars = DLStarRatingControl::create({55, 370, 210, 40}, 5, true);
    stars->setRating(3.5f);
    window->addSubview(stars);
    auto sw = TKSwitch::create({20, 420, 70, 32});
    sw->setOn(true, false);
    window->addSubview(sw);
    auto text = UIPlaceHolderTextView::create({100, 416, 200, 40});
    text->setPlaceholder("请输入其他原因");
    window->addSubview(text);
    auto strip = TKGuideScrollView::create({0, 470, 320, 55}, {"按住说出目的地, 司机马上接单", "滑向回家或上班, 一键叫车"});
    window->addSubview(strip);
    PixelBuffer px = render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // Falls back to the test's root() when TUKA_DOCS_DIR is unset or empty.
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    std::string path = dir + "/example-common-views.png";
    ASSERT_TRUE(render::writePng(px, path));
    // value_or(0) makes a missing file fail, and the 10000-byte floor rejects a nearly empty
    // image.
    EXPECT_GT(file::size(path).value_or(0), 10000u);
}

}  // namespace
