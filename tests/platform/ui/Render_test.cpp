#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiTest;
using tuka::test::inkIn;

namespace {

std::shared_ptr<Label> label(Rect frame, std::string text, Font font, Color color,
                             TextAlignment align = TextAlignment::Center) {
    auto l = Label::create(frame);
    l->setText(std::move(text));
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(align);
    return l;
}

}  // namespace

class Render : public UiTest {};

// Builds a small screen (bar, labels, buttons, images, a card) and writes it to
// docs/example-screen.png (with TUKA_DOCS_DIR set), so that a person can look at it.
TEST_F(Render, ExampleScreenShowsChineseTextAndPlaceholders) {
    auto window = Window::create();
    window->setBackgroundColor(Color::rgb(238, 240, 240));
    window->makeKeyAndVisible();
    auto bar = ImageView::create({0, 20, 320, 44});
    bar->setImage(Image::named("mainmenu_navbar_bg"));
    bar->layer().setShadowOpacity(79 / 255.0f);
    bar->layer().setShadowOffset({0, 1});
    window->addSubview(bar);
    auto strip = View::create({0, 0, 320, 20});
    strip->setBackgroundColor(Color::black());
    window->addSubview(strip);
    auto title = label({95, 0, 130, 44}, "途卡打车", Font::boldSystem(20), Color::rgb(255, 127, 1));
    title->setShadowColor(Color::white().withAlpha(0.3f));
    title->setShadowOffset({1, 1});
    bar->addSubview(title);
    auto back = Button::create(ButtonType::Custom, {0, 0, 60, 44});
    back->setImage(Image::named("icon_back"));
    back->setImageEdgeInsets({11.5f, 23.5f, 11.5f, 23.5f});
    bar->addSubview(back);
    bar->setUserInteractionEnabled(true);

    auto card = View::create({20, 90, 280, 220});
    card->setBackgroundColor(Color::rgb(232, 231, 230));
    card->layer().setCornerRadius(9);
    card->setClipsToBounds(true);
    window->addSubview(card);
    auto line = ImageView::create({0, 0, 280, 8});
    line->setImage(Image::named("tip_line")->stretchable(10, 0));
    card->addSubview(line);
    auto picture = ImageView::create({112, 20, 56, 56});
    picture->setImage(Image::named("alt_redstar"));
    card->addSubview(picture);
    auto message = label({20, 84, 240, 60}, "请给我们更多动力\n让我们更加努力", Font::system(15), Color::white(139 / 255.0f, 1));
    message->setNumberOfLines(0);
    card->addSubview(message);
    auto ok = Button::create(ButtonType::Custom, {30, 160, 100, 41});
    ok->setTitle("给途卡好评");
    ok->setTitleColor(Color::white());
    ok->setBackgroundImage(Image::named("common_button_normal")->stretchable(10, 0));
    ok->setBackgroundColor(Color::rgb(255, 127, 1));
    ok->layer().setCornerRadius(4);
    card->addSubview(ok);
    auto cancel = Button::create(ButtonType::Custom, {150, 160, 100, 41});
    cancel->setTitle("不再提示");
    cancel->setTitleColor(Color::rgb(255, 127, 1));
    cancel->setBackgroundColor(Color::white());
    cancel->layer().setBorderWidth(1);
    cancel->layer().setBorderColor(Color::rgb(193, 193, 193));
    cancel->layer().setCornerRadius(4);
    card->addSubview(cancel);

    auto tip = label({20, 330, 280, 40}, "例:我在万达,要去机场", Font::boldSystem(13), Color::white());
    tip->setBackgroundColor(Color::black().withAlpha(0.7f));
    tip->layer().setCornerRadius(7);
    window->addSubview(tip);
    auto rotated = label({200, 400, 100, 30}, "还剩 5 秒", Font::system(14), Color::rgb(97, 97, 97));
    rotated->setTransform(AffineTransform::rotation(-0.2f));
    window->addSubview(rotated);
    auto faded = ImageView::withImage(Image::named("img_go_home_big"));
    faded->setFrame({40, 400, 55, 55});
    faded->setAlpha(0.5f);
    faded->layer().setCornerRadius(6);
    faded->setBackgroundColor(Color::rgb(46, 46, 46, 0.5f));
    window->addSubview(faded);
    auto bottom = label({0, 500, 320, 20}, "定位服务没有开启，请在“设置>隐私>定位服务”中允许途卡打车访问", Font::system(12),
                        Color::rgb(97, 97, 97));
    bottom->setLineBreakMode(LineBreakMode::TruncateTail);
    window->addSubview(bottom);

    PixelBuffer px = render::renderScreen(2);
    ASSERT_EQ(px.width, 640);
    ASSERT_EQ(px.height, 1136);
    // Text was drawn where the labels are: the glyphs leave ink.
    EXPECT_GT(inkIn(px, {100, 30, 120, 24}), 200);   // 途卡打车 in the bar
    EXPECT_GT(inkIn(px, {40, 180, 200, 50}), 200);   // the two-line message
    EXPECT_GT(inkIn(px, {40, 335, 240, 30}), 200);   // the white hint on black
    // Nothing was drawn where the window is bare.
    EXPECT_EQ(inkIn(px, {0, 470, 320, 25}), 0);

    // TUKA_DOCS_DIR=docs refreshes the example picture of the repository; otherwise the
    // picture stays inside the test's own sandbox.
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    std::string path = dir + "/example-screen.png";
    ASSERT_TRUE(render::writePng(px, path));
    EXPECT_GT(file::size(path).value_or(0), 10000u);
}

