#pragma once
// The payment server's answer on one payment. It carries no usable envelope: the error code
// stays 0, so the model always counts as valid and only its fields tell the state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKPayResultModel : public TKRequestModel {
public:
    std::string className() const override { return "TKPayResultModel"; }

    // nullptr unless json is an object. Reads no envelope (no invalid-token effects either).
    static std::shared_ptr<TKPayResultModel> parseDataFromJson(const plat::Value& json);

    std::int32_t total_fee() const { return total_fee_; }
    void setTotal_fee(std::int32_t v) { total_fee_ = v; }
    std::int32_t cost() const { return cost_; }
    void setCost(std::int32_t v) { cost_ = v; }
    // 1: paid.
    std::int32_t trade_stat() const { return trade_stat_; }
    void setTrade_stat(std::int32_t v) { trade_stat_ = v; }
    const std::optional<std::string>& pay_info() const { return pay_info_; }
    void setPay_info(std::optional<std::string> v) { pay_info_ = std::move(v); }

private:
    std::int32_t total_fee_ = 0;
    std::int32_t cost_ = 0;
    std::int32_t trade_stat_ = 0;
    std::optional<std::string> pay_info_;
};
