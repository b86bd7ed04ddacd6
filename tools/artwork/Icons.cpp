// Icons, map markers, stars, switches, the tip slider's marks and the level meters.
#include <algorithm>
#include <cmath>
#include <string>

#include "Canvas.h"
#include "Pictures.h"

namespace art {
namespace {

using namespace palette;

// Code points of the icon font.
enum Icon : unsigned {
    // This enum is separate from the one in Guide.cpp, because each lives in its own anonymous
    // namespace, so a code point used in both files must be kept equal in each by hand.
    kHome = 0xf015, kBuilding = 0xf1ad, kMicrophone = 0xf130, kPhone = 0xf095, kMarker = 0xf041,
    kSearch = 0xf002, kCog = 0xf013, kShareAlt = 0xf1e0, kUser = 0xf007, kEnvelope = 0xf0e0,
    kCheck = 0xf00c, kExclamation = 0xf12a, kComments = 0xf086, kClock = 0xf017, kTaxi = 0xf1ba,
    kTimes = 0xf00d, kPlay = 0xf04b, kStop = 0xf04d, kVolumeOff = 0xf026, kListAlt = 0xf022,
    kGift = 0xf06b, kFlag = 0xf024, kBars = 0xf0c9, kHandPointer = 0xf25a, kSmile = 0xf118,
    kTag = 0xf02b, kAddressBook = 0xf2b9, kHandshake = 0xf2b5, kCheckCircle = 0xf058,
    kExclamationCircle = 0xf06a, kGlobe = 0xf0ac, kAt = 0xf1fa, kTrophy = 0xf091, kKeyboard = 0xf11c,
    kLightbulb = 0xf0eb, kPencilSquare = 0xf044, kDoubleDown = 0xf103, kUserCircle = 0xf2be,
    kCny = 0xf157, kInfo = 0xf129,
};

// The glyph is centred and sized as a fraction of the shorter side: a 30×24 picture at the default
// 0.8 gives 19.2 points.
Drawing icon(unsigned cp, Rgb c, double fraction = 0.8) {
    return [=](cairo_t* cr, double w, double h) { glyph(cr, cp, w / 2, h / 2, std::min(w, h) * fraction, c); };
}

// A glyph on a filled disc.
Drawing disc(unsigned cp, Rgb back, Rgb fore, double fraction = 0.5) {
    // The disc radius is half the shorter side less half a point, keeping its edge off the picture
    // border. With fraction 0.5 the glyph is half the disc's diameter.
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2;
        fillCircle(cr, w / 2, h / 2, r - 0.5, back);
        glyph(cr, cp, w / 2, h / 2, 2 * r * fraction, fore);
    };
}

// A glyph in a ring, for the share strip's unselected buttons.
Drawing ring(unsigned cp, Rgb c) {
    return [=](cairo_t* cr, double w, double h) {
        // The ring is stroked at r - kStroke, so the 1.5-point line, which spreads 0.75 to each
        // side, stays inside the white disc drawn under it. The glyph is sized r, half the
        // diameter.
        double r = std::min(w, h) / 2;
        fillCircle(cr, w / 2, h / 2, r - 0.5, white);
        strokeCircle(cr, w / 2, h / 2, r - kStroke, c);
        glyph(cr, cp, w / 2, h / 2, r, c);
    };
}

// A tab of the share strip, drawn at the tab's whole size: a circle with room around it, so
// that neither the button's edges nor the bar's shadow above the strip cut into it.
Drawing tab(unsigned cp, bool selected) {
    return [=](cairo_t* cr, double w, double h) {
        // The radius is 0.34 of the shorter side and the centre sits 2 points below the middle: at
        // 60×50, r is 17 and cy is 27. The unselected ring is stroked at r - 0.75, so its outer
        // edge lies exactly on r.
        const double r = std::min(w, h) * 0.34, cx = w / 2, cy = h / 2 + 2;
        if (selected) {
            fillCircle(cr, cx, cy, r, orange);
            glyph(cr, cp, cx, cy, r, white);
        } else {
            fillCircle(cr, cx, cy, r, white);
            strokeCircle(cr, cx, cy, r - kStroke / 2, grey);
            glyph(cr, cp, cx, cy, r, grey);
        }
    };
}

// The address picker's guide for the home and company addresses: what setting them is for.
void addressGuide(cairo_t* cr, double w, double h) {
    // The card is inset 10 points with 8-point corners. The two icon discs sit 34 points either
    // side of the centre, 38 points below the card's top, and the title and the smaller line stack
    // below them.
    const double pad = 10, cardW = w - 2 * pad, cardH = h - 2 * pad;
    fillRoundRect(cr, pad, pad, cardW, cardH, 8, white);
    strokeRoundRect(cr, pad, pad, cardW, cardH, 8, greyLight);
    const double iconR = 20, iconY = pad + 38;
    fillCircle(cr, w / 2 - 34, iconY, iconR, orange);
    glyph(cr, kHome, w / 2 - 34, iconY, iconR * 1.05, white);
    fillCircle(cr, w / 2 + 34, iconY, iconR, orange);
    glyph(cr, kBuilding, w / 2 + 34, iconY, iconR * 1.05, white);
    text(cr, "设置家和公司的地址", pad, iconY + iconR + 8, cardW, 22, 16, ink, true);
    text(cr, "设好后在首页一点，就能叫车回家或去公司", pad + 12, iconY + iconR + 32, cardW - 24, 18, 12.5, greyDark);
}

Drawing chevron(bool left, Rgb c, double width = 2.5) {
    return [=](cairo_t* cr, double w, double h) {
        // The inset equals the line width, so the round caps and joins, which reach half the width
        // past the path, stay inside the picture. left swaps the x ends so the point faces left:
        // at 10×20 with width 2.5, the path runs (7.5, 2.5) → (2.5, 10) → (7.5, 17.5).
        double inset = width;
        double x0 = left ? w - inset : inset, x1 = left ? inset : w - inset;
        cairo_new_path(cr);
        cairo_move_to(cr, x0, inset);
        cairo_line_to(cr, x1, h / 2);
        cairo_line_to(cr, x0, h - inset);
        setColor(cr, c);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    };
}

// Round target of the recording overlay: glyph and caption, the enlarged one on orange.
Drawing target(unsigned cp, const char* caption, bool big) {
    return [=](cairo_t* cr, double w, double h) {
        // The enlarged target is a filled orange disc, and the small one a white ring stroked
        // kStroke inside the edge. In both, the glyph is centred at 40% of the height and the
        // caption box starts at 60%.
        if (big) fillCircle(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.5, orange);
        else strokeCircle(cr, w / 2, h / 2, std::min(w, h) / 2 - kStroke, white);
        glyph(cr, cp, w / 2, h * 0.40, h * 0.36, white);
        text(cr, caption, 0, h * 0.60, w, h * 0.22, h * 0.19, white);
    };
}

// Five stars side by side, each as wide as the row is high.
Drawing starRow(Rgb c) {
    return [=](cairo_t* cr, double w, double h) {
        // Each star is centred in a fifth of the width, sized by the smaller of that fifth and the
        // height, less 0.3. At 100×18 the centres are 10, 30, …, 90 and the outer radius is 8.7.
        double step = w / 5;
        for (int i = 0; i < 5; ++i) star(cr, step * i + step / 2, h / 2, std::min(step, h) / 2 - 0.3, c);
    };
}

Drawing starIcon(Rgb c) {
    return [=](cairo_t* cr, double w, double h) { star(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.3, c); };
}

// The glyph is centred w/2 from the top, in the top square of side w, whatever h is.
Drawing marker(Rgb c, unsigned cp) {
    return [=](cairo_t* cr, double w, double h) {
        pin(cr, w, h, c);
        glyph(cr, cp, w / 2, w / 2, w * 0.45, white);
    };
}

Drawing markerText(Rgb c, const char* word) {
    return [=](cairo_t* cr, double w, double h) {
        pin(cr, w, h, c);
        // The letter's box starts one point down and is w - 2 tall, with the font at half the
        // width, so it sits in the same top square as marker's glyph.
        text(cr, word, 0, 1, w, w - 2, w * 0.5, white, true);
    };
}

// A loudspeaker with n of three sound waves, for the replay symbol.
Drawing replay(int n) {
    return [=](cairo_t* cr, double w, double h) {
        // The speaker glyph is centred at 40% of the width. Each wave is an arc spanning ±45°
        // around a point 2 points right of it, with radius 0.16h × i + 2: at h = 20 that gives
        // 5.2, 8.4 and 11.6. n = 0 leaves the speaker alone.
        double cx = w * 0.40;
        glyph(cr, kVolumeOff, cx, h / 2, h * 0.7, orange);
        for (int i = 1; i <= n; ++i) {
            cairo_new_path(cr);
            cairo_arc(cr, cx + 2, h / 2, h * 0.16 * i + 2, -M_PI / 4, M_PI / 4);
            setColor(cr, orange);
            cairo_set_line_width(cr, kStroke);
            cairo_stroke(cr);
        }
    };
}

// Microphone with a level column beside it; level 1 is the quietest.
Drawing speaker(int level) {
    return [=](cairo_t* cr, double w, double h) {
        glyph(cr, kMicrophone, w * 0.40, h / 2, h * 0.5, white);
        for (int i = 0; i < 4; ++i) {
            // Bar i is 6 + 4i wide and 12 points higher than the one before. Bars below level are
            // orange, so level 1 lights only the bottom bar and level 4 lights all four.
            double bw = 6 + i * 4, y = h * 0.66 - i * 12;
            fillRoundRect(cr, w * 0.64, y, bw, 7, 2, i < level ? orange : white.withAlpha(0.25));
        }
    };
}

// Rings around the guide's play button; 1 is the loudest.
Drawing wave(int index) {
    return [=](cairo_t* cr, double w, double h) {
        // The ring count is 6 - index, so index 1 draws five rings and index 5 draws one. Radii
        // start at 0.2w and grow by 0.07w, with alpha falling from 0.85 by 0.15 per ring, to 0.25
        // for the fifth.
        int rings = 6 - index;
        for (int i = 0; i < rings; ++i) {
            double r = w * 0.2 + i * w * 0.07;
            strokeCircle(cr, w / 2, h / 2, r, orange.withAlpha(0.85 - i * 0.15), 3);
        }
    };
}

Drawing playButton(unsigned cp, bool pressed) {
    return [=](cairo_t* cr, double w, double h) {
        double r = std::min(w, h) / 2 - 0.5;
        fillCircle(cr, w / 2, h / 2, r, pressed ? orangeDark : orange);
        // Only the play glyph is moved right, by 8% of the radius; the stop glyph stays centred.
        glyph(cr, cp, w / 2 + (cp == kPlay ? r * 0.08 : 0), h / 2, r * 0.8, white);
    };
}

Drawing priceCircle(Rgb fill, Rgb border, double fraction = 1) {
    return [=](cairo_t* cr, double w, double h) {
        // fraction shrinks both discs together. The second disc is kStroke smaller, which leaves a
        // 1.5-point rim of the border colour around the fill.
        double r = std::min(w, h) / 2 * fraction;
        fillCircle(cr, w / 2, h / 2, r - 0.5, border);
        fillCircle(cr, w / 2, h / 2, r - 0.5 - kStroke, fill);
    };
}

void backspace(cairo_t* cr, double w, double h, Rgb c) {
    // s is 0.8 of the shorter side and the body is 0.7s tall, centred. The outline is a pentagon
    // whose point reaches 0.3s to the left. At 30×30, s = 24, x = 3, the body is 16.8 tall and y =
    // 6.6. The cross is centred at 0.62s, with arms of ±0.2 of the body height.
    double s = std::min(w, h) * 0.8, x = (w - s) / 2, y = (h - s * 0.7) / 2, bh = s * 0.7;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y + bh / 2);
    cairo_line_to(cr, x + s * 0.3, y);
    cairo_line_to(cr, x + s, y);
    cairo_line_to(cr, x + s, y + bh);
    cairo_line_to(cr, x + s * 0.3, y + bh);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_set_line_width(cr, kStroke);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    double cx = x + s * 0.62, cy = y + bh / 2, d = bh * 0.2;
    line(cr, cx - d, cy - d, cx + d, cy + d, c);
    line(cr, cx - d, cy + d, cx + d, cy - d, c);
}

}  // namespace

