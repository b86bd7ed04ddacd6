/*
 * Checks TKAlertView, a modal box shown one at a time in its own dimming window. The tests cover
 * card and button geometry by message length, button count and type, and the window's release.
 * They also cover dropping a second show while one is up, and which delegate callback hears each
 * button index. Further tests cover whether the delegate's answer closes the box, the Escape key,
 * artwork per type and the canned error messages. The AlertBox fixture captures played sounds
 * through TKSoundHook, and its helpers reach the card's buttons, labels and picture through
 * TKAlertView::current(). The last test renders an example screen to a PNG, drawing shapes where
 * artwork is missing.
 */
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/device/LocationSimulator.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "support/UiDriver.h"

using plat::Rect;
using tuka::test::UiDriver;

namespace {

// Records every answer it gives; answers with `answer` (nullopt: it does not answer).
class Recorder : public TKAlertViewDelegate {
public:
    struct Call {
        int tag, index;
        bool preferred;
        bool operator==(const Call&) const = default;
    };
    // When preferred is false this returns nullopt, so the box falls back to
    // alertViewClickedIndex; the short-form check relies on that.
    std::optional<bool> alertView(TKAlertView& box, int index) override {
        if (!preferred) return std::nullopt;
        calls.push_back({box.tag(), index, true});
        return answer;
    }
    // Tag -1 and preferred false let a test tell a short-form call from a long-form one.
    std::optional<bool> alertViewClickedIndex(int index) override {
        calls.push_back({-1, index, false});
        return answer;
    }
    // An answer of false keeps the box open after a further button; the cancel button closes it
    // whatever is answered.
    std::optional<bool> answer = true;
    bool preferred = true;
    std::vector<Call> calls;
};


// Artwork for the example picture: the real file where the artwork exists, otherwise a plain
// shape in the colours of the screens, so that no placeholder name runs through the texts.
void useArtworkOrStandIns(const std::string& dir) {
    // The real resources path is read first so artwork can be copied from it; the bundle is
    // pointed at dir only at the end.
    const std::string real = plat::Bundle::main().resourcesPath();
    plat::file::makeDirectories(dir + "/images");
    plat::file::copy(real + "/images.tsv", dir + "/images.tsv");
    struct Shape {
        const char* name;
        int w, h;  // points
        std::uint32_t argb;
        float radius;  // corner radius in points; a negative one draws a star
    };
    const Shape shapes[] = {
        {"mainmenu_navbar_bg", 320, 44, 0xfffbfbfb, 0},
        {"mainmenu_bottom_tab", 320, 49, 0xfffbfbfb, 0},
        {"vertical_devide_line", 1, 41, 0xffd6d6d6, 0},
        {"mainmenu_navbar_devide_line", 1, 41, 0xffd6d6d6, 0},
        {"tip_line", 21, 8, 0xffff7f01, 0},
        {"alt_redstar", 56, 56, 0xffff7f01, -1},
        {"common_button_normal", 20, 41, 0xffff7f01, 5},
        {"common_button_press", 20, 41, 0xffd96a00, 5},
        {"gray_button_normal", 20, 41, 0xfffdfdfd, 5},
        {"gray_button_pressed", 20, 41, 0xffdadada, 5},
    };
    for (const Shape& s : shapes) {
        const std::string name = std::string("/images/") + s.name + "@2x.png";
        // Either the @2x or the plain file counts as real artwork, and both are then copied rather
        // than drawn.
        if (plat::file::exists(real + name) || plat::file::exists(real + "/images/" + s.name + ".png")) {
            plat::file::copy(real + name, dir + name);
            plat::file::copy(real + "/images/" + s.name + ".png", dir + "/images/" + s.name + ".png");
            continue;
        }
        plat::PixelBuffer px;
        // Drawn at twice the point size to match the @2x name, so a 20 by 41 button becomes 40 by
        // 82 pixels, transparent to start.
        px.width = s.w * 2;
        px.height = s.h * 2;
        px.argb.assign(static_cast<std::size_t>(px.width) * px.height, 0);
        const float r = s.radius * 2;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x) {
                // Each pixel is tested at its centre, so x 0 samples at 0.5.
                const float cx = x + 0.5f, cy = y + 0.5f;
                bool inside = true;
                if (r < 0) {
                    // A five-pointed star: inside when a ray to the right crosses its outline oddly.
                    const float pi = 3.14159265f, c = px.width / 2.0f, outer = c * 0.95f, inner = outer * 0.4f;
                    float vx[10], vy[10];
                    // Ten vertices alternate outer and inner, starting straight up at -pi/2 and
                    // stepping pi/5.
                    for (int k = 0; k < 10; ++k) {
                        const float a = -pi / 2 + static_cast<float>(k) * pi / 5, rr = k % 2 ? inner : outer;
                        vx[k] = c + rr * std::cos(a);
                        vy[k] = c + rr * std::sin(a);
                    }
                    inside = false;
                    // j trails k, so each edge is tested once, including the closing edge from
                    // vertex 9 back to 0.
                    for (int k = 0, j = 9; k < 10; j = k++)
                        if ((vy[k] > cy) != (vy[j] > cy) &&
                            cx < (vx[j] - vx[k]) * (cy - vy[k]) / (vy[j] - vy[k]) + vx[k])
                            inside = !inside;
                } else if (r > 0) {
                    // Rounded ends on the left and right (the middle column is what stretches).
                    const float ex = cx < r ? r - cx : (cx > px.width - r ? cx - (px.width - r) : 0);
                    const float ey = cy < r ? r - cy : (cy > px.height - r ? cy - (px.height - r) : 0);
                    inside = ex * ex + ey * ey <= r * r;
                }
                if (inside) px.argb[static_cast<std::size_t>(y) * px.width + x] = s.argb;
            }
        plat::render::writePng(px, dir + name);
    }
    // Switching the bundle and reloading the manifest only after every file is written lets later
    // Image lookups see the new files.
    plat::Bundle::main().setResourcesPath(dir);
    plat::Image::reloadManifest();
}

