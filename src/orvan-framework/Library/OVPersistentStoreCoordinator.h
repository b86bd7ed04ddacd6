#pragma once
// The record store on disk: one SQLite file holding a table per entity of the model. Every
// condition is turned into SQL with its values bound as parameters. Used on one thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvan-framework/Library/OVError.h"
#include "orvan-framework/Library/OVFetchRequest.h"
#include "orvan-framework/Library/OVManagedObjectModel.h"
#include "platform/foundation/Value.h"

class OVPersistentStoreCoordinator {
public:
    // A coordinator without a model can hold no store.
    explicit OVPersistentStoreCoordinator(std::shared_ptr<const OVManagedObjectModel> model);
    ~OVPersistentStoreCoordinator();
    OVPersistentStoreCoordinator(const OVPersistentStoreCoordinator&) = delete;
    OVPersistentStoreCoordinator& operator=(const OVPersistentStoreCoordinator&) = delete;

    const std::shared_ptr<const OVManagedObjectModel>& managedObjectModel() const;

    // Opens the SQLite store at path, creating it (mode 0600) when missing, and brings an
    // older store up to the model: missing tables and columns are added, nothing is dropped.
    // On failure the coordinator stays without a store: fetches and saves then fail.
    bool addSQLiteStore(const std::string& path, OVError* error = nullptr);
    bool hasStore() const;
    const std::string& storePath() const;

    struct Row {
        std::int64_t primaryKey = 0;
        plat::Value values;  // attribute name -> value, null for a missing value
    };
    // The matching rows; nullopt on error.
    std::optional<std::vector<Row>> fetch(const OVFetchRequest& request, OVError* error = nullptr);

    struct Change {
        enum Kind { Insert, Update, Delete } kind = Insert;
        std::string entityName;
        std::int64_t primaryKey = 0;  // Update, Delete
        plat::Value values;           // Insert: the values set; Update: the changed ones
    };
    // Applies the changes in one transaction, all or nothing; answers the keys of the new
    // rows in the order of the inserts; nullopt on error.
    std::optional<std::vector<std::int64_t>> save(const std::vector<Change>& changes,
                                                  OVError* error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
