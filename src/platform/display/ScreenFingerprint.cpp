/*
 * Folds the shown screen into one 64-bit Fingerprint value: every window from
 * Keyboard::screenWindows walked depth first, then the status bar, then the pop-ups. addPopUps is
 * shared, so another summary can add the same pop-up values without the view walk.
 */
#include "platform/display/ScreenFingerprint.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace plat::display {

namespace {

// A hidden view adds its pointer and flag but nothing below it, so changes inside a hidden subtree
// leave the value unchanged. The child count keeps different nestings of the same views apart.
void walk(Fingerprint& h, const View& v) {
    h.add(static_cast<const void*>(&v));
    h.add(v.isHidden());
    if (v.isHidden()) return;
    v.addToFingerprint(h);
    h.add(v.subviews().size());
    for (const auto& s : v.subviews()) walk(h, *s);
}

}  // namespace

void addPopUps(Fingerprint& h) {
    // Each pop-up adds its pointer first, so the same texts on a different pop-up still change the
    // value.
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
}

std::uint64_t screenFingerprint() {
    Fingerprint h;
    for (const auto& w : Keyboard::screenWindows()) walk(h, *w);
    const Application& app = Application::shared();
    h.add(app.isStatusBarHidden());
    // The style and minute count only while the bar shows, so a hidden bar does not change the
    // value every minute.
    if (!app.isStatusBarHidden()) {
        // The status bar shows the minute.
        h.add(app.shownStatusBarStyle());
        const LocalTime t = Clock::local(Date::now());
        // Only the hour and minute are added, so the value turns once a minute and not with the
        // date.
        h.add(t.hour * 60 + t.minute);
    }
    addPopUps(h);
    return h.value();
}

}  // namespace plat::display
