#pragma once
// One fare range of a coupon: fares in [min, max) get the discount `coupon`; max -1 is open.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKFormulaModel {
public:
    static constexpr const char* kArchiveClassName = "TKFormulaModel";

    virtual ~TKFormulaModel() = default;
    virtual std::string className() const { return "TKFormulaModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKFormulaModel> parseDataFromJson(const plat::Value& json);
    void encodeWithCoder(plat::Coder& coder) const;
    // nullptr for a coder that holds no dictionary.
    static std::shared_ptr<TKFormulaModel> initWithCoder(const plat::Coder& coder);
    virtual std::string description() const;

    std::int32_t coupon() const { return coupon_; }
    void setCoupon(std::int32_t v) { coupon_ = v; }
    std::int32_t max() const { return max_; }
    void setMax(std::int32_t v) { max_ = v; }
    std::int32_t min() const { return min_; }
    void setMin(std::int32_t v) { min_ = v; }

private:
    static std::span<const tkmodel::Field<TKFormulaModel>> fields();
    std::int32_t coupon_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 0;
};
