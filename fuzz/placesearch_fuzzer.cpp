// Arbitrary bytes as the server's place search and place suggestion replies, read with and
// without a city to filter by.
// Reaches: src/Classes/Model/RequestModel/TKAddrRecommendListModel.cpp
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "fuzz/Setup.h"
#include "platform/foundation/Value.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = plat::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    // A reply that is not JSON still reaches both parsers, as an empty value, so their handling of
    // a missing or wrong body runs too.
    const plat::Value json = parsed ? *parsed : plat::Value();
    // Each reply is read twice: once with no city and once with one, so both the unfiltered and
    // the city-filtered paths run.
    for (const std::optional<std::string>& city : {std::optional<std::string>(), std::optional<std::string>("北京市")}) {
        if (auto m = TKAddrRecommendListModel::parseDataFromPlaceSearchResultList(json, city)) {
            (void)m->description();
            (void)m->getNameByTag(std::string("家"));
        }
        if (auto m = TKAddrRecommendListModel::parseDataFromPlaceSuggestionResult(json, city)) {
            // The suggestions are filtered again, by a name shorter than the city they were read
            // with.
            m->filterCity(std::string("北京"));
            (void)m->description();
        }
    }
    return 0;
}
