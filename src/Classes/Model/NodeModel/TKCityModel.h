/*
 * Holds one parsed service city together with a tip list model that it shares through a
 * shared_ptr. The list is created with the object, so parsing can fill it without a null check.
 * shouldTip delegates to that list, and shouldOnlyText reads callType. Setters can replace the
 * list with another one or with nullptr.
 */
#pragma once
// One service city of the server configuration: its centre, whether it takes voice orders, the
// message shown with a call there and its tips.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "platform/foundation/Value.h"

namespace tkmodel {
template <class M>
struct Field;
}  // namespace tkmodel

class TKCityModel {
public:
    virtual ~TKCityModel() = default;
    virtual std::string className() const { return "TKCityModel"; }

    // nullptr unless json is an object.
    static std::shared_ptr<TKCityModel> parseDataFromJson(const plat::Value& json);

    // Checks for null because setTipListModel may store nullptr; otherwise the list decides.
    bool shouldTip() const { return tipListModel_ && tipListModel_->shouldTip(); }
    // The city takes text orders only.
    bool shouldOnlyText() const { return callType_ == 1; }
    std::string description() const;

    const std::optional<std::string>& ID() const { return ID_; }
    void setID(std::optional<std::string> v) { ID_ = std::move(v); }
    const std::optional<std::string>& name() const { return name_; }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    // Returns the shared list itself, so changes made through it show in this city.
    std::shared_ptr<TKTipListModel> tipListModel() const { return tipListModel_; }
    void setTipListModel(std::shared_ptr<TKTipListModel> v) { tipListModel_ = std::move(v); }
    // The centre is read from "c_lat" and "c_lng" as doubles, and stays 0 when a key is missing.
    double c_lat() const { return c_lat_; }
    void setC_lat(double v) { c_lat_ = v; }
    double c_lng() const { return c_lng_; }
    void setC_lng(double v) { c_lng_ = v; }
    std::int32_t callType() const { return callType_; }
    void setCallType(std::int32_t v) { callType_ = v; }
    const std::optional<std::string>& callMsg() const { return callMsg_; }
    void setCallMsg(std::optional<std::string> v) { callMsg_ = std::move(v); }

private:
    static std::span<const tkmodel::Field<TKCityModel>> fields();
    std::optional<std::string> ID_;
    std::optional<std::string> name_;
    // Created at construction; parseDataFromJson writes the title and amounts into this same
    // object.
    std::shared_ptr<TKTipListModel> tipListModel_ = std::make_shared<TKTipListModel>();
    double c_lat_ = 0;
    double c_lng_ = 0;
    // 0 by default; only 1 makes shouldOnlyText() true.
    std::int32_t callType_ = 0;
    std::optional<std::string> callMsg_;
};
