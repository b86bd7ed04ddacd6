/*
 * Holds a coupon's state from a reply or an archive, plus a list of fare ranges parsed as
 * TKFormulaModel. One fields() table drives readFields, encodeFields and decodeFields. is_timeout
 * and the formula ranges are encoded and decoded by hand alongside the table. couponWithNumber
 * maps a fare to a coupon amount using the first range that contains it.
 */
#include "Classes/Model/NodeModel/TKCouponModel.h"

#include <limits>

#include "Classes/Model/Base/TKModelFields.h"

// Scans the ranges in order and returns the coupon of the first one with min <= fare < max. A max
// of -1 is first rewritten as the largest int32, permanently. For example, with ranges [0,10)→1
// and [10,-1)→3, a fare of 25 gives 3; a fare that no range contains gives 0.
std::int32_t TKCouponModel::couponWithNumber(std::int32_t fare) {
    for (const auto& range : formula_) {
        if (!range) continue;
        if (range->max() == -1) range->setMax(std::numeric_limits<std::int32_t>::max());
        if (range->min() <= fare && fare < range->max()) return range->coupon();
    }
    return 0;
}

// is_timeout has no archive key because encodeWithCoder writes it separately as an integer.
std::span<const tkmodel::Field<TKCouponModel>> TKCouponModel::fields() {
    using tkmodel::Read;
    using M = TKCouponModel;
    // member, reply key, reading, archive key. "is_timeout" is archived as a number, beside.
    static const tkmodel::Field<M> table[] = {
        {&M::is_pay_, "is_pay", Read::Bool, "is_pay"},
        {&M::is_timeout_, "is_timeout", Read::Bool, nullptr},
        {&M::coupon_id_, "coupon_id", Read::Text, "coupon_id"},
        {&M::paying_, "paying", Read::Text, "paying"},
        {&M::pay_, "pay", Read::Text, "pay"},
        {&M::timeout_, "timeout", Read::Text, "timeout"},
        {&M::pay_order_title_, "pay_order_title", Read::Text, "pay_order_title"},
        {&M::pay_order_subtitle_, "pay_order_subtitle", Read::Text, "pay_order_subtitle"},
    };
    return table;
}

std::shared_ptr<TKCouponModel> TKCouponModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCouponModel>();
    tkmodel::readFields(*m, json, fields());
    // Elements that TKFormulaModel::parseDataFromJson rejects are dropped.
    if (auto ranges = arrayValueForKey(json, "formula")) {
        for (const auto& element : *ranges)
            if (auto range = TKFormulaModel::parseDataFromJson(element)) m->formula_.push_back(range);
    }
    return m;
}

void TKCouponModel::encodeWithCoder(plat::Coder& coder) const {
    tkmodel::encodeFields(*this, coder, fields());
    // Written as 1 or 0; initWithCoder reads any nonzero value as true.
    coder.encode("is_timeout", is_timeout_ ? 1 : 0);
    plat::Value ranges = plat::Value::array();
    for (const auto& range : formula_) {
        if (!range) continue;
        // Each range is encoded into its own Coder, and its dictionary is stored in the "formula"
        // array.
        plat::Coder rangeCoder;
        range->encodeWithCoder(rangeCoder);
        ranges.push_back(rangeCoder.dict());
    }
    coder.encode("formula", ranges);
}

std::shared_ptr<TKCouponModel> TKCouponModel::initWithCoder(const plat::Coder& coder) {
    // Only an archive whose dictionary is an object yields a model.
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKCouponModel>();
    tkmodel::decodeFields(*m, coder, fields());
    m->is_timeout_ = coder.decodeInt("is_timeout") != 0;
    // A missing or non-array "formula" leaves the range list empty.
    if (auto ranges = coder.decodeValue("formula"); ranges && ranges->is_array()) {
        for (const auto& element : *ranges)
            if (auto range = TKFormulaModel::initWithCoder(plat::Coder(element))) m->formula_.push_back(range);
    }
    return m;
}

std::string TKCouponModel::description() const { return tkmodel::objectText(className(), this); }
