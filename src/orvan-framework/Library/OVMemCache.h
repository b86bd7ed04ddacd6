#pragma once
// A bounded in-memory cache: forgets the oldest saved entries first and empties itself on the
// platform's low-memory warning. Main thread only.
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "orvan-framework/Library/OVCacheProtocal.h"
#include "platform/foundation/NotificationCenter.h"

// Name of the platform's low-memory notification.
inline constexpr const char* kOVMemoryWarningNotification = "ApplicationDidReceiveMemoryWarningNotification";

class OVMemCache : public OVCacheProtocal {
public:
    OVMemCache();
    ~OVMemCache() override;
    OVMemCache(const OVMemCache&) = delete;
    OVMemCache& operator=(const OVMemCache&) = delete;

    bool hasCached(const std::string& key) const override;
    std::optional<plat::Data> dataForKey(const std::string& key) const override;
    std::any objectForKey(const std::string& key) const override;
    void saveData(const plat::Data& data, const std::string& key) override;
    void saveObject(const std::any& object, const std::string& key) override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;

    void handleNotification(const plat::Notification& notification);

    bool clearWhenMemoryLow() const { return clearWhenMemoryLow_; }
    void setClearWhenMemoryLow(bool v) { clearWhenMemoryLow_ = v; }
    // The cache holds at most maxCacheCount - 1 entries.
    std::uint32_t maxCacheCount() const { return maxCacheCount_; }
    void setMaxCacheCount(std::uint32_t v) { maxCacheCount_ = v; }
    std::uint32_t cachedCount() const { return cachedCount_; }
    // Oldest saved first; reading does not reorder.
    const std::vector<std::string>& cacheKeys() const { return cacheKeys_; }
    const std::map<std::string, std::any>& cacheObjs() const { return cacheObjs_; }

private:
    bool clearWhenMemoryLow_ = true;
    std::uint32_t maxCacheCount_ = 16;
    std::uint32_t cachedCount_ = 0;
    std::vector<std::string> cacheKeys_;
    std::map<std::string, std::any> cacheObjs_;
    plat::ObserverToken memoryWarning_;
};
