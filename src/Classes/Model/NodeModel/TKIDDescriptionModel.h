#pragma once
// An (id, text) pair: a reason for ending an order or a complaint type.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/Value.h"

class TKIDDescriptionModel {
public:
    virtual ~TKIDDescriptionModel() = default;
    virtual std::string className() const { return "TKIDDescriptionModel"; }

    // "id" (0) and "title" (absent); nullptr unless json is an object.
    static std::shared_ptr<TKIDDescriptionModel> parseDataFromJson(const plat::Value& json);
    static std::shared_ptr<TKIDDescriptionModel> parseDataWithID(std::int32_t finishID,
                                                                 std::optional<std::string> desc);

    std::int32_t finishID() const { return finishID_; }
    void setFinishID(std::int32_t v) { finishID_ = v; }
    const std::optional<std::string>& finishDesc() const { return finishDesc_; }
    void setFinishDesc(std::optional<std::string> v) { finishDesc_ = std::move(v); }

private:
    std::int32_t finishID_ = 0;
    std::optional<std::string> finishDesc_;
};
