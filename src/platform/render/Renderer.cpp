/*
 * Draws view trees and modal overlays into cairo ARGB32 pixels, either for one view or for the
 * whole screen. drawTree places each view at its presented center and transform, and composites it
 * through a group when it is partly transparent. drawContents then paints the view's shadow,
 * background, its own drawing, its subviews sorted by zPosition, and its border. firstSeen skips
 * subviews that are hidden under opaque ones drawn after them, and reachesClip skips a view's own
 * painting when it lies outside the clip. The screen path draws the windows, then the status bar,
 * action sheets, alerts and prompts, and the button-frame queries reuse the same layouts.
 */
#include "platform/render/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace plat::render {
namespace {

// Zero or a negative scale means the device's scale.
float deviceScale(float scale) { return scale > 0 ? scale : static_cast<float>(Device::current().scale()); }

float presentedOpacity(const View& v) {
    float a = v.alpha();
    // An animated presentation value of the expected type wins over the model value.
    // presentedCenter and presentedTransform follow the same rule.
    if (auto p = v.layer().presentationValue("opacity"))
        if (auto* f = std::get_if<float>(&*p)) a = *f;
    return a;
}

Point presentedCenter(const View& v) {
    if (auto p = v.layer().presentationValue("position"))
        if (auto* q = std::get_if<Point>(&*p)) return *q;
    return v.center();
}

AffineTransform presentedTransform(const View& v) {
    if (auto p = v.layer().presentationValue("transform"))
        if (auto* q = std::get_if<AffineTransform>(&*p)) return *q;
    return v.transform();
}

void drawContents(GraphicsContext& ctx, View& v);

// A rectangle of whole device pixels, [x0, x1) x [y0, y1).
struct PixelBox {
    // The edges are in device pixels. After devicePixels they are whole numbers, and x1 and y1 are
    // exclusive.
    double x0, y0, x1, y1;
    // A box counts as empty when it has no width or no height, which includes inward rounding that
    // crossed its own edges.
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The device pixels a rectangle of user space wholly covers (inward) or touches (outward);
// nothing when user space is turned or skewed on the device.
std::optional<PixelBox> devicePixels(cairo_t* cr, double x0, double y0, double x1, double y1, bool inward) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // A rotation or skew term means a user-space rectangle is not an axis-aligned device
    // rectangle, so no box is given.
    if (m.xy != 0 || m.yx != 0) return std::nullopt;
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    // A negative scale can reverse the corners, and swapping restores x0 <= x1.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Example: user-space x from 10.3 to 20.7 gives [11, 20) when rounded inward and [10, 21) when
    // rounded outward.
    if (inward) return PixelBox{std::ceil(x0), std::ceil(y0), std::floor(x1), std::floor(y1)};
    return PixelBox{std::floor(x0), std::floor(y0), std::ceil(x1), std::ceil(y1)};
}

bool coveredWhole(const PixelBox& area, const std::vector<PixelBox>& covers);

// How deep and how wide a clear view's subviews are looked into for what they cover.
constexpr int kCoverDepth = 4;
// Containers nested deeper than this, or with more subviews, are treated as covering nothing,
// which bounds the cost of the search.
constexpr std::size_t kCoverSubviews = 8;

// What the view surely paints over, in the device pixels of its superview's drawing: all of its
// frame when it is shown whole, unturned and square-cornered, and either filled with an opaque
// background or without one but wholly covered by its own subviews (a page's container).
std::optional<PixelBox> coveredPixels(cairo_t* cr, const View& v, int depth = 0) {
    // A hidden, faded, rounded or transformed view may let what is below show through, so it gives
    // no cover.
    if (v.isHidden() || presentedOpacity(v) < 1) return std::nullopt;
    if (v.layer().cornerRadius() > 0 || !presentedTransform(v).isIdentity()) return std::nullopt;
    const Point center = presentedCenter(v);
    const Rect b = v.bounds();
    const auto frame = devicePixels(cr, center.x - b.width() / 2, center.y - b.height() / 2,
                                    center.x + b.width() / 2, center.y + b.height() / 2, true);
    const auto bg = v.backgroundColor();
    // An opaque background is enough. frame itself is nullopt when the device matrix is turned.
    if (bg && bg->alpha >= 1) return frame;
    const auto& subs = v.subviews();
    // Without an opaque background, cover must come from the subviews. An empty frame, the depth
    // or width limits, or having no subviews ends the search.
    if (!frame || frame->empty() || depth >= kCoverDepth || subs.empty() || subs.size() > kCoverSubviews)
        return std::nullopt;
    // The subviews in the view's own drawing space, as drawTree places them.
    cairo_save(cr);
    // This is the same shift drawTree applies after moving to the center, with the transform known
    // here to be the identity.
    cairo_translate(cr, center.x - b.width() / 2 - b.x(), center.y - b.height() / 2 - b.y());
    std::vector<PixelBox> covers;
    for (const auto& sub : subs)
        if (const auto c = coveredPixels(cr, *sub, depth + 1); c && !c->empty()) covers.push_back(*c);
    cairo_restore(cr);
    // The view counts only when its subviews' covers together span its whole frame.
    if (covers.empty() || !coveredWhole(*frame, covers)) return std::nullopt;
    return frame;
}

// Whether the boxes together cover the whole of `area`.
bool coveredWhole(const PixelBox& area, const std::vector<PixelBox>& covers) {
    // left holds the parts of area not yet covered, as disjoint boxes. Each cover splits every box
    // it overlaps into up to four remainders.
    std::vector<PixelBox> left{area}, next;
    for (const PixelBox& c : covers) {
        next.clear();
        for (const PixelBox& r : left) {
            // A box that c does not overlap passes through unchanged.
            if (c.x1 <= r.x0 || c.x0 >= r.x1 || c.y1 <= r.y0 || c.y0 >= r.y1) {
                next.push_back(r);
                continue;
            }
            // What of r lies outside c: above, below, then left and right of it between them.
            const double top = std::max(r.y0, c.y0), bottom = std::min(r.y1, c.y1);
            // Example: r = [0,10)x[0,10) and c = [2,5)x[3,20) give top = 3 and bottom = 10. The
            // pieces are [0,10)x[0,3), an empty piece below, [0,2)x[3,10) on the left and
            // [5,10)x[3,10) on the right.
            for (const PixelBox& piece : {PixelBox{r.x0, r.y0, r.x1, top}, PixelBox{r.x0, bottom, r.x1, r.y1},
                                          PixelBox{r.x0, top, std::max(r.x0, c.x0), bottom},
                                          PixelBox{std::min(r.x1, c.x1), top, r.x1, bottom}})
                if (!piece.empty()) next.push_back(piece);
        }
        left.swap(next);
        // The loop stops as soon as nothing remains, so later covers are not examined.
        if (left.empty()) return true;
    }
    return left.empty();
}

// Where drawing the subviews (in drawing order) starts: after the last one that the opaque
// subviews drawn over it hide wholly within the clip, whose drawing would be painted over (a page
// pushed over a map need not draw the map).
std::size_t firstSeen(GraphicsContext& ctx, const std::vector<View*>& subs) {
    // With one subview or none, nothing can be hidden.
    if (subs.size() < 2) return 0;
    cairo_t* cr = ctx.cairo();
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    // The clip is rounded outward, so a pixel that is only partly inside the clip must still be
    // covered.
    const auto clip = devicePixels(cr, x0, y0, x1, y1, false);
    if (!clip || clip->empty()) return 0;
    std::vector<PixelBox> covers;
    // The loop walks from the topmost subview down and stops before index 0. The index returned is
    // the first subview drawn, and all subviews below it are skipped. Example: with four subviews
    // where only subs[2] gives a cover and that cover spans the clip, the result is 2, so subs[0]
    // and subs[1] are not drawn.
    for (std::size_t i = subs.size(); i-- > 1;) {
        const auto c = coveredPixels(cr, *subs[i]);
        if (!c || c->empty()) continue;
        covers.push_back(*c);
        if (coveredWhole(*clip, covers)) return i;
    }
    return 0;
}

void drawTree(GraphicsContext& ctx, View& v) {
    if (v.isHidden()) return;
    float alpha = presentedOpacity(v);
    // A nearly invisible view is skipped together with all its subviews.
    if (alpha <= 0.001f) return;
    const Point center = presentedCenter(v);
    const AffineTransform t = presentedTransform(v);
    Rect b = v.bounds();
    ctx.save();
    // The order matters: move to the presented center, apply the transform about that point, then
    // shift by half the size and the bounds origin. Example: bounds (0,0,100,50) centred at
    // (200,100) puts the bounds origin at (150,75).
    ctx.translate(center.x, center.y);
    ctx.concat(t);
    ctx.translate(-b.width() / 2 - b.x(), -b.height() / 2 - b.y());
    bool group = alpha < 1;
    // A partly transparent view is drawn into a group and painted with its alpha once, so its
    // overlapping subviews do not show through one another.
    if (group) cairo_push_group(ctx.cairo());
    drawContents(ctx, v);
    if (group) {
        cairo_pop_group_to_source(ctx.cairo());
        cairo_paint_with_alpha(ctx.cairo(), alpha);
    }
    ctx.restore();
}

// Whether what the view draws by itself (with its border, shadow and antialiasing) can reach
// the clip: a redraw of part of the screen skips the others.
bool reachesClip(GraphicsContext& ctx, const View& v) {
    double x1, y1, x2, y2;
    cairo_clip_extents(ctx.cairo(), &x1, &y1, &x2, &y2);
    const Layer& layer = v.layer();
    Rect r = v.bounds();
    if (layer.shadowOpacity() > 0 && layer.shadowColor()) {
        const Size o = layer.shadowOffset();
        // The shadow's rectangle is offset and grown by the shadow radius, and this widens the
        // area tested against the clip.
        r = r.unionWith(layer.shadowPath().value_or(r).offset(o.width, o.height).inset(-layer.shadowRadius(), -layer.shadowRadius()));
    }
    // Two points of margin plus the border width cover the stroke and the antialiasing outside the
    // bounds.
    const float reach = 2 + layer.borderWidth();
    r = r.inset(-reach, -reach);
    // The comparisons are strict, so an area that only touches the clip's edge does not reach it.
    return r.x() < x2 && r.x() + r.width() > x1 && r.y() < y2 && r.y() + r.height() > y1;
}

void drawContents(GraphicsContext& ctx, View& v) {
    Rect b = v.bounds();
    const Layer& layer = v.layer();
    float radius = layer.cornerRadius();
    const bool reaches = reachesClip(ctx, v);
    // Subviews clipped to these bounds cannot reach the clip either.
    if (!reaches && v.clipsToBounds()) return;
    // The view's own painting is skipped, but subviews that are not clipped may extend past its
    // bounds, so they are still drawn.
    if (!reaches) {
        std::vector<View*> subs;
        for (auto& s : v.subviews()) subs.push_back(s.get());
        // A stable sort keeps the subviews' existing order among those with equal zPosition.
        std::stable_sort(subs.begin(), subs.end(),
                         [](View* a, View* c) { return a->layer().zPosition() < c->layer().zPosition(); });
        for (std::size_t i = firstSeen(ctx, subs); i < subs.size(); ++i) drawTree(ctx, *subs[i]);
        return;
    }
    if (layer.shadowOpacity() > 0 && layer.shadowColor()) {
        // The colour's alpha is multiplied by the layer's shadow opacity, and each of the three
        // passes below uses a quarter of that.
        Color c = layer.shadowColor()->withAlpha(layer.shadowColor()->alpha * layer.shadowOpacity());
        Rect path = layer.shadowPath().value_or(b);
        Size o = layer.shadowOffset();
        // A radius below 0.5 is raised to 0.5, so that the three layers still differ in size.
        float r = std::max(0.5f, layer.shadowRadius());
        // Three rounded rectangles grown by the full radius, two thirds of it and one third of it
        // overlap, so the shadow darkens toward its inner edge.
        for (int i = 3; i >= 1; --i) {
            float grow = r * static_cast<float>(i) / 3;
            ctx.fillRoundedRect(path.offset(o.width, o.height).inset(-grow, -grow), radius + grow, c.withAlpha(c.alpha / 4));
        }
    }
    // The background is filled with the view's corner radius and is not clipped.
    if (auto bg = v.backgroundColor()) ctx.fillRoundedRect(b, radius, *bg);
    // The clip applies only to the view's own drawing and its subviews. The border is stroked
    // after the restore, so the clip does not cut it.
    ctx.save();
    if (v.clipsToBounds()) ctx.clipRoundedRect(b, radius);
    v.draw(ctx, b);
    std::vector<View*> subs;
    for (auto& s : v.subviews()) subs.push_back(s.get());
    std::stable_sort(subs.begin(), subs.end(),
                     [](View* a, View* c) { return a->layer().zPosition() < c->layer().zPosition(); });
    for (std::size_t i = firstSeen(ctx, subs); i < subs.size(); ++i) drawTree(ctx, *subs[i]);
    ctx.restore();
    if (layer.borderWidth() > 0) ctx.strokeRoundedRect(b, radius, layer.borderWidth(), layer.borderColor());
}

// Mean luminance (0 to 1) of what is drawn under the status bar so far.
float statusBarBackdropLuminance(cairo_t* cr, float scale) {
    cairo_surface_t* s = cairo_get_target(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), stride = cairo_image_surface_get_stride(s);
    // At most the top 20 points of rows, counted in device pixels.
    const int rows = std::min(cairo_image_surface_get_height(s), static_cast<int>(20 * scale));
    // A target without image data, or with no rows or width, reads as 0.
    if (!data || w <= 0 || rows <= 0) return 0;
    double sum = 0;
    long count = 0;
    // Sampling every second row and every third column keeps the cost low.
    for (int y = 0; y < rows; y += 2) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<long>(y) * stride);
        for (int x = 0; x < w; x += 3, ++count) {
            const std::uint32_t p = row[x];
            // The Rec. 709 weights are applied to the red, green and blue bytes, and the alpha
            // byte is ignored.
            sum += (0.2126 * ((p >> 16) & 0xff) + 0.7152 * ((p >> 8) & 0xff) + 0.0722 * (p & 0xff)) / 255.0;
        }
    }
    return count ? static_cast<float>(sum / static_cast<double>(count)) : 0;
}

