/*
 * Holds a replaceable factory for the location source. current() asks it on every call and falls
 * back to one shared source without a position when nothing is provided or the factory answers
 * null.
 */
#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"

#include "platform/device/LocationManager.h"
#include "platform/foundation/Services.h"

namespace {

// Always (0,0) and never valid, yet it still reports the system's location-services state.
class NoFix : public TKLocationSource {
public:
    TKCoordinate coor() const override { return {}; }
    bool checkValidCoor() const override { return false; }
    bool locationServicesEnabled() const override { return plat::LocationManager::locationServicesEnabled(); }
};

plat::Hook<std::shared_ptr<TKLocationSource>()>& locationSource() {
    static auto& hook = plat::Hook<std::shared_ptr<TKLocationSource>()>::make();
    return hook;
}

}  // namespace

std::shared_ptr<TKLocationSource> TKLocationSource::current() {
    if (const auto fn = locationSource().get()) {
        if (auto made = fn()) return made;
    }
    static const std::shared_ptr<TKLocationSource> none = std::make_shared<NoFix>();
    return none;
}

void TKLocationSource::provide(std::function<std::shared_ptr<TKLocationSource>()> fn) { locationSource().set(std::move(fn)); }
