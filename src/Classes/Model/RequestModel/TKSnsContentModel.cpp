/*
 * Builds the share and activity content of one reply from a JSON object. The base model's
 * initDataFromJson reads the same object first, then each field is read by its key. Only icon_name
 * and activity_title fall back to fixed texts when their keys are missing.
 */
#include "Classes/Model/RequestModel/TKSnsContentModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKSnsContentModel> TKSnsContentModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKSnsContentModel>();
    m->initDataFromJson(json);
    m->detail_ = stringValueForKey(json, "detail", std::nullopt, 2);
    m->title_ = stringValueForKey(json, "title", std::nullopt, 2);
    m->pic_url_ = stringValueForKey(json, "pic_url", std::nullopt, 2);
    // A missing icon_type gives 0, the same value a model built without a reply has.
    m->icon_type_ = intValueForKey(json, "icon_type", 0);
    m->redirect_ = stringValueForKey(json, "redirect", std::nullopt, 2);
    m->icon_name_ = stringValueForKey(json, "icon_name", "告诉朋友", 2);
    // Not the banner's "途卡活动": this reply has always defaulted to its own title.
    m->activity_title_ = stringValueForKey(json, "activity_title", "途迦活动", 2);
    m->activityid_ = stringValueForKey(json, "activityid", std::nullopt, 2);
    return m;
}
