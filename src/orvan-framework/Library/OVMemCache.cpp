/*
 * A count-bounded cache of arbitrary values keyed by string, which forgets entries in the order
 * they were saved. `cacheKeys_` keeps that order, `cacheObjs_` holds the values, and
 * `cachedCount_` is kept equal to the size of both, so every mutator must update all three
 * together. The constructor subscribes to the low-memory notification, which empties the cache
 * while `clearWhenMemoryLow_` is set.
 */
#include "orvan-framework/Library/OVMemCache.h"

#include <algorithm>

OVMemCache::OVMemCache() {
    // The callback captures `this`, so the destructor releases this token before clearing the
    // entries.
    memoryWarning_ = plat::NotificationCenter::defaultCenter().addObserver(
        kOVMemoryWarningNotification, [this](const plat::Notification& n) { handleNotification(n); });
}

OVMemCache::~OVMemCache() {
    memoryWarning_.reset();
    deleteAll();
}

bool OVMemCache::hasCached(const std::string& key) const { return cacheObjs_.count(key) != 0; }

std::optional<plat::Data> OVMemCache::dataForKey(const std::string& key) const {
    auto it = cacheObjs_.find(key);
    if (it == cacheObjs_.end()) return std::nullopt;
    // An entry saved through `saveObject` with a type other than `plat::Data` gives nullopt here
    // rather than throwing.
    if (const auto* data = std::any_cast<plat::Data>(&it->second)) return *data;
    return std::nullopt;
}

std::any OVMemCache::objectForKey(const std::string& key) const {
    auto it = cacheObjs_.find(key);
    return it == cacheObjs_.end() ? std::any() : it->second;
}

void OVMemCache::saveData(const plat::Data& data, const std::string& key) { saveObject(std::any(data), key); }

void OVMemCache::saveObject(const std::any& object, const std::string& key) {
    if (!object.has_value()) return;
    deleteKey(key);  // a key is held once; saving again makes it the newest
    // Counting the new entry before evicting gives the max - 1 bound. With the bound 16 and 15
    // entries held, the count becomes 16, the loop forgets the oldest and brings it to 15, then
    // the new key is added, leaving 15 entries.
    ++cachedCount_;
    // Stop when nothing is left to forget, so a bound of 0 or 1 still keeps the newest entry.
    while (cachedCount_ >= maxCacheCount_ && !cacheKeys_.empty()) {
        cacheObjs_.erase(cacheKeys_.front());
        cacheKeys_.erase(cacheKeys_.begin());
        --cachedCount_;
    }
    cacheKeys_.push_back(key);
    cacheObjs_[key] = object;
}

void OVMemCache::deleteKey(const std::string& key) {
    auto it = cacheObjs_.find(key);
    if (it == cacheObjs_.end()) return;
    cacheObjs_.erase(it);
    // The key was just found in `cacheObjs_`, and both containers hold the same keys, so `find`
    // cannot return end here.
    cacheKeys_.erase(std::find(cacheKeys_.begin(), cacheKeys_.end(), key));
    --cachedCount_;
}

void OVMemCache::deleteAll() {
    cacheObjs_.clear();
    cacheKeys_.clear();
    cachedCount_ = 0;
}

// The notification's contents are ignored; any delivery counts as a warning.
void OVMemCache::handleNotification(const plat::Notification&) {
    if (clearWhenMemoryLow_) deleteAll();
}
