// The shared state's common addresses, prompts once per version and contacts permission.
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/CoreKit/TKDeleteLogOperation.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSettingStore.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakCall.h"

using namespace tkstate;

// ---- Common addresses ----

void TKGlobalSetting::tryGetAddreList() {
    // Cancelling the pending perform under the same key first means repeated calls restart the
    // delay, so only the last call in a burst triggers a refresh once kAddressRefreshDelay has
    // passed.
    auto& loop = plat::RunLoop::main();
    loop.cancelPerform(this, kAddressRefreshKey);
    // The delayed call holds only a weak reference, so the shared state is not kept alive by it.
    std::weak_ptr<TKGlobalSetting> weak = weak_from_this();
    loop.performAfter(kAddressRefreshDelay, plat::weakCall(weak, [](auto& self) { self.tryGetAddreListMaybe(); }), this,
                      kAddressRefreshKey);
}

void TKGlobalSetting::tryGetAddreListMaybe() {
    // The list is requested only with a valid token and an API object, but the log-deletion
    // operation is queued on the serial queue in every case.
    const auto token = getPassengerUserToken();
    if (TKGlobal::isValidString(token) && apiAccess_) apiAccess_->getAddrListByToken(token);
    addOperation([] { TKDeleteLogOperation().main(); });
}

void TKGlobalSetting::tkApiAccessGetAddrListModel(TKApiAccess& /*access*/,
                                                  const std::shared_ptr<TKAddressListModel>& model) {
    // A null reply or a non-zero error code leaves the local list unchanged.
    if (model && model->errorCode() == 0) updateAddressList(model);
}

void TKGlobalSetting::updateAddressList(const std::shared_ptr<TKAddressListModel>& serverList) {
    // A missing local list is created empty so the merge can proceed, and a null server list
    // counts as empty, so then every local home or company entry is uploaded.
    if (!commonAddressModel_) commonAddressModel_ = std::make_shared<TKAddressListModel>();
    static const std::vector<std::shared_ptr<TKAddressModel>> kNone;
    const auto& server = serverList ? serverList->list() : kNone;

    // Local home and company entries the server lacks go up again.
    for (const auto& local : commonAddressModel_->list()) {
        // Only home and company entries take part; other tags are neither uploaded nor taken over.
        if (!local || !isHomeOrCompany(local->tag())) continue;
        bool onServer = false;
        for (const auto& remote : server) {
            // Entries match when addressIdentity agrees; the tag alone is not enough.
            if (remote && addressIdentity(*remote) == addressIdentity(*local)) {
                onServer = true;
                break;
            }
        }
        // Without an API object nothing is uploaded, and the loop moves on.
        if (onServer || !apiAccess_) continue;
        apiAccess_->editAddrByToken(getPassengerUserToken(), local->tag(), local->displayName(), local->addr(),
                                    TKCoordinate{local->lat(), local->lng()}, local->cotype(), local->uid(), local->cityid());
    }

    // Server entries for a tag missing here are taken over.
    bool added = false;
    for (const auto& remote : server) {
        if (!remote || !isHomeOrCompany(remote->tag())) continue;
        // A tag that already has a name locally keeps the local entry, even when the server's
        // entry for it differs.
        if (commonAddressModel_->getNameByTag(remote->tag())) continue;
        commonAddressModel_->addAddrRecommendModel(remote);
        added = true;
    }
    // The store is rewritten only when entries were added; uploads alone do not save.
    if (added) commonAddressModel_->saveCommonAddressData();
}

void TKGlobalSetting::deleteAddreList() {
    // The stored key goes and the in-memory list is emptied, but the list object stays, so holders
    // of it see an empty list.
    defaults().remove("commonAddress");
    if (commonAddressModel_) commonAddressModel_->list().clear();
    defaults().synchronize();
}

void TKGlobalSetting::deleteAddress(const std::optional<std::string>& tag) {
    if (!commonAddressModel_ || !tag) return;
    auto& entries = commonAddressModel_->list();
    // Only the first entry with the tag is removed; the loop stops right after erase because the
    // iterator is no longer valid.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (*it && (*it)->tag() == *tag) {
            entries.erase(it);
            break;
        }
    }
    // The list is saved even when no entry matched.
    commonAddressModel_->saveCommonAddressData();
}

// ---- Prompts once per version, contacts ----

bool TKGlobalSetting::checkShowAppComment() const { return promptDue(kAppCommentKey); }
void TKGlobalSetting::skipCurrentVersionShowAppComment() { skipPrompt(kAppCommentKey); }
bool TKGlobalSetting::checkShowSetupCommonAddress() const { return promptDue(kSetupCommonAddressKey); }
void TKGlobalSetting::skipCurrentVersionShowSetupCommonAddress() { skipPrompt(kSetupCommonAddressKey); }

void TKGlobalSetting::saveAllowAccessContacts(bool allow) {
    // The flag is written as text through fmtD and read back by boolValue in
    // isAllowAccessContacts.
    defaults().setString(kAllowAccessContactsKey, tkmodel::fmtD(allow ? 1 : 0));
    defaults().synchronize();
}

bool TKGlobalSetting::isAllowAccessContacts() const { return defaults().boolValue(kAllowAccessContactsKey); }
