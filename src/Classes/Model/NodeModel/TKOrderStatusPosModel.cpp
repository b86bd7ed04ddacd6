#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKModelCoding.h"
#include "orvan-framework/Library/OVLogTool.h"

namespace {

std::string oneDecimal(float v) { return fmt::format("{:.1f}", static_cast<double>(v)); }

}  // namespace

std::shared_ptr<TKOrderStatusPosModel> TKOrderStatusPosModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKOrderStatusPosModel>();
    m->lat_ = floatValueForKey(json, "lat", 0);
    m->lng_ = floatValueForKey(json, "lng", 0);
    m->lat_wgs84_ = floatValueForKey(json, "lat_0", 0);
    m->lng_wgs84_ = floatValueForKey(json, "lng_0", 0);

    // Never less than a minute.
    std::int32_t minutes = intValueForKey(json, "time", 0);
    m->time_ = tkmodel::fmtF(minutes > 0 ? static_cast<float>(minutes) : 1.0f);

    // Never less than 0.05 km, so the taxi never shows "0.0".
    float km = floatValueForKey(json, "distance", 0);
    if (static_cast<double>(km) < 0.05) km = 0.05f;
    m->distance_ = oneDecimal(km);

    // The real travel time needs a GPS position to ask about.
    m->realDistanceEnabled_ = intValueForKey(json, "real_distance_enabled", 0);
    if (m->lat_wgs84_ < 0.5f || m->lng_wgs84_ < 0.5f) m->realDistanceEnabled_ = 0;

    if (json.contains("lat") && json.contains("lng") &&
        (static_cast<double>(m->lat_) < 0.1 || static_cast<double>(m->lng_) < 0.1))
        return nullptr;
    OVLogInfo("{}", m->description());
    return m;
}

std::shared_ptr<TKOrderStatusPosModel> TKOrderStatusPosModel::parseDataFromNavTimeJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto info = dictionaryValueForKey(json, "info");
    if (!info) return nullptr;
    if (intValueForKey(*info, "error", -1) != 0) return nullptr;
    // The figures sit beside "info", not inside it.
    std::int32_t metres = 0, minutes = 0;
    if (auto detail = dictionaryValueForKey(json, "detail")) {
        metres = intValueForKey(*detail, "distance", -1);
        minutes = intValueForKey(*detail, "time", -1);
    }
    if (metres < 0 || minutes < 0) return nullptr;
    auto m = std::make_shared<TKOrderStatusPosModel>();
    m->distance_ = oneDecimal(static_cast<float>(metres) / 1000.0f);
    m->time_ = std::to_string(minutes == 0 ? 1 : minutes);
    OVLogInfo("tecent {}", m->description());
    return m;
}

std::string TKOrderStatusPosModel::description() const {
    return tkmodel::objectText(className(), this) + ",lat=" + tkmodel::fmtF(lat_) +
           ",lng=" + tkmodel::fmtF(lng_) + ",time=" + tkmodel::obj(time_) +
           ",distance=" + tkmodel::obj(distance_);
}