TEST_F(Render, SnapshotOfAViewIsAnImageOfItsSize) {
    auto v = View::create({0, 0, 50, 30});
    v->setBackgroundColor(Color::rgb(255, 0, 0));
    auto snap = render::snapshot(*v, 2);
    ASSERT_NE(snap, nullptr);
    EXPECT_EQ(snap->size(), (Size{50, 30}));
    EXPECT_EQ(snap->scale(), 2);
    EXPECT_EQ(snap->pixels()->argb[0], 0xffff0000u);
    auto hidden = View::create({0, 0, 10, 10});
    hidden->setBackgroundColor(Color::black());
    hidden->setHidden(true);
    EXPECT_EQ(render::renderView(*hidden, 1).argb[0], 0u);
}

// Caps that meet (a 4-pixel image with 2-pixel caps on each side) stretch the column where
// they meet across the middle instead of leaving it empty.
TEST_F(Render, CapsThatMeetStretchTheColumnBetweenThem) {
    PixelBuffer src;
    src.width = 4;
    src.height = 1;
    src.argb = {0xffff0000u, 0xffff0000u, 0xff0000ffu, 0xff0000ffu};  // red | blue
    auto image = Image::fromPixels(src, 1)->resizable({0, 2, 0, 2}, ImageResizingMode::Stretch);
    auto view = ImageView::create({0, 0, 40, 1});
    view->setImage(image);
    PixelBuffer px = render::renderView(*view, 1);
    ASSERT_EQ(px.width, 40);
    EXPECT_EQ(px.argb[0], 0xffff0000u);   // left cap
    EXPECT_EQ(px.argb[20], 0xff0000ffu);  // the middle: the first column of the right cap
    EXPECT_EQ(px.argb[39], 0xff0000ffu);  // right cap
}

// Where a stretched picture's pieces meet inside a pixel (a cap of 19.5 points, a button at
// x 59.5, drawn at scale 1), the pixel is covered once, not left partly see-through: no light
// line through a solid button.
TEST_F(Render, StretchedPiecesMeetWithoutASeam) {
    PixelBuffer solid;
    solid.width = 40;
    solid.height = 82;
    solid.argb.assign(40 * 82, 0xffff7f01u);
    const auto picture = Image::fromPixels(solid, 2);
    struct Case {
        const char* what;
        ImagePtr image;
        Rect frame;
    } cases[] = {
        {"left cap of half the width", picture->stretchable(10, 0), {59.5f, 0, 201, 41}},
        {"caps of half the height less one", picture->resizable({19.5f, 9, 19.5f, 9}, ImageResizingMode::Stretch),
         {10, 0.5f, 85, 44}},
    };
    for (const auto& c : cases) {
        auto back = View::create({0, 0, 320, 50});
        back->setBackgroundColor(Color::white());
        auto view = ImageView::create(c.frame);
        view->setImage(c.image);
        back->addSubview(view);
        PixelBuffer px = render::renderView(*back, 1);
        const int x0 = static_cast<int>(std::ceil(c.frame.x())), x1 = static_cast<int>(c.frame.maxX());
        const int y0 = static_cast<int>(std::ceil(c.frame.y())), y1 = static_cast<int>(c.frame.maxY());
        int light = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (px.argb[static_cast<std::size_t>(y * px.width + x)] != 0xffff7f01u) ++light;
        EXPECT_EQ(light, 0) << c.what;
    }
}

