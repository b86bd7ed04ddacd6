/*
 * Tests the in-memory keyed cache. Entries are kept in save order and the oldest is dropped when
 * the count reaches the bound. Reads do not reorder entries, and saving a held key moves it to the
 * newest place. A memory-warning notification empties the caches that ask for it. Entries may be
 * any object or Data, and dataForKey returns only Data entries.
 */
#include "orvan-framework/Library/OVMemCache.h"

#include <gtest/gtest.h>

#include "support/PlatformTest.h"

namespace {

using plat::Data;

class OVMemCacheTest : public tuka::test::PlatformTest {};

// Returns keys k<from> through k<to> in order, both ends included.
std::vector<std::string> keys(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("k" + std::to_string(i));
    return out;
}

TEST_F(OVMemCacheTest, ForgetsOldestSavedFirst) {
    OVMemCache cache;
    EXPECT_TRUE(cache.clearWhenMemoryLow());
    EXPECT_EQ(cache.maxCacheCount(), 16u);
    for (int i = 1; i <= 16; ++i) cache.saveObject(std::any(i), "k" + std::to_string(i));
    // The bound is 16, yet sixteen saves leave 15: the cache drops its oldest entry on reaching
    // the bound, so k1 is gone.
    EXPECT_EQ(cache.cachedCount(), 15u);
    EXPECT_EQ(cache.cacheObjs().size(), 15u);
    EXPECT_EQ(cache.cacheKeys(), keys(2, 16));
    EXPECT_FALSE(cache.hasCached("k1"));

    // Reading does not make an entry newer.
    EXPECT_EQ(std::any_cast<int>(cache.objectForKey("k2")), 2);
    cache.saveObject(std::any(17), "k17");
    EXPECT_FALSE(cache.hasCached("k2"));

    // Saving a held key replaces it and makes it the newest.
    cache.saveObject(std::any(300), "k3");
    EXPECT_EQ(cache.cachedCount(), 15u);
    EXPECT_EQ(cache.cacheKeys().back(), "k3");
    EXPECT_EQ(std::any_cast<int>(cache.objectForKey("k3")), 300);
    // k3 is now the newest, so saving k18 evicts k4, the oldest entry left.
    cache.saveObject(std::any(18), "k18");
    EXPECT_TRUE(cache.hasCached("k3"));
    EXPECT_FALSE(cache.hasCached("k4"));
    EXPECT_EQ(cache.cachedCount(), 15u);
}

TEST_F(OVMemCacheTest, DataEntriesAndDeletion) {
    OVMemCache cache;
    cache.saveData(Data{1, 2, 3}, "d");
    cache.saveObject(std::any(std::string("text")), "t");
    cache.saveObject(std::any(), "nothing");  // no object, nothing saved
    EXPECT_EQ(cache.dataForKey("d"), (Data{1, 2, 3}));
    // A key that holds a non-Data object gives no data.
    EXPECT_FALSE(cache.dataForKey("t"));
    EXPECT_FALSE(cache.dataForKey("missing"));
    EXPECT_FALSE(cache.objectForKey("missing").has_value());
    EXPECT_FALSE(cache.hasCached("nothing"));
    EXPECT_EQ(cache.cachedCount(), 2u);

    // Deleting a key that is not held changes nothing.
    cache.deleteKey("missing");
    EXPECT_EQ(cache.cacheKeys(), (std::vector<std::string>{"d", "t"}));
    cache.deleteKey("d");
    EXPECT_EQ(cache.cacheKeys(), (std::vector<std::string>{"t"}));
    EXPECT_EQ(cache.cachedCount(), 1u);
    cache.deleteAll();
    EXPECT_EQ(cache.cachedCount(), 0u);
    EXPECT_TRUE(cache.cacheKeys().empty());
    EXPECT_TRUE(cache.cacheObjs().empty());
}

TEST_F(OVMemCacheTest, SmallBoundsKeepTheNewestEntry) {
    // With a bound of 0, 1 or 2, the second save leaves only the newest key, b.
    for (std::uint32_t bound : {0u, 1u, 2u}) {
        SCOPED_TRACE(bound);
        OVMemCache cache;
        cache.setMaxCacheCount(bound);
        cache.saveObject(std::any(1), "a");
        cache.saveObject(std::any(2), "b");
        EXPECT_EQ(cache.cacheKeys(), std::vector<std::string>{"b"});
        EXPECT_EQ(cache.cachedCount(), 1u);
    }
}

TEST_F(OVMemCacheTest, LowMemoryWarningEmptiesWhenAsked) {
    auto clearing = std::make_unique<OVMemCache>();
    OVMemCache keeping;
    keeping.setClearWhenMemoryLow(false);
    clearing->saveObject(std::any(1), "a");
    keeping.saveObject(std::any(1), "a");

    // The default cache clears, and the one set not to clear keeps its entry.
    plat::NotificationCenter::defaultCenter().post(kOVMemoryWarningNotification);
    EXPECT_EQ(clearing->cachedCount(), 0u);
    EXPECT_FALSE(clearing->hasCached("a"));
    EXPECT_TRUE(keeping.hasCached("a"));

    // A cache that is gone no longer listens.
    clearing.reset();
    // Posting after one cache is destroyed leaves the other cache's entry in place.
    plat::NotificationCenter::defaultCenter().post(kOVMemoryWarningNotification);
    EXPECT_TRUE(keeping.hasCached("a"));
}

}  // namespace
