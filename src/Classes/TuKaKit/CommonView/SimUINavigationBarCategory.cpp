/*
 * Sets and remembers navigation bar background images, keyed by bar address. A one-time will-draw
 * hook sends every bar through drawRect, which restores the remembered image to a bar that has
 * lost its own. setBackgroundImage also applies the common shadow on every call.
 */
#include "Classes/TuKaKit/CommonView/SimUINavigationBarCategory.h"

#include <map>
#include <mutex>

#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "platform/foundation/Device.h"

namespace {

// The remembered image per bar; an entry goes with its bar.
struct Remembered {
    std::weak_ptr<plat::View> bar;
    plat::ImagePtr image;
};
// Keyed by address; the weak pointer in each entry tells whether that address still belongs to the
// bar that set it.
std::map<const plat::NavigationBar*, Remembered>& remembered() {
    static std::map<const plat::NavigationBar*, Remembered> map;
    return map;
}

void remember(plat::NavigationBar& bar, const plat::ImagePtr& image) {
    // Bars draw through the category once one has an image to get back.
    static std::once_flag hooked;
    std::call_once(hooked, [] { plat::NavigationBar::setWillDrawHook([](plat::NavigationBar& b) { ::drawRect(b); }); });
    auto& map = remembered();
    // Purges entries whose bar has died, so the map only grows with live bars.
    for (auto it = map.begin(); it != map.end();) it = it->second.bar.expired() ? map.erase(it) : std::next(it);
    auto& entry = map[&bar];
    entry.bar = bar.weak_from_this();
    entry.image = image;
}

}  // namespace

plat::ImagePtr rememberedBackgroundImage(const plat::NavigationBar& bar) {
    auto& map = remembered();
    auto it = map.find(&bar);
    // An expired entry can sit at an address a new bar now uses; it must not hand that bar the old
    // image.
    if (it == map.end() || it->second.bar.expired()) return nullptr;
    return it->second.image;
}

plat::ImagePtr backgroundImage(const plat::NavigationBar& bar) { return bar.backgroundImage(); }

void setBackgroundImage(plat::NavigationBar& bar, plat::ImagePtr image) {
    // The image, tint and remembering are skipped when the bar already shows this image, but the
    // shadow below is reapplied either way.
    if (image != backgroundImage(bar)) {
        // drawRect restores the remembered image itself, so this check keeps that path from
        // writing the entry again.
        if (image != rememberedBackgroundImage(bar)) remember(bar, image);
        // This platform's bars take a background image of their own (bar metrics).
        plat::NavigationBar::setAppearanceTintColor(plat::Color::black());
        bar.setBackgroundImage(image);
    }
    TKCommonView::setShadowForNavigaterBarView(bar);
    // The empty pixel buffer gives an empty shadow image, so from system 7.0 the bar shows no
    // hairline.
    if (plat::Device::current().systemVersionNumber() >= 7.0)
        bar.setShadowImage(plat::Image::fromPixels(plat::PixelBuffer{}, 1));
}

void insertSubview(plat::NavigationBar& bar, const plat::ViewPtr& view, std::size_t index) {
    bar.insertSubview(view, index);
    // The background view is sent back only when it is a direct subview of this bar.
    if (auto bg = bar.viewWithTag(SimUINavigationBarCategory::kBackgroundTag); bg && bg->superview().get() == &bar)
        bar.sendSubviewToBack(bg.get());
}

void drawRect(plat::NavigationBar& bar) {
    // setBackgroundImage here finds the image equal to the remembered one and does not remember it
    // again.
    if (!backgroundImage(bar))
        if (auto image = rememberedBackgroundImage(bar)) setBackgroundImage(bar, image);
}
