// The first-launch guide (row backgrounds with captions, pop-in and frame sprites), the
// what's-new pages, the logos and the application mark.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Canvas.h"
#include "Pictures.h"

namespace art {
namespace {

using namespace palette;

enum Icon : unsigned {
    kMicrophone = 0xf130, kTaxi = 0xf1ba, kMarker = 0xf041, kBell = 0xf0a2, kCalendar = 0xf073,
    kShareAlt = 0xf1e0, kUsers = 0xf0c0, kCny = 0xf157, kCheck = 0xf00c, kClock = 0xf017,
    kStar = 0xf005, kComments = 0xf086,
};

// The application mark: a rounded orange square with a white taxi.
void mark(cairo_t* cr, double x, double y, double s) {
    // Corner radius and glyph size scale with the side s, so the mark keeps its shape at any size.
    // For s = 80 the radius is 17.6 and the taxi is 44 points, centred in the square.
    fillRoundRect(cr, x, y, s, s, s * 0.22, orange);
    glyph(cr, kTaxi, x + s / 2, y + s / 2, s * 0.55, white);
}

// The step label is 13 points at 80% white, and the body starts 22 points lower at 17 points. Both
// wrap at w, and the body's own newlines give the extra lines.
void captionBlock(cairo_t* cr, const char* step, const char* body, double x, double y, double w) {
    textLeft(cr, step, x, y, w, 13, white.withAlpha(0.8), true);
    textLeft(cr, body, x, y + 22, w, 17, white, true);
}

// Row backgrounds: the guide's orange, a caption, and quiet decoration away from the sprites.
Drawing row(std::function<void(cairo_t*, double, double)> content) {
    // The closure holds its own copy of content. It paints the whole picture orange first, so
    // whatever content draws lands on top of the background.
    return [=](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        setColor(cr, orange);
        cairo_fill(cr);
        content(cr, w, h);
    };
}

// A white pill sprite with an orange icon and a short word.
Drawing pill(unsigned cp, const char* word) {
    // The layout is picked by what is set: cp of 0 means no icon, and an empty word means no text.
    // The white body spans 15% to 85% of the height, inset one point at each side. At 100×40 with
    // both set, the icon is centred at x 22 at 16 points, and the word fills a box from x 35 to 97
    // at 11.2 points.
    return [=](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 1, h * 0.15, w - 2, h * 0.7, kRadius, white);
        // word is read even when cp is set, so it must never be null; an empty string is how
        // callers ask for the icon alone.
        if (cp && word[0]) {
            glyph(cr, cp, w * 0.22, h / 2, h * 0.4, orange);
            text(cr, word, w * 0.35, 0, w * 0.62, h, h * 0.28, orange, true);
        } else if (cp) {
            glyph(cr, cp, w / 2, h / 2, h * 0.45, orange);
        } else {
            text(cr, word, 0, 0, w, h, h * 0.3, orange, true);
        }
    };
}

// Frames of the voice sprite: a microphone with growing sound rings.
Drawing voiceFrame(int k) {
    // The ring count is (k - 1) % 4: frames 1 to 4 show 0 to 3 rings, then frame 5 starts again at
    // 0 and frame 7 shows 2. Each ring sits 2.5 points further out, at alpha 0.75, 0.5 and 0.25.
    return [=](cairo_t* cr, double w, double h) {
        fillCircle(cr, w / 2, h / 2, w * 0.22, white);
        glyph(cr, kMicrophone, w / 2, h / 2, w * 0.28, orange);
        int rings = (k - 1) % 4;
        for (int i = 1; i <= rings; ++i) strokeCircle(cr, w / 2, h / 2, w * 0.22 + i * 2.5, white.withAlpha(1.0 - 0.25 * i), 1);
    };
}

// Frames of the taxi sprite: the taxi drives along a road.
Drawing taxiFrame(int k, int frames) {
    return [=](cairo_t* cr, double w, double h) {
        line(cr, 2, h * 0.8, w - 2, h * 0.8, white.withAlpha(0.6));
        // x runs linearly from 10 at k = 1 to w - 10 at k = frames, so frames must be above 1.
        // With w = 100, frames = 14 and k = 8, x is 10 + 80 × 7 / 13 ≈ 53.1.
        double x = 10 + (w - 20) * (k - 1) / (frames - 1);
        glyph(cr, kTaxi, x, h * 0.6, w * 0.3, white);
    };
}

// Frames of the clock sprite: the hand turns once over the frames.
Drawing clockFrame(int k, int frames) {
    return [=](cairo_t* cr, double w, double h) {
        double r = w * 0.36;
        fillCircle(cr, w / 2, h / 2, r, white);
        // The angle starts at -π/2, straight up in cairo's downward y, and grows by 2π / frames
        // per frame. The last frame therefore stops one step short of a full turn: with 7 frames,
        // frame 7 is at six sevenths. The second, fixed hand always points up at 0.45 of the
        // radius.
        double a = -M_PI / 2 + 2 * M_PI * (k - 1) / frames;
        line(cr, w / 2, h / 2, w / 2 + r * 0.7 * std::cos(a), h / 2 + r * 0.7 * std::sin(a), orange);
        line(cr, w / 2, h / 2, w / 2, h / 2 - r * 0.45, greyDark);
    };
}

// Frames of the paid sprite: a tick drawn in a circle; the last frame is complete.
Drawing tickFrame(int k, int frames) {
    return [=](cairo_t* cr, double w, double h) {
        // The cast keeps k / frames from being integer division, which would give 0 until the last
        // frame. With 5 frames the arc grows by a fifth each frame, and only k == frames closes it
        // and adds the tick.
        double r = w * 0.36, t = static_cast<double>(k) / frames;
        // The new path stops the arc from being joined to a current point left over from earlier
        // drawing.
        cairo_new_path(cr);
        cairo_arc(cr, w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * t);
        setColor(cr, white);
        cairo_set_line_width(cr, kStroke * 2);
        cairo_stroke(cr);
        if (k == frames) glyph(cr, kCheck, w / 2, h / 2, r, white);
    };
}

void skyline(cairo_t* cr, double w, double top, double bottom) {
    setColor(cr, white.withAlpha(0.14));
    double x = 0;
    // The nine relative heights repeat across the width. Each block is 32 wide on a 36-point step,
    // which leaves 4-point gaps.
    double heights[] = {0.5, 0.8, 0.35, 0.65, 0.9, 0.45, 0.7, 0.3, 0.6};
    // The loop stops only once x reaches w, so the last block may run past the right edge. All
    // blocks go into one path and one fill, so the translucent white is applied once.
    for (int i = 0; x < w; ++i, x += 36) {
        double bh = (bottom - top) * heights[i % 9];
        cairo_rectangle(cr, x, bottom - bh, 32, bh);
    }
    cairo_fill(cr);
}

Drawing update(double screenHeight) {
    return [=](cairo_t* cr, double w, double h) {
        (void)screenHeight;
        cairo_rectangle(cr, 0, 0, w, h);
        setColor(cr, white);
        cairo_fill(cr);
        // The orange band takes 42% of the height. The skyline fills its lower 45%, the taxi is
        // centred at 36% of the band, and the headline box starts at 62% of it.
        double band = h * 0.42;
        cairo_rectangle(cr, 0, 0, w, band);
        setColor(cr, orange);
        cairo_fill(cr);
        skyline(cr, w, band * 0.55, band);
        glyph(cr, kTaxi, w / 2, band * 0.36, 64, white);
        text(cr, "新版本 新体验", 0, band * 0.62, w, 40, 26, white, true);
        struct Item {
            unsigned icon;
            const char* title;
            const char* detail;
        };
        std::vector<Item> items{{kMicrophone, "一句话叫车", "按住说话，说出你在哪、去哪"},
                                {kCalendar, "预约用车", "提前约好出发时间"},
                                {kCny, "手机支付", "到达后一步付清车费"}};
        // Items share the space from 24 points below the band to 120 above the bottom, in three
        // parts. At h = 568 the band ends at 238.56 and the step is ≈ 61.8; at h = 480 it ends at
        // 201.6 and the step is 44.8.
        double y = band + 24, step = (h - 120 - y) / 3;
        for (const auto& it : items) {
            fillCircle(cr, 56, y + 22, 20, orangePale);
            glyph(cr, it.icon, 56, y + 22, 20, orange);
            textLeft(cr, it.title, 90, y + 4, 210, 17, ink, true);
            textLeft(cr, it.detail, 90, y + 28, 210, 13, greyDark);
            // The step is capped at 70, so a taller picture leaves more empty space below the
            // items rather than spreading them apart.
            y += std::min(step, 70.0);
        }
    };
}

Drawing logo(Rgb words, Rgb taxi) {
    return [=](cairo_t* cr, double w, double h) {
        // The taxi is centred at 0.6h and sized 0.8h. The name starts at 1.3h at 0.72h points. The
        // top offset centres one line assumed 1.3 times the font size tall: at h = 40 the size is
        // 28.8 and the text starts 1.28 points down.
        glyph(cr, kTaxi, h * 0.6, h / 2, h * 0.8, taxi);
        textLeft(cr, "途卡打车", h * 1.3, (h - h * 0.72 * 1.3) / 2, w - h * 1.3, h * 0.72, words, true);
    };
}

}  // namespace