void drawStatusBar(GraphicsContext& ctx, float width, float scale) {
    // The pages' style says which text they want; where that text would vanish into the bar
    // under it (a white bar under light text, a black one under dark text) the other is used.
    bool light = Application::shared().shownStatusBarStyle() == 1;
    const float luminance = statusBarBackdropLuminance(ctx.cairo(), scale);
    // Example: light text wanted over a mean luminance of 0.8 becomes black, and dark text over
    // 0.2 becomes white.
    if (light && luminance > 0.75f) light = false;
    else if (!light && luminance < 0.25f) light = true;
    Color c = light ? Color::white() : Color::black();
    TextStyle style;
    style.font = Font::boldSystem(12);
    style.color = c;
    LocalTime t = Clock::local(Date::now());
    char clock[16];
    // Each field is padded to two digits, so 9:05 prints as 09:05.
    std::snprintf(clock, sizeof clock, "%02d:%02d", t.hour, t.minute);
    style.alignment = TextAlignment::Center;
    ctx.drawText(clock, {0, 3, width, 16}, style);
    style.font = Font::system(12);
    style.alignment = TextAlignment::Left;
    ctx.drawText("中国移动", {6, 3, 100, 16}, style);
    // An outlined 24×10 box ends 6 points from the right edge. A 16×6 block fills it from 2 points
    // inside its left and top.
    ctx.strokeRoundedRect({width - 30, 6, 24, 10}, 2, 1, c);
    ctx.fillRect({width - 28, 8, 16, 6}, c);
}

