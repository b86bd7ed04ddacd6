#include "Classes/Model/NodeModel/TKWaitOrderModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKModelCoding.h"

namespace {

// Order type, status and city come as texts.
std::int32_t textAsInt(const plat::Value& json, const std::string& key) {
    auto text = tkmodel::rawText(json, key);
    return text ? textIntValue(*text) : 0;
}

std::string coordinateText(const plat::Value& json, const std::string& key) {
    return tkmodel::fmtF(doubleValueForKey(json, key, 0));
}

}  // namespace

std::shared_ptr<TKWaitOrderModel> TKWaitOrderModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKWaitOrderModel>();
    m->oid_ = tkmodel::rawText(json, "oid");
    m->from_ = tkmodel::rawText(json, "from");
    m->to_ = tkmodel::rawText(json, "to");
    m->tip_ = intValueForKey(json, "tip", 0);
    m->voiceUrl_ = tkmodel::rawText(json, "voice_url");
    m->time_ = tkmodel::rawText(json, "time");
    m->type_ = textAsInt(json, "type");
    m->waitstatus_ = textAsInt(json, "status");
    m->cityIdx_ = textAsInt(json, "area");
    m->latf_ = coordinateText(json, "flat");
    m->lngf_ = coordinateText(json, "flng");
    m->latt_ = coordinateText(json, "tlat");
    m->lngt_ = coordinateText(json, "tlng");
    m->driver_ = TKDriverModel::parseDataFromJson(tkmodel::object(json, "driver"));
    m->couponModel_ = TKCouponModel::parseDataFromJson(tkmodel::object(json, "coupon"));
    m->shareModel_ = TKPayShareModel::parseDataFromJson(tkmodel::object(json, "share"));
    return m;
}

plat::Value TKWaitOrderModel::toData() const {
    plat::Value d = plat::Value::object();
    safeSetValue(d, oid_, "oid");
    safeSetValue(d, from_, "from");
    safeSetValue(d, to_, "to");
    safeSetValue(d, plat::Value(std::to_string(tip_)), "tip");
    safeSetValue(d, time_, "time");
    safeSetValue(d, plat::Value(std::to_string(type_)), "type");
    safeSetValue(d, plat::Value(std::to_string(waitstatus_)), "status");
    safeSetValue(d, plat::Value(std::to_string(cityIdx_)), "area");
    safeSetValue(d, latf_, "flat");
    safeSetValue(d, lngf_, "flng");
    safeSetValue(d, latt_, "tlat");
    safeSetValue(d, lngt_, "tlng");
    if (driver_) safeSetValue(d, driver_->toData(), "driver");
    return d;
}

void TKWaitOrderModel::encodeWithCoder(plat::Coder& coder) const {
    coder.encode("oid", tkmodel::textValue(oid_));
    coder.encode("from", tkmodel::textValue(from_));
    coder.encode("to", tkmodel::textValue(to_));
    coder.encode("tip", tip_);
    coder.encode("voiceUrl", tkmodel::textValue(voiceUrl_));
    coder.encode("time", tkmodel::textValue(time_));
    coder.encode("type", type_);
    coder.encode("waitstatus", waitstatus_);
    coder.encode("cityIdx", cityIdx_);
    coder.encode("latf", tkmodel::textValue(latf_));
    coder.encode("lngf", tkmodel::textValue(lngf_));
    coder.encode("latt", tkmodel::textValue(latt_));
    coder.encode("lngt", tkmodel::textValue(lngt_));
    tkmodel::encodeNested(coder, "driver", driver_);
    tkmodel::encodeNested(coder, "coupon", couponModel_);
    tkmodel::encodeNested(coder, "share", shareModel_);
    coder.encode("isCmt", isCmt_);
    coder.encode("cmtContent", tkmodel::textValue(cmtContent_));
    coder.encode("score", score_);
}

std::shared_ptr<TKWaitOrderModel> TKWaitOrderModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKWaitOrderModel>();
    m->oid_ = coder.decodeString("oid");
    m->from_ = coder.decodeString("from");
    m->to_ = coder.decodeString("to");
    m->tip_ = tkmodel::int32Of(coder.decodeInt("tip"));
    m->voiceUrl_ = coder.decodeString("voiceUrl");
    m->time_ = coder.decodeString("time");
    m->type_ = tkmodel::int32Of(coder.decodeInt("type"));
    m->waitstatus_ = tkmodel::int32Of(coder.decodeInt("waitstatus"));
    m->cityIdx_ = tkmodel::int32Of(coder.decodeInt("cityIdx"));
    m->latf_ = coder.decodeString("latf");
    m->lngf_ = coder.decodeString("lngf");
    m->latt_ = coder.decodeString("latt");
    m->lngt_ = coder.decodeString("lngt");
    m->driver_ = tkmodel::decodeNested<TKDriverModel>(coder, "driver");
    m->couponModel_ = tkmodel::decodeNested<TKCouponModel>(coder, "coupon");
    m->shareModel_ = tkmodel::decodeNested<TKPayShareModel>(coder, "share");
    m->isCmt_ = tkmodel::int32Of(coder.decodeInt("isCmt"));
    m->cmtContent_ = coder.decodeString("cmtContent");
    m->score_ = tkmodel::int32Of(coder.decodeInt("score"));
    return m;
}

std::string TKWaitOrderModel::description() const {
    using tkmodel::obj;
    const TKCouponModel* c = couponModel_.get();
    auto couponText = [c](const std::optional<std::string>& (TKCouponModel::*field)() const) {
        return c ? obj((c->*field)()) : std::string("(null)");
    };
    return "oid=" + obj(oid_) + ",pay_order_title=" + couponText(&TKCouponModel::pay_order_title) +
           ",pay_order_subtitle=" + couponText(&TKCouponModel::pay_order_subtitle) +
           ",pay=" + couponText(&TKCouponModel::pay) + ",paying=" + couponText(&TKCouponModel::paying) +
           ",is_pay=" + std::to_string(c && c->is_pay() ? 1 : 0) + ",isCmt=" + std::to_string(isCmt_) +
           ",cmtContent=" + obj(cmtContent_) + ",score=" + std::to_string(score_);
}