class AlertBox : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        main_ = plat::Window::create();
        main_->makeKeyAndVisible();
        // Every sound the box plays goes into sounds_ instead of being played; TearDown puts back
        // an empty player.
        TKSoundHook::setPlayer([this](const std::string& name) { sounds_.push_back(name); });
    }
    void TearDown() override {
        // Closing any box keeps it from causing the next test's show to be dropped.
        closeAny();
        TKSoundHook::setPlayer({});
        UiTest::TearDown();
    }
    static void closeAny() {
        // A throwaway button is passed so the box closes as its own cancel button would close it.
        if (auto box = TKAlertView::current()) box->cancelClicked(*plat::Button::create());
    }
    static std::shared_ptr<plat::View> card() {
        auto box = TKAlertView::current();
        // Yields nullptr when no box is up or the box has no subviews.
        return box && !box->subviews().empty() ? box->subviews().front() : nullptr;
    }
    template <typename T>
    static std::vector<std::shared_ptr<T>> cardViews() {
        std::vector<std::shared_ptr<T>> out;
        if (auto c = card())
            for (auto& v : c->subviews())
                if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
        return out;
    }
    static std::shared_ptr<plat::Button> button(int tag) {
        for (auto& b : cardViews<plat::Button>())
            if (b->tag() == tag) return b;
        return nullptr;
    }
    static std::shared_ptr<plat::Label> labelWith(const std::string& text) {
        for (auto& l : cardViews<plat::Label>())
            if (l->displayedText() == text) return l;
        return nullptr;
    }
    static std::shared_ptr<plat::ImageView> picture() {
        // The picture is matched by its fixed frame, a 56-point square centred at x 140 on the
        // 280-wide card.
        for (auto& i : cardViews<plat::ImageView>())
            if (i->frame() == Rect(112, 33, 56, 56)) return i;
        return nullptr;
    }
    static std::string repeat(const std::string& unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += unit;
        return s;
    }

    std::shared_ptr<plat::Window> main_;
    std::vector<std::string> sounds_;
};