// Rectangles are in screen points. The measured text heights are kept so that drawAlert draws into
// the same boxes.
struct AlertLayout {
    Rect card;
    float titleHeight = 0, messageHeight = 0;
    std::vector<Rect> buttons;
};

AlertLayout layoutAlert(const AlertView& a, float w, float h) {
    AlertLayout l;
    float cardW = 270;
    // Text is measured at the card width less 16 points on each side.
    l.titleHeight = text::measure(a.title(), Font::boldSystem(17), {cardW - 32, 0}).height;
    l.messageHeight = text::measure(a.message(), Font::system(14), {cardW - 32, 0}).height;
    int n = a.numberOfButtons();
    // Exactly two buttons share one 44-point row side by side, and any other count stacks one row
    // per button. Example: 3 buttons take 132 points.
    float buttonsH = n == 2 ? 44 : 44.0f * static_cast<float>(n);
    // Example: a title of 21, a message of 34 and two buttons give 20 + 21 + 6 + 34 + 20 + 44 =
    // 145, centred at (h − 145) / 2.
    float cardH = 20 + l.titleHeight + (l.titleHeight > 0 ? 6 : 0) + l.messageHeight + 20 + buttonsH;
    l.card = Rect{(w - cardW) / 2, (h - cardH) / 2, cardW, cardH};
    // The buttons fill the bottom of the card, starting their height above its lower edge.
    float y = l.card.maxY() - buttonsH;
    for (int i = 0; i < n; ++i)
        l.buttons.push_back(n == 2 ? Rect{l.card.x() + cardW / 2 * i, y, cardW / 2, 44}
                                   : Rect{l.card.x(), y + 44.0f * i, cardW, 44});
    return l;
}

