/*
 * Reads, writes and archives an order a driver has taken. A single field table drives all three
 * scalar paths: the reply keys for parsing, the saved keys for toData and the archive keys for
 * coding. The nested driver, coupon and share models are handled separately in each path: all
 * three are parsed and archived, but only the driver goes into toData.
 */
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"

#include "Classes/Model/Base/TKModelFields.h"

// A null saved key leaves that member out of toData. That covers voiceUrl and the three rating
// members, and the rating members have no reply key either, so they live only in the archive.
// IntOfText turns the reply's texts into integers.
std::span<const tkmodel::Field<TKWaitOrderModel>> TKWaitOrderModel::fields() {
    using tkmodel::Read;
    using M = TKWaitOrderModel;
    // member, reply key, reading, archive key, saved key. Order type, status and city come as
    // texts.
    static const tkmodel::Field<M> table[] = {
        {&M::oid_, "oid", Read::Text, "oid", "oid"},
        {&M::from_, "from", Read::Text, "from", "from"},
        {&M::to_, "to", Read::Text, "to", "to"},
        {&M::tip_, "tip", Read::Int, "tip", "tip"},
        {&M::voiceUrl_, "voice_url", Read::Text, "voiceUrl", nullptr},
        {&M::time_, "time", Read::Text, "time", "time"},
        {&M::type_, "type", Read::IntOfText, "type", "type"},
        {&M::waitstatus_, "status", Read::IntOfText, "waitstatus", "status"},
        {&M::cityIdx_, "area", Read::IntOfText, "cityIdx", "area"},
        {&M::latf_, "flat", Read::FloatText, "latf", "flat"},
        {&M::lngf_, "flng", Read::FloatText, "lngf", "flng"},
        {&M::latt_, "tlat", Read::FloatText, "latt", "tlat"},
        {&M::lngt_, "tlng", Read::FloatText, "lngt", "tlng"},
        {&M::isCmt_, nullptr, Read::None, "isCmt", nullptr},
        {&M::cmtContent_, nullptr, Read::None, "cmtContent", nullptr},
        {&M::score_, nullptr, Read::None, "score", nullptr},
    };
    return table;
}

std::shared_ptr<TKWaitOrderModel> TKWaitOrderModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKWaitOrderModel>();
    tkmodel::readFields(*m, json, fields());
    // Each nested model is null when its sub-parser rejects the value, for example TKPayShareModel
    // for anything but an object.
    m->driver_ = TKDriverModel::parseDataFromJson(tkmodel::object(json, "driver"));
    m->couponModel_ = TKCouponModel::parseDataFromJson(tkmodel::object(json, "coupon"));
    m->shareModel_ = TKPayShareModel::parseDataFromJson(tkmodel::object(json, "share"));
    return m;
}

plat::Value TKWaitOrderModel::toData() const {
    plat::Value d = plat::Value::object();
    tkmodel::saveFields(*this, d, fields());
    // Coupon and share are never written here, so a model rebuilt from this data by
    // parseDataFromJson has neither.
    if (driver_) safeSetValue(d, driver_->toData(), "driver");
    return d;
}

void TKWaitOrderModel::encodeWithCoder(plat::Coder& coder) const {
    tkmodel::encodeFields(*this, coder, fields());
    tkmodel::encodeNested(coder, "driver", driver_);
    tkmodel::encodeNested(coder, "coupon", couponModel_);
    tkmodel::encodeNested(coder, "share", shareModel_);
}

std::shared_ptr<TKWaitOrderModel> TKWaitOrderModel::initWithCoder(const plat::Coder& coder) {
    // Unlike parsing, this needs only a dictionary-backed coder, and the nested models come back
    // through decodeNested rather than their JSON parsers.
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKWaitOrderModel>();
    tkmodel::decodeFields(*m, coder, fields());
    m->driver_ = tkmodel::decodeNested<TKDriverModel>(coder, "driver");
    m->couponModel_ = tkmodel::decodeNested<TKCouponModel>(coder, "coupon");
    m->shareModel_ = tkmodel::decodeNested<TKPayShareModel>(coder, "share");
    return m;
}

std::string TKWaitOrderModel::description() const {
    using tkmodel::obj;
    const TKCouponModel* c = couponModel_.get();
    // With no coupon, every coupon text prints as "(null)" and is_pay prints 0.
    auto couponText = [c](const std::optional<std::string>& (TKCouponModel::*field)() const) {
        return c ? obj((c->*field)()) : std::string("(null)");
    };
    return "oid=" + obj(oid_) + ",pay_order_title=" + couponText(&TKCouponModel::pay_order_title) +
           ",pay_order_subtitle=" + couponText(&TKCouponModel::pay_order_subtitle) +
           ",pay=" + couponText(&TKCouponModel::pay) + ",paying=" + couponText(&TKCouponModel::paying) +
           ",is_pay=" + std::to_string(c && c->is_pay() ? 1 : 0) + ",isCmt=" + std::to_string(isCmt_) +
           ",cmtContent=" + obj(cmtContent_) + ",score=" + std::to_string(score_);
}
