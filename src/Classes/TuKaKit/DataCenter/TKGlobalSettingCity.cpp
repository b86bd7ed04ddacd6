// The shared state's city lookups and the current city and address.
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSettingStore.h"
#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"
#include "orvan-framework/Library/OVExtension.h"

using namespace tkstate;

// ---- City lookups ----

std::shared_ptr<TKCityModel> TKGlobalSetting::findCityModel(const std::optional<std::string>& name) const {
    if (!TKGlobal::isValidString(name) || !configModel_ || !configModel_->cityListModel()) return nullptr;
    for (const auto& city : configModel_->cityListModel()->list()) {
        if (city && cityNameMatches(*name, city->name())) return city;
    }
    return nullptr;
}

bool TKGlobalSetting::isInServiceCity() const {
    if (currentCity_.empty()) return true;
    if (!configModel_ || !configModel_->cityListModel() || configModel_->cityListModel()->list().empty())
        return true;
    return findCityModel(currentCity_) != nullptr;
}

std::shared_ptr<TKTipListModel> TKGlobalSetting::getCityModelByCityName(const std::optional<std::string>& name) const {
    const auto city = findCityModel(name);
    return city ? city->tipListModel() : nullptr;
}

std::optional<std::string> TKGlobalSetting::getCityTipTitleByCityName(const std::optional<std::string>& name) const {
    const auto tips = getCityModelByCityName(name);
    return tips ? tips->tipTitle() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getCurrentCityTipTitle() const {
    return getCityTipTitleByCityName(currentCity_);
}

std::string TKGlobalSetting::getCityNameById(std::int32_t cityId) const {
    if (!configModel_ || !configModel_->cityListModel()) return "";
    for (const auto& city : configModel_->cityListModel()->list()) {
        if (city && city->ID() && textIntValue(*city->ID()) == cityId) return city->name().value_or("");
    }
    return "";
}

std::int32_t TKGlobalSetting::getTipByIndex(std::int32_t index, const std::optional<std::string>& cityName) const {
    const auto tips = getCityModelByCityName(cityName);
    return tips ? tips->getTipForIndex(index) : 0;
}

std::shared_ptr<TKTipListModel> TKGlobalSetting::getCurrentCityModel() {
    if (currentCity_.empty()) return nullptr;
    if (!currentCityModel_ && configModel_ && configModel_->cityListModel()) {
        for (const auto& city : configModel_->cityListModel()->list()) {
            if (city && cityNameMatches(currentCity_, city->name())) {
                currentCityModel_ = city;
                break;
            }
        }
    }
    return currentCityModel_ ? currentCityModel_->tipListModel() : nullptr;
}

std::shared_ptr<TKCityModel> TKGlobalSetting::getLocationCurrentCityModel() {
    if (currentCity_.empty()) return nullptr;
    if (configModel_ && configModel_->cityListModel()) {
        for (const auto& city : configModel_->cityListModel()->list()) {
            if (city && cityNameMatches(currentCity_, city->name())) {
                currentCityModel_ = city;
                break;
            }
        }
    }
    return currentCityModel_;
}

// ---- Current city and address ----

void TKGlobalSetting::saveCurrentCity(const std::optional<std::string>& name) {
    if (!name || name->empty()) return;
    currentCity_ = *name;
}

void TKGlobalSetting::saveCurrentAddress(const std::shared_ptr<TKReverseGeoCodingModel>& model,
                                         const std::optional<std::string>& /*city*/) {
    if (currentAddress_ && !currentAddress_->shouldReplaceOnCoor(TKLocationSource::current()->coor())) return;
    innerSaveGeoModel(model);
}

void TKGlobalSetting::innerSaveGeoModel(const std::shared_ptr<TKReverseGeoCodingModel>& model) {
    currentAddress_ = model;
    currentDisplayAddress_ = model;
    const TKCoordinate coor = TKLocationSource::current()->coor();
    if (currentAddress_) currentAddress_->setCoor(coor);
    if (currentDisplayAddress_) currentDisplayAddress_->setCoor(coor);
    const auto entry = model ? model->getDefaultGeoCodingModel() : nullptr;
    currentUid_ = entry ? entry->uid() : std::nullopt;
    currentCoType_ = entry ? entry->cotype() : 0;
}

void TKGlobalSetting::saveCurrentAddressUid(const std::optional<std::string>& uid, std::int32_t coType) {
    currentUid_ = uid;
    currentCoType_ = coType;
    TK_SAVED_LOG("currentUid=" + textOrNull(uid) + ",currentCoType=" + std::to_string(coType));
}

std::optional<std::string> TKGlobalSetting::getCurrentAddress() const {
    const auto entry = currentAddress_ ? currentAddress_->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->displayname() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getDisplayCurrentAddress() const {
    const auto entry = currentDisplayAddress_ ? currentDisplayAddress_->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->displayname() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getDisplayDetailAddress() const {
    const auto entry = currentDisplayAddress_ ? currentDisplayAddress_->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->address() : std::nullopt;
}