// Message lengths count UTF-16 units; one to three further buttons; an empty cancel title
// reads "确定".
TEST_F(AlertBox, GeometryByMessageLengthAndButtonCount) {
    struct Row {
        const char* what;
        std::optional<std::string> title, message;
        std::vector<std::string> others;
        int type;
        std::string cancel;
        float height;
        std::optional<Rect> messageFrame;
        Rect cancelFrame;
        std::string cancelTitle;
        std::vector<Rect> otherFrames;
    };
    const std::string han = "车";
    // A non-blank title moves the message from y 99 to 124. Two or more further buttons stack at x
    // 45, 190 wide and 57 apart, with cancel below them.
    const std::vector<Row> rows = {
        {"14 units, cancel only", "", repeat(han, 14), {}, 1, "", 220, Rect(20, 99, 240, 30),
         Rect(90, 154, 100, 41), "确定", {}},
        {"15 units (an emoji counts 2), one further button", std::nullopt, repeat(han, 13) + "😀",
         {"去设置"}, 2, "取消", 245, Rect(18, 99, 244, 60), Rect(150, 179, 100, 41), "取消",
         {Rect(30, 179, 100, 41)}},
        {"31 units under a title", "提示", repeat(han, 31), {}, 1, "知道了", 265, Rect(20, 124, 240, 80),
         Rect(90, 199, 100, 41), "知道了", {}},
        {"a blank title moves nothing", " \t ", "定位失败", {}, 1, "确定", 220, Rect(20, 99, 240, 30),
         Rect(90, 154, 100, 41), "确定", {}},
        {"two further buttons form a column", "", repeat(han, 14), {"马上设置", "下次再说"}, 5, "不再提示", 329,
         Rect(20, 99, 240, 30), Rect(45, 258, 190, 41), "不再提示",
         {Rect(45, 144, 190, 41), Rect(45, 201, 190, 41)}},
        {"three further buttons, no message", "", std::nullopt, {"一", "二", "三"}, 1, "取消", 351, std::nullopt,
         Rect(45, 280, 190, 41), "取消", {Rect(45, 109, 190, 41), Rect(45, 166, 190, 41), Rect(45, 223, 190, 41)}},
        {"type 7 alone: one wide button", "新功能", "快来试试吧", {}, 7, "好的", 220, Rect(20, 124, 240, 30),
         Rect(40, 154, 200, 41), "好的", {}},
        {"type 7 beside a further button keeps both on the card", "", "快来试试吧", {"去看看"}, 7, "好的", 220,
         Rect(20, 99, 240, 30), Rect(150, 154, 100, 41), "好的", {Rect(30, 154, 100, 41)}},
    };
    // Each row is closed at the end so the next row's show is not dropped.
    for (const auto& r : rows) {
        auto delegate = std::make_shared<Recorder>();
        ASSERT_TRUE(TKAlertView::showWithTitle(r.title, r.message, delegate, r.type, r.cancel, r.others)) << r.what;
        auto c = card();
        ASSERT_NE(c, nullptr);
        // The card is 280 wide at x 20 and centred on y 274, half the box's 548 height, so a
        // 220-high card starts at y 164.
        EXPECT_EQ(c->frame(), Rect(20, 274 - r.height / 2, 280, r.height)) << r.what;
        if (r.messageFrame) {
            auto m = labelWith(*r.message);
            ASSERT_NE(m, nullptr) << r.what;
            EXPECT_EQ(m->frame(), *r.messageFrame) << r.what;
        }
        auto cancel = button(0);
        ASSERT_NE(cancel, nullptr) << r.what;
        EXPECT_EQ(cancel->frame(), r.cancelFrame) << r.what;
        EXPECT_EQ(cancel->displayedText(), r.cancelTitle) << r.what;
        for (std::size_t i = 0; i < r.otherFrames.size(); ++i) {
            auto b = button(static_cast<int>(i) + 1);
            ASSERT_NE(b, nullptr) << r.what << " " << i;
            EXPECT_EQ(b->frame(), r.otherFrames[i]) << r.what << " " << i;
            EXPECT_EQ(b->displayedText(), r.others[i]) << r.what;
        }
        // One button per further title plus the cancel, so an extra or missing button fails here.
        EXPECT_EQ(cardViews<plat::Button>().size(), r.otherFrames.size() + 1) << r.what;
        closeAny();
    }
}

