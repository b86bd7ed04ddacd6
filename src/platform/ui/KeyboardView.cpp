/*
 * Draws an on-screen keyboard and turns taps on it into edits of the current first responder.
 * keys() builds the whole layout from the bounds and the state fields (type, return key, shift,
 * symbol page) on every call, and draw and keyAt each call it, so the layout follows any resize
 * without a cache. Touches keep pressed_ set to the frame of the key under the finger, for the
 * highlight. Lifting the finger presses the key under the lift point. press either flips shift or
 * the page locally, or edits a TextField or TextView through its text-input calls.
 */
#include "platform/ui/KeyboardView.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {
namespace {

// Vertical metrics in points: each letter row starts kRowPitch below the last, so with kTop 8 the
// rows start at 8, 62, 116 and 170. kGap is both the space between keys and the slack keyAt allows
// around them.
constexpr float kRowPitch = 54, kKeyHeight = 40, kTop = 8, kGap = 6;

const Color kBackdrop = Color::rgb(209, 213, 219);
const Color kKeyFace = Color::white();
const Color kDarkFace = Color::rgb(172, 179, 190);
const Color kPressedFace = Color::rgb(150, 156, 166);
const Color kKeyShadow = Color::rgb(136, 138, 142);
const Color kInk = Color::black();

// Three rows of 10, 9 and 7 keys. keys() sizes every key from the 10-key row, so the shorter rows
// come out narrower and are centred.
const std::vector<std::string> kLetterRows[] = {{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
                                                {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
                                                {"z", "x", "c", "v", "b", "n", "m"}};
const std::vector<std::string> kSymbolRows[] = {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"},
                                                {"-", "/", ":", ";", "(", ")", "¥", "@", "\""},
                                                {".", ",", "?", "!", "'", "&", "#"}};

// Only ASCII a–z are changed; other bytes, including those of multibyte signs, pass through as
// they are.
std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A row of same-sized keys centred in the width.
void centredRow(std::vector<KeyboardView::Keycap>& out, const std::vector<std::string>& titles, float keyW, float y,
                float width, bool shifted) {
    // The row's total width is n keys plus n−1 gaps, and the left margin is half of what is left.
    // With width 320 and keyW 25.4, nine keys take 228.6 + 48 = 276.6, so the row starts at x =
    // 21.7.
    const float n = static_cast<float>(titles.size());
    float x = (width - (n * keyW + (n - 1) * kGap)) / 2;
    for (const auto& t : titles) {
        // The title and the typed text are the same string, so a shifted letter both shows and
        // types in capitals.
        const std::string typed = shifted ? upper(t) : t;
        out.push_back({KeyboardView::KeyKind::Character, typed, typed, {x, y, keyW, kKeyHeight}});
        x += keyW + kGap;
    }
}

// An upward arrow outline around the key's centre. It is filled as well as stroked while shift is
// on.
void drawShift(cairo_t* cr, const Rect& r, bool on) {
    const double cx = r.midX(), cy = r.midY(), s = 7;
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - s - 1);
    cairo_line_to(cr, cx + s + 1, cy);
    cairo_line_to(cr, cx + s / 2, cy);
    cairo_line_to(cr, cx + s / 2, cy + s);
    cairo_line_to(cr, cx - s / 2, cy + s);
    cairo_line_to(cr, cx - s / 2, cy);
    cairo_line_to(cr, cx - s - 1, cy);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.2);
    if (on) cairo_fill_preserve(cr);
    cairo_stroke(cr);
}

// A left-pointing tag outline with an X drawn a little right of the centre, both stroked in one
// pass.
void drawDelete(cairo_t* cr, const Rect& r) {
    const double cx = r.midX(), cy = r.midY(), w = 22, h = 16;
    const double left = cx - w / 2, right = cx + w / 2;
    cairo_new_path(cr);
    cairo_move_to(cr, left, cy);
    cairo_line_to(cr, left + 7, cy - h / 2);
    cairo_line_to(cr, right, cy - h / 2);
    cairo_line_to(cr, right, cy + h / 2);
    cairo_line_to(cr, left + 7, cy + h / 2);
    cairo_close_path(cr);
    const double xc = cx + 3, d = 3.5;
    cairo_move_to(cr, xc - d, cy - d);
    cairo_line_to(cr, xc + d, cy + d);
    cairo_move_to(cr, xc + d, cy - d);
    cairo_line_to(cr, xc - d, cy + d);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

}  // namespace

std::shared_ptr<KeyboardView> KeyboardView::create(const Rect& frame) { return std::make_shared<KeyboardView>(Key{}, frame); }

KeyboardView::KeyboardView(Key, const Rect& frame) : View(Key{}, frame) { setBackgroundColor(kBackdrop); }

// Resetting shift, the symbol page and the highlight means a new responder always starts on the
// first, lowercase page with no key shown as down.
void KeyboardView::configure(KeyboardType type, ReturnKeyType returnKey) {
    type_ = type;
    returnKey_ = returnKey;
    shifted_ = symbols_ = false;
    pressed_.reset();
    setNeedsDisplay();
}

// Google and Yahoo share the Search title. Default, and any value not listed, fall through to the
// title after the switch.
std::string KeyboardView::returnTitle(ReturnKeyType type) {
    switch (type) {
    case ReturnKeyType::Go: return "前往";
    case ReturnKeyType::Google:
    case ReturnKeyType::Yahoo:
    case ReturnKeyType::Search: return "搜索";
    case ReturnKeyType::Join: return "加入";
    case ReturnKeyType::Next: return "下一项";
    case ReturnKeyType::Route: return "路线";
    case ReturnKeyType::Send: return "发送";
    case ReturnKeyType::Done: return "完成";
    case ReturnKeyType::EmergencyCall: return "紧急呼叫";
    case ReturnKeyType::Default: break;
    }
    return "换行";
}

bool KeyboardView::isPad() const {
    return type_ == KeyboardType::NumberPad || type_ == KeyboardType::PhonePad || type_ == KeyboardType::DecimalPad;
}

std::vector<KeyboardView::Keycap> KeyboardView::keys() const {
    std::vector<Keycap> out;
    const float width = bounds().width();
    if (isPad()) {
        // Three columns of four rows, edge to edge, parted by thin lines.
        const float colW = width / 3, rowH = bounds().height() / 4;
        const char* digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
        for (int i = 0; i < 9; ++i)
            out.push_back({KeyKind::Character, digits[i], digits[i],
                           {colW * static_cast<float>(i % 3), rowH * static_cast<float>(i / 3), colW, rowH}});
        const float y = rowH * 3;
        // Only DecimalPad and PhonePad get a bottom-left key; NumberPad leaves that cell without a
        // key.
        if (type_ == KeyboardType::DecimalPad) out.push_back({KeyKind::Character, ".", ".", {0, y, colW, rowH}});
        if (type_ == KeyboardType::PhonePad) out.push_back({KeyKind::Character, "+", "+", {0, y, colW, rowH}});
        out.push_back({KeyKind::Character, "0", "0", {colW, y, colW, rowH}});
        // Delete's width is whatever is left after two columns, so rounding in width / 3 cannot
        // leave a sliver at the right edge.
        out.push_back({KeyKind::Delete, "", "", {colW * 2, y, width - colW * 2, rowH}});
        return out;
    }
    // Ten keys and eleven gaps fill the width of the first row. With width 320 this gives (320 −
    // 66) / 10 = 25.4.
    const float keyW = (width - 11 * kGap) / 10;
    const auto& rows = symbols_ ? kSymbolRows : kLetterRows;
    // The symbol page ignores shift, and it has no shift key.
    const bool upperCase = shifted_ && !symbols_;
    centredRow(out, rows[0], keyW, kTop, width, upperCase);
    centredRow(out, rows[1], keyW, kTop + kRowPitch, width, upperCase);
    const float y3 = kTop + 2 * kRowPitch, side = keyW * 1.5f;
    // Shift and Delete are 1.5 keys wide and sit 5 points (kGap / 2 + 2) in from their edges,
    // mirroring each other.
    if (!symbols_) out.push_back({KeyKind::Shift, "", "", {kGap / 2 + 2, y3, side, kKeyHeight}});
    centredRow(out, rows[2], keyW, y3, width, upperCase);
    out.push_back({KeyKind::Delete, "", "", {width - kGap / 2 - 2 - side, y3, side, kKeyHeight}});
    // Bottom row: the page key is two keys plus a gap wide, and return is two and a half keys plus
    // a gap. Space takes the rest, with kGap on each side. With width 320: the page key is 56.8
    // wide, space starts at 67.8, return starts at 245.5, and space is 171.7 wide.
    const float y4 = kTop + 3 * kRowPitch, modesW = keyW * 2 + kGap, returnW = keyW * 2.5f + kGap;
    out.push_back({KeyKind::Modes, symbols_ ? "ABC" : "123", "", {kGap / 2 + 2, y4, modesW, kKeyHeight}});
    const float spaceX = kGap / 2 + 2 + modesW + kGap;
    const float returnX = width - kGap / 2 - 2 - returnW;
    out.push_back({KeyKind::Space, "空格", " ", {spaceX, y4, returnX - kGap - spaceX, kKeyHeight}});
    out.push_back({KeyKind::Return, returnTitle(returnKey_), "", {returnX, y4, returnW, kKeyHeight}});
    return out;
}

// keys() is rebuilt on each call, so the answer always matches the current page, shift state and
// width.
std::optional<KeyboardView::Keycap> KeyboardView::keyAt(Point p) const {
    // A tap between keys belongs to the nearest key of its row, as on the phone.
    std::optional<Keycap> best;
    float bestDistance = 0;
    for (auto& k : keys()) {
        if (k.frame.contains(p)) return k;
        // Only keys whose vertical extent, grown by kGap, covers the point are candidates. A point
        // far below a row never falls back to it.
        if (p.y < k.frame.y() - kGap || p.y > k.frame.maxY() + kGap) continue;
        // The distance is the sum of horizontal and vertical distances to the rectangle, 0 along
        // any axis the point is inside. Example: between keys ending at 31.4 and starting at 37.4,
        // a tap at x 34 is 2.6 and 3.4 away, so the left key wins.
        const float dx = std::max({k.frame.x() - p.x, 0.0f, p.x - k.frame.maxX()});
        const float dy = std::max({k.frame.y() - p.y, 0.0f, p.y - k.frame.maxY()});
        const float d = dx + dy;
        // Only keys within kGap count. On an exact tie the earlier key in keys() order stays the
        // choice.
        if (d <= kGap && (!best || d < bestDistance)) {
            best = k;
            bestDistance = d;
        }
    }
    return best;
}

void KeyboardView::press(const Keycap& key) {
    // Shift and page changes alter what is drawn even when no text changes, so the screen change
    // is noted before the switch.
    noteScreenChange();
    switch (key.kind) {
    case KeyKind::Shift:
        shifted_ = !shifted_;
        setNeedsDisplay();
        return;
    case KeyKind::Modes:
        symbols_ = !symbols_;
        // Switching pages always drops shift, so coming back to letters shows lowercase.
        shifted_ = false;
        setNeedsDisplay();
        return;
    default:
        break;
    }
    auto responder = Keyboard::firstResponder();
    auto field = std::dynamic_pointer_cast<TextField>(responder);
    auto textView = std::dynamic_pointer_cast<TextView>(responder);
    // Shift and page keys work without a responder. The other keys do nothing unless the first
    // responder is a TextField or a TextView.
    if (!field && !textView) return;
    // Any marked (in-progress composition) text is cleared before inserting, so a typed key
    // replaces the composition rather than landing beside it.
    auto insert = [&](const std::string& s) {
        if (field) {
            if (field->markedRange()) field->setMarkedText("");
            field->insertText(s);
        } else {
            if (textView->markedRange()) textView->setMarkedText("");
            textView->insertText(s);
        }
    };
    switch (key.kind) {
    case KeyKind::Character:
    case KeyKind::Space:
        insert(key.text);
        // A shifted letter capitalises one letter only.
        if (shifted_ && key.kind == KeyKind::Character) {
            shifted_ = false;
            setNeedsDisplay();
        }
        break;
    case KeyKind::Delete:
        if (field) field->deleteBackward();
        else textView->deleteBackward();
        break;
    // A text field receives its return action, while a text view gets a newline inserted like any
    // other character.
    case KeyKind::Return:
        if (field) field->returnKey();
        else insert("\n");
        break;
    default:
        break;
    }
}

void KeyboardView::draw(GraphicsContext& ctx, const Rect&) {
    const bool pad = isPad();
    TextStyle style;
    style.alignment = TextAlignment::Center;
    style.color = kInk;
    for (const auto& k : keys()) {
        // Every key but characters and space uses the darker face. On the pad, Delete is excepted,
        // and it is drawn on the backdrop in the pad branch below.
        const bool dark = k.kind != KeyKind::Character && k.kind != KeyKind::Space;
        // The pressed key is identified by its frame, since pressed_ stores a rectangle and not a
        // key. Two keys with equal frames would both show as down.
        const bool down = pressed_ && *pressed_ == k.frame;
        Color face = down ? kPressedFace : (dark && !(pad && k.kind == KeyKind::Delete) ? kDarkFace : kKeyFace);
        // A shifted shift key shows the light face, even over the pressed colour.
        if (k.kind == KeyKind::Shift && shifted_) face = kKeyFace;
        if (pad) {
            // Edge-to-edge cells; the empty corner keeps the backdrop.
            const Rect cell = k.frame.inset(0.25f, 0.25f);
            ctx.fillRect(cell, k.kind == KeyKind::Delete && !down ? kBackdrop : face);
        } else {
            // The shadow is the same rounded rectangle moved down one point and painted first, so
            // only a 1-point rim shows under the face.
            ctx.fillRoundedRect(k.frame.offset(0, 1), 5, kKeyShadow);
            ctx.fillRoundedRect(k.frame, 5, face);
        }
        if (k.kind == KeyKind::Shift) {
            drawShift(ctx.cairo(), k.frame, shifted_);
            continue;
        }
        if (k.kind == KeyKind::Delete) {
            drawDelete(ctx.cairo(), k.frame);
            continue;
        }
        // Non-character keys (page, space and return titles) use a smaller font. The text box is
        // one line high and centred on the key's middle.
        const bool small = k.kind != KeyKind::Character;
        style.font = pad ? Font::system(26) : (small ? Font::system(15) : Font::system(21));
        const float lineH = pad ? 32 : (small ? 20 : 27);
        ctx.drawText(k.title, {k.frame.x(), k.frame.midY() - lineH / 2, k.frame.width(), lineH}, style);
    }
    if (pad) {
        // The thin lines between the cells.
        const float w = bounds().width(), h = bounds().height();
        // Two vertical lines at one third and two thirds of the width. Horizontal lines run at 0,
        // ¼, ½ and ¾ of the height, with none at the bottom edge.
        for (int i = 1; i < 3; ++i) ctx.fillRect({w * static_cast<float>(i) / 3 - 0.25f, 0, 0.5f, h}, kKeyShadow);
        for (int i = 0; i < 4; ++i) ctx.fillRect({0, h * static_cast<float>(i) / 4 - 0.25f, w, 0.5f}, kKeyShadow);
    }
}

// pressed_ changes, and a redraw is requested, only when the key under the point differs. Moves
// within one key, or in dead space, do not redraw again.
void KeyboardView::setPressed(std::optional<Point> p) {
    noteScreenChange();
    std::optional<Rect> now;
    if (p)
        if (auto k = keyAt(*p)) now = k->frame;
    if (now != pressed_) {
        pressed_ = now;
        setNeedsDisplay();
    }
}

void KeyboardView::touchesBegan(const TouchSet& touches, const Event&) {
    if (auto t = touches.empty() ? nullptr : touches.front()) setPressed(t->locationInView(this));
}

void KeyboardView::touchesMoved(const TouchSet& touches, const Event&) {
    if (auto t = touches.empty() ? nullptr : touches.front()) setPressed(t->locationInView(this));
}

// The highlight is cleared first. The key that acts is the one under the lift point, so sliding
// off one key onto another types the second.
void KeyboardView::touchesEnded(const TouchSet& touches, const Event&) {
    setPressed(std::nullopt);
    auto t = touches.empty() ? nullptr : touches.front();
    if (!t) return;
    if (auto k = keyAt(t->locationInView(this))) press(*k);
}

void KeyboardView::touchesCancelled(const TouchSet&, const Event&) { setPressed(std::nullopt); }

void KeyboardView::addToFingerprint(Fingerprint& f) const {
    View::addToFingerprint(f);
    f.add2(static_cast<float>(type_), static_cast<float>(returnKey_));
    f.add2(shifted_ ? 1.f : 0.f, symbols_ ? 1.f : 0.f);
    // With no key pressed, a rectangle no key can have stands in, so "nothing pressed" and each
    // pressed key give different fingerprints.
    f.add(pressed_.value_or(Rect{-1, -1, 0, 0}));
}

}  // namespace plat
