/*
 * Reads and writes the address book's invite records through the record store, using a single
 * instance made by sharedInstance.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKContactDataManager.h"

#include "Classes/MoreModules/ShareToFriendModule/TAdrInvite.h"
#include "orvan-framework/Library/OVActRecordExt.h"
#include "platform/foundation/Services.h"

std::shared_ptr<TKContactDataManager> TKContactDataManager::sharedInstance() {
    // The factory calls the private constructor itself, which std::make_shared could not reach.
    return plat::Singleton<TKContactDataManager>::instance(
        [] { return std::shared_ptr<TKContactDataManager>(new TKContactDataManager()); });
}

bool TKContactDataManager::hasInvitedInAdrBook(const std::string& name, const std::string& phone) const {
    // The contact's texts are bound as values, never pasted into the condition.
    return oneRecord<TAdrInvite>(OVPredicate::parse("name = '%@' AND phone = '%@'", {name, phone})) != nullptr;
}

bool TKContactDataManager::inviteAdrbookContact(const std::string& name, const std::string& tel, bool status) {
    // Returns false when no record could be made, before any field is set.
    auto record = create<TAdrInvite>();
    if (!record) return false;
    record->setName(name);
    record->setPhone(tel);
    record->setStatus(status);
    return saveOneRecord(record);
}
