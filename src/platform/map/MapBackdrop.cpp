/*
 * Paints a made-up city under the map from nothing but the view's Mercator window, so the same
 * place gives the same picture on every redraw. Every feature's place, size and colour comes from
 * hashing its grid indices with a salt of its own. MapBackdrop::draw builds a Frame (centre, both
 * scales and a square box that covers the rotated view), paints the land, then areas, buildings,
 * road casings, road fills and labels in that order, each layer over the ones before. Each pass
 * first checks how many points a grid cell takes on screen and leaves itself out when that is too
 * few, which is how detail comes and goes with zoom. Lakes and parks are tested again by position,
 * so buildings and the finer streets keep out of them.
 */
#include "platform/map/MapBackdrop.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/GraphicsContext.h"

namespace plat {

namespace {

// The road grid, finest first: each level's spacing is four times the one before, and its
// lines are every fourth line of the finer grid (those the finer level leaves out).
struct Level {
    // The spacings run 150, 600, 2400, 9600 and 38400, each four times the one before, which
    // ownsLine and gridPos rely on when they hand every fourth line to the next level.
    double spacing;       // Mercator metres
    // draw divides this by the ground metres per point to get the stroke width before clamping it.
    double widthMeters;   // ground metres
    float minWidth;       // points
    // draw compares this with the level's spacing in points; below it the level is neither built
    // nor stroked.
    float minSpacing;     // points between lines below which the level is left out
    // Zero for arterial and coarser, so their lines sit exactly on multiples of the spacing, which
    // the traffic pieces and the diagonal streets rely on.
    double jitter;        // share of the spacing by which a line may stray
    Color fill, casing;
};

// Indexed by the constants below. draw strokes the fills in this order, finest first, so coarser
// roads paint over finer ones where they cross.
const std::array<Level, 5> kLevels = {{
    {150, 8, 1.0f, 26, 0.12, Color::rgb(255, 255, 255), Color::rgb(222, 215, 204)},
    {600, 16, 1.6f, 18, 0.14, Color::rgb(255, 255, 255), Color::rgb(210, 200, 186)},
    {2400, 30, 2.4f, 14, 0, Color::rgb(255, 233, 168), Color::rgb(226, 190, 112)},
    {9600, 50, 3.2f, 40, 0, Color::rgb(255, 210, 122), Color::rgb(214, 160, 64)},
    {38400, 80, 3.8f, 36, 0, Color::rgb(247, 182, 90), Color::rgb(196, 136, 46)},
}};
constexpr int kMinor = 0, kLocal = 1, kArterial = 2, kExpressway = 3;

// Share of arterial cells that hold a lake; inLake and the lake pass of drawAreas both use it with
// salt 40, so the drawn lakes and the gaps cut into streets agree.
constexpr double kLakeShare = 0.035;

const Color kLand = Color::rgb(244, 241, 234);
const Color kPark = Color::rgb(205, 232, 184);
const Color kQuarterA = Color::rgb(238, 234, 227);
const Color kQuarterB = Color::rgb(246, 238, 232);
const Color kForest = Color::rgb(190, 222, 168);
const Color kWater = Color::rgb(166, 206, 240);
const Color kBuilding = Color::rgb(228, 222, 212);
const Color kBuildingEdge = Color::rgb(211, 203, 190);
const Color kText = Color::rgb(86, 86, 86);

// roadName picks one by hash and takes the count with std::size, so the list can grow without
// other changes.
const char* const kNames[] = {"建设", "人民", "和平", "光明", "解放", "中山", "新华", "朝阳", "学院", "友谊",
                              "长青", "文化", "胜利", "民主", "东风", "团结", "幸福", "永安", "复兴", "安定"};

// Scrambles a 64-bit value so that neighbouring inputs give unrelated outputs; hash01 applies it
// once for each input it folds in.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A stable number in [0, 1) for a place in the grid.
double hash01(int salt, std::int64_t a, std::int64_t b = 0) {
    // The salt keeps uses apart: the same indices with salt 40 (lakes) and salt 41 (parks) give
    // independent values.
    std::uint64_t h = mix(static_cast<std::uint64_t>(salt) * 0x100000001B3ull);
    h = mix(h ^ static_cast<std::uint64_t>(a));
    h = mix(h ^ (static_cast<std::uint64_t>(b) * 31));
    // The top 53 bits divided by 2^53, so the value is exact in a double and always below 1.
    return static_cast<double>(h >> 11) / 9007199254740992.0;
}

struct Seg {
    double x1, y1, x2, y2;  // Mercator metres
    // segments sets it only on traffic pieces; strokeSegs falls back to the level's colour when it
    // is clear.
    Color traffic;          // clear: the level's own colour
};

struct Frame {
    MercatorPoint mc;
    // Larger than groundMpp by the projection's 1/cos(latitude) factor; positions use this, widths
    // in ground metres use groundMpp.
    double mpp;        // Mercator metres per point
    double groundMpp;  // ground metres per point
    // A square around the centre, wide enough for any rotation; every pass walks the grid across
    // it.
    double minX, maxX, minY, maxY;

