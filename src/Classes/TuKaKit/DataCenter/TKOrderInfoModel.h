#pragma once
// An order's record read back from the order cache, to send the same order again.
// A voice order has type 0 and input 0, a text or common-address order type 0 and input 1,
// a reservation type 1.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"

class TKOrderInfoModel {
public:
    // nullptr unless dict is a dictionary; missing keys give the defaults below.
    static std::shared_ptr<TKOrderInfoModel> parseDataFromJson(const plat::Value& dict);

    std::int32_t type() const { return type_; }
    std::int32_t input() const { return input_; }
    float lat() const { return lat_; }
    float lng() const { return lng_; }
    const std::string& from_name() const { return from_name_; }
    const std::string& from_address() const { return from_address_; }
    const std::string& to_name() const { return to_name_; }
    const std::string& to_address() const { return to_address_; }
    const std::string& cancel_oid() const { return cancel_oid_; }
    // The departure as "yyyy-MM-dd HH:mm:ss" and as shown to the passenger.
    const std::string& time() const { return time_; }
    const std::string& timeCon() const { return timeCon_; }
    float voiceTime() const { return voiceTime_; }
    float flat() const { return flat_; }
    float flng() const { return flng_; }
    float tlat() const { return tlat_; }
    float tlng() const { return tlng_; }

private:
    std::int32_t type_ = -1;
    std::int32_t input_ = -1;
    float lat_ = 0, lng_ = 0;
    std::string from_name_, from_address_, to_name_, to_address_;
    std::string cancel_oid_;
    std::string time_, timeCon_;
    float voiceTime_ = 0;
    float flat_ = 0, flng_ = 0, tlat_ = 0, tlng_ = 0;
};
