/*
 * Declares a place from reverse geocoding. Its texts are read from a reply and never archived.
 * Equality is defined through hash(), so two places are matched by name and address rather than by
 * their coordinates or uid.
 */
#pragma once
// One place of a reverse-geocoding reply.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

// It has no kArchiveClassName and no coder methods, so a place cannot be archived.
class TKGeoCodingModel {
public:
    virtual ~TKGeoCodingModel() = default;
    virtual std::string className() const { return "TKGeoCodingModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKGeoCodingModel> parseDataFromJson(const plat::Value& json);

    // Equal when the hashes are: the same name and address make the same place. An entry with
    // neither equals only itself.
    bool isEqual(const std::shared_ptr<TKGeoCodingModel>& other) const;
    // This is stable for a given pair of texts. When both are absent it is the object's address,
    // so it differs between copies.
    std::size_t hash() const;
    // Unlike className(), this is not virtual.
    std::string description() const;

    const std::optional<std::string>& displayname() const { return displayname_; }
    void setDisplayname(std::optional<std::string> v) { displayname_ = std::move(v); }
    const std::optional<std::string>& address() const { return address_; }
    void setAddress(std::optional<std::string> v) { address_ = std::move(v); }
    // The coordinates are kept as the text of the reply, not parsed into numbers.
    const std::optional<std::string>& lat() const { return lat_; }
    void setLat(std::optional<std::string> v) { lat_ = std::move(v); }
    const std::optional<std::string>& lng() const { return lng_; }
    void setLng(std::optional<std::string> v) { lng_ = std::move(v); }
    std::int32_t cotype() const { return cotype_; }
    void setCotype(std::int32_t v) { cotype_ = v; }
    const std::optional<std::string>& uid() const { return uid_; }
    void setUid(std::optional<std::string> v) { uid_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKGeoCodingModel>> fields();
    std::optional<std::string> displayname_;
    std::optional<std::string> address_;
    std::optional<std::string> lat_;
    std::optional<std::string> lng_;
    std::int32_t cotype_ = 0;
    std::optional<std::string> uid_;
};
