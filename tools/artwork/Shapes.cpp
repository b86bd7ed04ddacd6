// Buttons, bars, bubbles, panels and lines: drawn shapes whose caps stretch.
#include <algorithm>
#include <cmath>

#include "Canvas.h"
#include "Pictures.h"

namespace art {
namespace {

using namespace palette;

constexpr double kArrow = 8;  // height of a bubble's pointer

Drawing filled(Rgb c) {
    return [=](cairo_t* cr, double w, double h) { fillRoundRect(cr, 0, 0, w, h, kRadius, c); };
}

Drawing outlined(Rgb fill, Rgb border) {
    return [=](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, fill);
        strokeRoundRect(cr, 0, 0, w, h, kRadius, border);
    };
}

Drawing plain(Rgb c) {
    return [=](cairo_t* cr, double w, double h) {
        cairo_rectangle(cr, 0, 0, w, h);
        setColor(cr, c);
        cairo_fill(cr);
    };
}

// One half of a bubble whose pointer sits at the seam of the two halves, at the bottom.
Drawing bubbleHalf(bool left) {
    return [=](cairo_t* cr, double w, double h) {
        if (!left) {
            cairo_translate(cr, w, 0);
            cairo_scale(cr, -1, 1);
        }
        double half = kStroke / 2, body = h - kArrow, r = kRadius;
        cairo_new_path(cr);
        cairo_move_to(cr, w, half);
        cairo_line_to(cr, half + r, half);
        cairo_arc_negative(cr, half + r, half + r, r, -M_PI / 2, M_PI);
        cairo_line_to(cr, half, body - half - r);
        cairo_arc_negative(cr, half + r, body - half - r, r, M_PI, M_PI / 2);
        cairo_line_to(cr, w - kArrow, body - half);
        cairo_line_to(cr, w, h - half);
        setColor(cr, white);
        cairo_fill_preserve(cr);
        setColor(cr, grey);
        cairo_set_line_width(cr, kStroke);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    };
}

// A whole bubble with its pointer at the bottom centre.
void bubblePath(cairo_t* cr, double w, double h) {
    double half = kStroke / 2, body = h - kArrow, r = kRadius, cx = w / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, h - half);
    cairo_line_to(cr, cx - kArrow, body - half);
    cairo_arc(cr, half + r, body - half - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, half + r, half + r, r, M_PI, 3 * M_PI / 2);
    cairo_arc(cr, w - half - r, half + r, r, -M_PI / 2, 0);
    cairo_arc(cr, w - half - r, body - half - r, r, 0, M_PI / 2);
    cairo_line_to(cr, cx + kArrow, body - half);
    cairo_close_path(cr);
}

Drawing bubble() {
    return [](cairo_t* cr, double w, double h) {
        bubblePath(cr, w, h);
        setColor(cr, white);
        cairo_fill_preserve(cr);
        setColor(cr, grey);
        cairo_set_line_width(cr, kStroke);
        cairo_stroke(cr);
    };
}

// The call button: a microphone and its name (the name the first-use guide gives it); held,
// what ends the recording.
Drawing callButton(Rgb fill, const char* label) {
    return [=](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, fill);
        glyph(cr, 0xf130, w * 0.22, h / 2, h * 0.55, white);
        text(cr, label, w * 0.3, 0, w * 0.6, h, h * 0.42, white, true);
    };
}

Drawing banner(double titleSize) {
    return [=](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, orangePale);
        glyph(cr, 0xf06b, w * 0.3, h / 2, h * 0.5, orange);
        text(cr, "途卡活动", w * 0.4, 0, w * 0.55, h, titleSize, orange, true);
    };
}

}  // namespace

