#include "Classes/Model/NodeModel/TKDoneOrderModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKModelCoding.h"

std::shared_ptr<TKDoneOrderModel> TKDoneOrderModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKDoneOrderModel>();
    m->oid_ = tkmodel::rawText(json, "oid");
    m->from_ = tkmodel::rawText(json, "from");
    m->to_ = tkmodel::rawText(json, "to");
    m->tip_ = intValueForKey(json, "tip", 0);
    m->voiceUrl_ = tkmodel::rawText(json, "voice_url");
    m->isCmt_ = intValueForKey(json, "is_cmt", 0);
    m->cmtContent_ = tkmodel::rawText(json, "cmt_content");
    m->score_ = tkmodel::rawText(json, "score1");
    m->type_ = intValueForKey(json, "type", 0);
    m->time_ = tkmodel::rawText(json, "time");
    m->compTxt_ = tkmodel::rawText(json, "pcomplaint");
    m->compType_ = std::to_string(intValueForKey(json, "pcomplainttype", 0));
    m->status_ = intValueForKey(json, "status", 0);
    m->close_ = intValueForKey(json, "close", 0);

    // "a:b:c" gives the three levels; any other shape leaves them absent.
    m->cmtLevelOrg_ = tkmodel::rawText(json, "cmt_level");
    if (m->cmtLevelOrg_) {
        auto parts = tkmodel::split(*m->cmtLevelOrg_, ":");
        if (parts.size() == 3) {
            m->cmtLevel1_ = parts[0];
            m->cmtLevel2_ = parts[1];
            m->cmtLevel3_ = parts[2];
        }
    }

    const std::int32_t cmtStyle = intValueForKey(json, "cmt_style", 0);
    m->driver_ = TKDriverModel::parseDataFromJson(tkmodel::object(json, "driver"));
    m->couponModel_ = TKCouponModel::parseDataFromJson(tkmodel::object(json, "coupon"));
    m->shareModel_ = TKPayShareModel::parseDataFromJson(tkmodel::object(json, "share"));

    // A comment takes the complaint's place in the text the history shows.
    if (cmtStyle == 1) {
        m->harmony_ = 3;
        m->compTxt_ = stringValueForKey(json, "cmt_content", std::string(), 2);
    } else if (m->isCmt_ == 1 && m->close_ == 1) {
        m->compTxt_ = stringValueForKey(json, "cmt_content", std::string(), 2);
        m->harmony_ = 1;
    } else if (m->isCmt_ == 0 && m->close_ == 1) {
        m->harmony_ = 2;
    }
    return m;
}

void TKDoneOrderModel::encodeWithCoder(plat::Coder& coder) const {
    coder.encode("oid", tkmodel::textValue(oid_));
    coder.encode("from", tkmodel::textValue(from_));
    coder.encode("to", tkmodel::textValue(to_));
    coder.encode("voiceUrl", tkmodel::textValue(voiceUrl_));
    coder.encode("time", tkmodel::textValue(time_));
    coder.encode("compType", tkmodel::textValue(compType_));
    coder.encode("compTxt", tkmodel::textValue(compTxt_));
    coder.encode("cmtContent", tkmodel::textValue(cmtContent_));
    coder.encode("cmtLevel1", tkmodel::textValue(cmtLevel1_));
    coder.encode("cmtLevel2", tkmodel::textValue(cmtLevel2_));
    coder.encode("cmtLevel3", tkmodel::textValue(cmtLevel3_));
    coder.encode("cmtLevelOrg", tkmodel::textValue(cmtLevelOrg_));
    coder.encode("isCmt", isCmt_);
    coder.encode("type", type_);
    coder.encode("tip", tip_);
    coder.encode("harmony", harmony_);
    tkmodel::encodeNested(coder, "driver", driver_);
}

std::shared_ptr<TKDoneOrderModel> TKDoneOrderModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKDoneOrderModel>();
    m->oid_ = coder.decodeString("oid");
    m->from_ = coder.decodeString("from");
    m->to_ = coder.decodeString("to");
    m->voiceUrl_ = coder.decodeString("voiceUrl");
    m->time_ = coder.decodeString("time");
    m->compType_ = coder.decodeString("compType");
    m->compTxt_ = coder.decodeString("compTxt");
    m->cmtContent_ = coder.decodeString("cmtContent");
    m->cmtLevel1_ = coder.decodeString("cmtLevel1");
    m->cmtLevel2_ = coder.decodeString("cmtLevel2");
    m->cmtLevel3_ = coder.decodeString("cmtLevel3");
    m->cmtLevelOrg_ = coder.decodeString("cmtLevelOrg");
    m->isCmt_ = tkmodel::int32Of(coder.decodeInt("isCmt"));
    m->type_ = tkmodel::int32Of(coder.decodeInt("type"));
    m->tip_ = tkmodel::int32Of(coder.decodeInt("tip"));
    m->harmony_ = tkmodel::int32Of(coder.decodeInt("harmony"));
    m->driver_ = tkmodel::decodeNested<TKDriverModel>(coder, "driver");
    return m;
}

std::string TKDoneOrderModel::description() const { return tkmodel::objectText(className(), this); }
