/*
 * Builds address candidates from five inputs: server recommendation JSON, the saved dictionary,
 * suggestion JSON, place-search JSON and a geocoding model. Each path stamps addrRecommendSource
 * with its own source. The fields() table drives readFields, readSavedFields, saveFields and
 * describeFields, so the reply form, the saved round trip and the description all use one list of
 * members and keys. The two table-driven parsers drop a candidate whose name and address are both
 * absent. hash and isEqual identify a candidate by its name and address only.
 */
#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"

#include "Classes/Model/Base/TKModelFields.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

// Reads a text key with no default, as the hand-written parsers below do for every text field.
std::optional<std::string> text(const plat::Value& json, const char* key) {
    return stringValueForKey(json, key, std::nullopt, 2);
}

}  // namespace

// bmkCity, bmkDistrict, addrRecommendSource and cityID have no reply key, so only the saved form
// or a setter fills them. bmkCity and bmkDistrict are saved under "city" and "district" rather
// than their member names. The last four rows give no description name.
std::span<const tkmodel::Field<TKAddrRecommendModel>> TKAddrRecommendModel::fields() {
    using tkmodel::Read;
    using M = TKAddrRecommendModel;
    // member, reply key, reading, archive key, saved key, described as
    static const tkmodel::Field<M> table[] = {
        {&M::name_, "displayname", Read::Text, nullptr, "name", "name"},
        {&M::address_, "address", Read::Text, nullptr, "address", "address"},
        {&M::tag_, "tag", Read::Text, nullptr, "tag", "tag"},
        {&M::bmkCity_, nullptr, Read::None, nullptr, "city", "bmkCity"},
        {&M::bmkDistrict_, nullptr, Read::None, nullptr, "district", "bmkDistrict"},
        {&M::addrRecommendSource_, nullptr, Read::None, nullptr, "addrRecommendSource", "addrRecommendSource"},
        {&M::cotype_, "cotype", Read::Int, nullptr, "cotype", "cotype"},
        {&M::uid_, "uid", Read::Text, nullptr, "uid", "uid"},
        {&M::picUrl_, "pic_url", Read::Text, nullptr, "pic_url"},
        {&M::lat_, "lat", Read::Text, nullptr, "lat"},
        {&M::lng_, "lng", Read::Text, nullptr, "lng"},
        {&M::cityID_, nullptr, Read::None, nullptr, "cityID"},
    };
    return table;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    tkmodel::readFields(*m, json, fields());
    // Every server recommendation counts as source 0, whatever it says.
    m->addrRecommendSource_ = TKAddrSourceRecommend;
    // An empty text still counts as present; nothing is returned only when both name and address
    // are absent.
    if (!m->name_ && !m->address_) return nullptr;
    return m;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromSavedData(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    tkmodel::readSavedFields(*m, json, fields());
    // Saved without a source: a recommendation (an absent one reads as 0).
    static_assert(TKAddrSourceRecommend == 0);
    // An explicit -1 is also mapped to source 0. The static_assert keeps the "absent reads as 0"
    // case tied to TKAddrSourceRecommend.
    if (m->addrRecommendSource_ == -1) m->addrRecommendSource_ = TKAddrSourceRecommend;
    if (!m->name_ && !m->address_) return nullptr;
    return m;
}

// Unlike the table-driven parsers, this path applies no name-or-address check, so any object
// yields a model.
std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromSuggestionJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    m->name_ = text(json, "displayname");
    m->address_ = text(json, "address");
    m->addrRecommendSource_ = TKAddrSourceSuggestion;
    const float lat = floatValueForKey(json, "lat", 0);
    const float lng = floatValueForKey(json, "lng", 0);
    // The value is read as float and kept only if it is above 0.01. The 0 default for a missing
    // key therefore leaves the coordinate absent, while 39.9 becomes the text fmtF(39.9).
    m->lat_ = static_cast<double>(lat) > 0.01 ? std::optional(tkmodel::fmtF(lat)) : std::nullopt;
    m->lng_ = static_cast<double>(lng) > 0.01 ? std::optional(tkmodel::fmtF(lng)) : std::nullopt;
    m->bmkCity_ = text(json, "city");
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = text(json, "uid");
    return m;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromPlaceSearchInfo(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    m->name_ = text(json, "displayname");
    m->address_ = text(json, "address");
    m->addrRecommendSource_ = TKAddrSourcePlaceSearch;
    // Coordinates are always written here, so a missing key gives fmtF(0) rather than an absent
    // value.
    m->lat_ = tkmodel::fmtF(floatValueForKey(json, "lat", 0));
    m->lng_ = tkmodel::fmtF(floatValueForKey(json, "lng", 0));
    m->bmkCity_ = text(json, "city");
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = text(json, "uid");
    return m;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromGeoCodingModel(
    const std::shared_ptr<TKGeoCodingModel>& model) {
    // Only name, address, uid and cotype are copied from the geocoding model; the coordinates and
    // city keep their defaults.
    if (!model) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    m->name_ = model->displayname();
    m->address_ = model->address();
    m->uid_ = model->uid();
    m->cotype_ = model->cotype();
    m->addrRecommendSource_ = TKAddrSourceReverseGeo;
    return m;
}

plat::Value TKAddrRecommendModel::toDict() const {
    plat::Value dict = plat::Value::object();
    tkmodel::saveFields(*this, dict, fields());
    return dict;
}

// Hashes the concatenated texts of name and address, with an absent one contributing "(null)".
// isEqual compares these hashes alone.
std::size_t TKAddrRecommendModel::hash() const { return tkmodel::hashText(tkmodel::obj(name_) + tkmodel::obj(address_)); }

bool TKAddrRecommendModel::isEqual(const std::shared_ptr<TKAddrRecommendModel>& other) const {
    return other && other->hash() == hash();
}

// Lists the members whose table rows carry a description name.
std::string TKAddrRecommendModel::description() const { return tkmodel::describeFields(*this, fields()); }