    // Offsets in points from the view centre in the unrotated frame, since draw has already moved
    // the origin there and rotated the context. v flips the sign because Mercator y grows north
    // while screen y grows down.
    double u(double mx) const { return (mx - mc.x) / mpp; }
    double v(double my) const { return -(my - mc.y) / mpp; }
    double pts(double metres) const { return metres / mpp; }
};

// Where line i of a level lies along its axis (0: lines of constant x, 1: constant y).
double linePos(int level, int axis, std::int64_t i) {
    const Level& l = kLevels[level];
    double p = static_cast<double>(i) * l.spacing;
    if (l.jitter > 0 && level < static_cast<int>(kLevels.size()) - 1 && i % 4 != 0)
        p += (hash01(10 + level * 2 + axis, i) - 0.5) * 2 * l.jitter * l.spacing;
    return p;
}

// Lines of the level's own grid, finer levels included at their positions (for block edges).
double gridPos(int level, int axis, std::int64_t k) {
    // k indexes the level's grid; every fourth line belongs to a coarser level (not jittered).
    if (k % 4 == 0 || kLevels[level].jitter == 0) return static_cast<double>(k) * kLevels[level].spacing;
    // The same position segments strokes for this line, so block edges follow the drawn jittered
    // streets.
    return linePos(level, axis, k);
}

bool ownsLine(int level, std::int64_t i) { return level == static_cast<int>(kLevels.size()) - 1 || i % 4 != 0; }

bool inLake(double mx, double my) {
    const double s = kLevels[kArterial].spacing;
    auto ci = static_cast<std::int64_t>(std::floor(mx / s)), cj = static_cast<std::int64_t>(std::floor(my / s));
    // The same test as the lake pass of drawAreas, so only cells that are drawn with a lake count.
    if (hash01(40, ci, cj) >= kLakeShare) return false;
    // The drawn ellipse's half-axes, 0.28 and 0.2 of the cell; the bound 1.1 instead of 1 widens
    // it by about 5%, so streets and buildings stop just short of the water.
    double dx = (mx - (ci + 0.5) * s) / (0.28 * s), dy = (my - (cj + 0.5) * s) / (0.2 * s);
    return dx * dx + dy * dy < 1.1;
}

// The block of the local grid (jittered lines included) that holds a position along an axis.
std::int64_t blockOf(int axis, double m) {
    // floor finds the block on the unjittered grid; lines move by at most 0.14 of the spacing, so
    // one step either way reaches the block the jittered lines bound.
    auto k = static_cast<std::int64_t>(std::floor(m / kLevels[kLocal].spacing));
    if (m < gridPos(kLocal, axis, k)) --k;
    else if (m >= gridPos(kLocal, axis, k + 1)) ++k;
    return k;
}

// Salt 41 and 0.06 as in the park pass of drawAreas, whose i and j are the same block indices, so
// this is true exactly inside a drawn park.
bool inPark(double mx, double my) { return hash01(41, blockOf(0, mx), blockOf(1, my)) < 0.06; }

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void fillEllipse(cairo_t* cr, const Frame& f, double cx, double cy, double rx, double ry, Color c) {
    cairo_save(cr);
    cairo_translate(cr, f.u(cx), f.v(cy));
    // Scaling a unit circle makes the ellipse; the floor of 0.01 keeps the matrix invertible when
    // a radius is far below a point.
    cairo_scale(cr, std::max(0.01, f.pts(rx)), std::max(0.01, f.pts(ry)));
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // The path keeps its shape after restore, so the fill runs under the usual transform.
    cairo_restore(cr);
    setColor(cr, c);
    cairo_fill(cr);
}

// Indices of the grid lines that cover lo..hi, with one extra at each end for jittered lines and
// cells that straddle the edge. For lo = -100, hi = 500 and spacing 150: floor(-0.67) - 1 = -2 and
// ceil(3.33) + 1 = 5.
std::pair<std::int64_t, std::int64_t> range(double lo, double hi, double spacing) {
    return {static_cast<std::int64_t>(std::floor(lo / spacing)) - 1, static_cast<std::int64_t>(std::ceil(hi / spacing)) + 1};
}

void drawAreas(cairo_t* cr, const Frame& f) {
    // Woods: large green areas in some cells of the expressway grid.
    {
        const double s = kLevels[kExpressway].spacing;
        if (f.pts(s) >= 40) {
            auto [i0, i1] = range(f.minX, f.maxX, s);
            auto [j0, j1] = range(f.minY, f.maxY, s);
            // About 14% of cells get a wood; a second hash puts its centre between 0.3 and 0.7 of
            // the cell from west to east.
            for (auto i = i0; i <= i1; ++i)
                for (auto j = j0; j <= j1; ++j)
                    if (hash01(42, i, j) < 0.14)
                        fillEllipse(cr, f, (i + 0.3 + 0.4 * hash01(43, i, j)) * s, (j + 0.5) * s, 0.22 * s, 0.16 * s, kForest);
        }
    }
    // Blocks of the local grid in slightly different tints, as quarters of a city differ.
    {
        const double s = kLevels[kLocal].spacing;
        if (f.pts(s) >= 40) {
            auto [i0, i1] = range(f.minX, f.maxX, s);
            auto [j0, j1] = range(f.minY, f.maxY, s);
            // One pass per tint, gathering all its rectangles into a single path and filling once.
            // A hash below 0.22 takes the first tint, 0.22 to 0.36 the second, and the rest keep
            // the land colour.
            for (int tint = 0; tint < 2; ++tint) {
                for (auto i = i0; i <= i1; ++i)
                    for (auto j = j0; j <= j1; ++j) {
                        double h = hash01(48, i, j);
                        if (tint == 0 ? h >= 0.22 : (h < 0.22 || h >= 0.36)) continue;
                        // Edges follow the jittered local streets; the top uses j + 1 because v
                        // flips the axis, which keeps y2 - y1 positive.
                        double x1 = f.u(gridPos(kLocal, 0, i)), x2 = f.u(gridPos(kLocal, 0, i + 1));
                        double y1 = f.v(gridPos(kLocal, 1, j + 1)), y2 = f.v(gridPos(kLocal, 1, j));
                        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
                    }
                setColor(cr, tint == 0 ? kQuarterA : kQuarterB);
                cairo_fill(cr);
            }
        }
    }
    // Parks: whole blocks of the local grid.
    {
        const double s = kLevels[kLocal].spacing;
        // Parks show from 14 points per block, earlier than the tints at 40.
        if (f.pts(s) >= 14) {
            auto [i0, i1] = range(f.minX, f.maxX, s);
            auto [j0, j1] = range(f.minY, f.maxY, s);
            setColor(cr, kPark);
            for (auto i = i0; i <= i1; ++i)
                for (auto j = j0; j <= j1; ++j)
                    if (hash01(41, i, j) < 0.06) {
                        double x1 = f.u(gridPos(kLocal, 0, i)), x2 = f.u(gridPos(kLocal, 0, i + 1));
                        double y1 = f.v(gridPos(kLocal, 1, j + 1)), y2 = f.v(gridPos(kLocal, 1, j));
                        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
                    }
            cairo_fill(cr);
        }
    }
    // Lakes in some cells of the arterial grid.
    {
        const double s = kLevels[kArterial].spacing;
        if (f.pts(s) >= 16) {
            auto [i0, i1] = range(f.minX, f.maxX, s);
            auto [j0, j1] = range(f.minY, f.maxY, s);
            for (auto i = i0; i <= i1; ++i)
                for (auto j = j0; j <= j1; ++j)
                    if (hash01(40, i, j) < kLakeShare) fillEllipse(cr, f, (i + 0.5) * s, (j + 0.5) * s, 0.28 * s, 0.2 * s, kWater);
        }
    }
    // Rivers: a winding band across some rows of the expressway grid.
    {
        const double s = kLevels[kExpressway].spacing;
        // This returns rather than skipping a block, so rivers must stay the last pass here.
        if (f.pts(s) < 24) return;  // too far out to tell one river from another
        // One extra row on each side, since a river wanders up to 0.16 + 0.08 = 0.24 of a row from
        // its middle.
        auto [j0, j1] = range(f.minY - s, f.maxY + s, s);
        // Samples every 1/48 of a cell, but never closer than 6 points: at s = 9600 and mpp = 10
        // the step is max(200, 60) = 200 m.
        const double step = std::max(s / 48, 6 * f.mpp);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (auto j = j0; j <= j1; ++j) {
            // A quarter of the rows carry a river; each gets its own phase, so neighbouring rivers
            // don't bend in step.
            if (hash01(44, j) >= 0.25) continue;
            const double phase = 2 * std::numbers::pi * hash01(45, j);
            cairo_new_path(cr);
            bool first = true;
            for (double x = f.minX - step; x <= f.maxX + step; x += step) {
                // Two sines with periods of 3.3 and 1.3 cells and amplitudes of 0.16 and 0.08
                // cells.
                double y = (j + 0.5) * s + 0.16 * s * std::sin(2 * std::numbers::pi * x / (3.3 * s) + phase) +
                           0.08 * s * std::sin(2 * std::numbers::pi * x / (1.3 * s) + 2 * phase);
                if (first) cairo_move_to(cr, f.u(x), f.v(y));
                else cairo_line_to(cr, f.u(x), f.v(y));
                first = false;
            }
            // 110 ground metres wide, but never thinner than 2.5 points.
            cairo_set_line_width(cr, std::max(2.5, 110 / f.groundMpp));
            setColor(cr, kWater);
            cairo_stroke(cr);
        }
    }
}

void drawBuildings(cairo_t* cr, const Frame& f) {
    // Building lots are half a minor block, 75 m.
    const double s = kLevels[kMinor].spacing / 2;
    // Checked on the full minor spacing: 44 points per 150 m.
    if (f.pts(kLevels[kMinor].spacing) < 44) return;
    auto [i0, i1] = range(f.minX, f.maxX, s);
    auto [j0, j1] = range(f.minY, f.maxY, s);
    for (auto i = i0; i <= i1; ++i)
        for (auto j = j0; j <= j1; ++j) {
            double h = hash01(46, i, j);
            // Lots hashing below 0.18 stay empty; the same hash then sets the height.
            if (h < 0.18) continue;
            double cx = (i + 0.5) * s, cy = (j + 0.5) * s;
            // Only the lot's centre is tested.
            if (inPark(cx, cy) || inLake(cx, cy)) continue;
            // Width and height are each 35% to 70% of the lot and centred on it, so neighbouring
            // buildings never touch.
            double w = s * (0.35 + 0.35 * hash01(47, i, j)), hgt = s * (0.35 + 0.35 * h);
            // The top-left corner uses cy + hgt / 2 because north is up on screen.
            double x1 = f.u(cx - w / 2), y1 = f.v(cy + hgt / 2);
            cairo_rectangle(cr, x1, y1, f.pts(w), f.pts(hgt));
        }
    setColor(cr, kBuilding);
    // One path for every building; fill_preserve keeps it for the edge stroke.
    cairo_fill_preserve(cr);
    setColor(cr, kBuildingEdge);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
}

Color trafficColor(int level, int axis, std::int64_t line, std::int64_t piece) {
    // 62% green, 24% amber, 14% red for each piece, with a salt per level and axis.
    double h = hash01(60 + level * 2 + axis, line, piece);
    if (h < 0.62) return Color::rgb(76, 176, 80);
    if (h < 0.86) return Color::rgb(245, 194, 66);
    return Color::rgb(229, 72, 61);
}

// The segments of one level that show in the frame.
std::vector<Seg> segments(int level, const Frame& f, bool traffic) {
    std::vector<Seg> out;
    const Level& l = kLevels[level];
    for (int axis = 0; axis < 2; ++axis) {
        // lo..hi runs across the lines, alo..ahi along them.
        const double lo = axis == 0 ? f.minX : f.minY, hi = axis == 0 ? f.maxX : f.maxY;
        const double alo = axis == 0 ? f.minY : f.minX, ahi = axis == 0 ? f.maxY : f.maxX;
        auto [i0, i1] = range(lo, hi, l.spacing);
        for (auto i = i0; i <= i1; ++i) {
            if (!ownsLine(level, i)) continue;
            const double p = linePos(level, axis, i);
            auto add = [&](double a, double b, Color c) {
                if (axis == 0) out.push_back({p, a, p, b, c});
                else out.push_back({a, p, b, p, c});
            };
            if (level == kMinor) {
                // Short streets between the local grid's lines; some blocks have none.
                const double ls = kLevels[kLocal].spacing;
                auto [k0, k1] = range(alo, ahi, ls);
                for (auto k = k0; k <= k1; ++k) {
                    // A line gets a street in about 80% of the local blocks it crosses.
                    if (hash01(20 + axis, i, k) >= 0.8) continue;
                    // It ends on the jittered local streets that cross it, so the two meet.
                    double a = gridPos(kLocal, 1 - axis, k), b = gridPos(kLocal, 1 - axis, k + 1);
                    double mid = (a + b) / 2;
                    // Tested at the street's middle; an axis 0 line runs north to south, so that
                    // point is (p, mid).
                    if (axis == 0 ? (inLake(p, mid) || inPark(p, mid)) : (inLake(mid, p) || inPark(mid, p))) continue;
                    add(a, b, Color::clear());
                }
            } else if (traffic && level >= kArterial) {
                // Pieces between crossings of the same level, each with its own flow.
                auto [k0, k1] = range(alo, ahi, l.spacing);
                for (auto k = k0; k <= k1; ++k)
                    add(k * l.spacing, (k + 1) * l.spacing, trafficColor(level, axis, i, k));
            } else {
                if (level == kLocal) {
                    // A local street stops at a lake.
                    const double ls = l.spacing;
                    auto [k0, k1] = range(alo, ahi, ls);
                    for (auto k = k0; k <= k1; ++k) {
                        double a = gridPos(kLocal, 1 - axis, k), b = gridPos(kLocal, 1 - axis, k + 1);
                        double mid = (a + b) / 2;
                        if (axis == 0 ? inLake(p, mid) : inLake(mid, p)) continue;
                        add(a, b, Color::clear());
                    }
                } else {
                    // One segment reaching a spacing past the box at each end, so neither end
                    // shows in the view.
                    add(alo - l.spacing, ahi + l.spacing, Color::clear());
                }
            }
        }
    }
    if (level == kLocal) {
        // Now and then an old street runs across the grid from corner to corner of a district.
        const double big = kLevels[kArterial].spacing;
        auto [i0, i1] = range(f.minX, f.maxX, big);
        auto [j0, j1] = range(f.minY, f.maxY, big);
        for (auto i = i0; i <= i1; ++i)
            for (auto j = j0; j <= j1; ++j) {
                double h = hash01(49, i, j);
                if (h >= 0.18) continue;
                // Corner to corner of an arterial cell, meeting the unjittered arterial lines at
                // their crossings.
                double x1 = i * big, x2 = (i + 1) * big, y1 = j * big, y2 = (j + 1) * big;
                // Half of the chosen cells (h below 0.09) take the other diagonal.
                if (h < 0.09) std::swap(y1, y2);
                out.push_back({x1, y1, x2, y2, Color::clear()});
            }
    }
    return out;
}

void strokeSegs(cairo_t* cr, const Frame& f, const std::vector<Seg>& segs, double width, Color c, bool useTraffic) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Without traffic all segments share one path and one stroke; with traffic each is stroked
    // alone so it can take its own colour.
    if (!useTraffic) {
        cairo_new_path(cr);
        for (auto& s : segs) {
            cairo_move_to(cr, f.u(s.x1), f.v(s.y1));
            cairo_line_to(cr, f.u(s.x2), f.v(s.y2));
        }
        setColor(cr, c);
        cairo_stroke(cr);
        return;
    }
    for (auto& s : segs) {
        cairo_move_to(cr, f.u(s.x1), f.v(s.y1));
        cairo_line_to(cr, f.u(s.x2), f.v(s.y2));
        setColor(cr, s.traffic.isClear() ? c : s.traffic);
        cairo_stroke(cr);
    }
}

std::string roadName(int level, int axis, std::int64_t i) {
    // hash01 stays below 1, so the index stays below the count; the same level, axis and line
    // always give the same name.
    std::string name = kNames[static_cast<std::size_t>(hash01(70 + axis, level, i) * std::size(kNames))];
    // Expressways take one suffix, other roads one per axis.
    if (level >= kExpressway) return name + "快速路";
    return name + (axis == 0 ? "北路" : "大街");
}

void drawLabel(GraphicsContext& ctx, const std::string& text, double u, double v, bool vertical) {
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_translate(cr, u, v);
    // A quarter turn for roads of constant x, so the text runs along them.
    if (vertical) cairo_rotate(cr, -std::numbers::pi / 2);
    TextStyle style;
    style.font = Font::system(10);
    style.alignment = TextAlignment::Center;
    // A 140 by 14 point box centred on the anchor.
    const Rect box{-70, -7, 140, 14};
    style.color = Color::white().withAlpha(0.9f);
    // Eight white copies one point around the text make a halo, and the grey text goes on top.
    for (float dx : {-1.0f, 0.0f, 1.0f})
        for (float dy : {-1.0f, 0.0f, 1.0f})
            if (dx != 0 || dy != 0) ctx.drawText(text, box.offset(dx, dy), style);
    style.color = kText;
    ctx.drawText(text, box, style);
    cairo_restore(cr);
}

void drawLabels(GraphicsContext& ctx, const Frame& f, double radius) {
    for (int level : {kArterial, kExpressway}) {
        const Level& l = kLevels[level];
        // Labels need 90 points between lines, far more than drawing the road does.
        if (f.pts(l.spacing) < 90) continue;
        for (int axis = 0; axis < 2; ++axis) {
            const double lo = axis == 0 ? f.minX : f.minY, hi = axis == 0 ? f.maxX : f.maxY;
            auto [i0, i1] = range(lo, hi, l.spacing);
            for (auto i = i0; i <= i1; ++i) {
                if (!ownsLine(level, i)) continue;
                const double p = linePos(level, axis, i);
                const std::string name = roadName(level, axis, i);
                // Along the road every 260 points, starting at a place of its own.
                const double gap = 260, start = -radius - hash01(80 + axis, i) * gap;
                for (double t = start; t <= radius; t += gap) {
                    // The first t may fall below -radius; those steps are skipped.
                    if (t < -radius) continue;
                    // For axis 0 the road is vertical, so u is its position and v runs along it.
                    double u = axis == 0 ? f.u(p) : t, v = axis == 0 ? t : f.v(p);
                    drawLabel(ctx, name, u, v, axis == 0);
                }
            }
        }
    }
}

}  // namespace