// The status bar's text is light where the key window's controller asks for it (its screen
// puts a dark strip under the bar), else in the application's style; over a bar where that text
// would vanish (white under light text, black under dark) the other colour is drawn.
TEST_F(Render, StatusBarTextFollowsTheStyleUnlessItWouldVanish) {
    class Controller : public ViewController {
    public:
        explicit Controller(int style) : style_(style) {}
        int preferredStatusBarStyle() const override { return style_; }

    private:
        int style_;
    };
    const Color grey = Color::rgb(128, 128, 128), orange = Color::rgb(255, 128, 0);
    struct Case {
        const char* name;
        std::optional<int> controllerStyle;
        int applicationStyle;
        Color backdrop;
        bool light;
    };
    const Case cases[] = {
        {"controller asks for light text", 1, 0, grey, true},
        {"controller's dark text wins over the application's", 0, 1, grey, false},
        {"no controller: the application's light text", std::nullopt, 1, grey, true},
        {"no controller, default style", std::nullopt, 0, grey, false},
        {"light text over an orange bar", 1, 1, orange, true},
        {"light text asked over a white bar", 1, 1, Color::white(), false},
        {"dark text asked over a black bar", 0, 0, Color::black(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application::shared().setStatusBarStyle(c.applicationStyle);
        auto window = Window::create();
        window->setBackgroundColor(c.backdrop);
        if (c.controllerStyle) window->setRootViewController(std::make_shared<Controller>(*c.controllerStyle));
        window->makeKeyAndVisible();
        PixelBuffer px = render::renderScreen(2);
        int white = 0, black = 0;  // near-white and near-black pixels where the clock is drawn
        for (int y = 6; y < 38; ++y)
            for (int x = 260; x < 380; ++x) {
                const std::uint32_t p = px.argb[static_cast<size_t>(y) * px.width + x];
                if ((p & 0xff) > 0xe0 && ((p >> 8) & 0xff) > 0xe0) ++white;
                if ((p & 0xff) < 0x20 && ((p >> 8) & 0xff) < 0x20 && ((p >> 16) & 0xff) < 0x20) ++black;
            }
        // Over a bar of the text's opposite colour only the text's own pixels can be counted.
        const Color& b = c.backdrop;
        const bool plainBar = !(b.red > 0.9f && b.green > 0.9f) && !(b.red < 0.1f && b.green < 0.1f);
        if (c.light) {
            EXPECT_GT(white, 50);
            if (plainBar) {
                EXPECT_EQ(black, 0);
            }
        } else {
            EXPECT_GT(black, 50);
            if (plainBar) {
                EXPECT_EQ(white, 0);
            }
        }
    }
}

// A spinner turns with the clock, and asks a display for redraws only while it shows.
TEST_F(Render, SpinnerTurnsWithTheClockWhileShown) {
    auto spinner = ActivityIndicator::create(ActivityIndicatorStyle::Gray);
    spinner->startAnimating();
    EXPECT_FALSE(ActivityIndicator::markSpinnersForRedraw()) << "not in a window";

    auto window = Window::create();
    window->setBackgroundColor(Color::white());
    window->addSubview(spinner);
    window->makeKeyAndVisible();
    EXPECT_TRUE(ActivityIndicator::markSpinnersForRedraw());

    auto pixelsNow = [&] { return render::snapshot(*spinner, 2)->pixels()->argb; };
    advance(0.5 / 12);  // between two steps
    const auto first = pixelsNow();
    advance(1.0 / 12);
    const auto second = pixelsNow();
    EXPECT_NE(first, second);
    advance(11.0 / 12);  // a whole turn
    EXPECT_EQ(pixelsNow(), first);

    // Under a hidden or transparent view, or moved out of the window, it shows nothing, and an
    // idle display must not redraw for it.
    auto holder = View::create({0, 0, 100, 100});
    window->addSubview(holder);
    holder->addSubview(spinner);
    EXPECT_TRUE(ActivityIndicator::markSpinnersForRedraw());
    holder->setHidden(true);
    EXPECT_FALSE(ActivityIndicator::markSpinnersForRedraw()) << "under a hidden view";
    holder->setHidden(false);
    holder->setAlpha(0);
    EXPECT_FALSE(ActivityIndicator::markSpinnersForRedraw()) << "under a transparent view";
    holder->setAlpha(1);
    holder->setFrame({window->bounds().width() + 10, 0, 100, 100});
    EXPECT_FALSE(ActivityIndicator::markSpinnersForRedraw()) << "outside the window";
    holder->setFrame({0, 0, 100, 100});
    EXPECT_TRUE(ActivityIndicator::markSpinnersForRedraw());

    spinner->stopAnimating();
    EXPECT_FALSE(ActivityIndicator::markSpinnersForRedraw());
}

namespace {

// Resident kilobytes of the font files mapped into this process.
long fontFilesResidentKb() {
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return -1;
    char line[4096];
    bool font = false;
    long kb = 0;
    while (std::fgets(line, sizeof line, smaps)) {
        const std::string l = line;
        unsigned long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line, "%lx%c%lx ", &from, &dash, &to) == 3 && dash == '-') {
            font = l.find(".ttc") != std::string::npos || l.find(".ttf") != std::string::npos ||
                   l.find(".otf") != std::string::npos;
            continue;
        }
        if (font && l.rfind("Rss:", 0) == 0) kb += std::atol(line + 4);
    }
    std::fclose(smaps);
    return kb;
}

}  // namespace

