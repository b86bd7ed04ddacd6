/*
 * Asks OVCoreDataManager's shared instance for its context on every call, keeping no copy.
 */
#include "orvan-framework/Library/OV__ActRecordExt.h"

#include "orvan-framework/Library/OVCoreDataManager.h"

std::shared_ptr<OVManagedObjectContext> defaultContext() {
    return OVCoreDataManager::sharedInstance()->managedObjectContext();
}
