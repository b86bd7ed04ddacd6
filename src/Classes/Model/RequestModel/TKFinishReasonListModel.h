#pragma once
// Reasons for ending an order before boarding, with the heading of their list.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKIDDescriptionModel.h"

class TKFinishReasonListModel : public TKRequestListModel<TKIDDescriptionModel> {
public:
    std::string className() const override { return "TKFinishReasonListModel"; }

    // From the whole configuration: "orderover_title" and the ":"-joined pairs of
    // "orderover_tip_id"; fewer than three reasons give the built-in three. nullptr unless
    // json is an object.
    static std::shared_ptr<TKFinishReasonListModel> parseDataFromJson(const plat::Value& json);
    // Appends the three built-in reasons (30, 31, 32).
    void addDefaultValue();
    // Appends the four fixed reasons of the parameter model.
    bool requestFakeData() override;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }

private:
    std::optional<std::string> title_;
};