// Fills the table with icons, markers, stars, switches, slider marks and meters, keyed by picture
// name. Pressed and selected keys reuse the same builder with another colour or state flag.
void addIcons(Drawings& d) {
    // Share strip, share buttons and the alert pictures.
    d["address"] = tab(kAddressBook, false);
    d["address_selected"] = tab(kAddressBook, true);
    d["sina"] = tab(kGlobe, false);
    d["sina_selected"] = tab(kGlobe, true);
    d["tx"] = tab(kAt, false);
    d["tx_selected"] = tab(kAt, true);
    d["wx"] = tab(kComments, false);
    d["wx_selected"] = tab(kComments, true);
    d["weixin_normal"] = disc(kComments, greyDark, white);
    d["sina_weibo_normal"] = disc(kGlobe, greyDark, white);
    d["qq_weibo_normal"] = disc(kAt, greyDark, white);
    d["alt_face"] = disc(kSmile, orange, white, 0.6);
    // A white star on an orange disc, with an outer radius of 0.3 of the shorter side.
    d["alt_redstar"] = [](cairo_t* cr, double w, double h) {
        fillCircle(cr, w / 2, h / 2, std::min(w, h) / 2 - 0.5, orange);
        star(cr, w / 2, h / 2, std::min(w, h) * 0.3, white);
    };
    d["alt_setupcommaddr"] = disc(kHome, orange, white, 0.55);
    d["alt_style1"] = disc(kInfo, orange, white, 0.55);
    d["common_success_prompt_box_checkmark"] = icon(kCheckCircle, white);
    d["common_no_success_prompt_box_exclamation_mark"] = icon(kExclamationCircle, white);

    // Calls, guide tips and the finish page's kinds of closing.
    d["call_text_icon"] = icon(kKeyboard, greyDark, 0.7);
    d["call_text_icon_pressed"] = icon(kKeyboard, orange, 0.7);
    d["call_voice_icon"] = icon(kMicrophone, greyDark, 0.75);
    d["call_voice_icon_pressed"] = icon(kMicrophone, orange, 0.75);
    d["common_guide_tip"] = addressGuide;
    d["guide_tip"] = icon(kLightbulb, orange);
    d["guide_tip_icon"] = icon(kLightbulb, orange);
    d["consult_icon"] = icon(kHandshake, greyDark, 0.95);
    d["consult_highlight_icon"] = icon(kHandshake, white, 0.95);
    d["complain_icon"] = icon(kExclamation, greyDark, 0.95);
    d["complain_highlight_icon"] = icon(kExclamation, white, 0.95);
    d["special_icon"] = icon(kFlag, greyDark, 0.95);
    d["special_highlight_icon"] = icon(kFlag, white, 0.95);
    d["finish_icon_unnormal"] = icon(kPencilSquare, grey);
    d["face_icon"] = icon(kSmile, greyLight, 0.7);
    d["search_icon"] = icon(kSearch, greyLight, 0.7);
    d["addr_search_no_result"] = icon(kMarker, greyLight, 0.7);
    d["icon_mail"] = icon(kEnvelope, orange, 0.95);
    d["img_pre_clock"] = icon(kClock, grey, 0.85);
    d["texi_icon"] = icon(kTaxi, orange, 0.85);
    d["order_icon"] = icon(kListAlt, orange);
    d["rank_icon"] = icon(kTrophy, orange);
    d["icon_name"] = icon(kUser, greyDark);
    d["icon_type"] = icon(kTag, greyDark);
    d["icon_more"] = icon(kBars, greyDark);
    d["share_default_head"] = icon(kUserCircle, grey, 0.95);
    d["driver_default"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, greyLight);
        glyph(cr, kUser, w / 2, h * 0.56, h * 0.75, white);
    };
    // A tick alone: the cell lays it over its empty box a little up and to the right, so a
    // filled mark would leave the box's corner showing beside it.
    d["share_selected"] = icon(kCheck, orange, 1.0);
    d["share_invited"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, h / 2, greyLight);
        text(cr, "已邀请", 0, 0, w, h, h * 0.55, greyDark);
    };
    d["img_todo_tip"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, h / 2, orange);
        // Three white dots at -0.22, 0 and 0.22 of the width from the centre, each with a radius
        // of 0.1 of the height.
        for (int i = -1; i <= 1; ++i) fillCircle(cr, w / 2 + i * w * 0.22, h / 2, h * 0.1, white);
    };

    // Side menu (on a dark background).
    d["menu_header"] = icon(kUser, white, 0.9);
    d["user"] = icon(kUser, white);
    d["menu_order"] = icon(kListAlt, white);
    d["menu_settings"] = icon(kCog, white);
    d["menu_share"] = icon(kShareAlt, white);
    d["menu_right"] = chevron(false, grey, 2);
    d["img_history_right"] = chevron(false, grey, 1.5);
    d["bubble_arrow"] = chevron(false, orange, 1.5);
    d["icon_back"] = chevron(true, orange);
    d["icon_back_pressed"] = chevron(true, orangeDark);
    d["drop_down_icon"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, w * 0.3, h * 0.15, w * 0.4, 3, 1.5, grey);
        cairo_new_path(cr);
        cairo_move_to(cr, w * 0.38, h * 0.5);
        cairo_line_to(cr, w * 0.5, h * 0.8);
        cairo_line_to(cr, w * 0.62, h * 0.5);
        setColor(cr, grey);
        cairo_set_line_width(cr, kStroke);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    };
    d["poi_back"] = [](cairo_t* cr, double w, double h) {
        // The translation moves the origin to (0.3w, 0.28h), and the chevron is drawn into a 0.34w
        // × 0.44h box there, so it keeps its own width and insets but sits inside a larger
        // picture.
        cairo_translate(cr, w * 0.3, h * 0.28);
        chevron(true, orange)(cr, w * 0.34, h * 0.44);
    };
    d["poi_back_pressed"] = [](cairo_t* cr, double w, double h) {
        // The pressed variant lays a grey rounded background under the same translated chevron.
        fillRoundRect(cr, 0, 0, w, h, kRadius, greyLight);
        cairo_translate(cr, w * 0.3, h * 0.28);
        chevron(true, orangeDark)(cr, w * 0.34, h * 0.44);
    };

    // Home and company.
    d["icon_home_gray"] = icon(kHome, grey);
    d["icon_home_orange"] = icon(kHome, orange);
    d["icon_company_gray"] = icon(kBuilding, grey);
    d["icon_company_orange"] = icon(kBuilding, orange);
    d["img_go_home"] = target(kHome, "回家", false);
    d["img_go_home_big"] = target(kHome, "回家", true);
    d["img_go_company"] = target(kBuilding, "去公司", false);
    d["img_go_company_big"] = target(kBuilding, "去公司", true);
    d["img_cancel_record"] = target(kTimes, "取消", false);
    d["img_cancel_record_big"] = target(kTimes, "取消", true);

    // Map markers.
    d["location_shadow"] = [](cairo_t* cr, double w, double h) {
        // Three concentric discs: a faint orange halo over the whole shorter side, then a white
        // ring and an orange centre at 0.22 and 0.16 of it.
        fillCircle(cr, w / 2, h / 2, std::min(w, h) / 2, orange.withAlpha(0.2));
        fillCircle(cr, w / 2, h / 2, std::min(w, h) * 0.22, white);
        fillCircle(cr, w / 2, h / 2, std::min(w, h) * 0.16, orange);
    };
    d["mainmenu_tukataxi_point"] = marker(greyDark, kTaxi);
    d["tukataxi_point_light"] = marker(orange, kTaxi);
    d["icon_nav_start"] = markerText(orange, "起");
    d["icon_nav_end"] = markerText(greyDark, "终");

    // Stars.
    for (const char* n : {"img_star", "star_yellow", "evaluate_star_select"}) d[n] = starIcon(orange);
    for (const char* n : {"img_star_gray", "star_gray", "evaluate_star_unselect"}) d[n] = starIcon(greyLight);
    d["star_content"] = starRow(orange);
    d["star_background"] = starRow(greyLight);
    d["star_comment"] = starRow(orange);
    d["star_comment_background"] = starRow(greyLight);

    // Switch.
    d["switch_bar_on"] = [](cairo_t* cr, double w, double h) { fillRoundRect(cr, 0, 0, w, h, h / 2, orange); };
    d["switch_bar_off"] = [](cairo_t* cr, double w, double h) { fillRoundRect(cr, 0, 0, w, h, h / 2, greyLight); };
    d["switch_on"] = [](cairo_t* cr, double w, double h) {
        // A slightly larger disc at 15% ink, one point lower, is drawn first so it shows below the
        // white knob as a shadow.
        fillCircle(cr, w / 2, h / 2 + 1, w * 0.36, ink.withAlpha(0.15));
        fillCircle(cr, w / 2, h / 2, w * 0.34, white);
        strokeCircle(cr, w / 2, h / 2, w * 0.34, orange);
    };
    d["switch_off"] = [](cairo_t* cr, double w, double h) {
        fillCircle(cr, w / 2, h / 2 + 1, w * 0.36, ink.withAlpha(0.15));
        fillCircle(cr, w / 2, h / 2, w * 0.34, white);
        strokeCircle(cr, w / 2, h / 2, w * 0.34, grey);
    };

    // Tip slider: stops passed are orange, the chosen one a ring.
    for (const char* n : {"price_circle_l", "price_circle_m", "price_circle_r"}) d[n] = priceCircle(white, greyLight);
    for (const char* n : {"price_circle_l01", "price_circle_m01", "price_circle_r01"}) d[n] = priceCircle(orange, orange);
    d["price_circle_m02"] = priceCircle(white, orange);
    // Both line pieces use a corner radius of 0, unlike the rounded pictures elsewhere.
    d["price_line_gray"] = [](cairo_t* cr, double w, double h) { fillRoundRect(cr, 0, 0, w, h, 0, greyLight); };
    d["price_line_orange"] = [](cairo_t* cr, double w, double h) { fillRoundRect(cr, 0, 0, w, h, 0, orange); };
    d["tip_thumb"] = [](cairo_t* cr, double w, double h) {
        // The shadow disc is one point larger and one point lower than the white face. Its ring is
        // stroked on the face's edge, and the currency glyph is 45% of the height.
        fillCircle(cr, w / 2, h / 2 + 1, w / 2 - 1, ink.withAlpha(0.15));
        fillCircle(cr, w / 2, h / 2, w / 2 - 2, white);
        strokeCircle(cr, w / 2, h / 2, w / 2 - 2, orange);
        glyph(cr, kCny, w / 2, h / 2, h * 0.45, orange);
    };

    // Number pad.
    d["delete"] = [](cairo_t* cr, double w, double h) { backspace(cr, w, h, greyDark); };
    d["delete_press"] = [](cairo_t* cr, double w, double h) { backspace(cr, w, h, grey); };
    // The decimal-point dot has a radius of 0.12 of the shorter side, in ink normally and grey
    // when pressed.
    d["point"] = [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, std::min(w, h) * 0.12, ink); };
    d["point_press"] = [](cairo_t* cr, double w, double h) { fillCircle(cr, w / 2, h / 2, std::min(w, h) * 0.12, grey); };

    // Driver card call button.
    d["phone-normal"] = disc(kPhone, orange, white);
    d["phone-press"] = disc(kPhone, orangeDark, white);

    // Voice: level meter, replay symbol, the guide's button and waves, the slide guide.
    for (int i = 1; i <= 4; ++i) d["speaker_" + std::to_string(i)] = speaker(i);
    for (int i = 1; i <= 3; ++i) d["img_replay_" + std::to_string(i)] = replay(i);
    for (int i = 1; i <= 5; ++i) d["record_guide_wave" + std::to_string(i)] = wave(i);
    d["guide_play_normal"] = playButton(kPlay, false);
    d["guide_play_pressed"] = playButton(kPlay, true);
    d["guide_stop_normal"] = playButton(kStop, false);
    d["guide_stop_pressed"] = playButton(kStop, true);
    d["slide_guide_hand"] = icon(kHandPointer, white, 0.7);
    // The slide guide's idle home and work targets are grey rings. Only home has a pressed state,
    // an orange disc.
    d["slide_guide_home"] = ring(kHome, grey);
    d["slide_guide_home_pressed"] = disc(kHome, orange, white);
    d["slide_guide_work"] = ring(kBuilding, grey);
    d["slide_guide_point"] = [](cairo_t* cr, double w, double h) {
        fillCircle(cr, w / 2, h / 2, w / 2, orange.withAlpha(0.3));
        fillCircle(cr, w / 2, h / 2, w * 0.25, orange);
    };
    d["slide_icon"] = icon(kDoubleDown, white, 0.9);
}

}  // namespace art
