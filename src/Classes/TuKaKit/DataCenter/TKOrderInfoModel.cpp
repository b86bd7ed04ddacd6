/*
 * Reads a cached order record, a dictionary, into a TKOrderInfoModel so the same order can be sent
 * again. Each field comes from the key of the same name, and any key that is missing takes the
 * member's default.
 */
#include "Classes/TuKaKit/DataCenter/TKOrderInfoModel.h"

#include "orvan-framework/Library/OVExtension.h"

namespace {

// A key that yields no text reads as the empty string, so no text field is ever left unset.
std::string textOf(const plat::Value& dict, const std::string& key) {
    return stringValueForKey(dict, key, std::string(), 2).value_or(std::string());
}

}  // namespace

std::shared_ptr<TKOrderInfoModel> TKOrderInfoModel::parseDataFromJson(const plat::Value& dict) {
    // Anything but a dictionary gives nullptr. Otherwise type and input default to -1.
    if (!dict.is_object()) return nullptr;
    auto m = std::make_shared<TKOrderInfoModel>();
    m->type_ = intValueForKey(dict, "type", -1);
    m->input_ = intValueForKey(dict, "input", -1);
    m->lat_ = floatValueForKey(dict, "lat", 0);
    m->lng_ = floatValueForKey(dict, "lng", 0);
    m->from_name_ = textOf(dict, "from_name");
    m->from_address_ = textOf(dict, "from_address");
    m->to_name_ = textOf(dict, "to_name");
    m->to_address_ = textOf(dict, "to_address");
    m->cancel_oid_ = textOf(dict, "cancel_oid");
    m->time_ = textOf(dict, "time");
    m->timeCon_ = textOf(dict, "timeCon");
    m->voiceTime_ = floatValueForKey(dict, "voiceTime", 0);
    m->flat_ = floatValueForKey(dict, "flat", 0);
    m->flng_ = floatValueForKey(dict, "flng", 0);
    m->tlat_ = floatValueForKey(dict, "tlat", 0);
    m->tlng_ = floatValueForKey(dict, "tlng", 0);
    return m;
}
