#include "platform/display/ScreenChangeCheck.h"

#include <algorithm>
#include <cmath>

#include "platform/display/ScreenFingerprint.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/Window.h"

namespace plat::display {

namespace {

constexpr float kStatusBarHeight = 20;
// Antialiasing and strokes centred on an edge reach a little past a view's bounds.
constexpr float kSpill = 2;

// The windows in their order, the status bar and the pop-ups: few values, looked at each wake.
std::uint64_t topPrint() {
    Fingerprint h;
    for (const auto& w : Keyboard::screenWindows()) {
        h.add(static_cast<const void*>(w.get()));
        h.add(w->windowLevel());
    }
    const Application& app = Application::shared();
    h.add(app.isStatusBarHidden());
    h.add(app.shownStatusBarStyle());
    addPopUps(h);
    return h.value();
}

// The screen area a view draws in by itself: its bounds where the renderer puts them (the
// model values; a view in an animation redraws the whole screen), with its border, shadow
// and a pixel or two of antialiasing.
Rect ownArea(const View& v, const AffineTransform& toScreen) {
    const Rect b = v.bounds();
    float reach = kSpill + v.layer().borderWidth();
    const Layer& layer = v.layer();
    Rect r = b;
    if (layer.shadowOpacity() > 0 && layer.shadowColor()) {
        const Size o = layer.shadowOffset();
        r = r.unionWith(layer.shadowPath().value_or(b).offset(o.width, o.height).inset(-layer.shadowRadius(), -layer.shadowRadius()));
    }
    r = r.inset(-reach, -reach);
    return toScreen.applyToRect(r);
}

struct Walk {
    Fingerprint structure;
    std::optional<Rect> area;
    bool animating = false;
    bool looked = false;  // a view's own look changed

    void mark(const Rect& r) { area = area ? area->unionWith(r) : r; }

    // Answers the area of the view and everything drawn under it.
    Rect visit(const View& v, const AffineTransform& toSuper) {
        structure.add(static_cast<const void*>(&v));
        structure.add(v.isHidden());
        if (v.isHidden()) return {};
        if (v.layer().isAnimating()) animating = true;
        const Rect b = v.bounds();
        const Point c = v.center();
        const AffineTransform toScreen = AffineTransform::translation(-b.width() / 2 - b.x(), -b.height() / 2 - b.y())
                                             .concat(v.transform())
                                             .concat(AffineTransform::translation(c.x, c.y))
                                             .concat(toSuper);
        Fingerprint own;
        v.addToFingerprint(own);
        own.add(v.layer().zPosition());
        const Rect area = ownArea(v, toScreen);
        structure.add(area);
        structure.add(v.subviews().size());
        Rect subtree = area;
        for (const auto& s : v.subviews()) {
            const Rect r = visit(*s, toScreen);
            if (!r.isEmpty()) subtree = subtree.unionWith(r);
        }
        View::DrawnLook& look = v.drawnLook();
        if (look.known && look.print != own.value()) {
            looked = true;
            mark(subtree);
        }
        look.print = own.value();
        look.area = area;
        look.known = true;
        return subtree;
    }
};

}  // namespace

ScreenChangeCheck::Result ScreenChangeCheck::check() {
    Result result;
    const std::uint64_t changes = screenChanges();
    const std::uint64_t top = topPrint();
    const Application& app = Application::shared();
    const double now = Clock::now();
    bool minuteTurned = false;
    if (!app.isStatusBarHidden() && (now < minuteFrom_ || now >= minuteUntil_)) {
        const LocalTime t = Clock::local(Date::fromSeconds(now));
        const std::int64_t minute = (static_cast<std::int64_t>(t.year) * 400 + t.month * 32 + t.day) * 1440 +
                                    t.hour * 60 + t.minute;
        // Until the next whole minute of the wall clock (time zones move by whole minutes).
        minuteFrom_ = std::floor(now / 60) * 60;
        minuteUntil_ = minuteFrom_ + 60;
        minuteTurned = minute != minute_;
        minute_ = minute;
    }
    if (drawn_ && changes == changes_ && top == top_ && !minuteTurned) return result;

    // Something may have changed: look at every shown view (once a minute even when no setter
    // counted, so that a change no setter counts still shows within the minute).
    Walk walk;
    for (const auto& w : Keyboard::screenWindows()) walk.visit(*w, AffineTransform::identity());
    const std::uint64_t structure = walk.structure.value();
    const bool whole = !drawn_ || top != top_ || structure != structure_ || (walk.looked && walk.animating);
    const bool barTurned = minuteTurned && drawn_;
    changes_ = screenChanges();  // the walk lays nothing out, but a getter may count
    top_ = top;
    structure_ = structure;
    drawn_ = true;
    if (whole) {
        result.changed = true;
        return result;
    }
    std::optional<Rect> area = walk.area;
    const float width = static_cast<float>(Device::current().screenWidth());
    const Rect strip{0, 0, width, kStatusBarHeight};
    if (!app.isStatusBarHidden() && (barTurned || (area && area->intersects(strip))))
        area = area ? area->unionWith(strip) : strip;
    if (!area) return result;
    result.changed = true;
    result.area = area;
    return result;
}

}  // namespace plat::display
