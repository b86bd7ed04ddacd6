/*
 * Builds a finished history order from a server reply and restores it from an archive. The row
 * table in fields() drives the plain members: the reply key column feeds parseDataFromJson, and
 * the archive key column feeds encodeWithCoder and initWithCoder. A null key in a column leaves
 * that member out of that path. After the table is read, parseDataFromJson derives the three
 * comment levels and harmony, and it parses the nested driver, coupon and share objects.
 */
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"

#include "Classes/Model/Base/TKModelFields.h"

std::span<const tkmodel::Field<TKDoneOrderModel>> TKDoneOrderModel::fields() {
    using tkmodel::Read;
    using M = TKDoneOrderModel;
    // member, reply key, reading, archive key
    static const tkmodel::Field<M> table[] = {
        {&M::oid_, "oid", Read::Text, "oid"},
        {&M::from_, "from", Read::Text, "from"},
        {&M::to_, "to", Read::Text, "to"},
        {&M::tip_, "tip", Read::Int, "tip"},
        {&M::voiceUrl_, "voice_url", Read::Text, "voiceUrl"},
        {&M::isCmt_, "is_cmt", Read::Int, "isCmt"},
        {&M::cmtContent_, "cmt_content", Read::Text, "cmtContent"},
        {&M::score_, "score1", Read::Text, nullptr},
        {&M::type_, "type", Read::Int, "type"},
        {&M::time_, "time", Read::Text, "time"},
        {&M::compTxt_, "pcomplaint", Read::Text, "compTxt"},
        {&M::compType_, "pcomplainttype", Read::IntText, "compType"},
        {&M::status_, "status", Read::Int, nullptr},
        {&M::close_, "close", Read::Int, nullptr},
        {&M::cmtLevelOrg_, "cmt_level", Read::Text, "cmtLevelOrg"},
        {&M::cmtLevel1_, nullptr, Read::None, "cmtLevel1"},
        {&M::cmtLevel2_, nullptr, Read::None, "cmtLevel2"},
        {&M::cmtLevel3_, nullptr, Read::None, "cmtLevel3"},
        {&M::harmony_, nullptr, Read::None, "harmony"},
    };
    return table;
}

// The harmony branches below read isCmt_ and close_, so readFields must run before them.
std::shared_ptr<TKDoneOrderModel> TKDoneOrderModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKDoneOrderModel>();
    tkmodel::readFields(*m, json, fields());

    // "a:b:c" gives the three levels; any other shape leaves them absent.
    if (m->cmtLevelOrg_) {
        // For example "4:5:3" sets the levels to "4", "5" and "3", while "4:5" leaves all three
        // unset.
        auto parts = tkmodel::split(*m->cmtLevelOrg_, ":");
        if (parts.size() == 3) {
            m->cmtLevel1_ = parts[0];
            m->cmtLevel2_ = parts[1];
            m->cmtLevel3_ = parts[2];
        }
    }

    // "cmt_style" has no row in the table and is not kept; it only picks the harmony branch below.
    const std::int32_t cmtStyle = intValueForKey(json, "cmt_style", 0);
    // Each nested parser returns nullptr unless it is given an object.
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

// Only the driver is archived as a nested object, so a restored order has null couponModel and
// shareModel.
void TKDoneOrderModel::encodeWithCoder(plat::Coder& coder) const {
    tkmodel::encodeFields(*this, coder, fields());
    tkmodel::encodeNested(coder, "driver", driver_);
}

// harmony and the comment levels come back from their own archive keys; nothing is recomputed
// here.
std::shared_ptr<TKDoneOrderModel> TKDoneOrderModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKDoneOrderModel>();
    tkmodel::decodeFields(*m, coder, fields());
    m->driver_ = tkmodel::decodeNested<TKDriverModel>(coder, "driver");
    return m;
}

std::string TKDoneOrderModel::description() const { return tkmodel::objectText(className(), this); }
