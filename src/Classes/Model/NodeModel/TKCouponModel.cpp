#include "Classes/Model/NodeModel/TKCouponModel.h"

#include <limits>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKModelCoding.h"

std::int32_t TKCouponModel::couponWithNumber(std::int32_t fare) {
    for (const auto& range : formula_) {
        if (!range) continue;
        if (range->max() == -1) range->setMax(std::numeric_limits<std::int32_t>::max());
        if (range->min() <= fare && fare < range->max()) return range->coupon();
    }
    return 0;
}

std::shared_ptr<TKCouponModel> TKCouponModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKCouponModel>();
    m->is_pay_ = boolValueForKey(json, "is_pay", false);
    m->is_timeout_ = boolValueForKey(json, "is_timeout", false);
    m->coupon_id_ = tkmodel::rawText(json, "coupon_id");
    m->paying_ = tkmodel::rawText(json, "paying");
    m->pay_ = tkmodel::rawText(json, "pay");
    if (auto ranges = arrayValueForKey(json, "formula")) {
        for (const auto& element : *ranges)
            if (auto range = TKFormulaModel::parseDataFromJson(element)) m->formula_.push_back(range);
    }
    m->pay_order_subtitle_ = tkmodel::rawText(json, "pay_order_subtitle");
    m->pay_order_title_ = tkmodel::rawText(json, "pay_order_title");
    m->timeout_ = tkmodel::rawText(json, "timeout");
    return m;
}

void TKCouponModel::encodeWithCoder(plat::Coder& coder) const {
    coder.encode("is_pay", is_pay_);
    coder.encode("is_timeout", is_timeout_ ? 1 : 0);
    coder.encode("coupon_id", tkmodel::textValue(coupon_id_));
    coder.encode("paying", tkmodel::textValue(paying_));
    coder.encode("pay", tkmodel::textValue(pay_));
    plat::Value ranges = plat::Value::array();
    for (const auto& range : formula_) {
        if (!range) continue;
        plat::Coder rangeCoder;
        range->encodeWithCoder(rangeCoder);
        ranges.push_back(rangeCoder.dict());
    }
    coder.encode("formula", ranges);
    coder.encode("timeout", tkmodel::textValue(timeout_));
    coder.encode("pay_order_title", tkmodel::textValue(pay_order_title_));
    coder.encode("pay_order_subtitle", tkmodel::textValue(pay_order_subtitle_));
}

std::shared_ptr<TKCouponModel> TKCouponModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKCouponModel>();
    m->is_pay_ = coder.decodeInt("is_pay") != 0;
    m->is_timeout_ = coder.decodeInt("is_timeout") != 0;
    m->coupon_id_ = coder.decodeString("coupon_id");
    m->paying_ = coder.decodeString("paying");
    m->pay_ = coder.decodeString("pay");
    if (auto ranges = coder.decodeValue("formula"); ranges && ranges->is_array()) {
        for (const auto& element : *ranges)
            if (auto range = TKFormulaModel::initWithCoder(plat::Coder(element))) m->formula_.push_back(range);
    }
    m->timeout_ = coder.decodeString("timeout");
    m->pay_order_title_ = coder.decodeString("pay_order_title");
    m->pay_order_subtitle_ = coder.decodeString("pay_order_subtitle");
    return m;
}

std::string TKCouponModel::description() const { return tkmodel::objectText(className(), this); }
