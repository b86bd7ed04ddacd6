#pragma once
// Texts of the resend prompt: real-time prompts shown in turn, and the reservation's one.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

class TKRecallTipModel {
public:
    virtual ~TKRecallTipModel() = default;
    virtual std::string className() const { return "TKRecallTipModel"; }

    // "ontime" (valid texts only; the built-in four when missing) and "pre"; nullptr unless
    // json is an object.
    static std::shared_ptr<TKRecallTipModel> parseDataFromJson(const plat::Value& json);

    const std::vector<std::string>& realTip() const { return realTip_; }
    void setRealTip(std::vector<std::string> v) { realTip_ = std::move(v); }
    const std::optional<std::string>& preTip() const { return preTip_; }
    void setPreTip(std::optional<std::string> v) { preTip_ = std::move(v); }

private:
    std::vector<std::string> realTip_;
    std::optional<std::string> preTip_;
};
