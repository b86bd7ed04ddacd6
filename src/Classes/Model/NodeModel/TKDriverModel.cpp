#include "Classes/Model/NodeModel/TKDriverModel.h"

#include <atomic>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/NodeModel/TKModelCoding.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

std::atomic<TKDriverModel::PhotoURLBuilder>& photoURLBuilder() {
    static std::atomic<TKDriverModel::PhotoURLBuilder> builder{nullptr};
    return builder;
}

}  // namespace

void TKDriverModel::setPhotoURLBuilder(PhotoURLBuilder builder) { photoURLBuilder().store(builder); }

std::optional<std::string> TKDriverModel::photoURL(const std::optional<std::string>& driverId) {
    const PhotoURLBuilder builder = photoURLBuilder().load();
    if (!builder) return std::nullopt;
    return builder(driverId);
}

std::shared_ptr<TKDriverModel> TKDriverModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKDriverModel>();
    m->did_ = tkmodel::rawText(json, "did");
    m->name_ = tkmodel::rawText(json, "name");
    m->company_ = tkmodel::rawText(json, "company");
    m->identity_ = tkmodel::rawText(json, "identity");
    m->card_ = tkmodel::rawText(json, "card");
    m->lat_ = floatValueForKey(json, "lat", 0);
    m->lng_ = floatValueForKey(json, "lng", 0);
    m->rank_ = floatValueForKey(json, "level", 0);
    m->avatar_url_ = tkmodel::rawText(json, "avatar_url");
    m->orderCount_ = intValueForKey(json, "cnt_order", 0);
    m->goodCmtCount_ = intValueForKey(json, "cnt_good_cmt", 0);
    m->phoneNumber_ = tkmodel::rawText(json, "phone");

    m->photoLinkDue_ = !TKGlobal::isValidString(m->avatar_url_);

    // Both keys sent (null counts) but a coordinate unusable: the taxi cannot be placed.
    if (json.contains("lat") && json.contains("lng") &&
        (static_cast<double>(m->lat_) < 0.1 || static_cast<double>(m->lng_) < 0.1))
        return nullptr;
    return m;
}

const std::optional<std::string>& TKDriverModel::avatar_url() const {
    if (photoLinkDue_) {
        // Until the server client has registered its link maker the link stays due.
        if (std::optional<std::string> link = photoURL(did_)) {
            photoLinkDue_ = false;
            avatar_url_ = std::move(link);
        }
    }
    return avatar_url_;
}

plat::Value TKDriverModel::toData() const {
    plat::Value d = plat::Value::object();
    safeSetValue(d, did_, "did");
    safeSetValue(d, name_, "name");
    safeSetValue(d, company_, "company");
    safeSetValue(d, identity_, "identity");
    safeSetValue(d, card_, "card");
    safeSetValue(d, plat::Value(tkmodel::fmtF(rank_)), "level");
    safeSetValue(d, avatar_url(), "avatar_url");
    safeSetValue(d, plat::Value(std::to_string(orderCount_)), "cnt_order");
    safeSetValue(d, plat::Value(std::to_string(goodCmtCount_)), "cnt_good_cmt");
    safeSetValue(d, phoneNumber_, "phone");
    return d;
}

std::string TKDriverModel::description() const {
    using tkmodel::obj;
    return tkmodel::objectText(className(), this) + ",did=" + obj(did_) + ",name=" + obj(name_) +
           ",company=" + obj(company_) + ",identity=" + obj(identity_) + ",card=" + obj(card_) +
           ",avatar_url=" + obj(avatar_url()) + ",phoneNumber=" + obj(phoneNumber_) +
           ",rank=" + tkmodel::fmtF(rank_) + ",orderCount=" + std::to_string(orderCount_);
}

void TKDriverModel::encodeWithCoder(plat::Coder& coder) const {
    coder.encode("did", tkmodel::textValue(did_));
    coder.encode("name", tkmodel::textValue(name_));
    coder.encode("company", tkmodel::textValue(company_));
    coder.encode("identity", tkmodel::textValue(identity_));
    coder.encode("card", tkmodel::textValue(card_));
    coder.encode("avatar_url", tkmodel::textValue(avatar_url()));
    coder.encode("phoneNumber", tkmodel::textValue(phoneNumber_));
    coder.encode("rank", static_cast<double>(rank_));
    coder.encode("lat", static_cast<double>(lat_));
    coder.encode("lng", static_cast<double>(lng_));
    coder.encode("orderCount", orderCount_);
    coder.encode("goodCmtCount", goodCmtCount_);
}

std::shared_ptr<TKDriverModel> TKDriverModel::initWithCoder(const plat::Coder& coder) {
    if (!coder.dict().is_object()) return nullptr;
    auto m = std::make_shared<TKDriverModel>();
    m->did_ = coder.decodeString("did");
    m->name_ = coder.decodeString("name");
    m->company_ = coder.decodeString("company");
    m->identity_ = coder.decodeString("identity");
    m->card_ = coder.decodeString("card");
    m->avatar_url_ = coder.decodeString("avatar_url");
    m->phoneNumber_ = coder.decodeString("phoneNumber");
    m->rank_ = tkmodel::narrow(coder.decodeDouble("rank"));
    m->lat_ = tkmodel::narrow(coder.decodeDouble("lat"));
    m->lng_ = tkmodel::narrow(coder.decodeDouble("lng"));
    m->orderCount_ = tkmodel::int32Of(coder.decodeInt("orderCount"));
    m->goodCmtCount_ = tkmodel::int32Of(coder.decodeInt("goodCmtCount"));
    return m;
}
