#include "platform/display/ScreenFingerprint.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/map/MapView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace plat::display {

namespace {

// FNV-1a over the bytes of each value.
struct Hash {
    std::uint64_t h = 1469598103934665603ull;

    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <typename T>
    void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(const Rect& r) { add4(r.origin.x, r.origin.y, r.size.width, r.size.height); }
    void add(const Color& c) { add4(c.red, c.green, c.blue, c.alpha); }
    void add4(float a, float b, float c, float d) {
        const float f[4] = {a, b, c, d};
        bytes(f, sizeof f);
    }
};

void walk(Hash& h, const View& v) {
    h.add(static_cast<const void*>(&v));
    h.add(v.isHidden());
    if (v.isHidden()) return;
    h.add(v.bounds());
    h.add(v.center().x);
    h.add(v.center().y);
    const AffineTransform& t = v.transform();
    h.add4(t.a, t.b, t.c, t.d);
    h.add4(t.tx, t.ty, v.alpha(), static_cast<float>(v.displayRequests()));
    h.add(v.backgroundColor().value_or(Color{}));
    const Layer& l = v.layer();
    h.add4(l.cornerRadius(), l.borderWidth(), l.shadowOpacity(), l.masksToBounds() ? 1.f : 0.f);
    h.add(l.borderColor());
    h.add(v.displayedText());
    if (auto* c = dynamic_cast<const Control*>(&v)) h.add(c->state());
    if (auto* b = dynamic_cast<const Button*>(&v)) {
        h.add(static_cast<const void*>(b->currentImage().get()));
        h.add(static_cast<const void*>(b->currentBackgroundImage().get()));
    }
    if (auto* lb = dynamic_cast<const Label*>(&v)) {
        h.add(lb->textColor());
        h.add(lb->isHighlighted());
        h.add(lb->isEnabled());
    }
    if (auto* iv = dynamic_cast<const ImageView*>(&v)) h.add(static_cast<const void*>(iv->displayedImage().get()));
    if (auto* f = dynamic_cast<const TextField*>(&v)) {
        h.add(f->text());
        h.add(f->placeholder());
        h.add(f->isEditing());
        h.add(f->textColor());
    }
    // The composition is drawn underlined: committing it changes the picture, not the text.
    std::optional<Range> marked;
    if (auto* f = dynamic_cast<const TextField*>(&v)) marked = f->markedRange();
    if (auto* t = dynamic_cast<const TextView*>(&v)) marked = t->markedRange();
    if (marked) {
        h.add(marked->location);
        h.add(marked->length);
    }
    if (auto* p = dynamic_cast<const PageControl*>(&v)) {
        h.add(p->currentPage());
        h.add(p->numberOfPages());
    }
    if (auto* m = dynamic_cast<const MapView*>(&v)) {
        h.add(m->centerCoordinate().latitude);
        h.add(m->centerCoordinate().longitude);
        h.add4(m->zoomLevel(), static_cast<float>(m->rotation()), static_cast<float>(m->overlooking()),
               static_cast<float>(m->mapType()));
        h.add(m->overlays().size());
    }
    h.add(v.subviews().size());
    for (const auto& s : v.subviews()) walk(h, *s);
}

}  // namespace

std::uint64_t screenFingerprint() {
    Hash h;
    for (const auto& w : Keyboard::screenWindows()) walk(h, *w);
    const Application& app = Application::shared();
    h.add(app.isStatusBarHidden());
    if (!app.isStatusBarHidden()) {
        // The status bar shows the minute.
        h.add(app.shownStatusBarStyle());
        const LocalTime t = Clock::local(Date::now());
        h.add(t.hour * 60 + t.minute);
    }
    for (const auto& a : AlertView::visibleAlerts()) {
        h.add(static_cast<const void*>(a.get()));
        h.add(a->title());
        h.add(a->message());
        for (const auto& b : a->buttonTitles()) h.add(b);
    }
    for (const auto& s : ActionSheet::visibleSheets()) {
        h.add(static_cast<const void*>(s.get()));
        h.add(s->title());
        for (const auto& b : s->buttonTitles()) h.add(b);
    }
    for (const auto& p : OutsidePrompt::visiblePrompts()) {
        h.add(static_cast<const void*>(p.get()));
        h.add(p->title());
        h.add(p->emphasis());
        for (const auto& line : p->lines()) h.add(line);
    }
    return h.h;
}

}  // namespace plat::display
