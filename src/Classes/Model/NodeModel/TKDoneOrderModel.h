/*
 * Declares the finished-order model, which reads its plain members from a reply or an archive
 * through a row table kept in the .cpp. Three groups of members sit side by side. Some are read
 * straight from the reply. Others, the comment levels and harmony, are set only by
 * parseDataFromJson from other keys. The rest are nested driver, coupon and share models. The
 * setters only store their value: changing one member never updates the members derived from it.
 */
#pragma once
// A finished order of the history, with the state of its complaint or comment.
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
// Only declared here; the rows are built in the .cpp, which includes the full type.
template <class M>
struct Field;
}  // namespace tkmodel

class TKDoneOrderModel {
public:
    // This name is separate from className() and is presumably used by the archive to tag the
    // saved object.
    static constexpr const char* kArchiveClassName = "TKDoneOrderModel";

    virtual ~TKDoneOrderModel() = default;
    // Virtual so that description() can print the name of the dynamic type.
    virtual std::string className() const { return "TKDoneOrderModel"; }

    // nullptr unless json is an object; never refused for its content.
    static std::shared_ptr<TKDoneOrderModel> parseDataFromJson(const plat::Value& json);
    // Leaves out status, close, score, the coupon and the share content.
    void encodeWithCoder(plat::Coder& coder) const;
    // nullptr for a coder that holds no dictionary.
    static std::shared_ptr<TKDoneOrderModel> initWithCoder(const plat::Coder& coder);
    virtual std::string description() const;

    std::int32_t isCmt() const { return isCmt_; }
    void setIsCmt(std::int32_t v) { isCmt_ = v; }
    const std::optional<std::string>& cmtContent() const { return cmtContent_; }
    void setCmtContent(std::optional<std::string> v) { cmtContent_ = std::move(v); }
    std::int32_t type() const { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    const std::optional<std::string>& oid() const { return oid_; }
    void setOid(std::optional<std::string> v) { oid_ = std::move(v); }
    const std::optional<std::string>& from() const { return from_; }
    void setFrom(std::optional<std::string> v) { from_ = std::move(v); }
    const std::optional<std::string>& to() const { return to_; }
    void setTo(std::optional<std::string> v) { to_ = std::move(v); }
    std::int32_t tip() const { return tip_; }
    void setTip(std::int32_t v) { tip_ = v; }
    const std::optional<std::string>& voiceUrl() const { return voiceUrl_; }
    void setVoiceUrl(std::optional<std::string> v) { voiceUrl_ = std::move(v); }
    const std::optional<std::string>& time() const { return time_; }
    void setTime(std::optional<std::string> v) { time_ = std::move(v); }
    const std::optional<std::string>& compType() const { return compType_; }
    void setCompType(std::optional<std::string> v) { compType_ = std::move(v); }
    const std::optional<std::string>& compTxt() const { return compTxt_; }
    void setCompTxt(std::optional<std::string> v) { compTxt_ = std::move(v); }
    const std::optional<std::string>& cmtLevel1() const { return cmtLevel1_; }
    void setCmtLevel1(std::optional<std::string> v) { cmtLevel1_ = std::move(v); }
    const std::optional<std::string>& cmtLevel2() const { return cmtLevel2_; }
    void setCmtLevel2(std::optional<std::string> v) { cmtLevel2_ = std::move(v); }
    const std::optional<std::string>& cmtLevel3() const { return cmtLevel3_; }
    void setCmtLevel3(std::optional<std::string> v) { cmtLevel3_ = std::move(v); }
    // Setting this text does not split it again; the three levels are filled only while a reply is
    // parsed.
    const std::optional<std::string>& cmtLevelOrg() const { return cmtLevelOrg_; }
    void setCmtLevelOrg(std::optional<std::string> v) { cmtLevelOrg_ = std::move(v); }
    // 0 open, 1 closed after a comment, 2 closed without one, 3 sent as a comment ("cmt_style" 1).
    std::int32_t harmony() const { return harmony_; }
    // This only stores the value; compTxt keeps whichever text it already held.
    void setHarmony(std::int32_t v) { harmony_ = v; }
    // These two values come only from a reply and are not archived, so a restored order has 0
    // here.
    std::int32_t status() const { return status_; }
    void setStatus(std::int32_t v) { status_ = v; }
    std::int32_t close() const { return close_; }
    void setClose(std::int32_t v) { close_ = v; }
    const std::optional<std::string>& score() const { return score_; }
    void setScore(std::optional<std::string> v) { score_ = std::move(v); }
    const std::shared_ptr<TKCouponModel>& couponModel() const { return couponModel_; }
    void setCouponModel(std::shared_ptr<TKCouponModel> v) { couponModel_ = std::move(v); }
    const std::shared_ptr<TKPayShareModel>& shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<TKPayShareModel> v) { shareModel_ = std::move(v); }
    const std::shared_ptr<TKDriverModel>& driver() const { return driver_; }
    void setDriver(std::shared_ptr<TKDriverModel> v) { driver_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKDoneOrderModel>> fields();
    std::int32_t isCmt_ = 0;
    std::optional<std::string> cmtContent_;
    std::int32_t type_ = 0;
    std::optional<std::string> oid_;
    std::optional<std::string> from_;
    std::optional<std::string> to_;
    std::int32_t tip_ = 0;
    std::optional<std::string> voiceUrl_;
    std::optional<std::string> time_;
    std::optional<std::string> compType_;
    // Holds the "pcomplaint" text, or the "cmt_content" text when harmony is 1 or 3.
    std::optional<std::string> compTxt_;
    std::optional<std::string> cmtLevel1_;
    std::optional<std::string> cmtLevel2_;
    std::optional<std::string> cmtLevel3_;
    // The raw "a:b:c" text. It is archived alongside the three levels taken from it.
    std::optional<std::string> cmtLevelOrg_;
    std::int32_t harmony_ = 0;
    std::int32_t status_ = 0;
    std::int32_t close_ = 0;
    std::optional<std::string> score_;
    // Null when the reply had no coupon object; it is not archived.
    std::shared_ptr<TKCouponModel> couponModel_;
    std::shared_ptr<TKPayShareModel> shareModel_;
    // The only nested model that survives an archive round trip.
    std::shared_ptr<TKDriverModel> driver_;
};
