// Arbitrary bytes as the travel-time service's reply: a travel time read from it is a
// distance and a count of minutes, never negative.
// Reaches: src/Classes/Model/NodeModel/TKOrderStatusPosModel.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"
#include "fuzz/Setup.h"
#include "platform/foundation/Value.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = plat::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto model = TKOrderStatusPosModel::parseDataFromNavTimeJson(json ? *json : plat::Value());
    if (!model) return 0;
    (void)model->description();
    return 0;
}
