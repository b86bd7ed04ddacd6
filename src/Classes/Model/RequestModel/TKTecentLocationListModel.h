#pragma once
// The outside location service's reply: the nearest place name and the city. It has no
// envelope, so its code stays 0.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"

class TKTecentLocationListModel : public TKRequestListModel<plat::Value> {
public:
    std::string className() const override { return "TKTecentLocationListModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKTecentLocationListModel> parseDataFromJson(const plat::Value& json);
    std::string description() const override;

    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    const std::optional<std::string>& city() const { return city_; }
    void setCity(std::optional<std::string> v) { city_ = std::move(v); }

private:
    std::optional<std::string> name_;
    std::optional<std::string> city_;
};