void drawAlert(GraphicsContext& ctx, const AlertView& a, float w, float h) {
    ctx.fillRect({0, 0, w, h}, Color::white(0, 0.4f));
    AlertLayout l = layoutAlert(a, w, h);
    const Rect& card = l.card;
    const float cardW = card.width();
    ctx.fillRoundedRect(card, 8, Color::rgb(245, 245, 245, 0.97f));
    TextStyle style;
    style.alignment = TextAlignment::Center;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    style.font = Font::boldSystem(17);
    float y = card.y() + 20;
    ctx.drawText(a.title(), {card.x() + 16, y, cardW - 32, l.titleHeight}, style);
    // The title gap matches layoutAlert, so the message lands where the layout measured it.
    y += l.titleHeight + (l.titleHeight > 0 ? 6 : 0);
    style.font = Font::system(14);
    ctx.drawText(a.message(), {card.x() + 16, y, cardW - 32, l.messageHeight}, style);
    style.font = Font::system(17);
    style.numberOfLines = 1;
    style.color = Color::fromFloats(0, 122 / 255.0f, 1);
    const int n = static_cast<int>(l.buttons.size());
    for (int i = 0; i < n; ++i) {
        const Rect& r = l.buttons[static_cast<std::size_t>(i)];
        ctx.fillRect({r.x(), r.y(), r.width(), 0.5f}, Color::rgb(200, 200, 200));
        // A vertical hairline separates the two side-by-side buttons.
        if (n == 2 && i == 1) ctx.fillRect({r.x(), r.y(), 0.5f, r.height()}, Color::rgb(200, 200, 200));
        // The cancel button's title is bold.
        style.font = i == a.cancelButtonIndex() ? Font::boldSystem(17) : Font::system(17);
        ctx.drawText(a.buttonTitle(i), {r.x(), r.y() + 12, r.width(), 22}, style);
    }
}

