#pragma once
// The guide tips reply: the array under "tips" as sent.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKGuideTipsModel : public TKRequestListModel<plat::Value> {
public:
    std::string className() const override { return "TKGuideTipsModel"; }

    // nullptr unless json is an object; tips stays null unless "tips" is an array.
    static std::shared_ptr<TKGuideTipsModel> parseDataFromJson(const plat::Value& json);

    const std::optional<plat::Value>& tips() const { return tips_; }
    void setTips(std::optional<plat::Value> v) { tips_ = std::move(v); }

private:
    std::optional<plat::Value> tips_;
};
