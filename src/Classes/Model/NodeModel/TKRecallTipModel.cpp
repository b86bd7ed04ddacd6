/*
 * Builds the resend-prompt texts from a reply object. Each valid "ontime" text, or each built-in
 * text when that array is missing, goes into realTip in order, and "pre" goes into preTip.
 */
#include "Classes/Model/NodeModel/TKRecallTipModel.h"

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKRecallTipModel> TKRecallTipModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    static const plat::Value kDefaultOntime = {"手气不好，再试一把~", "人品用光？再来一把~", "事不过三，这回一定行~",
                                               "还在坚持？截图发微博@途卡打车 有惊喜哟！"};
    auto m = std::make_shared<TKRecallTipModel>();
    for (const auto& tip : *arrayValueForKey(json, "ontime", &kDefaultOntime)) {
        // Invalid entries are skipped, so realTip can be shorter than the array, or even empty.
        if (TKGlobal::isValidString(tip)) m->realTip_.push_back(tip.get<std::string>());
    }
    m->preTip_ = stringValueForKey(json, "pre", std::nullopt, 2);
    return m;
}
