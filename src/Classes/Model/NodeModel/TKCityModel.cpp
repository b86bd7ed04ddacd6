#include "Classes/Model/NodeModel/TKCityModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKCityModel> TKCityModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCityModel>();
    m->ID_ = stringValueForKey(json, "c_id", std::nullopt, 2);
    m->name_ = stringValueForKey(json, "c_name", std::nullopt, 2);

    auto tips = std::make_shared<TKTipListModel>();
    tips->setTipTitle(stringValueForKey(json, "tip_title", std::nullopt, 2));
    if (auto amounts = arrayValueForKey(json, "tip")) {
        for (const auto& amount : *amounts) {
            // Numbers and numeric texts only; a null or a dictionary is no amount.
            if (!amount.is_number() && !amount.is_boolean() && !amount.is_string()) continue;
            const plat::Value holder = {{"v", amount}};
            tips->list().push_back(tkmodel::fmtD(intValueForKey(holder, "v", 0)));
        }
    }
    m->tipListModel_ = tips;

    m->c_lat_ = doubleValueForKey(json, "c_lat", 0);
    m->c_lng_ = doubleValueForKey(json, "c_lng", 0);
    m->callType_ = intValueForKey(json, "call_type", 0);
    m->callMsg_ = stringValueForKey(json, "call_msg", std::nullopt, 2);
    return m;
}

std::string TKCityModel::description() const {
    return "ID=" + tkmodel::obj(ID_) + ",name=" + tkmodel::obj(name_) + ",callType=" + tkmodel::fmtD(callType_) +
           ",callMsg=" + tkmodel::obj(callMsg_);
}