// Fills the table with the guide's drawings by key: s_N for row backgrounds and Section_… for
// sprites. Caption boxes are fixed positions in points, matched by hand to where the sprites sit.
void addGuide(Drawings& d) {
    // Row backgrounds; sprites sit where the rows leave room for them.
    d["s_1"] = row([](cairo_t* cr, double w, double h) {
        mark(cr, w / 2 - 40, 60, 80);
        text(cr, "途卡打车", 0, 160, w, 44, 32, white, true);
        text(cr, "说一句话，出租车就来", 0, 208, w, 30, 18, white);
        // The skyline runs from 330 points down to the bottom edge, below the mark and the two
        // text lines above it.
        skyline(cr, w, 330, h);
    });
    d["s_2"] = row([](cairo_t* cr, double, double) { captionBlock(cr, "第一步", "按住说话\n说出起点\n和终点", 16, 40, 108); });
    d["s_3"] = row([](cairo_t* cr, double, double) { captionBlock(cr, "第二步", "附近的出租车\n都能听到你", 14, 40, 190); });
    d["s_4"] = row([](cairo_t* cr, double, double) { captionBlock(cr, "第三步", "司机抢单，车马上到", 130, 72, 185); });
    d["s_5"] = row([](cairo_t* cr, double, double h) { text(cr, "抢单成功，马上通知你", 12, 0, 220, h, 16, white, true); });
    d["s_6"] = row([](cairo_t* cr, double, double h) { text(cr, "随时查看\n车的位置", 4, 0, 92, h, 14, white, true); });
    d["s_7"] = row([](cairo_t* cr, double w, double h) { text(cr, "预约用车，准时出发", 0, h - 28, w, 26, 15, white, true); });
    d["s_8"] = row([](cairo_t* cr, double, double h) { text(cr, "到达后评价司机", 12, 0, 190, h, 16, white, true); });
    d["s_9"] = row([](cairo_t* cr, double, double h) { text(cr, "分享给好友\n一起打车", 190, 0, 125, h, 15, white, true); });
    d["s_10"] = row([](cairo_t* cr, double w, double h) { text(cr, "支付车费，一步完成", 0, h - 30, w, 28, 15, white, true); });
    d["s_11"] = row([](cairo_t* cr, double w, double) {
        text(cr, "准备好了吗？", 0, 70, w, 50, 30, white, true);
        glyph(cr, kComments, w / 2, 180, 60, white.withAlpha(0.9));
    });
    d["s_12"] = row([](cairo_t* cr, double w, double h) { text(cr, "途卡打车 · 说一句话就出发", 0, 0, w, h, 13, white.withAlpha(0.85)); });
    d["s_13"] = row([](cairo_t* cr, double w, double) {
        mark(cr, w / 2 - 35, 40, 70);
        text(cr, "途卡打车", 0, 118, w, 40, 26, white, true);
    });

    // Sprites.
    d["Section_0_0"] = pill(0, "去机场");
    d["Section_0_1"] = pill(kTaxi, "");
    d["Section_0_2"] = pill(kMarker, "万达");
    // There are seven voice frames, keyed with suffixes 1 to 7. Because voiceFrame's ring count
    // repeats every four frames, frames 5 to 7 repeat 1 to 3.
    for (int k = 1; k <= 7; ++k) d["Section_1_0_" + std::to_string(k)] = voiceFrame(k);
    d["Section_1_1_0"] = pill(0, "按住说话");
    d["Section_2_0"] = pill(kTaxi, "听到");
    // Centred 17 points from the right edge: the word alone, narrow enough to stay on screen.
    d["Section_2_1"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, white);
        text(cr, "听到", 0, 0, w, h, 12, orange, true);
    };
    d["Section_2_2"] = pill(kTaxi, "听到");
    // Fourteen frames numbered from 1 make taxiFrame divide by 13, and frame 14 puts the taxi at
    // the right end of the road.
    for (int k = 1; k <= 14; ++k) d["Section_3_0_" + std::to_string(k)] = taxiFrame(k, 14);
    d["Section_3_1_1"] = pill(kCheck, "抢单");
    d["Section_4_0"] = pill(kBell, "通知");
    d["Section_5_0"] = pill(kMarker, "上车");
    d["Section_5_1"] = pill(kTaxi, "");
    d["Section_5_2"] = pill(0, "约3分钟");
    for (int k = 1; k <= 7; ++k) d["Section_5_0_" + std::to_string(k)] = clockFrame(k, 7);
    d["Section_5_1_1"] = pill(kCalendar, "预约");
    d["Section_7_0"] = pill(kStar, "好评");
    d["Section_8_0"] = pill(kShareAlt, "分享");
    d["Section_8_1"] = pill(kUsers, "好友");
    // Five frames each add a fifth of the circle, and the tick appears only in frame 5.
    for (int k = 1; k <= 5; ++k) d["Section_9_0_" + std::to_string(k)] = tickFrame(k, 5);
    d["Section_9_1_1"] = pill(kCny, "支付");
    d["Section_10_1"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, white);
        glyph(cr, kMicrophone, 22, h / 2, h * 0.4, orange);
        text(cr, "一句话叫车", 36, 0, w - 40, h, 16, orange, true);
    };
    d["Section_12_1"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, white);
        text(cr, "立即体验", 0, 0, w, h, 18, orange, true);
    };
    // This is the pressed variant of Section_12_1: the same box and text, with a pale fill and a
    // darker word.
    d["Section_12_1_s"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, orangePale);
        text(cr, "立即体验", 0, 0, w, h, 18, orangeDark, true);
    };

    // What's new, logos and the application mark.
    d["update_1136"] = update(568);
    d["update_960"] = update(480);
    d["menu_logo"] = logo(white, orange);
    d["mainmenu_tukataxi_logo"] = logo(orange, orange);
    // These four keys share one drawing. The mark is a square of the shorter side, placed at the
    // top-left, so a non-square picture leaves the rest undrawn.
    for (const char* n : {"Icon", "tuka_about", "share_placeholder", "weixin_share_pic"})
        d[n] = [](cairo_t* cr, double w, double h) { mark(cr, 0, 0, std::min(w, h)); };
    // The taxi and the name scale with the width. The name is w × 0.1 points, in a box from 0.68h
    // that is 0.2h tall.
    d["weixin_share_big_pic"] = [](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        setColor(cr, orange);
        cairo_fill(cr);
        glyph(cr, kTaxi, w / 2, h * 0.4, w * 0.35, white);
        text(cr, "途卡打车", 0, h * 0.68, w, h * 0.2, w * 0.1, white, true);
    };
}

}  // namespace art
