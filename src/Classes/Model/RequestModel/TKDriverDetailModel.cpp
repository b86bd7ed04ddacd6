/*
 * Reads the driver detail reply into the model: the envelope, raw text fields, a whole-number
 * score and the comment list.
 */
#include "Classes/Model/RequestModel/TKDriverDetailModel.h"

#include <cmath>
#include <limits>

#include "Classes/Model/Base/TKModelCoding.h"
#include "orvan-framework/Library/OVExtension.h"

namespace {

// Toward zero; a value past the 32-bit range saturates instead of being undefined.
std::int32_t truncated(float v) {
    // NaN has no integer value, so it maps to 0.
    if (std::isnan(v)) return 0;
    // 2147483648.0f is 2^31 and can be stored exactly; anything at or above it does not fit, so
    // 3e9f gives the int32 maximum.
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

std::shared_ptr<TKDriverDetailModel> TKDriverDetailModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKDriverDetailModel>();
    m->initDataFromJson(json);
    m->name_ = tkmodel::rawText(json, "d_name");
    m->company_ = tkmodel::rawText(json, "d_company");
    m->license_ = tkmodel::rawText(json, "d_license");
    auto levelCount = tkmodel::rawText(json, "d_level_count");
    // The score is the text of "d_level_count" cut toward zero, so "4.8" gives 4; a missing key
    // gives 0.
    m->score_ = levelCount ? truncated(textFloatValue(*levelCount)) : 0;
    m->rank_ = tkmodel::rawText(json, "d_rank");
    m->orderCount_ = tkmodel::rawText(json, "d_striveorder_count");
    m->head_url_ = tkmodel::rawText(json, "head_url");
    if (auto comments = arrayValueForKey(json, "d_comment_info")) {
        // Comments that TKCommentModel rejects are skipped.
        for (const auto& element : *comments)
            if (auto comment = TKCommentModel::parseDataFromJson(element)) m->list().push_back(comment);
    }
    return m;
}
