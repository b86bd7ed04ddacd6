#pragma once
// Counts the home page's one-second ticks for a waiting page: made with the wait's length,
// one taken off per tick handled. Knows nothing of time; nothing clamps the counts, so the
// remaining count goes below 0 once the wait is over.
#include <cstdint>
#include <memory>

class TKCountDownObject {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<TKCountDownObject> countDownObjectWithMaxCount(std::int32_t maxCount);
    TKCountDownObject(Passkey, std::int32_t maxCount) : maxCount_(maxCount), remainCount_(maxCount) {}

    // Answers the new remaining count.
    std::int32_t minus(std::int32_t count) { return remainCount_ -= count; }
    std::int32_t getRemainCount() const { return remainCount_; }
    std::int32_t getPastCount() const { return maxCount_ - remainCount_; }

    std::int32_t maxCount() const { return maxCount_; }
    void setMaxCount(std::int32_t v) { maxCount_ = v; }
    std::int32_t remainCount() const { return remainCount_; }
    void setRemainCount(std::int32_t v) { remainCount_ = v; }

private:
    std::int32_t maxCount_;
    std::int32_t remainCount_;
};
