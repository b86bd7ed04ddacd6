/*
 * Fills the share texts from reply keys of the same names after the envelope is read. Each is
 * nullopt by default when its key is missing, and weixin_img is not touched.
 */
#include "Classes/Model/RequestModel/TKLotteryShareModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKLotteryShareModel> TKLotteryShareModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKLotteryShareModel>();
    m->initDataFromJson(json);
    m->title_ = stringValueForKey(json, "title", std::nullopt, 2);
    m->content_ = stringValueForKey(json, "content", std::nullopt, 2);
    m->pic_ = stringValueForKey(json, "pic", std::nullopt, 2);
    m->url_ = stringValueForKey(json, "url", std::nullopt, 2);
    m->weixin_pic_ = stringValueForKey(json, "weixin_pic", std::nullopt, 2);
    m->activityid_ = stringValueForKey(json, "activityid", std::nullopt, 2);
    return m;
}
