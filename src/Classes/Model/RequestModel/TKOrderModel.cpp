/*
 * Parses only "oid" beyond the envelope; type, complaint text and time are set locally.
 */
#include "Classes/Model/RequestModel/TKOrderModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/Base/TKModelCoding.h"
#include "orvan-framework/Library/OVLogTool.h"

std::shared_ptr<TKOrderModel> TKOrderModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) {
        // The rejected value is traced before nullptr is returned.
        OVLogVerbose("func end: {}", plat::describe(json));
        return nullptr;
    }
    auto m = std::make_shared<TKOrderModel>();
    m->initDataFromJson(json);
    m->oid_ = tkmodel::rawText(json, "oid");
    OVLogVerbose("TKOrderModel={}", m->description());
    return m;
}

void TKOrderModel::resetData() {
    oid_.reset();
    comptxt_.reset();
    time_.reset();
}

// Only the id is added to the base description.
std::string TKOrderModel::description() const { return TKRequestModel::description() + ",oid=" + tkmodel::obj(oid_); }
