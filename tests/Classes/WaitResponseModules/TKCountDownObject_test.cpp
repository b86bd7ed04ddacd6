/*
 * Checks a counter made with a maximum of 398: each minus returns the new remaining count, going
 * on below zero, while the past count rises and the maximum stays.
 */
#include "Classes/WaitResponseModules/TKCountDownObject.h"

#include <gtest/gtest.h>

namespace {

TEST(TKCountDownObjectTest, CountsDownPastZeroWithoutClamping) {
    auto counter = TKCountDownObject::countDownObjectWithMaxCount(398);
    EXPECT_EQ(counter->getRemainCount(), 398);
    EXPECT_EQ(counter->getPastCount(), 0);
    int last = 0;
    for (int i = 0; i < 398; ++i) last = counter->minus(1);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(counter->getPastCount(), 398);
    EXPECT_EQ(counter->minus(1), -1);
    EXPECT_EQ(counter->getPastCount(), 399);
    EXPECT_EQ(counter->minus(-3), 2);  // a negative step counts back up
    EXPECT_EQ(counter->maxCount(), 398);
}

}  // namespace
