#pragma once
// Where the passenger is: the address of the position, the one shown, and its place id and
// coordinate type. A part of the shared state.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TKReverseGeoCodingModel;

struct TKPlaceState {
    std::shared_ptr<TKReverseGeoCodingModel> currentAddress;
    std::shared_ptr<TKReverseGeoCodingModel> currentDisplayAddress;
    std::optional<std::string> currentUid;
    std::int32_t currentCoType = 0;
};