// The sheet's buttons stand in a rounded block at the bottom, the cancel button in a block of
// its own below the others.
struct SheetLayout {
    // Rectangles are in screen points. The cancel card, or the card, is left default-constructed
    // when absent, and drawActionSheet then finds it by its zero height.
    Rect cancelCard, card, title;
    std::vector<Rect> buttons;  // by button index
};

constexpr float kSheetMargin = 8, kSheetRow = 44;

SheetLayout layoutActionSheet(const ActionSheet& sheet, float w, float h) {
    SheetLayout out;
    // There is one slot per button index, including the cancel button, so callers can look up any
    // button. A negative count gives no slots.
    out.buttons.assign(static_cast<std::size_t>(std::max(sheet.numberOfButtons(), 0)), Rect{});
    const float cardW = w - 2 * kSheetMargin;
    float y = h - kSheetMargin;
    // The layout is built upward from the bottom margin. Example: h 568, a title and three other
    // buttons give a cancel row at 516, a card from 332 to 508, a title row at 332 and buttons at
    // 376, 420 and 464.
    if (sheet.cancelButtonIndex() >= 0 && sheet.cancelButtonIndex() < sheet.numberOfButtons()) {
        y -= kSheetRow;
        out.cancelCard = {kSheetMargin, y, cardW, kSheetRow};
        out.buttons[static_cast<std::size_t>(sheet.cancelButtonIndex())] = out.cancelCard;
        y -= kSheetMargin;
    }
    int others = 0;
    for (int i = 0; i < sheet.numberOfButtons(); ++i)
        if (i != sheet.cancelButtonIndex()) ++others;
    // The title takes a row only when there is title text.
    const float titleH = sheet.title().empty() ? 0 : kSheetRow;
    const float blockH = titleH + kSheetRow * static_cast<float>(others);
    y -= blockH;
    out.card = {kSheetMargin, y, cardW, blockH};
    out.title = {kSheetMargin, y, cardW, titleH};
    y += titleH;
    for (int i = 0; i < sheet.numberOfButtons(); ++i) {
        if (i == sheet.cancelButtonIndex()) continue;
        out.buttons[static_cast<std::size_t>(i)] = {kSheetMargin, y, cardW, kSheetRow};
        y += kSheetRow;
    }
    return out;
}

void drawActionSheet(GraphicsContext& ctx, const ActionSheet& sheet, float w, float h) {
    ctx.fillRect({0, 0, w, h}, Color::white(0, 0.4f));
    Color blue = Color::fromFloats(0, 122 / 255.0f, 1), red = Color::rgb(255, 59, 48);
    Color card = Color::rgb(248, 248, 248, 0.97f), line = Color::rgb(200, 199, 204);
    const SheetLayout layout = layoutActionSheet(sheet, w, h);
    TextStyle style;
    style.alignment = TextAlignment::Center;
    if (layout.cancelCard.height() > 0) {
        const Rect& r = layout.cancelCard;
        ctx.fillRoundedRect(r, 4, card);
        style.font = Font::boldSystem(20);
        style.color = blue;
        ctx.drawText(sheet.buttonTitle(sheet.cancelButtonIndex()), {r.x(), r.y() + 10, r.width(), 26}, style);
    }
    // With no title and no buttons other than cancel, the block has no height and only the cancel
    // block is drawn.
    if (layout.card.height() <= 0) return;
    ctx.fillRoundedRect(layout.card, 4, card);
    const bool titled = layout.title.height() > 0;
    if (titled) {
        style.font = Font::system(13);
        style.color = Color::rgb(143, 142, 148);
        ctx.drawText(sheet.title(), {layout.title.x(), layout.title.y() + 14, layout.title.width(), 18}, style);
    }
    bool first = true;
    for (int i = 0; i < sheet.numberOfButtons(); ++i) {
        if (i == sheet.cancelButtonIndex()) continue;
        const Rect& r = layout.buttons[static_cast<std::size_t>(i)];
        // A hairline sits above each row except the first, and the first one gets it too when a
        // title is above it.
        if (!first || titled) ctx.fillRect({r.x(), r.y(), r.width(), 0.5f}, line);
        first = false;
        style.font = Font::system(20);
        style.color = i == sheet.destructiveButtonIndex() ? red : blue;
        ctx.drawText(sheet.buttonTitle(i), {r.x(), r.y() + 10, r.width(), 26}, style);
    }
}

