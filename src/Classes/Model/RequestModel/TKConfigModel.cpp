/*
 * Parses the server configuration, checks a reply against size bounds, and serves values derived
 * from it. parseDataFromJson uses the given object, or the reply cached under "kConfigData" when
 * the value is not an object. It fills each field with a built-in default where a key is missing.
 * boundsExceeded is a separate static check and parseDataFromJson does not call it.
 * getRealTimeRecallTip cycles through the recall tips with an index kept in user defaults, so each
 * call advances that shared position.
 */
#include "Classes/Model/RequestModel/TKConfigModel.h"

#include <algorithm>
#include <vector>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/UserDefaults.h"

namespace {

const char* const kRecallTipIndexKey = "ontimeRecallTipIndex";
const char* const kFirstRecallTip = "手气不好，再试一把~";

// About the length of v as JSON text, counted no further than limit + 1.
std::size_t roughSize(const plat::Value& v, std::size_t limit) {
    std::size_t total = 0;
    std::vector<const plat::Value*> pending{&v};
    // The limit is checked here and in both inner loops, so a huge container is left half-walked
    // once the total passes limit.
    while (!pending.empty() && total <= limit) {
        const plat::Value* item = pending.back();
        pending.pop_back();
        if (item->is_object()) {
            total += 2;
            for (auto it = item->begin(); it != item->end() && total <= limit; ++it) {
                total += it.key().size() + 4;
                pending.push_back(&it.value());
            }
        } else if (item->is_array()) {
            total += 2;
            for (auto it = item->begin(); it != item->end() && total <= limit; ++it) {
                total += 1;
                pending.push_back(&*it);
            }
        } else if (item->is_string()) {
            total += item->get_ref<const std::string&>().size() + 2;
        } else if (item->is_binary()) {
            total += item->get_binary().size();
        } else {
            total += 8;
        }
    }
    // Any total above limit comes out as limit + 1; callers only compare it with limit.
    return std::min(total, limit + 1);
}

std::optional<std::string> listTooLong(const plat::Value& dict, const std::string& key, const std::string& shown) {
    // A dict that is not an object, or a key without an array, counts as within bounds.
    const plat::Value* list = dict.is_object() ? arrayValueForKey(dict, key) : nullptr;
    // Exactly kMaxListLength entries passes; 1001 fails with a message such as: "city" holds 1001
    // entries, more than 1000.
    if (!list || list->size() <= TKConfigModel::kMaxListLength) return std::nullopt;
    return "\"" + shown + "\" holds " + std::to_string(list->size()) + " entries, more than " +
           std::to_string(TKConfigModel::kMaxListLength);
}

}  // namespace

std::optional<std::string> TKConfigModel::boundsExceeded(const plat::Value& reply) {
    if (!reply.is_object()) return std::nullopt;
    // The checks run in a fixed order and the first failure is returned.
    for (const char* key : {"city", "complaint_tip", "orderover_tip_id"}) {
        if (auto why = listTooLong(reply, key, key)) return why;
    }
    if (const plat::Value* recall = dictionaryValueForKey(reply, "recall_tip")) {
        if (auto why = listTooLong(*recall, "ontime", "recall_tip.ontime")) return why;
    }
    if (const plat::Value* cities = arrayValueForKey(reply, "city")) {
        // A "city" list longer than the bound has already returned above, so this loop covers at
        // most kMaxListLength cities.
        for (const auto& city : *cities) {
            if (auto why = listTooLong(city, "tip", "city.tip")) return why;
        }
    }
    // The size walk runs last, after the cheaper length checks.
    if (roughSize(reply, kMaxStoredBytes) > kMaxStoredBytes)
        return "larger than " + std::to_string(kMaxStoredBytes) + " bytes";
    return std::nullopt;
}

const char* TKConfigModel::defaultCompanyText() {
    return "途卡科技有限公司|地址:北京市海淀区中关村大街1号|网址:www.tukataxi.cn|电话:400-000-0000|"
           "邮箱:service@tukataxi.cn";
}