// The font files' pages let go of draw the same texts after, read back as glyphs are needed.
TEST_F(Render, TextsDrawTheSameAfterTheFontPagesAreLetGo) {
    auto known = label({0, 0, 220, 40}, "北京市朝阳区建国门外大街", Font::system(16), Color::black());
    const PixelBuffer before = render::renderView(*known, 2);
    ASSERT_GT(fontFilesResidentKb(), 0);
    text::releaseFontPages();
    EXPECT_EQ(fontFilesResidentKb(), 0);
    EXPECT_EQ(render::renderView(*known, 2).argb, before.argb);
    // Glyphs not drawn before are read from the file again.
    auto fresh = label({0, 0, 220, 40}, "松开加载更多订单", Font::boldSystem(17), Color::black());
    EXPECT_GT(inkIn(render::renderView(*fresh, 2), {0, 0, 220, 40}), 200);
    EXPECT_GT(fontFilesResidentKb(), 0);
}

namespace {

// A view that counts its drawings.
class CountedView : public View {
public:
    static std::shared_ptr<CountedView> create(const Rect& frame) { return std::make_shared<CountedView>(Key{}, frame); }
    CountedView(Key k, const Rect& frame) : View(k, frame) {}
    void draw(GraphicsContext& context, const Rect& rect) override {
        ++draws;
        View::draw(context, rect);
    }
    int draws = 0;
};

// A root holding a red view that counts its drawings, for views to be put over it.
std::pair<std::shared_ptr<View>, std::shared_ptr<CountedView>> rootOverCounted(const Rect& whole) {
    auto root = View::create(whole);
    auto counted = CountedView::create(whole);
    counted->setBackgroundColor(Color::rgb(255, 0, 0));
    root->addSubview(counted);
    return {root, counted};
}

// Whether the counted view was drawn is as expected; where it was not, the picture is the white
// of what covers it.
void expectDrawn(View& root, const CountedView& counted, bool drawn) {
    const PixelBuffer px = render::renderView(root, 2);
    EXPECT_EQ(counted.draws > 0, drawn);
    if (!drawn) {
        EXPECT_EQ(px.argb[px.argb.size() / 2], 0xffffffffu);
    }
}

struct Cover {
    Rect frame;
    Color background = Color::white();
    float alpha = 1, radius = 0;
    bool hidden = false, turned = false, first = false;  // first: added below the counted view
    float z = 0;
};

}  // namespace

