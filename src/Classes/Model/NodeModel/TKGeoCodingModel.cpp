#include "Classes/Model/NodeModel/TKGeoCodingModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKGeoCodingModel> TKGeoCodingModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKGeoCodingModel>();
    m->displayname_ = stringValueForKey(json, "displayname", std::nullopt, 2);
    m->address_ = stringValueForKey(json, "address", std::nullopt, 2);
    m->lat_ = stringValueForKey(json, "lat", std::nullopt, 2);
    m->lng_ = stringValueForKey(json, "lng", std::nullopt, 2);
    m->cotype_ = intValueForKey(json, "cotype", 0);
    m->uid_ = stringValueForKey(json, "uid", std::nullopt, 2);
    return m;
}

std::size_t TKGeoCodingModel::hash() const {
    if (!displayname_ && !address_) return std::hash<const void*>{}(this);
    if (!address_) return tkmodel::hashText(*displayname_);
    if (!displayname_) return tkmodel::hashText(*address_);
    return tkmodel::hashText(*displayname_ + *address_);
}

bool TKGeoCodingModel::isEqual(const std::shared_ptr<TKGeoCodingModel>& other) const {
    return other && other->hash() == hash();
}

std::string TKGeoCodingModel::description() const {
    return "displayname=" + tkmodel::obj(displayname_) + ",address=" + tkmodel::obj(address_) +
           ",cotype=" + tkmodel::fmtD(cotype_) + ",uid=" + tkmodel::obj(uid_);
}
