/*
 * Holds one fare range of a coupon. The range is read from a reply or an archive through a
 * three-row table that uses the same key for both.
 */
#include "Classes/Model/NodeModel/TKFormulaModel.h"

#include "Classes/Model/Base/TKModelFields.h"

std::span<const tkmodel::Field<TKFormulaModel>> TKFormulaModel::fields() {
    using tkmodel::Read;
    using M = TKFormulaModel;
    // member, reply key, reading, archive key
    static const tkmodel::Field<M> table[] = {
        {&M::coupon_, "coupon", Read::Int, "coupon"},
        {&M::max_, "max", Read::Int, "max"},
        {&M::min_, "min", Read::Int, "min"},
    };
    return table;
}

std::shared_ptr<TKFormulaModel> TKFormulaModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKFormulaModel>();
    tkmodel::readFields(*m, json, fields());
    return m;
}

void TKFormulaModel::encodeWithCoder(plat::Coder& coder) const { tkmodel::encodeFields(*this, coder, fields()); }

// Like the other models, this returns nullptr only when the coder holds no dictionary; missing
// keys do not cause a null.
std::shared_ptr<TKFormulaModel> TKFormulaModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKFormulaModel>();
    tkmodel::decodeFields(*m, coder, fields());
    return m;
}

std::string TKFormulaModel::description() const {
    return tkmodel::objectText(className(), this);
}
