#pragma once
// The login and registration reply: the passenger's token. Its 101 does not log anyone out.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKPassengerUserModel : public TKRequestModel {
public:
    std::string className() const override { return "TKPassengerUserModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKPassengerUserModel> parseDataFromJson(const plat::Value& json);
    // The token shows masked: descriptions end up in traces.
    std::string description() const override;

    const std::optional<std::string>& token() const { return token_; }
    void setToken(std::optional<std::string> v) { token_ = std::move(v); }

private:
    std::optional<std::string> token_;
};
