#pragma once
// The order being made: the id the server gave it, its type and the local extras.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKOrderModel : public TKRequestModel {
public:
    std::string className() const override { return "TKOrderModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKOrderModel> parseDataFromJson(const plat::Value& json);
    // Clears the id, the complaint text and the time between orders; the type stays.
    void resetData();
    std::string description() const override;

    const std::optional<std::string>& oid() const { return oid_; }
    void setOid(std::optional<std::string> v) { oid_ = std::move(v); }
    // 20, 21 or 22; set by the sending page.
    std::int32_t type() const { return type_; }
    void setType(std::int32_t v) { type_ = v; }
    const std::optional<std::string>& comptxt() const { return comptxt_; }
    void setComptxt(std::optional<std::string> v) { comptxt_ = std::move(v); }
    const std::optional<std::string>& time() const { return time_; }
    void setTime(std::optional<std::string> v) { time_ = std::move(v); }

private:
    std::optional<std::string> oid_;
    std::int32_t type_ = 0;
    std::optional<std::string> comptxt_;
    std::optional<std::string> time_;
};