TEST_F(AlertBox, ItsOwnWindowDimsTheScreen) {
    ASSERT_TRUE(TKAlertView::showWithTitle("", "请稍等", {}, "确定", ""));  // an empty further title: no button
    auto box = TKAlertView::current();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(TKAlertView::isShow());
    // The box window covers the screen below the 20-point strip at the top.
    EXPECT_EQ(box->frame(), Rect(0, 20, 320, 548));
    EXPECT_EQ(box->windowLevel(), plat::Window::LevelAlert);
    EXPECT_TRUE(box->isKeyWindow());
    EXPECT_EQ(plat::Application::shared().windows().back(), box);
    EXPECT_EQ(box->backgroundColor(), plat::Color::black().withAlpha(0.5f));
    EXPECT_EQ(cardViews<plat::Button>().size(), 1u);
    auto c = card();
    EXPECT_EQ(c->layer().cornerRadius(), 9);
    EXPECT_TRUE(c->clipsToBounds());
    EXPECT_EQ(c->backgroundColor(), plat::Color::rgb(232, 231, 230));

    // Closed: off the screen at once, released once the touch has run its course.
    std::weak_ptr<TKAlertView> weak = box;
    box.reset();
    UiDriver::tapText("确定");  // the dimming transition takes no touches
    EXPECT_TRUE(TKAlertView::isShow());
    // After 0.2 s the transition is over and the second tap lands.
    UiDriver::advance(0.2);
    ASSERT_TRUE(UiDriver::tapText("确定"));
    EXPECT_FALSE(TKAlertView::isShow());
    EXPECT_EQ(plat::Application::shared().windows().size(), 1u);
    UiDriver::runUntilIdle();
    EXPECT_TRUE(weak.expired());
    // Only the tap that landed played the click.
    EXPECT_EQ(sounds_, std::vector<std::string>{"sfx_click"});
}

TEST_F(AlertBox, AShowWhileShowingIsDroppedAndTheFirstBoxKeepsItsTag) {
    auto rating = std::make_shared<Recorder>();
    auto network = std::make_shared<Recorder>();
    ASSERT_TRUE(TKAlertView::showWithTitle("", "请给我们更多动力\n让我们更加努力", rating, 4, "不再提示",
                                           std::vector<std::string>{"给途卡好评", "下次再评"}));
    // setUniqueTag applies to the box shown last.
    TKAlertView::setUniqueTag(4);
    auto first = TKAlertView::current();

    // The second show returns false, and its setUniqueTag(6) leaves the first box's tag at 4.
    EXPECT_FALSE(TKAlertView::showWithTitle("", "服务器很忙!请稍等片刻~~[502]", network, "我知道了", std::nullopt));
    TKAlertView::setUniqueTag(6);
    EXPECT_EQ(TKAlertView::current(), first);
    EXPECT_EQ(first->tag(), 4);
    EXPECT_EQ(TKAlertView::storedType(), 4);
    EXPECT_EQ(UiDriver::findByText("我知道了"), nullptr);

    UiDriver::advance(0.2);
    ASSERT_TRUE(UiDriver::tapText("下次再评"));
    // 下次再评 is the second further button, so its index is 2; cancel is 0.
    EXPECT_EQ(rating->calls, (std::vector<Recorder::Call>{{4, 2, true}}));
    EXPECT_TRUE(network->calls.empty());
    EXPECT_FALSE(TKAlertView::isShow());

    // Once it has closed, the next show and its tag go through.
    ASSERT_TRUE(TKAlertView::showWithTitle("", "系统忙碌中[404]", network, "我知道了", std::nullopt));
    TKAlertView::setUniqueTag(6);
    EXPECT_EQ(TKAlertView::current()->tag(), 6);
}

