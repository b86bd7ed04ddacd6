#include "orvan-framework/Library/SerialNumberGenerator.h"

#include <cstdint>
#include <mutex>

std::string SerialNumberGenerator::serialNumber() {
    static std::mutex lock;
    static std::int32_t counter = 0;
    std::lock_guard<std::mutex> guard(lock);
    // Wraps like the 32-bit counter it is, without overflowing.
    counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + 1u);
    return std::to_string(counter);
}
