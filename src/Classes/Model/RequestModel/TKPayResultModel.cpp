/*
 * Reads the totals, trade state and pay info straight from the object. A missing trade_stat reads
 * as 0, so it is never taken for paid (1).
 */
#include "Classes/Model/RequestModel/TKPayResultModel.h"

#include "Classes/Model/Base/TKModelCoding.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKPayResultModel> TKPayResultModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKPayResultModel>();
    m->total_fee_ = intValueForKey(json, "total_fee", 0);
    m->cost_ = intValueForKey(json, "cost", 0);
    m->trade_stat_ = intValueForKey(json, "trade_stat", 0);
    m->pay_info_ = tkmodel::rawText(json, "pay_info");
    return m;
}