void MapBackdrop::draw(GraphicsContext& context, const MapProjection& projection, MapType type) {
    cairo_t* cr = context.cairo();
    const Size size = projection.viewSize();
    Frame f;
    // The centre comes from the projection itself, so the backdrop and what is drawn over it agree
    // on the middle.
    f.mc = projection.mercatorForPoint({size.width / 2, size.height / 2});
    f.mpp = projection.mercatorPerPoint();
    // From the zoom alone, without the latitude factor that mpp carries.
    f.groundMpp = metersPerPoint(projection.zoom());
    // Everything within the view's half diagonal of the middle, whatever the rotation.
    const double radius = std::hypot(size.width, size.height) / 2 + 8;
    f.minX = f.mc.x - radius * f.mpp;
    f.maxX = f.mc.x + radius * f.mpp;
    f.minY = f.mc.y - radius * f.mpp;
    f.maxY = f.mc.y + radius * f.mpp;

    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    // The box reaches past the view, so drawing is clipped to it.
    cairo_clip(cr);
    setColor(cr, kLand);
    cairo_paint(cr);
    // Origin to the view centre and the same rotation pointForMercator applies, so Frame::u and
    // Frame::v can ignore rotation.
    cairo_translate(cr, size.width / 2.0, size.height / 2.0);
    cairo_rotate(cr, -projection.rotation() * std::numbers::pi / 180);

    drawAreas(cr, f);
    drawBuildings(cr, f);

    // Casings of every level first, then the fills from the finest up, so crossings join.
    struct Shown {
        int level;
        std::vector<Seg> segs;
        double width;
    };
    std::vector<Shown> shown;
    const bool traffic = type == MapType::Traffic;
    for (int level = 0; level < static_cast<int>(kLevels.size()); ++level) {
        const Level& l = kLevels[level];
        const double spacingPts = f.pts(l.spacing);
        if (spacingPts < l.minSpacing) continue;
        // Ground width in points, at least minWidth and at most 35% of the spacing unless minWidth
        // is larger. Local roads at groundMpp 2 and 100 points apart: 16 / 2 = 8, inside 1.6..35,
        // so 8.
        double width = std::clamp(l.widthMeters / f.groundMpp, double(l.minWidth), std::max(double(l.minWidth), 0.35 * spacingPts));
        // Segments are built once and used by both stroke passes.
        shown.push_back({level, segments(level, f, traffic), width});
    }
    // Casings are 1.6 points wider, 0.8 on each side, and all go down before any fill, so no
    // casing crosses a finished fill.
    for (auto& s : shown) strokeSegs(cr, f, s.segs, s.width + 1.6, kLevels[s.level].casing, false);
    for (auto& s : shown) strokeSegs(cr, f, s.segs, s.width, kLevels[s.level].fill, traffic && s.level >= kArterial);

    // Labels go through the GraphicsContext but use the same translated and rotated cairo state.
    drawLabels(context, f, radius);
    cairo_restore(cr);
}

}  // namespace plat
