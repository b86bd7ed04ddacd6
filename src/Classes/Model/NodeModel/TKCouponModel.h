#pragma once
// The coupon an order may carry: payment state and texts, and the discount by fare range.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Model/NodeModel/TKFormulaModel.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKCouponModel {
public:
    static constexpr const char* kArchiveClassName = "TKCouponModel";

    virtual ~TKCouponModel() = default;
    virtual std::string className() const { return "TKCouponModel"; }

    // The discount for a fare: the first range with min <= fare < max, else 0. An open range
    // (max -1) is closed at 2147483647 on the way, for good.
    std::int32_t couponWithNumber(std::int32_t fare);
    // nullptr unless json is an object.
    static std::shared_ptr<TKCouponModel> parseDataFromJson(const plat::Value& json);
    void encodeWithCoder(plat::Coder& coder) const;
    // nullptr for a coder that holds no dictionary.
    static std::shared_ptr<TKCouponModel> initWithCoder(const plat::Coder& coder);
    virtual std::string description() const;

    bool is_pay() const { return is_pay_; }
    void setIs_pay(bool v) { is_pay_ = v; }
    bool is_timeout() const { return is_timeout_; }
    void setIs_timeout(bool v) { is_timeout_ = v; }
    const std::optional<std::string>& coupon_id() const { return coupon_id_; }
    void setCoupon_id(std::optional<std::string> v) { coupon_id_ = std::move(v); }
    const std::optional<std::string>& paying() const { return paying_; }
    void setPaying(std::optional<std::string> v) { paying_ = std::move(v); }
    const std::optional<std::string>& pay() const { return pay_; }
    void setPay(std::optional<std::string> v) { pay_ = std::move(v); }
    const std::vector<std::shared_ptr<TKFormulaModel>>& formula() const { return formula_; }
    void setFormula(std::vector<std::shared_ptr<TKFormulaModel>> v) { formula_ = std::move(v); }
    const std::optional<std::string>& timeout() const { return timeout_; }
    void setTimeout(std::optional<std::string> v) { timeout_ = std::move(v); }
    const std::optional<std::string>& pay_order_title() const { return pay_order_title_; }
    void setPay_order_title(std::optional<std::string> v) { pay_order_title_ = std::move(v); }
    const std::optional<std::string>& pay_order_subtitle() const { return pay_order_subtitle_; }
    void setPay_order_subtitle(std::optional<std::string> v) { pay_order_subtitle_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKCouponModel>> fields();
    bool is_pay_ = false;
    bool is_timeout_ = false;
    std::optional<std::string> coupon_id_;
    std::optional<std::string> paying_;
    std::optional<std::string> pay_;
    std::vector<std::shared_ptr<TKFormulaModel>> formula_;
    std::optional<std::string> timeout_;
    std::optional<std::string> pay_order_title_;
    std::optional<std::string> pay_order_subtitle_;
};
