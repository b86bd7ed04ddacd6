/*
 * Reads the driver's position and the wait figures shown for an order. parseDataFromJson fills the
 * position from the status reply and clamps time and distance to their floors.
 * parseDataFromNavTimeJson fills only time and distance from a travel-time reply, after checking
 * its error code. Both parsers log the result with description().
 */
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"

#include "Classes/Model/Base/TKModelFields.h"
#include "orvan-framework/Library/OVLogTool.h"

namespace {

// Rounds to one decimal place: for example, 1.26 gives "1.3".
std::string oneDecimal(float v) { return fmt::format("{:.1f}", static_cast<double>(v)); }

}  // namespace

std::span<const tkmodel::Field<TKOrderStatusPosModel>> TKOrderStatusPosModel::fields() {
    using tkmodel::Read;
    using M = TKOrderStatusPosModel;
    // member, reply key, reading, archive key, saved key, described as. Time and distance have
    // floors of their own.
    static const tkmodel::Field<M> table[] = {
        {&M::lat_, "lat", Read::Float, nullptr, nullptr, "lat"},
        {&M::lng_, "lng", Read::Float, nullptr, nullptr, "lng"},
        {&M::time_, nullptr, Read::None, nullptr, nullptr, "time"},
        {&M::distance_, nullptr, Read::None, nullptr, nullptr, "distance"},
        {&M::lat_wgs84_, "lat_0", Read::Float},
        {&M::lng_wgs84_, "lng_0", Read::Float},
    };
    return table;
}

std::shared_ptr<TKOrderStatusPosModel> TKOrderStatusPosModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKOrderStatusPosModel>();
    tkmodel::readFields(*m, json, fields());

    // Never less than a minute.
    std::int32_t minutes = intValueForKey(json, "time", 0);
    // For example, 0 or -3 minutes become 1, while 7 stays 7.
    m->time_ = tkmodel::fmtF(minutes > 0 ? static_cast<float>(minutes) : 1.0f);

    // Never less than 0.05 km, so the taxi never shows "0.0".
    float km = floatValueForKey(json, "distance", 0);
    if (static_cast<double>(km) < 0.05) km = 0.05f;
    // After the floor, 0.01 km gives "0.1" and 2.36 gives "2.4".
    m->distance_ = oneDecimal(km);

    // The real travel time needs a GPS position to ask about.
    m->realDistanceEnabled_ = intValueForKey(json, "real_distance_enabled", 0);
    // The flag is cleared whenever either GPS coordinate is below 0.5, whatever the reply sent.
    if (m->lat_wgs84_ < 0.5f || m->lng_wgs84_ < 0.5f) m->realDistanceEnabled_ = 0;

    // This uses the same rule as the driver: both keys must be present and either one below 0.1.
    // The figures above are already filled, but nothing is returned.
    if (json.contains("lat") && json.contains("lng") &&
        (static_cast<double>(m->lat_) < 0.1 || static_cast<double>(m->lng_) < 0.1))
        return nullptr;
    OVLogVerbose("{}", m->description());
    return m;
}

std::shared_ptr<TKOrderStatusPosModel> TKOrderStatusPosModel::parseDataFromNavTimeJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto info = dictionaryValueForKey(json, "info");
    if (!info) return nullptr;
    // A missing "error" reads as -1, so the reply is refused.
    if (intValueForKey(*info, "error", -1) != 0) return nullptr;
    // The figures sit beside "info", not inside it.
    std::int32_t metres = 0, minutes = 0;
    // Without a "detail" object both figures stay 0, giving "0.0" km and 1 minute. A "detail"
    // object that lacks either key gives -1 and is refused.
    if (auto detail = dictionaryValueForKey(json, "detail")) {
        metres = intValueForKey(*detail, "distance", -1);
        minutes = intValueForKey(*detail, "time", -1);
    }
    if (metres < 0 || minutes < 0) return nullptr;
    auto m = std::make_shared<TKOrderStatusPosModel>();
    // For example, 2360 metres gives "2.4". No 0.05 floor applies here, so 20 metres gives "0.0".
    // The coordinates stay 0.
    m->distance_ = oneDecimal(static_cast<float>(metres) / 1000.0f);
    // For example, 0 minutes shows as "1" and 12 stays "12".
    m->time_ = std::to_string(minutes == 0 ? 1 : minutes);
    OVLogVerbose("tecent {}", m->description());
    return m;
}

std::string TKOrderStatusPosModel::description() const {
    return tkmodel::objectText(className(), this) + "," + tkmodel::describeFields(*this, fields());
}
