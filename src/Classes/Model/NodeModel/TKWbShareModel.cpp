/*
 * Parses the microblog texts with no fallbacks, so a missing key leaves its text absent.
 * addDefaultValue overwrites all three with the built-in title, text and picture declared beside
 * TKPayShareModel.
 */
#include "Classes/Model/NodeModel/TKWbShareModel.h"

#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKWbShareModel> TKWbShareModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKWbShareModel>();
    m->title_ = stringValueForKey(json, "title", std::nullopt, 2);
    m->detail_ = stringValueForKey(json, "detail", std::nullopt, 2);
    m->pic_url_ = stringValueForKey(json, "pic_url", std::nullopt, 2);
    return m;
}

void TKWbShareModel::addDefaultValue() {
    title_ = kTKDefaultWbShareTitle;
    detail_ = TKDefaultWbShareContent();
    pic_url_ = TKDefaultSharePicUrl();
}
