/*
 * Parses the input bytes as JSON once, then hands the resulting value to each listed reply model's
 * parseDataFromJson through parseOne, and calls description on any result that offers it. Bytes
 * that are not JSON still reach every listed model, as a default-constructed Value, so the
 * parsers' handling of absent input is exercised on every failed read. After the whole document,
 * each direct member of a top-level object or array goes through the same list. No state is kept
 * between calls, so inputs can be run in any order.
 */
#pragma once
// Feeds arbitrary bytes through the JSON reader and every reply model's parser (the test
// reply_models_fuzzed fails while a class that parses with parseDataFromJson is left out). Shared by the
// libFuzzer target (fuzz/, built with clang) and the short deterministic run in the tests.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKCommentModel.h"
#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/NodeModel/TKCouponModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKFormulaModel.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "Classes/Model/NodeModel/TKIDDescriptionModel.h"
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/NodeModel/TKRecallTipModel.h"
#include "Classes/Model/NodeModel/TKShareModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/NodeModel/TKWbShareModel.h"
#include "Classes/Model/RequestModel/TKActivityInfoModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKAppUpdateModel.h"
#include "Classes/Model/RequestModel/TKCityListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKConfigParameterModel.h"
#include "Classes/Model/RequestModel/TKDriverDetailModel.h"
#include "Classes/Model/RequestModel/TKEditAddrModel.h"
#include "Classes/Model/RequestModel/TKFinishReasonListModel.h"
#include "Classes/Model/RequestModel/TKGetNewCodeModel.h"
#include "Classes/Model/RequestModel/TKGuideTipsModel.h"
#include "Classes/Model/RequestModel/TKHistoryListModel.h"
#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKPayModel.h"
#include "Classes/Model/RequestModel/TKPayResultModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/Model/RequestModel/TKTecentLocationListModel.h"
#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"
#include "Classes/TuKaKit/DataCenter/TKOrderInfoModel.h"
#include "platform/foundation/Value.h"

namespace tuka::fuzz {

// Runs one model's parser on the value and throws the result away; the only check is that nothing
// crashes or trips a sanitizer.
template <typename Model>
inline void parseOne(const plat::Value& v) {
    // The result is tested with if (m) below, so a parser that rejects the value gives back
    // something empty rather than failing here.
    auto m = Model::parseDataFromJson(v);
    // The requires-expression is decided at compile time, so a model whose parse result has no
    // description() still compiles and simply skips the call; this needs C++20.
    if constexpr (requires { m->description(); }) {
        if (m) (void)m->description();
    }
}

// Each model gets the same value and nothing is shared between calls. A model that is included
// above but not listed here is never exercised.
inline void parseAll(const plat::Value& v) {
    parseOne<TKRequestModel>(v);
    parseOne<TKAddrRecommendModel>(v);
    parseOne<TKAddressModel>(v);
    parseOne<TKCityModel>(v);
    parseOne<TKCommentModel>(v);
    parseOne<TKCompanyModel>(v);
    parseOne<TKCouponModel>(v);
    parseOne<TKDoneOrderModel>(v);
    parseOne<TKDriverModel>(v);
    parseOne<TKFormulaModel>(v);
    parseOne<TKGeoCodingModel>(v);
    parseOne<TKIDDescriptionModel>(v);
    parseOne<TKOrderStatusPosModel>(v);
    parseOne<TKPayShareModel>(v);
    parseOne<TKRecallTipModel>(v);
    parseOne<TKShareModel>(v);
    parseOne<TKWaitOrderModel>(v);
    parseOne<TKWbShareModel>(v);
    parseOne<TKActivityInfoModel>(v);
    parseOne<TKAddrRecommendListModel>(v);
    parseOne<TKAddressListModel>(v);
    parseOne<TKAppUpdateModel>(v);
    parseOne<TKCityListModel>(v);
    parseOne<TKConfigModel>(v);
    parseOne<TKConfigParameterModel>(v);
    parseOne<TKDriverDetailModel>(v);
    parseOne<TKEditAddrModel>(v);
    parseOne<TKFinishReasonListModel>(v);
    parseOne<TKGetNewCodeModel>(v);
    parseOne<TKGuideTipsModel>(v);
    parseOne<TKHistoryListModel>(v);
    parseOne<TKLotteryShareModel>(v);
    parseOne<TKNearByDriversModel>(v);
    parseOne<TKOrderModel>(v);
    parseOne<TKOrderStatusModel>(v);
    parseOne<TKPassengerUserModel>(v);
    parseOne<TKPayModel>(v);
    parseOne<TKPayResultModel>(v);
    parseOne<TKReverseGeoCodingModel>(v);
    parseOne<TKSnsContentModel>(v);
    parseOne<TKTecentLocationListModel>(v);
    parseOne<TKUnFinishOrderModel>(v);
    // A stored order record, read back the same way.
    parseOne<TKOrderInfoModel>(v);
}

// Every model sees the whole document, and each member of an object or array, so that nested
// shapes reach the parsers of the lists' items too.
inline int parseBytes(const std::uint8_t* data, std::size_t size) {
    // The bytes are viewed as text without a copy; the JSON reader decides whether they form a
    // document at all.
    auto value = plat::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    // An unreadable document still drives every parser once, with a default-constructed Value in
    // place of a document.
    if (!value) {
        parseAll(plat::Value());
        return 0;
    }
    parseAll(*value);
    // Only one level is unpacked: for {"list":[{"id":1}]} the models see the whole object and then
    // the array, but the inner object reaches them only through a model's own handling of the
    // list.
    if (value->is_object() || value->is_array()) {
        for (const auto& item : *value) parseAll(item);
    }
    // libFuzzer expects 0 for an input that was run.
    return 0;
}

}  // namespace tuka::fuzz
