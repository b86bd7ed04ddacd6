#pragma once
// The driver record carried by order-status, history and nearby-taxi replies, the crash record
// and the order's local notifications.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKDriverModel {
public:
    static constexpr const char* kArchiveClassName = "TKDriverModel";

    TKDriverModel() = default;  // texts absent, numbers 0
    virtual ~TKDriverModel() = default;
    virtual std::string className() const { return "TKDriverModel"; }

    void encodeWithCoder(plat::Coder& coder) const;
    // nullptr for a coder that holds no dictionary.
    static std::shared_ptr<TKDriverModel> initWithCoder(const plat::Coder& coder);

    // nullptr unless json is an object, and for a driver sent with both "lat" and "lng" when
    // either is below 0.1 (a present but unusable position).
    static std::shared_ptr<TKDriverModel> parseDataFromJson(const plat::Value& json);

    // Makes the signed photo link of a driver id; the server client sets it when the first one
    // is made. Without it a driver keeps the link of the reply.
    using PhotoURLBuilder = std::string (*)(const std::optional<std::string>& driverId);
    static void setPhotoURLBuilder(PhotoURLBuilder builder);

    // The server form without coordinates; keys of absent texts are left out.
    plat::Value toData() const;
    virtual std::string description() const;

    const std::optional<std::string>& did() const { return did_; }
    void setDid(std::optional<std::string> v) { did_ = std::move(v); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& company() const { return company_; }
    void setCompany(std::optional<std::string> v) { company_ = std::move(v); }
    const std::optional<std::string>& identity() const { return identity_; }
    void setIdentity(std::optional<std::string> v) { identity_ = std::move(v); }
    const std::optional<std::string>& card() const { return card_; }
    void setCard(std::optional<std::string> v) { card_ = std::move(v); }
    // A driver parsed without a photo link of its own gets the server's signed photo link, made
    // when it is first read: most taxis on the map are never looked at.
    const std::optional<std::string>& avatar_url() const;
    void setAvatar_url(std::optional<std::string> v) {
        avatar_url_ = std::move(v);
        photoLinkDue_ = false;
    }
    float rank() const { return rank_; }
    void setRank(float v) { rank_ = v; }
    std::int32_t orderCount() const { return orderCount_; }
    void setOrderCount(std::int32_t v) { orderCount_ = v; }
    std::int32_t goodCmtCount() const { return goodCmtCount_; }
    void setGoodCmtCount(std::int32_t v) { goodCmtCount_ = v; }
    float lat() const { return lat_; }
    void setLat(float v) { lat_ = v; }
    float lng() const { return lng_; }
    void setLng(float v) { lng_ = v; }
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    void setPhoneNumber(std::optional<std::string> v) { phoneNumber_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKDriverModel>> fields();
    static std::optional<std::string> photoURL(const std::optional<std::string>& driverId);
    std::optional<std::string> did_;
    std::optional<std::string> name_;
    std::optional<std::string> company_;
    std::optional<std::string> identity_;
    std::optional<std::string> card_;
    mutable std::optional<std::string> avatar_url_;
    mutable bool photoLinkDue_ = false;
    float rank_ = 0;
    std::int32_t orderCount_ = 0;
    std::int32_t goodCmtCount_ = 0;
    float lat_ = 0;
    float lng_ = 0;
    std::optional<std::string> phoneNumber_;
};
