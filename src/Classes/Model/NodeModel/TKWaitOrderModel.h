/*
 * Declares the data of a taken, unfinished order together with its four conversions. The
 * conversions are parsing a reply, the toData server form, archive encoding and archive decoding.
 * The scalar members are listed once in a private field table that the .cpp shares among these
 * paths. The nested driver, coupon and share models are held by shared pointer and may each be
 * null.
 */
#pragma once
// An order that a driver has taken and that is not finished yet: the history's waiting orders,
// the crash record and the reservation reminders all carry it.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKWaitOrderModel {
public:
    // Class name under which archived instances are stored.
    static constexpr const char* kArchiveClassName = "TKWaitOrderModel";

    virtual ~TKWaitOrderModel() = default;
    virtual std::string className() const { return "TKWaitOrderModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKWaitOrderModel> parseDataFromJson(const plat::Value& json);
    // The server form, as a local notification carries it; keys of absent values left out.
    plat::Value toData() const;
    // Archives every table field by its archive key, plus the driver, coupon and share models.
    void encodeWithCoder(plat::Coder& coder) const;
    // nullptr for a coder that holds no dictionary.
    static std::shared_ptr<TKWaitOrderModel> initWithCoder(const plat::Coder& coder);
    // The payment and rating state, for the logs.
    virtual std::string description() const;

    const std::optional<std::string>& oid() const { return oid_; }
    void setOid(std::optional<std::string> v) { oid_ = std::move(v); }
    const std::optional<std::string>& from() const { return from_; }
    void setFrom(std::optional<std::string> v) { from_ = std::move(v); }
    const std::optional<std::string>& to() const { return to_; }
    void setTo(std::optional<std::string> v) { to_ = std::move(v); }
    // Read from the reply as a number, unlike type, status and city, which come as texts.
    std::int32_t tip() const { return tip_; }
    void setTip(std::int32_t v) { tip_ = v; }
    // Not part of toData; only parsed and archived.
    const std::optional<std::string>& voiceUrl() const { return voiceUrl_; }
    void setVoiceUrl(std::optional<std::string> v) { voiceUrl_ = std::move(v); }
    // "yyyy-MM-dd HH:mm:ss"
    const std::optional<std::string>& time() const { return time_; }
    void setTime(std::optional<std::string> v) { time_ = std::move(v); }
    // 20, 21 or 22.
    std::int32_t type() const { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    // 1 a driver has taken the order, 3 the passenger is on board.
    std::int32_t waitstatus() const { return waitstatus_; }
    void setWaitstatus(std::int32_t v) { waitstatus_ = v; }
    // Read from the reply's "area" text and saved back under "area".
    std::int32_t cityIdx() const { return cityIdx_; }
    void setCityIdx(std::int32_t v) { cityIdx_ = v; }
    // Read from "flat", "flng", "tlat" and "tlng" with Read::FloatText and kept as text.
    const std::optional<std::string>& latf() const { return latf_; }
    void setLatf(std::optional<std::string> v) { latf_ = std::move(v); }
    const std::optional<std::string>& lngf() const { return lngf_; }
    void setLngf(std::optional<std::string> v) { lngf_ = std::move(v); }
    const std::optional<std::string>& latt() const { return latt_; }
    void setLatt(std::optional<std::string> v) { latt_ = std::move(v); }
    const std::optional<std::string>& lngt() const { return lngt_; }
    void setLngt(std::optional<std::string> v) { lngt_ = std::move(v); }
    // Null when the reply had no usable "driver" object; toData then leaves out the "driver" key.
    const std::shared_ptr<TKDriverModel>& driver() const { return driver_; }
    void setDriver(std::shared_ptr<TKDriverModel> v) { driver_ = std::move(v); }
    // May be null; description then prints "(null)" for every coupon text.
    const std::shared_ptr<TKCouponModel>& couponModel() const { return couponModel_; }
    void setCouponModel(std::shared_ptr<TKCouponModel> v) { couponModel_ = std::move(v); }
    const std::shared_ptr<TKPayShareModel>& shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<TKPayShareModel> v) { shareModel_ = std::move(v); }
    // The rating members are never read from a reply or put in toData, only set directly or
    // restored from the archive.
    std::int32_t isCmt() const { return isCmt_; }
    void setIsCmt(std::int32_t v) { isCmt_ = v; }
    const std::optional<std::string>& cmtContent() const { return cmtContent_; }
    void setCmtContent(std::optional<std::string> v) { cmtContent_ = std::move(v); }
    std::int32_t score() const { return score_; }
    void setScore(std::int32_t v) { score_ = v; }

private:
    // One entry per scalar member, in declaration order.
    static std::span<const tkmodel::Field<TKWaitOrderModel>> fields();
    std::optional<std::string> oid_;
    std::optional<std::string> from_;
    std::optional<std::string> to_;
    std::int32_t tip_ = 0;
    std::optional<std::string> voiceUrl_;
    std::optional<std::string> time_;
    std::int32_t type_ = 0;
    std::int32_t waitstatus_ = 0;
    std::int32_t cityIdx_ = 0;
    std::optional<std::string> latf_;
    std::optional<std::string> lngf_;
    std::optional<std::string> latt_;
    std::optional<std::string> lngt_;
    std::shared_ptr<TKDriverModel> driver_;
    std::shared_ptr<TKCouponModel> couponModel_;
    std::shared_ptr<TKPayShareModel> shareModel_;
    std::int32_t isCmt_ = 0;
    std::optional<std::string> cmtContent_;
    std::int32_t score_ = 0;
};
