/*
 * Turns the configuration into a reason list. Each "orderover_tip_id" element pairs a ":"-joined
 * id string with a ":"-joined title string, matched position by position.
 */
#include "Classes/Model/RequestModel/TKFinishReasonListModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKFinishReasonListModel> TKFinishReasonListModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKFinishReasonListModel>();
    m->initDataFromJson(json);
    m->title_ = stringValueForKey(json, "orderover_title", "没有上车？告诉我们原因吧。", 2);
    if (auto tips = arrayValueForKey(json, "orderover_tip_id")) {
        for (const auto& element : *tips) {
            const auto ids = stringValueForKey(element, "id", std::nullopt, 2);
            const auto titles = stringValueForKey(element, "title", std::nullopt, 2);
            // An element missing either string adds nothing.
            if (!ids || !titles) continue;
            const auto idParts = tkmodel::split(*ids, ":");
            const auto titleParts = tkmodel::split(*titles, ":");
            // Unequal counts drop the whole element: ids "30:31" with titles "A:B:C" give nothing,
            // while "30:31" with "A:B" give (30, "A") and (31, "B").
            if (idParts.size() != titleParts.size()) continue;
            for (std::size_t k = 0; k < idParts.size(); ++k) {
                // A title that fails TKGlobal::isValidString drops only its own pair.
                if (!TKGlobal::isValidString(titleParts[k])) continue;
                m->list().push_back(TKIDDescriptionModel::parseDataWithID(textIntValue(idParts[k]), titleParts[k]));
            }
        }
    }
    // Too few reasons are thrown away, not topped up: two parsed reasons become exactly 30, 31 and
    // 32.
    if (m->list().size() < 3) {
        m->list().clear();
        m->addDefaultValue();
    }
    return m;
}

void TKFinishReasonListModel::addDefaultValue() {
    list().push_back(TKIDDescriptionModel::parseDataWithID(30, "与司机达成一致，取消订单"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(31, "投诉司机没来接我"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(32, "已不需要用车"));
}

bool TKFinishReasonListModel::requestFakeData() {
    // The base runs first. The four reasons are then appended, and true is returned whatever the
    // base did.
    TKRequestModel::requestFakeData();
    list().push_back(TKIDDescriptionModel::parseDataWithID(30, "经过和司机协商结束订单"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(31, "司机爽约"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(32, "司机迟到"));
    list().push_back(TKIDDescriptionModel::parseDataWithID(3, "司机电话打不通"));
    return true;
}
