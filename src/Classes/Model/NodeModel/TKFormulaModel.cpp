#include "Classes/Model/NodeModel/TKFormulaModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKModelCoding.h"

std::shared_ptr<TKFormulaModel> TKFormulaModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKFormulaModel>();
    m->coupon_ = intValueForKey(json, "coupon", 0);
    m->max_ = intValueForKey(json, "max", 0);
    m->min_ = intValueForKey(json, "min", 0);
    return m;
}

void TKFormulaModel::encodeWithCoder(plat::Coder& coder) const {
    coder.encode("coupon", coupon_);
    coder.encode("max", max_);
    coder.encode("min", min_);
}

std::shared_ptr<TKFormulaModel> TKFormulaModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKFormulaModel>();
    m->coupon_ = tkmodel::int32Of(coder.decodeInt("coupon"));
    m->max_ = tkmodel::int32Of(coder.decodeInt("max"));
    m->min_ = tkmodel::int32Of(coder.decodeInt("min"));
    return m;
}

std::string TKFormulaModel::description() const {
    return tkmodel::objectText(className(), this);
}
