#pragma once
// The server configuration ("p_getconfig"): cities and tips, polling intervals, prompt texts,
// reasons, share texts, contact data. Parsing gives every missing value its built-in default;
// a model made without a reply holds nothing (no cities, no texts, intervals 0).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/NodeModel/TKIDDescriptionModel.h"
#include "Classes/Model/NodeModel/TKRecallTipModel.h"
#include "Classes/Model/NodeModel/TKShareModel.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKFinishReasonListModel.h"
#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"

class TKConfigModel : public TKRequestListModel<plat::Value> {
public:
    static constexpr std::int32_t kDefaultPollInterval = 3;
    static constexpr std::int32_t kDefaultCoorInterval = 9;
    // What one configuration may hold: it is kept in the defaults and read at every start.
    static constexpr std::size_t kMaxListLength = 1000;     // cities, tips, reasons, prompts
    static constexpr std::size_t kMaxStoredBytes = 512 * 1024;  // roughly, as JSON text

    std::string className() const override { return "TKConfigModel"; }

    // A value that is not a dictionary falls back to the cached reply (user default
    // "kConfigData"); nullptr when that is no dictionary either or the code is not 0.
    static std::shared_ptr<TKConfigModel> parseDataFromJson(const plat::Value& json);
    // Why the reply holds more than a configuration may (a list read from it longer than
    // kMaxListLength, or more than kMaxStoredBytes in all); nullopt when it is within bounds.
    static std::optional<std::string> boundsExceeded(const plat::Value& reply);
    // The built-in company text, "|"-separated.
    static const char* defaultCompanyText();

    // The next real-time resend prompt, in turn (the position is kept in user defaults).
    std::string getRealTimeRecallTip() const;
    std::optional<std::string> getPreOrderRecallTip() const;
    // Centre of the configured city whose ID is the number; 0,0 when none.
    TKCoordinate cityCoordinateWithCityId(std::int32_t cityId) const;

    // The polling intervals to count ticks with: a server may send 0 or less, and a model made
    // without a reply holds 0, so these fall back to the built-in interval. Callers that divide
    // by an interval use these, never the raw fields.
    std::int32_t safePollInterval() const { return poll_interval_ >= 1 ? poll_interval_ : kDefaultPollInterval; }
    std::int32_t safeCoorInterval() const { return coor_interval_ >= 1 ? coor_interval_ : kDefaultCoorInterval; }

    const std::optional<std::string>& commentTip() const { return commentTip_; }
    void setCommentTip(std::optional<std::string> v) { commentTip_ = std::move(v); }
    const std::optional<std::string>& waitTip() const { return waitTip_; }
    void setWaitTip(std::optional<std::string> v) { waitTip_ = std::move(v); }
    const std::optional<std::string>& version() const { return version_; }
    void setVersion(std::optional<std::string> v) { version_ = std::move(v); }
    std::shared_ptr<TKCompanyModel> companyModel() const { return companyModel_; }
    void setCompanyModel(std::shared_ptr<TKCompanyModel> v) { companyModel_ = std::move(v); }
    std::int32_t poll_interval() const { return poll_interval_; }
    void setPoll_interval(std::int32_t v) { poll_interval_ = v; }
    std::int32_t coor_interval() const { return coor_interval_; }
    void setCoor_interval(std::int32_t v) { coor_interval_ = v; }
    const std::vector<std::shared_ptr<TKIDDescriptionModel>>& complaintTipArr() const { return complaintTipArr_; }
    void setComplaintTipArr(std::vector<std::shared_ptr<TKIDDescriptionModel>> v) { complaintTipArr_ = std::move(v); }
    std::shared_ptr<TKShareModel> shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<TKShareModel> v) { shareModel_ = std::move(v); }
    std::shared_ptr<TKRecallTipModel> recallTipModel() const { return recallTipModel_; }
    void setRecallTipModel(std::shared_ptr<TKRecallTipModel> v) { recallTipModel_ = std::move(v); }
    std::shared_ptr<TKCityListModel> cityListModel() const { return cityListModel_; }
    void setCityListModel(std::shared_ptr<TKCityListModel> v) { cityListModel_ = std::move(v); }
    std::shared_ptr<TKFinishReasonListModel> finishReasonListModel() const { return finishReasonListModel_; }
    void setFinishReasonListModel(std::shared_ptr<TKFinishReasonListModel> v) { finishReasonListModel_ = std::move(v); }
    // Link of the rate-the-app page.
    const std::optional<std::string>& iosCommentUrl() const { return iosCommentUrl_; }
    void setIosCommentUrl(std::optional<std::string> v) { iosCommentUrl_ = std::move(v); }
    // Longest voice order in seconds, as text.
    const std::optional<std::string>& audioTime() const { return audioTime_; }
    void setAudioTime(std::optional<std::string> v) { audioTime_ = std::move(v); }
    std::int32_t is_use_um() const { return is_use_um_; }
    void setIs_use_um(std::int32_t v) { is_use_um_ = v; }

private:
    std::optional<std::string> commentTip_;
    std::optional<std::string> waitTip_;
    std::optional<std::string> version_;
    std::shared_ptr<TKCompanyModel> companyModel_;
    std::int32_t poll_interval_ = 0;
    std::int32_t coor_interval_ = 0;
    std::vector<std::shared_ptr<TKIDDescriptionModel>> complaintTipArr_;
    std::shared_ptr<TKShareModel> shareModel_;
    std::shared_ptr<TKRecallTipModel> recallTipModel_;
    std::shared_ptr<TKCityListModel> cityListModel_;
    std::shared_ptr<TKFinishReasonListModel> finishReasonListModel_;
    std::optional<std::string> iosCommentUrl_;
    std::optional<std::string> audioTime_;
    std::int32_t is_use_um_ = 0;
};
