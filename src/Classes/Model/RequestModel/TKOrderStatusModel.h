#pragma once
// The order-status reply the waiting pages poll: state, drivers reached, the driver who took
// the order, the taxi's position, coupon and share content; plus the passenger's rating.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"

class TKOrderStatusModel : public TKRequestModel {
public:
    std::string className() const override { return "TKOrderStatusModel"; }

    // nullptr unless json is an object, and when "pos" is an object whose position is
    // unusable. A driver with an unusable position only leaves `driver` null.
    static std::shared_ptr<TKOrderStatusModel> parseDataFromJson(const plat::Value& json);
    std::string description() const override;

    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t v) { status_ = v; }
    std::int32_t driverNum() const { return driverNum_; }
    void setDriverNum(std::int32_t v) { driverNum_ = v; }
    const std::shared_ptr<TKOrderStatusPosModel>& pos() const { return pos_; }
    void setPos(std::shared_ptr<TKOrderStatusPosModel> v) { pos_ = std::move(v); }
    const std::shared_ptr<TKDriverModel>& driver() const { return driver_; }
    void setDriver(std::shared_ptr<TKDriverModel> v) { driver_ = std::move(v); }
    std::int32_t timeout() const { return timeout_; }
    void setTimeout(std::int32_t v) { timeout_ = v; }
    // Set by the rating page and by the crash record, never by the reply.
    std::int32_t isCmt() const { return isCmt_; }
    void setIsCmt(std::int32_t v) { isCmt_ = v; }
    const std::optional<std::string>& cmtContent() const { return cmtContent_; }
    void setCmtContent(std::optional<std::string> v) { cmtContent_ = std::move(v); }
    std::int32_t score() const { return score_; }
    void setScore(std::int32_t v) { score_ = v; }
    const std::shared_ptr<TKCouponModel>& couponModel() const { return couponModel_; }
    void setCouponModel(std::shared_ptr<TKCouponModel> v) { couponModel_ = std::move(v); }
    const std::shared_ptr<TKPayShareModel>& shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<TKPayShareModel> v) { shareModel_ = std::move(v); }

private:
    std::int32_t status_ = 0;
    std::int32_t driverNum_ = 0;
    std::shared_ptr<TKOrderStatusPosModel> pos_;
    std::shared_ptr<TKDriverModel> driver_;
    std::int32_t timeout_ = 0;
    std::int32_t isCmt_ = 0;
    std::optional<std::string> cmtContent_;
    std::int32_t score_ = 0;
    std::shared_ptr<TKCouponModel> couponModel_;
    std::shared_ptr<TKPayShareModel> shareModel_;
};
