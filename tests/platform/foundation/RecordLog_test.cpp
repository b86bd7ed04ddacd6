#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RecordLog.h"

// A stand-in's record over a long session: bounded, the newest entries always kept in order.
TEST(RecordLog, KeepsTheNewestEntriesWithinTwiceItsLimit) {
    std::vector<std::string> log;
    for (int i = 0; i < 10'000; ++i) {
        plat::appendRecord(log, std::to_string(i), 100);
        ASSERT_LE(log.size(), 200u);
        ASSERT_GE(log.size(), std::min<std::size_t>(i + 1, 100));
        ASSERT_EQ(log.back(), std::to_string(i));
    }
    for (std::size_t k = 1; k < log.size(); ++k) EXPECT_EQ(std::stoi(log[k]), std::stoi(log[k - 1]) + 1);
}