TEST_F(AlertBox, DelegateHearsButtonIndexesAndDecidesForFurtherButtons) {
    auto d = std::make_shared<Recorder>();
    d->answer = false;
    ASSERT_TRUE(TKAlertView::showWithTitle("", "设置常用地址，从此即刻叫车", d, 5, "不再提示",
                                           std::vector<std::string>{"马上设置", "下次再说"}));
    TKAlertView::setUniqueTag(5);
    UiDriver::advance(0.2);
    // With answer false, each further button is reported but the box stays up.
    ASSERT_TRUE(UiDriver::tapText("马上设置"));
    ASSERT_TRUE(UiDriver::tapText("下次再说"));
    EXPECT_TRUE(TKAlertView::isShow());  // NO keeps it open
    ASSERT_TRUE(UiDriver::tapText("不再提示"));
    EXPECT_FALSE(TKAlertView::isShow());  // cancel closes whatever is answered
    // Further indexes 1 and 2 come first, then cancel at 0, all under tag 5 and each with one
    // click sound.
    EXPECT_EQ(d->calls, (std::vector<Recorder::Call>{{5, 1, true}, {5, 2, true}, {5, 0, true}}));
    EXPECT_EQ(sounds_, (std::vector<std::string>{"sfx_click", "sfx_click", "sfx_click"}));

    // A delegate with only the short form hears the same indexes.
    auto shortForm = std::make_shared<Recorder>();
    shortForm->preferred = false;
    ASSERT_TRUE(TKAlertView::showWithTitle("", "去评价", shortForm, "取消", "好"));
    UiDriver::advance(0.2);
    ASSERT_TRUE(UiDriver::tapText("好"));
    EXPECT_EQ(shortForm->calls, (std::vector<Recorder::Call>{{-1, 1, false}}));
    EXPECT_FALSE(TKAlertView::isShow());

    // A delegate that answers neither, or one that is gone, lets a further button close the box.
    auto silent = std::make_shared<TKAlertViewDelegate>();
    ASSERT_TRUE(TKAlertView::showWithTitle("", "无人应答", silent, "取消", "好"));
    UiDriver::advance(0.2);
    ASSERT_TRUE(UiDriver::tapText("好"));
    EXPECT_FALSE(TKAlertView::isShow());
    auto gone = std::make_shared<Recorder>();
    gone->answer = false;
    ASSERT_TRUE(TKAlertView::showWithTitle("", "已离开", gone, "取消", "好"));
    UiDriver::advance(0.2);
    // Dropping the only strong reference before the tap leaves the box's weak delegate empty, so
    // the tap closes it with nobody told.
    gone.reset();
    ASSERT_TRUE(UiDriver::tapText("好"));
    EXPECT_FALSE(TKAlertView::isShow());
}