// A view wholly hidden within the clip by opaque views drawn over it is not drawn; any way the
// views over it can let a pixel of it through (a gap, a part-pixel edge, translucency, round
// corners, a turn, a slide under way) draws it.
TEST_F(Render, ViewsHiddenUnderOpaqueOnesAreNotDrawn) {
    const Rect whole{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<Cover> covers;
        bool drawn;
    } cases[] = {
        {"one opaque view over it", {{whole}}, false},
        {"two that meet", {{{0, 0, 100, 40}}, {{0, 40, 100, 60}}}, false},
        {"a row left between them", {{{0, 0, 100, 40}}, {{0, 41, 100, 59}}}, true},
        {"an edge in a part-pixel", {{{0.25f, 0, 100, 100}}}, true},
        {"a translucent background", {{whole, Color::rgb(255, 255, 255, 0.5f)}}, true},
        {"a translucent view", {{whole, Color::white(), 0.99f}}, true},
        {"round corners", {{whole, Color::white(), 1, 4}}, true},
        {"a hidden one", {{whole, Color::white(), 1, 0, true}}, true},
        {"a turned one", {{whole, Color::white(), 1, 0, false, true}}, true},
        {"one under it", {{whole, Color::white(), 1, 0, false, false, true}}, true},
        {"one under it raised over it", {{whole, Color::white(), 1, 0, false, false, true, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [root, counted] = rootOverCounted(whole);
        for (const Cover& k : c.covers) {
            auto v = View::create(k.frame);
            v->setBackgroundColor(k.background);
            v->setAlpha(k.alpha);
            v->layer().setCornerRadius(k.radius);
            v->setHidden(k.hidden);
            if (k.turned) v->setTransform(AffineTransform::identity().rotated(0.01f));
            v->layer().setZPosition(k.z);
            if (k.first) root->insertSubview(v, 0);
            else root->addSubview(v);
        }
        expectDrawn(*root, *counted, c.drawn);
    }
}

// A view with no background of its own (a page's container) hides what is under it where its own
// subviews, however deep, cover it whole; anything of them that lets a pixel through draws it.
TEST_F(Render, AClearViewCoveredByItsSubviewsHidesWhatIsUnderIt) {
    const Rect whole{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<Rect> children;  // opaque, inside the clear container
        bool nested = false;         // the children one clear view further down
        float containerAlpha = 1, childRadius = 0;
        bool drawn;
    } cases[] = {
        {"two children that meet", {{0, 0, 100, 40}, {0, 40, 100, 60}}, false, 1, 0, false},
        {"covered a level further down", {whole}, true, 1, 0, false},
        {"a row left between them", {{0, 0, 100, 40}, {0, 41, 100, 59}}, false, 1, 0, true},
        {"no children", {}, false, 1, 0, true},
        {"a translucent container", {whole}, false, 0.99f, 0, true},
        {"a child with round corners", {whole}, false, 1, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [root, counted] = rootOverCounted(whole);
        auto container = View::create(whole);
        container->setAlpha(c.containerAlpha);
        root->addSubview(container);
        auto holder = container;
        if (c.nested) {
            holder = View::create(whole);
            container->addSubview(holder);
        }
        for (const Rect& r : c.children) {
            auto child = View::create(r);
            child->setBackgroundColor(Color::white());
            child->layer().setCornerRadius(c.childRadius);
            holder->addSubview(child);
        }
        expectDrawn(*root, *counted, c.drawn);
    }
}

// What counts is what shows: a cover its animation holds aside lets the view under it show, and a
// redraw of part of the screen skips a view hidden there even where it shows elsewhere.
TEST_F(Render, WhatIsHiddenIsJudgedAsTheScreenShowsIt) {
    auto window = Window::create();
    window->setBackgroundColor(Color::black());
    window->makeKeyAndVisible();
    const Rect screen = window->bounds();
    auto counted = CountedView::create(screen);
    window->addSubview(counted);
    auto cover = View::create(screen);
    cover->setBackgroundColor(Color::white());
    window->addSubview(cover);
    auto aside = BasicAnimation::withKeyPath("position");
    aside->toValue = Point{screen.width(), screen.height() / 2};
    aside->duration = 0.3;
    aside->fillMode = FillMode::Forwards;
    cover->layer().addAnimation(aside, "aside");
    PixelBuffer shown = render::renderScreen(2);
    EXPECT_EQ(counted->draws, 1);
    tuka::test::UiDriver::advance(0.5);
    render::renderScreen(shown, 2);
    EXPECT_EQ(counted->draws, 1);

    cover->setFrame({0, 0, 50, 50});
    auto redraw = [&shown](Rect area) {
        return render::renderScreenArea(shown.argb.data(), shown.width, shown.height, shown.width * 4, 2, area);
    };
    ASSERT_TRUE(redraw({10, 10, 20, 20}));
    EXPECT_EQ(counted->draws, 1);
    ASSERT_TRUE(redraw({40, 40, 20, 20}));
    EXPECT_EQ(counted->draws, 2);
}
