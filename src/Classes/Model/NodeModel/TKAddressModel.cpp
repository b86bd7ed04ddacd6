#include "Classes/Model/NodeModel/TKAddressModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "orvan-framework/Library/OVExtension.h"

const char* const kTKAddressTagHome = "家";
const char* const kTKAddressTagCompany = "公司";

std::shared_ptr<TKAddressModel> TKAddressModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddressModel>();
    m->name_ = stringValueForKey(json, "name", std::nullopt, 2);
    m->tag_ = m->name_;
    m->addr_ = stringValueForKey(json, "addr", std::nullopt, 2);
    m->lat_ = floatValueForKey(json, "lat", 0);
    m->lng_ = floatValueForKey(json, "lng", 0);
    m->displayName_ = stringValueForKey(json, "displayname", std::nullopt, 2);
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = stringValueForKey(json, "uid", std::nullopt, 2);
    m->cityid_ = stringValueForKey(json, "cityid", std::nullopt, 2);
    return m;
}

plat::Value TKAddressModel::toDictForCommonAddress() const {
    plat::Value dict = plat::Value::object();
    safeSetValue(dict, name_, "name");
    safeSetValue(dict, addr_, "addr");
    safeSetValue(dict, tag_, "tag");
    safeSetValue(dict, plat::Value(tkmodel::fmtF(lat_)), "lat");
    safeSetValue(dict, plat::Value(tkmodel::fmtF(lng_)), "lng");
    safeSetValue(dict, displayName_, "displayname");
    safeSetValue(dict, plat::Value(tkmodel::fmtD(cotype_)), "cotype");
    safeSetValue(dict, uid_, "uid");
    safeSetValue(dict, cityid_, "cityid");
    return dict;
}

std::shared_ptr<TKAddressModel> TKAddressModel::parseDataFromAddrRecommendModel(
    const std::shared_ptr<TKAddrRecommendModel>& model, const std::optional<std::string>& tag) {
    if (!model) return nullptr;
    auto m = std::make_shared<TKAddressModel>();
    m->name_ = tag;
    m->tag_ = tag;
    m->displayName_ = model->name();
    m->addr_ = model->displayAddress();
    m->lat_ = model->lat() ? textFloatValue(*model->lat()) : 0.0f;
    m->lng_ = model->lng() ? textFloatValue(*model->lng()) : 0.0f;
    m->uid_ = model->uid();
    m->cotype_ = model->cotype();
    m->cityid_ = model->cityID();
    return m;
}

std::size_t TKAddressModel::hash() const {
    return tkmodel::hashText(tkmodel::obj(tag_) + tkmodel::obj(name_) + tkmodel::obj(addr_) + tkmodel::obj(displayName_));
}

std::string TKAddressModel::description() const {
    return "name=" + tkmodel::obj(name_) + ",addr=" + tkmodel::obj(addr_) + ",tag=" + tkmodel::obj(tag_) +
           ",lat=" + tkmodel::fmtF(lat_) + ",lng=" + tkmodel::fmtF(lng_) + ",displayName=" + tkmodel::obj(displayName_);
}