// A prompt of another application: its coloured header, the question, an amount in big
// type, a picture, the details, then the choices stacked, the first one filled.
struct PromptLayout {
    // The rectangles are in screen points. emphasis and image stay empty-sized when the prompt has
    // none.
    Rect card, header, title, emphasis, image;
    std::vector<Rect> lines, buttons;
};

constexpr float kPromptWidth = 280, kPromptPad = 16, kPromptLineCap = 54;

// Everything is laid out in card-local coordinates below a 44-point header, and is moved into
// place once the card's height, and so its position, is known.
PromptLayout layoutPrompt(const OutsidePrompt& p, float w, float h) {
    PromptLayout l;
    const float inner = kPromptWidth - 2 * kPromptPad;
    float y = 44 + kPromptPad;
    const float titleH = text::measure(p.title(), Font::boldSystem(17), {inner, 0}).height;
    l.title = {kPromptPad, y, inner, titleH};
    y += titleH + 8;
    if (!p.emphasis().empty()) {
        l.emphasis = {kPromptPad, y, inner, 40};
        y += 48;
    }
    if (p.image()) {
        l.image = {(kPromptWidth - 64) / 2, y, 64, 64};
        y += 72;
    }
    for (const auto& line : p.lines()) {
        // Each detail line is measured at the inner width and capped at 54 points.
        const float lh = std::min(kPromptLineCap, text::measure(line, Font::system(14), {inner, 0}).height);
        l.lines.push_back({kPromptPad, y, inner, lh});
        y += lh + 4;
    }
    y += 8;
    for (std::size_t i = 0; i < p.choices().size(); ++i) {
        l.buttons.push_back({kPromptPad, y, inner, 42});
        y += 50;
    }
    const float cardH = y + 4;
    // The card is centred vertically but never starts less than 24 points from the top. Example: h
    // 568 with cardH 400 puts it at 84. A cardH of 560 puts it at 24.
    l.card = {(w - kPromptWidth) / 2, std::max(24.0f, (h - cardH) / 2), kPromptWidth, cardH};
    // The rectangles are offset by the card's origin. header is built in screen points directly.
    auto place = [&l](Rect& r) { r = r.offset(l.card.x(), l.card.y()); };
    l.header = {l.card.x(), l.card.y(), kPromptWidth, 44};
    place(l.title);
    place(l.emphasis);
    place(l.image);
    for (auto& r : l.lines) place(r);
    for (auto& r : l.buttons) place(r);
    return l;
}

void drawPrompt(GraphicsContext& ctx, const OutsidePrompt& p, float w, float h) {
    ctx.fillRect({0, 0, w, h}, Color::white(0, 0.55f));
    const PromptLayout l = layoutPrompt(p, w, h);
    ctx.save();
    // The rounded clip shapes both the white card and the header band. Restoring lets the text
    // draw unclipped.
    ctx.clipRoundedRect(l.card, 10);
    ctx.fillRect(l.card, Color::white());
    ctx.fillRect(l.header, p.accent());
    ctx.restore();
    TextStyle style;
    style.alignment = TextAlignment::Center;
    style.font = Font::boldSystem(17);
    style.color = Color::white();
    ctx.drawText(p.app(), {l.header.x(), l.header.y() + 12, l.header.width(), 22}, style);
    style.color = Color::rgb(34, 34, 34);
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    ctx.drawText(p.title(), l.title, style);
    if (!p.emphasis().empty()) {
        // Emphasis text of more than 12 bytes uses 18-point type, shifted 10 points down within
        // its 40-point slot. Shorter text uses 34-point type.
        style.font = Font::boldSystem(p.emphasis().size() > 12 ? 18 : 34);
        style.numberOfLines = 1;
        ctx.drawText(p.emphasis(), l.emphasis.offset(0, p.emphasis().size() > 12 ? 10 : 0), style);
    }
    if (p.image()) ctx.drawImage(*p.image(), l.image);
    style.font = Font::system(14);
    style.color = Color::rgb(120, 120, 120);
    style.numberOfLines = 3;
    style.lineBreakMode = LineBreakMode::TruncateTail;
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        // The line count is the line's capped height divided by the font's line height, truncated,
        // so the text is cut at the tail instead of spilling out. Example: 54 over a line height
        // of 17 gives 3 lines.
        style.numberOfLines = static_cast<int>(l.lines[i].height() / text::lineHeight(style.font));
        ctx.drawText(p.lines()[i], l.lines[i], style);
    }
    style.numberOfLines = 1;
    style.font = Font::system(17);
    for (std::size_t i = 0; i < l.buttons.size(); ++i) {
        const Rect& r = l.buttons[i];
        // The first choice is filled with the accent colour and has white text. The others are
        // outlined.
        if (i == 0) {
            ctx.fillRoundedRect(r, 6, p.accent());
            style.color = Color::white();
        } else {
            ctx.strokeRoundedRect(r, 6, 1, Color::rgb(210, 210, 210));
            style.color = Color::rgb(60, 60, 60);
        }
        ctx.drawText(p.choices()[i].title, {r.x(), r.y() + 11, r.width(), 22}, style);
    }
}

}  // namespace

