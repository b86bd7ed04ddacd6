/*
 * Keeps one global and one per-user dictionary in memory, loaded from the standard user defaults
 * and written back whole only by the save calls. The user dictionary is stored under the current
 * user id, which starts as the default-user key, and switching users reloads it from that id's
 * stored copy. The clear calls act on the defaults only, so a later save writes the in-memory copy
 * back.
 */
#include "orvan-framework/Library/OVLiteStorageService.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

std::shared_ptr<OVLiteStorageService> OVLiteStorageService::GetInstance() {
    // The constructor is private, so the factory uses new rather than make_shared.
    return plat::Singleton<OVLiteStorageService>::instance(
        [] { return std::shared_ptr<OVLiteStorageService>(new OVLiteStorageService()); });
}

OVLiteStorageService::OVLiteStorageService()
    : globalLiteStorage_(storedDictionary(kOVGlobalLiteStorageKey)),
      userLiteStorage_(storedDictionary(kOVDefaultUserLiteStorage)) {}

// No id and an empty id both map to the default-user key, so switchToUserID("") and
// switchToDefaultUserID select the same dictionary.
std::string OVLiteStorageService::userKey(const std::optional<std::string>& userID) {
    return userID && !userID->empty() ? *userID : std::string(kOVDefaultUserLiteStorage);
}

plat::Value OVLiteStorageService::storedDictionary(const std::string& key) {
    auto stored = plat::UserDefaults::standard().dictionary(key);
    // A missing entry, or one that is not a dictionary, gives an empty object, so callers always
    // get a dictionary to read and change.
    return stored && stored->is_object() ? *stored : plat::Value::object();
}

void OVLiteStorageService::clearWithUserID(const std::optional<std::string>& userID) {
    auto& defaults = plat::UserDefaults::standard();
    defaults.remove(userKey(userID));
    defaults.synchronize();
}

void OVLiteStorageService::clearDefaultUserLiteStorage() { clearWithUserID(std::nullopt); }

void OVLiteStorageService::cleaGlobalLiteStorage() {
    auto& defaults = plat::UserDefaults::standard();
    defaults.remove(kOVGlobalLiteStorageKey);
    defaults.synchronize();
}

void OVLiteStorageService::switchToUserID(const std::optional<std::string>& userID) {
    const std::string id = userKey(userID);
    std::lock_guard lock(mutex_);
    // The comparison is on the mapped key: while the default user is current, passing no id
    // returns here without reloading.
    if (id == userID_) return;
    userID_ = id;
    userLiteStorage_ = storedDictionary(id);
}

void OVLiteStorageService::switchToDefaultUserID() { switchToUserID(std::string(kOVDefaultUserLiteStorage)); }

plat::Value& OVLiteStorageService::getUserLiteStorage() { return userLiteStorage_; }

void OVLiteStorageService::saveUserLiteStorage() {
    std::lock_guard lock(mutex_);
    auto& defaults = plat::UserDefaults::standard();
    defaults.set(userID_, userLiteStorage_);
    defaults.synchronize();
}

plat::Value& OVLiteStorageService::getGlobalLiteStorage() { return globalLiteStorage_; }

void OVLiteStorageService::saveGlobalLiteStorage() {
    std::lock_guard lock(mutex_);
    auto& defaults = plat::UserDefaults::standard();
    defaults.set(kOVGlobalLiteStorageKey, globalLiteStorage_);
    defaults.synchronize();
}

std::string OVLiteStorageService::userID() const {
    std::lock_guard lock(mutex_);
    return userID_;
}
