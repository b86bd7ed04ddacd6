#include "Classes/Model/RequestModel/TKPassengerUserModel.h"

#include "orvan-framework/Library/OVExtension.h"
// The record class of the log shares its name with the trace macro: declare it first.
#include "orvan-framework/Library/OVLoger.h"
#include "orvan-framework/Library/OVLogTool.h"

std::shared_ptr<TKPassengerUserModel> TKPassengerUserModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKPassengerUserModel>();
    m->initDataFromJson(json);
    m->token_ = stringValueForKey(json, "token", std::nullopt, 2);
    OVLogVerbose("{}", m->description());
    return m;
}

std::string TKPassengerUserModel::description() const {
    return TKRequestModel::description() + ",token=" + (token_ ? OVLoger::maskSecret(*token_) : std::string("(null)"));
}