void addShapes(Drawings& d) {
    // Buttons (stretched from the middle, caps of half the width).
    d["common_button_normal"] = filled(orange);
    d["common_button_press"] = filled(orangeDark);
    d["poi_confirm_button"] = filled(orange);
    d["poi_confirm_button_press"] = filled(orangeDark);
    // The call button says what to do with it; held, what ends it.
    d["mainmenu_call_taxi_normal"] = callButton(orange, "现在用车");
    d["mainmenu_call_taxi_press"] = callButton(orangeDark, "松开结束");
    d["gray_button_normal"] = outlined(white, grey);
    d["gray_button_press"] = outlined(greyLight, grey);
    d["gray_button_pressed"] = outlined(greyLight, grey);
    d["btn_gray_normal"] = filled(greyLight);
    d["btn_pay_gray_normal"] = outlined(white, grey);
    d["btn_pay_gray_pressed"] = outlined(paper, grey);
    d["new_code_button"] = outlined(white, grey);
    d["new_code_button_pressed"] = outlined(greyLight, grey);
    d["mainmenu_reservation_normal"] = [](cairo_t* cr, double w, double h) {
        outlined(white, orange)(cr, w, h);
        glyph(cr, 0xf017, w * 0.28, h / 2, h * 0.45, orange);
        text(cr, "预约", w * 0.42, 0, w * 0.5, h, h * 0.4, orange, true);
    };
    d["mainmenu_reservation_press"] = [](cairo_t* cr, double w, double h) {
        outlined(orangePale, orange)(cr, w, h);
        glyph(cr, 0xf017, w * 0.28, h / 2, h * 0.45, orange);
        text(cr, "预约", w * 0.42, 0, w * 0.5, h, h * 0.4, orange, true);
    };
    d["text_border"] = outlined(white, grey);
    d["poiview_input_box_bg"] = outlined(white, grey);
    d["common_number_contentbox_label"] = outlined(white, grey);
    d["tellFriendTextField"] = outlined(white, grey);
    // As wide as the amount and comment boxes: the comment box stretches it without side caps.
    d["pay_input"] = outlined(white, grey);
    d["img_bg_pre"] = outlined(white, greyLight);
    d["skip_normal"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, h / 2, ink.withAlpha(0.3));
        text(cr, "跳过", 0, 0, w, h, h * 0.45, white);
    };
    // The guide's miniature of the call button.
    d["slide_guide_button_normal"] = callButton(orange, "现在用车");
    d["slide_guide_button_pressed"] = callButton(orangeDark, "松开结束");
    // Bar buttons: a hairline towards the title; pressed, a light fill.
    d["tab_button_left_normal"] = [](cairo_t* cr, double w, double h) { line(cr, w - 0.5, h * 0.25, w - 0.5, h * 0.75, greyLight, 1); };
    d["tab_button_right_normal"] = [](cairo_t* cr, double, double h) { line(cr, 0.5, h * 0.25, 0.5, h * 0.75, greyLight, 1); };
    d["tab_button_left_press"] = plain(greyLight);
    d["tab_button_right_press"] = plain(greyLight);

    // Bars and lines.
    d["mainmenu_navbar_bg"] = [](cairo_t* cr, double w, double h) {
        plain(white)(cr, w, h);
        line(cr, 0, h - 0.5, w, h - 0.5, greyLight, 1);
    };
    d["mainmenu_bottom_tab"] = [](cairo_t* cr, double w, double h) {
        plain(white)(cr, w, h);
        line(cr, 0, 0.5, w, 0.5, greyLight, 1);
    };
    for (const char* n : {"mainmenu_navbar_devide_line", "vertical_devide_line", "img_wline", "pay_line", "seperate_line"})
        d[n] = plain(greyLight);
    d["tip_line"] = plain(orange);
    d["saw_bg"] = [](cairo_t* cr, double w, double h) {
        cairo_new_path(cr);
        for (double x = 0; x < w; x += 2 * h) {
            cairo_move_to(cr, x, 0);
            cairo_line_to(cr, x + 2 * h, 0);
            cairo_line_to(cr, x + h, h);
            cairo_close_path(cr);
        }
        setColor(cr, white);
        cairo_fill(cr);
    };
    d["menu_info_bar"] = [](cairo_t* cr, double w, double h) { fillRoundRect(cr, 0, 0, w, h, h / 2, white.withAlpha(0.12)); };

    // Panels.
    d["driver_header_bg"] = [](cairo_t* cr, double w, double h) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.62, 0.22);
        cairo_pattern_add_color_stop_rgb(p, 1, orange.r, orange.g, orange.b);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        strokeCircle(cr, w * 0.12, h * 0.2, h * 0.5, white.withAlpha(0.12), 10);
        strokeCircle(cr, w * 0.9, h * 0.95, h * 0.45, white.withAlpha(0.12), 10);
    };
    d["evaluate_bg"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h, kRadius, white);
        line(cr, 0, 0.5, w, 0.5, greyLight, 1);
    };
    d["share_tip_bg"] = [](cairo_t* cr, double w, double h) {
        fillRoundRect(cr, 0, 0, w, h + kRadius, kRadius, white);  // bottom corners fall outside
        line(cr, 0, 0.5, w, 0.5, greyLight, 1);
    };
    d["guide_tip_bg"] = outlined(white, greyLight);
    d["conversation_bg"] = [](cairo_t* cr, double w, double h) {
        double half = kStroke / 2, left = 8;
        roundRectPath(cr, left + half, half, w - left - kStroke, h - kStroke, kRadius);
        cairo_move_to(cr, left + half, 12);
        cairo_line_to(cr, half, 18);
        cairo_line_to(cr, left + half, 24);
        setColor(cr, paper);
        cairo_fill_preserve(cr);
        setColor(cr, greyLight);
        cairo_set_line_width(cr, kStroke);
        cairo_stroke(cr);
        // Cover the seam between the pointer and the body.
        line(cr, left + half, 13.5, left + half, 22.5, paper, kStroke);
    };

    // Bubbles over the map.
    d["img_pp_left"] = bubbleHalf(true);
    d["img_pp_right"] = bubbleHalf(false);
    d["img_pp_left_small"] = bubbleHalf(true);
    d["img_pp_right_small"] = bubbleHalf(false);
    d["img_record_left"] = bubbleHalf(true);
    d["img_record_right"] = bubbleHalf(false);
    d["img_pp_normal"] = bubble();
    d["main_driver_bubble"] = bubble();

    // Placeholders of downloaded pictures and empty lists.
    d["default_activity"] = banner(24);
    d["menu_default_activity"] = banner(16);
    d["footer_no_order"] = [](cairo_t* cr, double w, double h) {
        line(cr, w * 0.05, h / 2, w * 0.28, h / 2, greyLight, 1);
        line(cr, w * 0.72, h / 2, w * 0.95, h / 2, greyLight, 1);
        text(cr, "没有更多订单了", w * 0.28, 0, w * 0.44, h, h * 0.55, grey);
    };
}

}  // namespace art