namespace {

// At least one pixel per side, rounded up. Example: 10.2 points at scale 2 gives 21.
int pixels(float points, float scale) { return std::max(1, static_cast<int>(std::ceil(points * scale))); }

}  // namespace

void renderView(PixelBuffer& into, View& view, float scale) {
    scale = deviceScale(scale);
    // Layout runs before the bounds are read, so the buffer matches the laid-out size.
    view.layoutIfNeeded();
    Rect b = view.bounds();
    const int pw = pixels(b.width(), scale), ph = pixels(b.height(), scale);
    into.width = pw;
    into.height = ph;
    into.argb.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
    // Straight into the caller's pixels, cleared first: the buffer may hold an earlier picture.
    std::fill(into.argb.begin(), into.argb.end(), 0u);
    // The stride pw * 4 matches the packed buffer that was just resized.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(into.argb.data()),
                                                             CAIRO_FORMAT_ARGB32, pw, ph, pw * 4);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    {
        GraphicsContext ctx(cr);
        // The shift puts the bounds origin at the buffer's top-left corner.
        ctx.translate(-b.x(), -b.y());
        // The root is drawn with drawContents and not drawTree, so its own center, transform and
        // alpha are not applied. Its hidden flag is checked here instead.
        if (!view.isHidden()) drawContents(ctx, view);
    }
    // The context is destroyed before the surface is flushed and released. The pixels remain in
    // the caller's buffer.
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
}

PixelBuffer renderView(View& view, float scale) {
    PixelBuffer px;
    renderView(px, view, scale);
    return px;
}

ImagePtr snapshot(View& view, float scale) {
    scale = deviceScale(scale);
    view.layoutIfNeeded();
    // The buffer is sized with the same layout and rounding that renderView uses, so renderView's
    // resize leaves its length unchanged.
    auto px = keptPixels(pixels(view.bounds().width(), scale), pixels(view.bounds().height(), scale));
    renderView(*px, view, scale);
    return Image::fromPixels(std::move(px), scale, "snapshot");
}

namespace {

Size screenPixels(float scale) {
    const float w = static_cast<float>(Device::current().screenWidth());
    const float h = static_cast<float>(Device::current().screenHeight());
    // The size is rounded up to whole pixels, with at least one on each side.
    return {std::max(1.f, std::ceil(w * scale)), std::max(1.f, std::ceil(h * scale))};
}

}  // namespace

void renderScreen(PixelBuffer& into, float scale) {
    scale = deviceScale(scale);
    const Size px = screenPixels(scale);
    // Cairo draws straight into the caller's pixels (an ARGB32 row is 4 bytes a pixel, no
    // padding): a frame allocates and copies nothing once the buffer has the screen's size.
    into.width = static_cast<int>(px.width);
    into.height = static_cast<int>(px.height);
    into.argb.resize(static_cast<size_t>(into.width) * static_cast<size_t>(into.height));
    // The sizes come from screenPixels, as drawScreen computes them, so its size check passes.
    renderScreen(into.argb.data(), into.width, into.height, into.width * 4, scale);
}

