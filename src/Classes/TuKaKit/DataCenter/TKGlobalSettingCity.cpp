// The shared state's city lookups and the current city and address.
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSettingStore.h"
#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"
#include "orvan-framework/Library/OVExtension.h"

using namespace tkstate;

// ---- City lookups ----

std::shared_ptr<TKCityModel> TKGlobalSetting::findCityModel(const std::optional<std::string>& name) const {
    // Null when the name is not a valid string, or there is no configuration or city list;
    // otherwise the first city that cityNameMatches accepts wins.
    if (!TKGlobal::isValidString(name) || !config_.configModel || !config_.configModel->cityListModel()) return nullptr;
    for (const auto& city : config_.configModel->cityListModel()->list()) {
        if (city && cityNameMatches(*name, city->name())) return city;
    }
    return nullptr;
}

bool TKGlobalSetting::isInServiceCity() const {
    // An unknown current city, or an absent or empty city list, counts as in service.
    if (config_.currentCity.empty()) return true;
    if (!config_.configModel || !config_.configModel->cityListModel() || config_.configModel->cityListModel()->list().empty())
        return true;
    // With both known, in service only when the current city matches a listed city.
    return findCityModel(config_.currentCity) != nullptr;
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
    return getCityTipTitleByCityName(config_.currentCity);
}

std::string TKGlobalSetting::getCityNameById(std::int32_t cityId) const {
    // Returns an empty string when there is no list or no city matches.
    if (!config_.configModel || !config_.configModel->cityListModel()) return "";
    for (const auto& city : config_.configModel->cityListModel()->list()) {
        // Cities without an ID are skipped; the ID text is read as an integer, so a city whose ID
        // text is "12" matches cityId 12.
        if (city && city->ID() && textIntValue(*city->ID()) == cityId) return city->name().value_or("");
    }
    return "";
}

std::int32_t TKGlobalSetting::getTipByIndex(std::int32_t index, const std::optional<std::string>& cityName) const {
    const auto tips = getCityModelByCityName(cityName);
    // 0 when the city or its tip list is unknown.
    return tips ? tips->getTipForIndex(index) : 0;
}

std::shared_ptr<TKTipListModel> TKGlobalSetting::getCurrentCityModel() {
    if (config_.currentCity.empty()) return nullptr;
    // The city is searched only while nothing is cached, so a cached city model is returned even
    // after currentCity has changed.
    if (!config_.currentCityModel && config_.configModel && config_.configModel->cityListModel()) {
        for (const auto& city : config_.configModel->cityListModel()->list()) {
            if (city && cityNameMatches(config_.currentCity, city->name())) {
                config_.currentCityModel = city;
                break;
            }
        }
    }
    return config_.currentCityModel ? config_.currentCityModel->tipListModel() : nullptr;
}

std::shared_ptr<TKCityModel> TKGlobalSetting::getLocationCurrentCityModel() {
    if (config_.currentCity.empty()) return nullptr;
    // Unlike getCurrentCityModel this searches on every call and overwrites the cache on a match;
    // with no match the earlier cached model is returned.
    if (config_.configModel && config_.configModel->cityListModel()) {
        for (const auto& city : config_.configModel->cityListModel()->list()) {
            if (city && cityNameMatches(config_.currentCity, city->name())) {
                config_.currentCityModel = city;
                break;
            }
        }
    }
    return config_.currentCityModel;
}

// ---- Current city and address ----

void TKGlobalSetting::saveCurrentCity(const std::optional<std::string>& name) {
    // Absent or empty names are ignored, so this call never empties the current city.
    if (!name || name->empty()) return;
    config_.currentCity = *name;
}

void TKGlobalSetting::saveCurrentAddress(const std::shared_ptr<TKReverseGeoCodingModel>& model,
                                         const std::optional<std::string>& /*city*/) {
    // An address already held is replaced only when shouldReplaceOnCoor accepts the location
    // source's current coordinate; with no address held, the model is always saved.
    if (place_.currentAddress && !place_.currentAddress->shouldReplaceOnCoor(TKLocationSource::current()->coor())) return;
    innerSaveGeoModel(model);
}

void TKGlobalSetting::innerSaveGeoModel(const std::shared_ptr<TKReverseGeoCodingModel>& model) {
    place_.currentAddress = model;
    // Both fields now hold the same object, so the two setCoor calls below stamp it with one
    // coordinate.
    place_.currentDisplayAddress = model;
    const TKCoordinate coor = TKLocationSource::current()->coor();
    if (place_.currentAddress) place_.currentAddress->setCoor(coor);
    if (place_.currentDisplayAddress) place_.currentDisplayAddress->setCoor(coor);
    const auto entry = model ? model->getDefaultGeoCodingModel() : nullptr;
    // Without a default entry, or with a null model, the uid becomes absent and the coordinate
    // type 0.
    place_.currentUid = entry ? entry->uid() : std::nullopt;
    place_.currentCoType = entry ? entry->cotype() : 0;
}

void TKGlobalSetting::saveCurrentAddressUid(const std::optional<std::string>& uid, std::int32_t coType) {
    place_.currentUid = uid;
    place_.currentCoType = coType;
    TK_SAVED_LOG("currentUid=" + textOrNull(uid) + ",currentCoType=" + std::to_string(coType));
}

std::optional<std::string> TKGlobalSetting::getCurrentAddress() const {
    // The text comes from the default entry of currentAddress; absent when there is no address or
    // entry.
    const auto entry = place_.currentAddress ? place_.currentAddress->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->displayname() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getDisplayCurrentAddress() const {
    // Same as getCurrentAddress, but from currentDisplayAddress.
    const auto entry = place_.currentDisplayAddress ? place_.currentDisplayAddress->getDefaultGeoCodingModel() : nullptr;
    return entry ? entry->displayname() : std::nullopt;
}

std::optional<std::string> TKGlobalSetting::getDisplayDetailAddress() const {
    const auto entry = place_.currentDisplayAddress ? place_.currentDisplayAddress->getDefaultGeoCodingModel() : nullptr;
    // The address field of the display address's default entry, not its display name.
    return entry ? entry->address() : std::nullopt;
}
