#pragma once
// A common address: the passenger's home ("家") or company ("公司"), named by its tag.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

class TKAddrRecommendModel;

namespace plat::journal {
class Encoder;
}

extern const char* const kTKAddressTagHome;     // "家"
extern const char* const kTKAddressTagCompany;  // "公司"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKAddressModel {
public:
    virtual ~TKAddressModel() = default;
    virtual std::string className() const { return "TKAddressModel"; }

    // The tag comes from "name", never from a "tag" key. nullptr unless json is an object.
    static std::shared_ptr<TKAddressModel> parseDataFromJson(const plat::Value& json);
    // The form kept in user defaults (only present values; "%f" coordinates).
    plat::Value toDictForCommonAddress() const;
    // The same dictionary written through the store's encoder, no Value made.
    void encodeForCommonAddress(plat::journal::Encoder& out) const;
    // A candidate saved under a tag; nullptr for no candidate.
    static std::shared_ptr<TKAddressModel> parseDataFromAddrRecommendModel(
        const std::shared_ptr<TKAddrRecommendModel>& model, const std::optional<std::string>& tag);
    // Of tag, name, addr and displayName, an absent one written "(null)".
    std::size_t hash() const;
    std::string description() const;

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& displayName() const { return displayName_; }
    void setDisplayName(std::optional<std::string> v) { displayName_ = std::move(v); }
    const std::optional<std::string>& addr() const { return addr_; }
    void setAddr(std::optional<std::string> v) { addr_ = std::move(v); }
    const std::optional<std::string>& tag() const { return tag_; }
    void setTag(std::optional<std::string> v) { tag_ = std::move(v); }
    float lat() const { return lat_; }
    void setLat(float v) { lat_ = v; }
    float lng() const { return lng_; }
    void setLng(float v) { lng_ = v; }
    std::int32_t cotype() const { return cotype_; }
    void setCotype(std::int32_t v) { cotype_ = v; }
    const std::optional<std::string>& uid() const { return uid_; }
    void setUid(std::optional<std::string> v) { uid_ = std::move(v); }
    const std::optional<std::string>& cityid() const { return cityid_; }
    void setCityid(std::optional<std::string> v) { cityid_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKAddressModel>> fields();
    std::optional<std::string> name_;
    std::optional<std::string> displayName_;
    std::optional<std::string> addr_;
    std::optional<std::string> tag_;
    float lat_ = 0;
    float lng_ = 0;
    std::int32_t cotype_ = 0;
    std::optional<std::string> uid_;
    std::optional<std::string> cityid_;
};
