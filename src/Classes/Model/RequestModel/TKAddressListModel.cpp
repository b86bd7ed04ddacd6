/*
 * Parses, merges, saves and looks up the common-address list. parseDataFromJson reads the envelope
 * and each "addrlist" entry that TKAddressModel accepts. readDataFromUserDefault runs the same
 * parse on whatever is stored under "commonAddress", so the saved form must stay readable by it.
 * addAddrRecommendModel changes the list in memory only; saveCommonAddressData writes the
 * "addrlist" and "errno" form back and synchronises.
 */
#include "Classes/Model/RequestModel/TKAddressListModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "orvan-framework/Library/OVExtension.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsJournal.h"

namespace {

const char* const kCommonAddressKey = "commonAddress";

}  // namespace

std::shared_ptr<TKAddressListModel> TKAddressListModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKAddressListModel>();
    m->initDataFromJson(json);
    if (auto addrs = arrayValueForKey(json, "addrlist")) {
        for (const auto& element : *addrs) {
            // Entries the node parser rejects come back null and are dropped, so the list can be
            // shorter than "addrlist".
            if (auto entry = TKAddressModel::parseDataFromJson(element)) m->list().push_back(entry);
        }
    }
    return m;
}

std::shared_ptr<TKAddressListModel> TKAddressListModel::readDataFromUserDefault() {
    auto stored = plat::UserDefaults::standard().object(kCommonAddressKey);
    // Nothing stored gives nullptr; a stored value that is not an object also gives nullptr,
    // through parseDataFromJson.
    if (!stored) return nullptr;
    return parseDataFromJson(*stored);
}

void TKAddressListModel::addAddrRecommendModel(const std::shared_ptr<TKAddressModel>& model) {
    if (!model) return;
    auto& entries = list();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Only an entry that has a tag can be replaced, so untagged models are always appended.
        // The erase invalidates the iterator, hence the break: only the first match is removed.
        if ((*it)->tag() && (*it)->tag() == model->tag()) {
            entries.erase(it);
            break;
        }
    }
    // After an erase the replacement goes last: tags A, B, C plus a new B give A, C, B.
    entries.push_back(model);
}

// {"addrlist": [each place as toDictForCommonAddress() makes it], "errno": ...}, written
// straight into the store's saved form: a list of thousands builds no Value on this thread.
void TKAddressListModel::saveCommonAddressData() const {
    auto& defaults = plat::UserDefaults::standard();
    plat::journal::Encoder stored = defaults.encoder(kCommonAddressKey);
    stored.beginDictionary();
    stored.key("addrlist");
    stored.beginArray();
    for (const auto& entry : list()) entry->encodeForCommonAddress(stored);
    stored.endArray();
    stored.key("errno");
    // The current error code is stored as decimal text, so 0 is written as "0".
    stored.text(tkmodel::fmtD(errorCode()));
    stored.endDictionary();
    defaults.set(std::move(stored));
    defaults.synchronize();
}

std::shared_ptr<TKAddressModel> TKAddressListModel::getNameByTag(const std::optional<std::string>& tag) const {
    // Without a tag nothing is searched.
    if (!tag) return nullptr;
    for (const auto& entry : list()) {
        if (entry->tag() == *tag) return entry;
    }
    return nullptr;
}
