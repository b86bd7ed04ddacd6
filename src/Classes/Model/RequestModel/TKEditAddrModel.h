#pragma once
// The reply to saving a common address: the address as the server keeps it, and the tag the
// request saved (set by the edit operation, not read from the reply).
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKEditAddrModel : public TKRequestModel {
public:
    std::string className() const override { return "TKEditAddrModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKEditAddrModel> parseDataFromJson(const plat::Value& json);

    const std::optional<std::string>& address() const { return address_; }
    void setAddress(std::optional<std::string> v) { address_ = std::move(v); }
    const std::optional<std::string>& tag() const { return tag_; }
    void setTag(std::optional<std::string> v) { tag_ = std::move(v); }

private:
    std::optional<std::string> address_;
    std::optional<std::string> tag_;
};
