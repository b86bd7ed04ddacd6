/*
 * Builds the share texts attached to an order from a reply object and saves or restores them
 * through keyed archiving. One field table drives both: parseDataFromJson reads the keyed members
 * through it and then fills the five defaulted texts separately. encodeWithCoder and initWithCoder
 * walk the same table by archive key. Only parsing applies the built-in texts; a decoded model
 * keeps whatever the archive held.
 */
#include "Classes/Model/NodeModel/TKPayShareModel.h"

#include "Classes/Model/Base/TKModelFields.h"
#include "orvan-framework/Library/OVExtension.h"

// A macro rather than only a constant, so it can be joined to the path literals below at compile
// time.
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

// Entries with Read::None have no reply key and are only archived, because parseDataFromJson reads
// them with defaults. The big picture is read from "weixin_share_pic_2" but archived as
// "weixin_share_big_pic".
std::span<const tkmodel::Field<TKPayShareModel>> TKPayShareModel::fields() {
    using tkmodel::Read;
    using M = TKPayShareModel;
    // member, reply key, reading, archive key. The texts with defaults are read beside.
    static const tkmodel::Field<M> table[] = {
        {&M::show_sharebutton_, "show_sharebutton", Read::Bool, "show_sharebutton"},
        {&M::weixin_share_title_, nullptr, Read::None, "weixin_share_title"},
        {&M::weixin_share_content_, nullptr, Read::None, "weixin_share_content"},
        {&M::weibo_share_content_, nullptr, Read::None, "weibo_share_content"},
        {&M::share_pic_, nullptr, Read::None, "share_pic"},
        {&M::weixin_share_url_, nullptr, Read::None, "weixin_share_url"},
        {&M::weixin_share_pic_, "weixin_share_pic", Read::Text, "weixin_share_pic"},
        {&M::activityid_, "activityid", Read::Text, "activityid"},
        {&M::weixin_share_big_pic_, "weixin_share_pic_2", Read::Text, "weixin_share_big_pic"},
        {&M::weixin_share_type_, "weixin_template", Read::Int, "weixin_share_type"},
    };
    return table;
}

// readFields must run first. The five stringValueForKey calls afterwards then set every text that
// has a default.
std::shared_ptr<TKPayShareModel> TKPayShareModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKPayShareModel>();
    tkmodel::readFields(*m, json, fields());
    m->weixin_share_title_ = stringValueForKey(json, "weixin_share_title", kTKDefaultWeixinShareTitle, 2);
    m->weixin_share_content_ = stringValueForKey(json, "weixin_share_content", kTKDefaultWeixinShareContent, 2);
    m->weibo_share_content_ = stringValueForKey(json, "weibo_share_content", TKDefaultWbShareContent(), 2);
    m->share_pic_ = stringValueForKey(json, "share_pic", TKDefaultSharePicUrl(), 2);
    m->weixin_share_url_ = stringValueForKey(json, "weixin_share_url", TKDefaultSharePageUrl(), 2);
    return m;
}

void TKPayShareModel::encodeWithCoder(plat::Coder& coder) const { tkmodel::encodeFields(*this, coder, fields()); }

// Decoding applies no defaults, so a text missing from the archive stays absent even though
// parsing would have filled it.
std::shared_ptr<TKPayShareModel> TKPayShareModel::initWithCoder(const plat::Coder& coder) {
    auto m = std::make_shared<TKPayShareModel>();
    tkmodel::decodeFields(*m, coder, fields());
    return m;
}