std::shared_ptr<TKConfigModel> TKConfigModel::parseDataFromJson(const plat::Value& json) {
    // The reply is read where it lies; only the cached one, read from the defaults, is held here.
    std::optional<plat::Value> cached;
    // Only a value that is not an object falls back to the cache; an object with a nonzero code
    // gives nullptr without trying it.
    if (!json.is_object()) {
        cached = plat::UserDefaults::standard().object("kConfigData");
        if (!cached || !cached->is_object()) return nullptr;
    }
    // reply refers either to json or to cached, which lives until the function returns.
    const plat::Value& reply = cached ? *cached : json;
    auto m = std::make_shared<TKConfigModel>();
    m->initDataFromJson(reply);
    // A nonzero code rejects the whole reply.
    if (m->errorCode() != 0) return nullptr;

    // The defaults that take making are made only for a reply without the key.
    const std::optional<std::string> company = stringValueForKey(reply, "commany", std::nullopt, 2);
    // The key is read as "commany". Either way TKCompanyModel parses "|"-separated text, and the
    // built-in text is used only when the key gives no string.
    m->companyModel_ = company ? TKCompanyModel::parseDataFromString(*company)
                               : TKCompanyModel::parseDataFromString(defaultCompanyText());
    m->coor_interval_ = intValueForKey(reply, "coor_interval", kDefaultCoorInterval);
    m->poll_interval_ = intValueForKey(reply, "poll_interval", kDefaultPollInterval);
    m->complaintTipArr_.clear();
    m->is_use_um_ = intValueForKey(reply, "is_use_um", 0);

    // Built once and passed as the fallback when the reply has no "complaint_tip" list.
    static const plat::Value kDefaultComplaints = {"黑车", "多收费", "绕路", "态度恶劣", "其他投诉理由"};
    for (const auto& tip : *arrayValueForKey(reply, "complaint_tip", &kDefaultComplaints)) {
        // Ids are positions in complaintTipArr_: if the second tip is skipped, the third gets id
        // 1.
        if (!TKGlobal::isValidString(tip)) continue;  // skipped ones use up no number
        m->complaintTipArr_.push_back(TKIDDescriptionModel::parseDataWithID(
            static_cast<std::int32_t>(m->complaintTipArr_.size()), tip.get<std::string>()));
    }

    m->commentTip_ = stringValueForKey(reply, "comment_tip", "——这次服务还满意吗？", 2);
    m->waitTip_ = stringValueForKey(reply, "wait_tip", "——车将到，请到路边等待", 2);

    if (auto recall = dictionaryValueForKey(reply, "recall_tip"))
        m->recallTipModel_ = TKRecallTipModel::parseDataFromJson(*recall);

    if (auto share = dictionaryValueForKey(reply, "share")) m->shareModel_ = TKShareModel::parseDataFromJson(*share);
    // A missing or unparsable "share" still leaves a share model, filled by addDefaultValue.
    if (!m->shareModel_) {
        m->shareModel_ = std::make_shared<TKShareModel>();
        m->shareModel_->addDefaultValue();
    }

    m->version_ = stringValueForKey(reply, "version", std::nullopt, 2);
    // The city list and the finish reasons are read from the same top-level reply.
    m->cityListModel_ = TKCityListModel::parseDataFromJson(reply);
    m->finishReasonListModel_ = TKFinishReasonListModel::parseDataFromJson(reply);
    m->iosCommentUrl_ = stringValueForKey(reply, "IOS_app_comment_url", std::nullopt, 2);
    // When no url is read, the review link from TKGlobal is used.
    if (!m->iosCommentUrl_) m->iosCommentUrl_ = TKGlobal::appStoreReviewUrl();
    m->audioTime_ = stringValueForKey(reply, "audio_time", "13", 2);
    return m;
}

std::string TKConfigModel::getRealTimeRecallTip() const {
    static const std::vector<std::string> kNone;
    // Without a recall model the list is empty and the fixed first tip is returned.
    const auto& tips = recallTipModel_ ? recallTipModel_->realTip() : kNone;
    auto& defaults = plat::UserDefaults::standard();
    long long index = defaults.integer(kRecallTipIndexKey);
    const auto count = static_cast<long long>(tips.size());
    // A stored position out of range, for example after the list shrank, starts again at 0.
    if (index < 0 || index >= count) index = 0;
    // With 3 tips and a stored 2, this returns tips[2] and stores "0"; with 3 tips and a stored 0,
    // it returns tips[0] and stores "1".
    std::string tip = tips.empty() ? std::string(kFirstRecallTip) : tips[static_cast<std::size_t>(index)];
    // The next position is written as text and read back by integer() on the next call.
    defaults.setString(kRecallTipIndexKey, index + 1 < count ? std::to_string(index + 1) : std::string("0"));
    defaults.synchronize();
    return tip;
}

std::optional<std::string> TKConfigModel::getPreOrderRecallTip() const {
    return recallTipModel_ ? recallTipModel_->preTip() : std::nullopt;
}

TKCoordinate TKConfigModel::cityCoordinateWithCityId(std::int32_t cityId) const {
    // No city list, or no matching ID, gives a default-constructed coordinate.
    if (!cityListModel_) return {};
    // City IDs are text, so the number is formatted in decimal first: 110 matches "110" but not
    // "0110".
    const std::string id = tkmodel::fmtD(cityId);
    for (const auto& city : cityListModel_->list()) {
        if (city && city->ID() == id) return {city->c_lat(), city->c_lng()};
    }
    return {};
}
