/*
 * Builds the record-store stack on demand for the process-wide instance: the model from the
 * bundle, a coordinator with a SQLite store in the documents folder, and a context over that
 * coordinator. Each accessor creates its piece on first call and caches it, and each piece pulls
 * in the one beneath it, so the first call to managedObjectContext builds all three. Nothing here
 * locks, and names changed after the stack is built no longer affect it.
 */
#include "orvan-framework/Library/OVCoreDataManager.h"

#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"

std::shared_ptr<OVCoreDataManager> OVCoreDataManager::sharedInstance() {
    return plat::Singleton<OVCoreDataManager>::instance(
        [] { return std::shared_ptr<OVCoreDataManager>(new OVCoreDataManager()); });
}

std::string OVCoreDataManager::appName() const { return plat::Bundle::main().name(); }

std::string OVCoreDataManager::databaseName() {
    // The default is cached on first read, so later reads keep that value until setDatabaseName
    // replaces it.
    if (!databaseName_) databaseName_ = appName() + ".sqlite";
    return *databaseName_;
}

std::string OVCoreDataManager::modelName() {
    if (!modelName_) modelName_ = appName();
    return *modelName_;
}

void OVCoreDataManager::setDatabaseName(const std::string& name) { databaseName_ = name; }
void OVCoreDataManager::setModelName(const std::string& name) { modelName_ = name; }

std::string OVCoreDataManager::applicationDocumentsDirectory() const { return plat::Sandbox::documents(); }

std::shared_ptr<const OVManagedObjectModel> OVCoreDataManager::managedObjectModel() {
    if (!modelLoaded_) {
        // Set before loading so that a model which is missing or fails to load is tried only once;
        // model_ then stays null.
        modelLoaded_ = true;
        if (auto path = plat::Bundle::main().pathForResource(modelName(), "momd")) {
            std::string why;
            model_ = OVManagedObjectModel::load(*path, &why);
            if (!model_) OVConsoleLog("Cannot load the data model {}: {}", modelName(), why);
        }
    }
    return model_;
}

std::shared_ptr<OVPersistentStoreCoordinator> OVCoreDataManager::persistentStoreCoordinator() {
    if (!coordinator_) coordinator_ = setUpPersistentStoreCoordinator();
    return coordinator_;
}

std::shared_ptr<OVPersistentStoreCoordinator> OVCoreDataManager::setUpPersistentStoreCoordinator() {
    const std::string storePath = plat::file::join(applicationDocumentsDirectory(), databaseName());
    // Each call makes a new coordinator; persistentStoreCoordinator keeps only the first one it
    // gets.
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(managedObjectModel());
    OVError error;
    if (!coordinator->addSQLiteStore(storePath, &error))
        OVConsoleLog("ERROR IN PERSISTENT STORE COORDINATOR! {}, {}", error.description(), error.details());
    // The coordinator is returned even when the store failed to open, so callers always receive an
    // object.
    return coordinator;
}

std::shared_ptr<OVManagedObjectContext> OVCoreDataManager::managedObjectContext() {
    if (!context_) context_ = OVManagedObjectContext::make(persistentStoreCoordinator());
    return context_;
}

bool OVCoreDataManager::saveContext() {
    auto context = managedObjectContext();
    if (!context || !context->hasChanges()) return false;
    OVError error;
    if (context->save(&error)) return true;
    OVConsoleLog("Unresolved error in saving context! {}, {}", error.description(), error.details());
    return false;
}
