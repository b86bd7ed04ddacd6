#pragma once
// One address candidate: a server recommendation, suggestion or search result, a
// reverse-geocoding place, a saved recent choice or the typed text itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

class TKGeoCodingModel;

// Where a candidate came from (addrRecommendSource).
enum TKAddrRecommendSource : std::int32_t {
    TKAddrSourceRecommend = 0,     // server recommendation, or saved without a source
    TKAddrSourceSuggestion = 1,    // server place suggestion
    TKAddrSourcePlaceSearch = 2,   // server place search
    TKAddrSourceTypedText = 5,     // the typed text, when a place search finds nothing
    TKAddrSourceReverseGeo = 6,    // a reverse-geocoding place
};

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKAddrRecommendModel {
public:
    virtual ~TKAddrRecommendModel() = default;
    virtual std::string className() const { return "TKAddrRecommendModel"; }

    // Server recommendation (source 0); nullptr without a name and an address.
    static std::shared_ptr<TKAddrRecommendModel> parseDataFromJson(const plat::Value& json);
    // The toDict form read back; nullptr without a name and an address.
    static std::shared_ptr<TKAddrRecommendModel> parseDataFromSavedData(const plat::Value& json);
    // Source 1; coordinates only above 0.01.
    static std::shared_ptr<TKAddrRecommendModel> parseDataFromSuggestionJson(const plat::Value& json);
    // Source 2.
    static std::shared_ptr<TKAddrRecommendModel> parseDataFromPlaceSearchInfo(const plat::Value& json);
    // Source 6; the coordinates stay absent.
    static std::shared_ptr<TKAddrRecommendModel> parseDataFromGeoCodingModel(
        const std::shared_ptr<TKGeoCodingModel>& model);

    // The saved form: only present values are written.
    plat::Value toDict() const;
    // Of name and address, an absent one written "(null)": absent and empty differ.
    std::size_t hash() const;
    bool isEqual(const std::shared_ptr<TKAddrRecommendModel>& other) const;
    const std::optional<std::string>& displayAddress() const { return apiAddress(); }
    const std::optional<std::string>& apiAddress() const { return address_; }
    std::string description() const;

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& address() const { return address_; }
    void setAddress(std::optional<std::string> v) { address_ = std::move(v); }
    const std::optional<std::string>& tag() const { return tag_; }
    void setTag(std::optional<std::string> v) { tag_ = std::move(v); }
    const std::optional<std::string>& picUrl() const { return picUrl_; }
    void setPicUrl(std::optional<std::string> v) { picUrl_ = std::move(v); }
    const std::optional<std::string>& lat() const { return lat_; }
    void setLat(std::optional<std::string> v) { lat_ = std::move(v); }
    const std::optional<std::string>& lng() const { return lng_; }
    void setLng(std::optional<std::string> v) { lng_ = std::move(v); }
    std::int32_t cotype() const { return cotype_; }
    void setCotype(std::int32_t v) { cotype_ = v; }
    const std::optional<std::string>& uid() const { return uid_; }
    void setUid(std::optional<std::string> v) { uid_ = std::move(v); }
    std::int32_t addrRecommendSource() const { return addrRecommendSource_; }
    void setAddrRecommendSource(std::int32_t v) { addrRecommendSource_ = v; }
    const std::optional<std::string>& bmkCity() const { return bmkCity_; }
    void setBmkCity(std::optional<std::string> v) { bmkCity_ = std::move(v); }
    const std::optional<std::string>& cityID() const { return cityID_; }
    void setCityID(std::optional<std::string> v) { cityID_ = std::move(v); }
    const std::optional<std::string>& bmkDistrict() const { return bmkDistrict_; }
    void setBmkDistrict(std::optional<std::string> v) { bmkDistrict_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKAddrRecommendModel>> fields();
    std::optional<std::string> name_ = std::string();
    std::optional<std::string> address_ = std::string();
    std::optional<std::string> tag_ = std::string();
    std::optional<std::string> picUrl_ = std::string();
    std::optional<std::string> lat_;
    std::optional<std::string> lng_;
    std::int32_t cotype_ = 0;
    std::optional<std::string> uid_;
    std::int32_t addrRecommendSource_ = 0;
    std::optional<std::string> bmkCity_ = std::string();
    std::optional<std::string> cityID_;
    std::optional<std::string> bmkDistrict_ = std::string();
};
