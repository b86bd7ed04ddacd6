/*
 * Builds the polled status. The plain numbers default to 0, and the nested position, driver,
 * coupon and share objects are each handed to their own parser.
 */
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/Base/TKModelCoding.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKOrderStatusModel> TKOrderStatusModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKOrderStatusModel>();
    m->initDataFromJson(json);
    m->status_ = intValueForKey(json, "status", 0);
    m->driverNum_ = intValueForKey(json, "driver_num", 0);
    // Without a "pos" object, pos_ stays null and the reply is still returned.
    if (auto pos = dictionaryValueForKey(json, "pos")) {
        // A taxi sent without a usable position fails the whole reply.
        m->pos_ = TKOrderStatusPosModel::parseDataFromJson(*pos);
        if (!m->pos_) return nullptr;
    }
    // A null result from the driver, coupon or share parser is stored as is and never rejects the
    // reply.
    m->driver_ = TKDriverModel::parseDataFromJson(tkmodel::object(json, "driver"));
    m->timeout_ = intValueForKey(json, "timeout", 0);
    m->couponModel_ = TKCouponModel::parseDataFromJson(tkmodel::object(json, "coupon"));
    m->shareModel_ = TKPayShareModel::parseDataFromJson(tkmodel::object(json, "share"));
    return m;
}

// The coupon is read through a raw pointer, so a missing coupon gives nullopt titles and an is_pay
// of 0 instead of a dereference.
std::string TKOrderStatusModel::description() const {
    const TKCouponModel* c = couponModel_.get();
    return TKRequestModel::description() + ",status=" + tkmodel::fmtD(status_) +
           ",driverNum=" + tkmodel::fmtD(driverNum_) +
           ",driver=" + (driver_ ? driver_->description() : std::string("(null)")) +
           ",pos=" + (pos_ ? pos_->description() : std::string("(null)")) +
           ",pay_order_title=" + tkmodel::obj(c ? c->pay_order_title() : std::nullopt) +
           ",pay_order_subtitle=" + tkmodel::obj(c ? c->pay_order_subtitle() : std::nullopt) +
           ",is_pay=" + tkmodel::fmtD(c && c->is_pay() ? 1 : 0);
}