// Escape presses the button its caller names as the way back, and nothing when none is named:
// a box that tells nobody only closes, so its cancel button is pressed; a box that tells its
// caller stays up until the caller names one (its cancel button may be the go-ahead).
TEST_F(AlertBox, EscapePressesOnlyTheButtonNamedAsTheWayBack) {
    struct Case {
        const char* what;
        bool withDelegate;
        std::vector<std::string> others;
        std::optional<int> named;
        std::optional<int> pressed;  // nullopt: the box stays up, nobody hears anything
    } cases[] = {
        {"nobody told", false, {"好"}, std::nullopt, 0},
        {"a caller, nothing named", true, {"联系司机"}, std::nullopt, std::nullopt},
        {"a caller naming the cancel button", true, {"确定取消"}, 0, 0},
        {"a caller naming a further button", true, {"给途卡好评", "下次再评"}, 2, 2},
        {"a caller naming no button there is", true, {"好"}, 5, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = std::make_shared<Recorder>();
        std::weak_ptr<TKAlertViewDelegate> delegate;
        // Left empty when there is no delegate, so this box tells nobody.
        if (c.withDelegate) delegate = d;
        ASSERT_TRUE(TKAlertView::showWithTitle("", "与司机联系了？", delegate, 2, "已经联系", c.others));
        TKAlertView::setUniqueTag(9);
        // setEscapeIndex goes to the box just shown; index 5 names no button on a box with one
        // further button.
        if (c.named) TKAlertView::setEscapeIndex(*c.named);
        UiDriver::advance(0.2);
        // pressEscape reports whether a button was pressed, which must match whether the case
        // expects one.
        EXPECT_EQ(UiDriver::pressEscape(), c.pressed.has_value());
        EXPECT_EQ(TKAlertView::isShow(), !c.pressed);
        if (c.pressed && c.withDelegate) {
            EXPECT_EQ(d->calls, (std::vector<Recorder::Call>{{9, *c.pressed, true}}));
        } else {
            EXPECT_TRUE(d->calls.empty());
        }
        // A box still up is closed by its cancel title so the next case's show is not dropped.
        if (TKAlertView::isShow()) {
            EXPECT_TRUE(UiDriver::tapText("已经联系"));
        }
        UiDriver::advance(0.2);
    }
    // A dropped show names nothing on the box that is up.
    ASSERT_TRUE(TKAlertView::showWithTitle("", "一", std::make_shared<Recorder>(), "取消", "好"));
    EXPECT_FALSE(TKAlertView::showWithTitle("", "二", {}, "取消", "好"));
    // The second show was dropped, so this index does not reach the first box and Escape presses
    // nothing.
    TKAlertView::setEscapeIndex(1);
    EXPECT_FALSE(UiDriver::pressEscape());
    EXPECT_TRUE(UiDriver::tapText("取消"));
}

TEST_F(AlertBox, PictureAndButtonLookByType) {
    struct Case {
        int type;
        const char* picture;
        int stored;
    };
    // Types 1, 2 and 9 share alt_style1 and store 2; types 4, 5 and 7 keep their own picture and
    // store their own number.
    for (const Case c : {Case{1, "alt_style1", 2}, Case{2, "alt_style1", 2}, Case{4, "alt_redstar", 4},
                         Case{5, "alt_setupcommaddr", 5}, Case{7, "alt_face", 7}, Case{9, "alt_style1", 2}}) {
        ASSERT_TRUE(TKAlertView::showWithTitle("", "看图", {}, c.type, "确定", std::string("好")));
        ASSERT_NE(picture(), nullptr);
        EXPECT_EQ(UiDriver::imageName(picture()->image()), c.picture) << c.type;
        EXPECT_EQ(TKAlertView::storedType(), c.stored);
        auto cancel = button(0);
        // Only type 7 gives the cancel button common_button_normal with white titles; the rest get
        // gray_button_normal with the 0xFF7F01 title colour.
        const bool wide = c.type == 7;
        EXPECT_EQ(UiDriver::imageName(cancel->backgroundImage(plat::control::Normal)),
                  wide ? "common_button_normal" : "gray_button_normal");
        EXPECT_EQ(cancel->titleColor(plat::control::Normal),
                  wide ? plat::Color::white() : plat::Color::rgb(0xFF, 0x7F, 0x01));
        // Stretched from half the width, the whole height.
        EXPECT_EQ(cancel->backgroundImage(plat::control::Normal)->capInsets(), (plat::EdgeInsets{0, 10, 0, 10}));
        EXPECT_EQ(UiDriver::imageName(button(1)->backgroundImage(plat::control::Highlighted)), "common_button_press");
        closeAny();
    }
    // After the last box closes, the stored type reads 0.
    EXPECT_EQ(TKAlertView::storedType(), 0);
}

TEST_F(AlertBox, StandardMessages) {
    struct Case {
        const char* what;
        std::function<void()> show;
        const char* message;
    };
    auto& sim = plat::LocationSimulator::shared();
    // Each canned message has no title, a 确定 cancel and no delegate. With services off, system 5.1
    // gets the settings path without 隐私, while 7.1 gets the path with it.
    const std::vector<Case> cases = {
        {"position unknown", [&] { sim.setServicesEnabled(true); TKAlertView::showGPSError(); },
         "似乎不知道您的位置，请稍等再试试看~"},
        {"services off before 6.0",
         [&] {
             sim.setServicesEnabled(false);
             plat::Device::current().setSystemVersion("5.1");
             TKAlertView::showGPSError();
         },
         "定位服务没有开启，请在“设置>定位服务”中允许途卡打车访问，以便打到最近的车～"},
        {"services off from 6.0",
         [&] {
             sim.setServicesEnabled(false);
             plat::Device::current().setSystemVersion("7.1");
             TKAlertView::showGPSError();
         },
         "定位服务没有开启，请在“设置>隐私>定位服务”中允许途卡打车访问，以便打到最近的车～"},
        {"out of service", [] { TKAlertView::showOutOfServiceError(); }, "不在服务范围内，途卡会努力开拓~"},
        {"empty result", [] { TKAlertView::showEmptyResultError(); }, "系统忙碌中"},
    };
    for (const auto& c : cases) {
        c.show();
        ASSERT_TRUE(TKAlertView::isShow()) << c.what;
        EXPECT_NE(labelWith(c.message), nullptr) << c.what;
        EXPECT_EQ(cardViews<plat::Label>().size(), 1u) << c.what;  // no title
        EXPECT_EQ(button(0)->displayedText(), "确定");
        EXPECT_EQ(TKAlertView::current()->delegate().lock(), nullptr);
        closeAny();
    }
    // Services are switched back on so later tests see them enabled.
    sim.setServicesEnabled(true);
}

// The rating offer over a home-like screen, written to docs/example-alert.png (with
// TUKA_DOCS_DIR set) so that a person can look at it.
TEST_F(AlertBox, ExampleRatingBoxOverAScreen) {
    // Kept so the end of the test can restore it after useArtworkOrStandIns points the bundle at
    // root()/resources.
    const std::string resources = plat::Bundle::main().resourcesPath();
    useArtworkOrStandIns(root() + "/resources");
    main_->setBackgroundColor(plat::Color::rgb(226, 230, 222));
    // A black 20-point strip sits above the 44-point navigation bar at y 20.
    auto strip = plat::View::create({0, 0, 320, 20});
    strip->setBackgroundColor(plat::Color::black());
    main_->addSubview(strip);
    auto bar = plat::ImageView::create({0, 20, 320, 44});
    bar->setImage(plat::Image::named("mainmenu_navbar_bg"));
    bar->setBackgroundColor(plat::Color::white());
    TKCommonView::setShadowForNavigaterBarView(*bar);
    main_->addSubview(bar);
    auto title = TKCommonView::createTitleLabel("途卡打车");
    title->setCenter({160, 22});
    bar->addSubview(title);
    bar->addSubview(TKCommonView::createDevideLine({60, 2}));

    // The bottom panel takes the last 49 points of the 568-point screen.
    auto panel = TKOrderBottomViewBase::create({0, 568 - 49, 320, 49});
    panel->setBackgroundColor(plat::Color::white());
    panel->addSubview(TKOrderBottomViewBase::createBottomMiddleGrayTitle("附近有", {20, 14, 50, 20}));
    auto count = TKOrderBottomViewBase::createBottomOringeTitle("", {68, 6, 44, 36}, 2, 2);
    count->setNumber(12, ZCWScrollNumView::kFromLast, 0);
    panel->addSubview(count);
    panel->addSubview(TKOrderBottomViewBase::createBottomMiddleGrayTitle("辆出租车", {114, 14, 80, 20}));
    panel->addVerticalDevideLine({210, 4}, 41);
    main_->addSubview(panel);

    ASSERT_TRUE(TKAlertView::showWithTitle("", "请给我们更多动力\n让我们更加努力", {}, 4, "不再提示",
                                           std::vector<std::string>{"给途卡好评", "下次再评"}));
    TKAlertView::setUniqueTag(4);
    // 0.3 s lets the box finish appearing before the screen is captured.
    UiDriver::advance(0.3);

    // Rendered at scale 2, so the 320 by 568 screen gives 640 by 1136 pixels.
    plat::PixelBuffer px = plat::render::renderScreen(2);
    ASSERT_EQ(px.width, 640);
    ASSERT_EQ(px.height, 1136);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // An unset or empty TUKA_DOCS_DIR falls back to root().
    std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    const std::string path = dir + "/example-alert.png";
    ASSERT_TRUE(plat::render::writePng(px, path));
    // The file must exceed 10000 bytes; a size that cannot be read counts as 0 and fails.
    EXPECT_GT(plat::file::size(path).value_or(0), 10000u);
    // The real resources path and manifest are restored so later tests load the real artwork.
    plat::Bundle::main().setResourcesPath(resources);
    plat::Image::reloadManifest();
}

}  // namespace
