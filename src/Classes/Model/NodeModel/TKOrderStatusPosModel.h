#pragma once
// The taxi's position on its way to the passenger, with its distance and minutes to arrive.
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

class TKOrderStatusPosModel {
public:
    virtual ~TKOrderStatusPosModel() = default;
    virtual std::string className() const { return "TKOrderStatusPosModel"; }

    // The "pos" object of an order-status reply. nullptr unless json is an object, and for a
    // position sent with both "lat" and "lng" when either is below 0.1.
    static std::shared_ptr<TKOrderStatusPosModel> parseDataFromJson(const plat::Value& json);
    // The outside map service's travel-time reply; nullptr for a reported error, a missing
    // "info" or a negative value.
    static std::shared_ptr<TKOrderStatusPosModel> parseDataFromNavTimeJson(const plat::Value& json);
    virtual std::string description() const;

    float lat() const { return lat_; }
    void setLat(float v) { lat_ = v; }
    float lng() const { return lng_; }
    void setLng(float v) { lng_ = v; }
    float lat_wgs84() const { return lat_wgs84_; }
    void setLat_wgs84(float v) { lat_wgs84_ = v; }
    float lng_wgs84() const { return lng_wgs84_; }
    void setLng_wgs84(float v) { lng_wgs84_ = v; }
    // Minutes until the taxi arrives.
    const std::optional<std::string>& time() const { return time_; }
    void setTime(std::optional<std::string> v) { time_ = std::move(v); }
    // Kilometres, one decimal.
    const std::optional<std::string>& distance() const { return distance_; }
    void setDistance(std::optional<std::string> v) { distance_ = std::move(v); }
    std::int32_t realDistanceEnabled() const { return realDistanceEnabled_; }
    void setRealDistanceEnabled(std::int32_t v) { realDistanceEnabled_ = v; }

private:
    static std::span<const tkmodel::Field<TKOrderStatusPosModel>> fields();
    float lat_ = 0;
    float lng_ = 0;
    float lat_wgs84_ = 0;
    float lng_wgs84_ = 0;
    std::optional<std::string> time_;
    std::optional<std::string> distance_;
    std::int32_t realDistanceEnabled_ = 0;
};
