#pragma once
// Two small dictionaries kept in the user defaults: one global ("gLiteStorage") and one per
// user, stored under the user id. Changes reach the defaults only through the save operations.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

inline constexpr const char* kOVGlobalLiteStorageKey = "gLiteStorage";
inline constexpr const char* kOVDefaultUserLiteStorage = "defaultUserLiteStorage";

class OVLiteStorageService {
public:
    static std::shared_ptr<OVLiteStorageService> GetInstance();
    OVLiteStorageService(const OVLiteStorageService&) = delete;
    OVLiteStorageService& operator=(const OVLiteStorageService&) = delete;

    // Removes the stored dictionary of the user (the default user for no id or an empty one);
    // the dictionaries in memory stay as they are.
    void clearWithUserID(const std::optional<std::string>& userID);
    void clearDefaultUserLiteStorage();
    void cleaGlobalLiteStorage();

    // Makes another user current, loading its stored dictionary; unsaved changes of the
    // previous user are dropped. The current id again changes nothing.
    void switchToUserID(const std::optional<std::string>& userID);
    void switchToDefaultUserID();

    // The dictionaries themselves, for reading and changing in place (property-list values).
    plat::Value& getUserLiteStorage();
    void saveUserLiteStorage();
    plat::Value& getGlobalLiteStorage();
    void saveGlobalLiteStorage();

    std::string userID() const;

private:
    OVLiteStorageService();
    static std::string userKey(const std::optional<std::string>& userID);
    static plat::Value storedDictionary(const std::string& key);

    mutable std::mutex mutex_;
    plat::Value globalLiteStorage_;
    std::string userID_ = kOVDefaultUserLiteStorage;
    plat::Value userLiteStorage_;
};
