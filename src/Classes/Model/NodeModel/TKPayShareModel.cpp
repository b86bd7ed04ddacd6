#include "Classes/Model/NodeModel/TKPayShareModel.h"

#include "orvan-framework/Library/OVExtension.h"

#define TK_SHARE_HOST "http://share.tukataxi.cn"

const char* const kTKShareHost = TK_SHARE_HOST;
const char* const kTKDefaultWeixinShareTitle = "最近用途卡打车，每次都很快打到车，推荐给你下载试试！";
const char* const kTKDefaultWeixinShareContent = "用途卡打车，在室内叫好车再出发，不用在路边日晒雨淋跟人抢车，你也体验一下！";
const char* const kTKDefaultWbShareTitle = "途卡一下，马上出发，快分享给朋友们吧~";

std::string TKDefaultSharePageUrl() { return TK_SHARE_HOST "/api/v1/share"; }

std::string TKDefaultSharePicUrl() { return TK_SHARE_HOST "/static/api/img/share_img.jpg"; }

std::string TKDefaultWbShareContent() {
    return "最近一直在用@途卡打车 ，不用在路边日晒雨淋跟人抢车咯，每次很快就叫到车，你也体验一下吧>> " TK_SHARE_HOST
           "/api/v1/share";
}

std::shared_ptr<TKPayShareModel> TKPayShareModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKPayShareModel>();
    m->show_sharebutton_ = boolValueForKey(json, "show_sharebutton", false);
    m->weixin_share_title_ = stringValueForKey(json, "weixin_share_title", kTKDefaultWeixinShareTitle, 2);
    m->weixin_share_content_ = stringValueForKey(json, "weixin_share_content", kTKDefaultWeixinShareContent, 2);
    m->weibo_share_content_ = stringValueForKey(json, "weibo_share_content", TKDefaultWbShareContent(), 2);
    m->share_pic_ = stringValueForKey(json, "share_pic", TKDefaultSharePicUrl(), 2);
    m->weixin_share_url_ = stringValueForKey(json, "weixin_share_url", TKDefaultSharePageUrl(), 2);
    m->weixin_share_pic_ = stringValueForKey(json, "weixin_share_pic", std::nullopt, 2);
    m->activityid_ = stringValueForKey(json, "activityid", std::nullopt, 2);
    m->weixin_share_type_ = intValueForKey(json, "weixin_template", 0);
    m->weixin_share_big_pic_ = stringValueForKey(json, "weixin_share_pic_2", std::nullopt, 2);
    return m;
}

void TKPayShareModel::encodeWithCoder(plat::Coder& coder) const {
    auto text = [&coder](const char* key, const std::optional<std::string>& v) {
        coder.encode(key, v ? plat::Value(*v) : plat::Value());
    };
    coder.encode("show_sharebutton", plat::Value(show_sharebutton_));
    text("weixin_share_title", weixin_share_title_);
    text("weixin_share_content", weixin_share_content_);
    text("weibo_share_content", weibo_share_content_);
    text("share_pic", share_pic_);
    text("weixin_share_url", weixin_share_url_);
    text("weixin_share_pic", weixin_share_pic_);
    text("activityid", activityid_);
    text("weixin_share_big_pic", weixin_share_big_pic_);
    coder.encode("weixin_share_type", plat::Value(weixin_share_type_));
}

std::shared_ptr<TKPayShareModel> TKPayShareModel::initWithCoder(const plat::Coder& coder) {
    auto m = std::make_shared<TKPayShareModel>();
    m->show_sharebutton_ = coder.decodeInt("show_sharebutton") != 0;
    m->weixin_share_title_ = coder.decodeString("weixin_share_title");
    m->weixin_share_content_ = coder.decodeString("weixin_share_content");
    m->weibo_share_content_ = coder.decodeString("weibo_share_content");
    m->share_pic_ = coder.decodeString("share_pic");
    m->weixin_share_url_ = coder.decodeString("weixin_share_url");
    m->weixin_share_pic_ = coder.decodeString("weixin_share_pic");
    m->activityid_ = coder.decodeString("activityid");
    m->weixin_share_big_pic_ = coder.decodeString("weixin_share_big_pic");
    m->weixin_share_type_ = static_cast<std::int32_t>(coder.decodeInt("weixin_share_type"));
    return m;
}
