#pragma once
// Logging in by sending an SMS: the text to send and the number to send it to.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKGetNewCodeModel : public TKRequestModel {
public:
    std::string className() const override { return "TKGetNewCodeModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKGetNewCodeModel> parseDataFromJson(const plat::Value& json);

    const std::optional<std::string>& content() const { return content_; }
    void setContent(std::optional<std::string> v) { content_ = std::move(v); }
    const std::optional<std::string>& phone_number() const { return phone_number_; }
    void setPhone_number(std::optional<std::string> v) { phone_number_ = std::move(v); }
    const std::optional<std::string>& code() const { return code_; }
    void setCode(std::optional<std::string> v) { code_ = std::move(v); }

private:
    std::optional<std::string> content_;
    std::optional<std::string> phone_number_;
    std::optional<std::string> code_;
};
