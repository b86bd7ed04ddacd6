/*
 * Reads the payment parameters and panel texts as raw text after the envelope. The prompt flag is
 * read as a bool, and the share content goes through TKPayShareModel.
 */
#include "Classes/Model/RequestModel/TKPayModel.h"

#include "Classes/Model/Base/TKModelCoding.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKPayModel> TKPayModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKPayModel>();
    m->initDataFromJson(json);
    m->appkey_ = tkmodel::rawText(json, "appkey");
    m->prepayid_ = tkmodel::rawText(json, "prepayid");
    m->noncestr_ = tkmodel::rawText(json, "noncestr");
    m->timestamp_ = tkmodel::rawText(json, "timestamp");
    m->partnerid_ = tkmodel::rawText(json, "partnerid");
    // A missing "show_prompt" reads as false.
    m->show_prompt_ = boolValueForKey(json, "show_prompt", false);
    m->prompt_subtitle_ = tkmodel::rawText(json, "prompt_subtitle");
    m->prompt_title_ = tkmodel::rawText(json, "prompt_title");
    m->pay_order_title_ = tkmodel::rawText(json, "pay_order_title");
    m->pay_order_subtitle_ = tkmodel::rawText(json, "pay_order_subtitle");
    // Whatever TKPayShareModel::parseDataFromJson returns, null included, is stored without
    // failing the reply.
    m->shareModel_ = TKPayShareModel::parseDataFromJson(tkmodel::object(json, "share"));
    return m;
}
