#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

std::optional<std::string> text(const plat::Value& json, const char* key) {
    return stringValueForKey(json, key, std::nullopt, 2);
}

}  // namespace

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    m->name_ = text(json, "displayname");
    m->address_ = text(json, "address");
    m->tag_ = text(json, "tag");
    m->picUrl_ = text(json, "pic_url");
    m->lat_ = text(json, "lat");
    m->lng_ = text(json, "lng");
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = text(json, "uid");
    // Every server recommendation counts as source 0, whatever it says.
    m->addrRecommendSource_ = TKAddrSourceRecommend;
    if (!m->name_ && !m->address_) return nullptr;
    return m;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromSavedData(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    m->name_ = text(json, "name");
    m->address_ = text(json, "address");
    m->tag_ = text(json, "tag");
    m->picUrl_ = text(json, "pic_url");
    m->addrRecommendSource_ = intValueForKey(json, "addrRecommendSource", -1);
    if (m->addrRecommendSource_ == -1) m->addrRecommendSource_ = TKAddrSourceRecommend;
    m->lat_ = text(json, "lat");
    m->lng_ = text(json, "lng");
    m->cityID_ = text(json, "cityID");
    m->bmkCity_ = text(json, "city");
    m->bmkDistrict_ = text(json, "district");
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = text(json, "uid");
    if (!m->name_ && !m->address_) return nullptr;
    return m;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromSuggestionJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddrRecommendModel>();
    m->name_ = text(json, "displayname");
    m->address_ = text(json, "address");
    m->addrRecommendSource_ = TKAddrSourceSuggestion;
    const float lat = floatValueForKey(json, "lat", 0);
    const float lng = floatValueForKey(json, "lng", 0);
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
    m->lat_ = tkmodel::fmtF(floatValueForKey(json, "lat", 0));
    m->lng_ = tkmodel::fmtF(floatValueForKey(json, "lng", 0));
    m->bmkCity_ = text(json, "city");
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = text(json, "uid");
    return m;
}

std::shared_ptr<TKAddrRecommendModel> TKAddrRecommendModel::parseDataFromGeoCodingModel(
    const std::shared_ptr<TKGeoCodingModel>& model) {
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
    safeSetValue(dict, name_, "name");
    safeSetValue(dict, address_, "address");
    safeSetValue(dict, tag_, "tag");
    safeSetValue(dict, picUrl_, "pic_url");
    safeSetValue(dict, cityID_, "cityID");
    safeSetValue(dict, lng_, "lng");
    safeSetValue(dict, lat_, "lat");
    safeSetValue(dict, bmkCity_, "city");
    safeSetValue(dict, bmkDistrict_, "district");
    safeSetValue(dict, plat::Value(tkmodel::fmtD(addrRecommendSource_)), "addrRecommendSource");
    safeSetValue(dict, uid_, "uid");
    safeSetValue(dict, plat::Value(tkmodel::fmtD(cotype_)), "cotype");
    return dict;
}

std::size_t TKAddrRecommendModel::hash() const { return tkmodel::hashText(tkmodel::obj(name_) + tkmodel::obj(address_)); }

bool TKAddrRecommendModel::isEqual(const std::shared_ptr<TKAddrRecommendModel>& other) const {
    return other && other->hash() == hash();
}

std::string TKAddrRecommendModel::description() const {
    return "name=" + tkmodel::obj(name_) + ",address=" + tkmodel::obj(address_) + ",tag=" + tkmodel::obj(tag_) +
           ",bmkCity=" + tkmodel::obj(bmkCity_) + ",bmkDistrict=" + tkmodel::obj(bmkDistrict_) +
           ",addrRecommendSource=" + tkmodel::fmtD(addrRecommendSource_) + ",cotype=" + tkmodel::fmtD(cotype_) +
           ",uid=" + tkmodel::obj(uid_);
}
