/*
 * Holds a driver's detail fields beside the comment models kept in the inherited
 * TKRequestListModel<TKCommentModel> list. parseDataFromJson builds one from a reply. Every field
 * also has a setter, so a page can fill or change values by hand.
 */
#pragma once
// The driver page: the driver's record and the passengers' comments.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKCommentModel.h"

class TKDriverDetailModel : public TKRequestListModel<TKCommentModel> {
public:
    std::string className() const override { return "TKDriverDetailModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKDriverDetailModel> parseDataFromJson(const plat::Value& json);

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& company() const { return company_; }
    void setCompany(std::optional<std::string> v) { company_ = std::move(v); }
    const std::optional<std::string>& license() const { return license_; }
    void setLicense(std::optional<std::string> v) { license_ = std::move(v); }
    // Unlike the optional texts, score is a plain int that starts at 0, so a missing score and a
    // score of 0 read the same.
    std::int32_t score() const { return score_; }
    void setScore(std::int32_t v) { score_ = v; }
    const std::optional<std::string>& rank() const { return rank_; }
    void setRank(std::optional<std::string> v) { rank_ = std::move(v); }
    // The order count is kept as text, not as a number.
    const std::optional<std::string>& orderCount() const { return orderCount_; }
    void setOrderCount(std::optional<std::string> v) { orderCount_ = std::move(v); }
    const std::optional<std::string>& head_url() const { return head_url_; }
    void setHead_url(std::optional<std::string> v) { head_url_ = std::move(v); }

private:
    std::optional<std::string> name_;
    std::optional<std::string> company_;
    std::optional<std::string> license_;
    std::int32_t score_ = 0;
    std::optional<std::string> rank_;
    std::optional<std::string> orderCount_;
    std::optional<std::string> head_url_;
};