PixelArea screenPixelArea(const Rect& area, int pw, int ph, float scale) {
    scale = deviceScale(scale);
    // Rounded outward and clamped to the buffer, and x1 and y1 are never below x0 and y0. Example:
    // x 10.3, width 5 at scale 2 gives floor(20.6) = 20 to ceil(30.6) = 31, a width of 11.
    const int x0 = std::clamp(static_cast<int>(std::floor(area.x() * scale)), 0, pw);
    const int y0 = std::clamp(static_cast<int>(std::floor(area.y() * scale)), 0, ph);
    const int x1 = std::clamp(static_cast<int>(std::ceil((area.x() + area.width()) * scale)), x0, pw);
    const int y1 = std::clamp(static_cast<int>(std::ceil((area.y() + area.height()) * scale)), y0, ph);
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

bool drawScreen(std::uint32_t* pixels, int pw, int ph, int stride, float scale, const std::optional<Rect>& area) {
    scale = deviceScale(scale);
    const Size px = screenPixels(scale);
    // Rejects a buffer that is not exactly the screen's pixel size, or whose rows are shorter than
    // width × 4 bytes.
    if (!pixels || pw != static_cast<int>(px.width) || ph != static_cast<int>(px.height) || stride < pw * 4)
        return false;
    const float w = static_cast<float>(Device::current().screenWidth());
    const float h = static_cast<float>(Device::current().screenHeight());
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, pw, ph, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_t* cr = cairo_create(s);
    if (area) {
        // Whole pixels, so that every pixel inside is drawn as a whole redraw draws it.
        const PixelArea a = screenPixelArea(*area, pw, ph, scale);
        // The clip is set before scaling, so it is in device pixels.
        cairo_rectangle(cr, a.x, a.y, a.width, a.height);
        cairo_clip(cr);
    }
    cairo_scale(cr, scale, scale);
    // Every pixel of the reused buffer is painted over, even at a scale that leaves a part-pixel.
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The black paint fills only the clipped area when one is given.
    cairo_paint(cr);
    GraphicsContext ctx(cr);
    auto windows = Keyboard::screenWindows();
    for (auto& win : windows) {
        win->layoutIfNeeded();
        // Windows are drawn in the order screenWindows returns them, each laid out first.
        drawTree(ctx, *win);
    }
    // The status bar comes after the windows, so its luminance sample reads what they drew.
    if (!Application::shared().isStatusBarHidden()) drawStatusBar(ctx, w, scale);
    // Action sheets, then alerts, are drawn over the windows and the status bar.
    for (auto& sheet : ActionSheet::visibleSheets()) drawActionSheet(ctx, *sheet, w, h);
    for (auto& a : AlertView::visibleAlerts()) drawAlert(ctx, *a, w, h);
    // Another application's screen covers the client's own pop-ups too.
    for (auto& p : OutsidePrompt::visiblePrompts()) drawPrompt(ctx, *p, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    return true;
}

}  // namespace

bool renderScreen(std::uint32_t* pixels, int pw, int ph, int stride, float scale) {
    return drawScreen(pixels, pw, ph, stride, scale, std::nullopt);
}

bool renderScreenArea(std::uint32_t* pixels, int pw, int ph, int stride, float scale, const Rect& area) {
    return drawScreen(pixels, pw, ph, stride, scale, area);
}

PixelBuffer renderScreen(float scale) {
    PixelBuffer px;
    renderScreen(px, scale);
    return px;
}

// These three button-frame functions use the same layout as drawing at the current screen size, so
// the frames match what is shown.
std::vector<Rect> alertButtonFrames(const AlertView& alert) {
    float w = static_cast<float>(Device::current().screenWidth());
    float h = static_cast<float>(Device::current().screenHeight());
    return layoutAlert(alert, w, h).buttons;
}

std::vector<Rect> promptButtonFrames(const OutsidePrompt& prompt) {
    float w = static_cast<float>(Device::current().screenWidth());
    float h = static_cast<float>(Device::current().screenHeight());
    return layoutPrompt(prompt, w, h).buttons;
}

std::vector<Rect> actionSheetButtonFrames(const ActionSheet& sheet) {
    float w = static_cast<float>(Device::current().screenWidth());
    float h = static_cast<float>(Device::current().screenHeight());
    return layoutActionSheet(sheet, w, h).buttons;
}

bool writePng(const PixelBuffer& px, const std::string& path) {
    // An empty buffer is rejected before a surface is created.
    if (px.width <= 0 || px.height <= 0) return false;
    // cairo's API takes a non-const pointer. The surface is used here only to write the PNG.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(px.argb.data())), CAIRO_FORMAT_ARGB32, px.width,
        px.height, px.width * 4);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Renders into a temporary buffer and writes it, using the same scale rule as renderView.
bool writeViewPng(View& view, const std::string& path, float scale) { return writePng(renderView(view, scale), path); }

bool writeScreenPng(const std::string& path, float scale) { return writePng(renderScreen(scale), path); }

}  // namespace plat::render
