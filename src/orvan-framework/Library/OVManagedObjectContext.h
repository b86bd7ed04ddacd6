#pragma once
// The records in memory: made by insertion or fetch, changed, deleted, and written to the
// store by save. One record per row; used on one thread (the main thread).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvan-framework/Library/OVError.h"
#include "orvan-framework/Library/OVFetchRequest.h"
#include "orvan-framework/Library/OVManagedObject.h"
#include "orvan-framework/Library/OVPersistentStoreCoordinator.h"

class OVManagedObjectContext : public std::enable_shared_from_this<OVManagedObjectContext> {
public:
    static std::shared_ptr<OVManagedObjectContext> make(
        std::shared_ptr<OVPersistentStoreCoordinator> coordinator);
    OVManagedObjectContext(const OVManagedObjectContext&) = delete;
    OVManagedObjectContext& operator=(const OVManagedObjectContext&) = delete;

    const std::shared_ptr<OVPersistentStoreCoordinator>& persistentStoreCoordinator() const {
        return coordinator_;
    }

    // A new record of the entity, of the class registered for it, inserted and not yet saved;
    // null when the model has no such entity.
    std::shared_ptr<OVManagedObject> insertNewObject(const std::string& entityName);
    // A saved record goes at the next save; one not yet saved leaves the context at once.
    void deleteObject(const std::shared_ptr<OVManagedObject>& object);

    bool hasChanges() const;
    // Writes every change in one transaction. On failure nothing is written and the changes
    // stay pending.
    bool save(OVError* error = nullptr);

    // The saved records that match, in the request's order; records deleted and not yet
    // saved are left out, records inserted and not yet saved are not found. nullopt on error.
    std::optional<std::vector<std::shared_ptr<OVManagedObject>>> executeFetchRequest(
        const OVFetchRequest& request, OVError* error = nullptr);

    // The class whose objects stand for an entity's records (default: OVManagedObject).
    using Factory = std::function<std::shared_ptr<OVManagedObject>()>;
    static void registerClass(const std::string& entityName, Factory factory);

private:
    explicit OVManagedObjectContext(std::shared_ptr<OVPersistentStoreCoordinator> coordinator);
    friend class OVManagedObject;
    void objectDidChange(const std::shared_ptr<OVManagedObject>& object);
    std::shared_ptr<OVManagedObject> makeObject(const OVEntityDescription& entity);
    void addPending(const std::shared_ptr<OVManagedObject>& object);

    std::shared_ptr<OVPersistentStoreCoordinator> coordinator_;
    // Objects with changes, in the order of their first change.
    std::vector<std::shared_ptr<OVManagedObject>> pending_;
    std::map<std::pair<std::string, std::int64_t>, std::weak_ptr<OVManagedObject>> registered_;
};
