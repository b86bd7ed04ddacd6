#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"

#include "platform/device/LocationManager.h"

namespace {

class NoFix : public TKLocationSource {
public:
    TKCoordinate coor() const override { return {}; }
    bool checkValidCoor() const override { return false; }
    bool locationServicesEnabled() const override { return plat::LocationManager::locationServicesEnabled(); }
};

std::function<std::shared_ptr<TKLocationSource>()>& locationSource() {
    static std::function<std::shared_ptr<TKLocationSource>()> fn;
    return fn;
}

}  // namespace

std::shared_ptr<TKLocationSource> TKLocationSource::current() {
    if (locationSource()) {
        if (auto made = locationSource()()) return made;
    }
    static const std::shared_ptr<TKLocationSource> none = std::make_shared<NoFix>();
    return none;
}

void TKLocationSource::provide(std::function<std::shared_ptr<TKLocationSource>()> fn) { locationSource() = std::move(fn); }
