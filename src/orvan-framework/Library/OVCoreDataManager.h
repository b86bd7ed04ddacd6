#pragma once
// The process's one record store: the data model "<modelName>.momd" of the bundle, a SQLite
// file "<databaseName>" in the documents folder and one context used on the main thread.
// Both names default to the bundle's name ("<CFBundleName>", "<CFBundleName>.sqlite") and
// must be set before the stack is first used.
#include <memory>
#include <optional>
#include <string>

#include "orvan-framework/Library/OVManagedObjectContext.h"
#include "orvan-framework/Library/OVManagedObjectModel.h"
#include "orvan-framework/Library/OVPersistentStoreCoordinator.h"

class OVCoreDataManager {
public:
    static std::shared_ptr<OVCoreDataManager> sharedInstance();
    OVCoreDataManager(const OVCoreDataManager&) = delete;
    OVCoreDataManager& operator=(const OVCoreDataManager&) = delete;

    std::string appName() const;
    std::string databaseName();
    std::string modelName();
    void setDatabaseName(const std::string& name);
    void setModelName(const std::string& name);

    // Each made on first use. A store that cannot be opened is logged; the stack then stays
    // without it: fetches find nothing and saves fail.
    std::shared_ptr<OVManagedObjectContext> managedObjectContext();
    std::shared_ptr<const OVManagedObjectModel> managedObjectModel();
    std::shared_ptr<OVPersistentStoreCoordinator> persistentStoreCoordinator();
    std::shared_ptr<OVPersistentStoreCoordinator> setUpPersistentStoreCoordinator();

    // False when there is nothing to save; true when the save succeeded; else logs the error.
    bool saveContext();

    std::string applicationDocumentsDirectory() const;

private:
    OVCoreDataManager() = default;

    std::optional<std::string> databaseName_;
    std::optional<std::string> modelName_;
    bool modelLoaded_ = false;
    std::shared_ptr<const OVManagedObjectModel> model_;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator_;
    std::shared_ptr<OVManagedObjectContext> context_;
};
