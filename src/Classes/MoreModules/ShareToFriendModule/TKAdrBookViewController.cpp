/*
 * Builds and serves the address-book list. peopleEntries turns the book's people into sorted
 * entries, one per number. ReadAllPeoples runs on a background queue, waits for access, then
 * stores the entries with setDatasource under mutex_. Every read of the entries takes the same
 * lock, because the table's callbacks run on the main thread. The choice lives in selectedData_ as
 * "name-number" keys: a tap toggles a key, and saveSelectedDataAndReloadView turns the chosen keys
 * into invite records before reloading, which marks those rows as invited.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookViewController.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookTableViewCell.h"
#include "Classes/MoreModules/ShareToFriendModule/TKContactDataManager.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "orvan-framework/Library/CHN2PY.h"
#include "platform/device/AddressBook.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PictureRefusals.h"

std::shared_ptr<TKAdrBookViewController> TKAdrBookViewController::create() {
    return std::make_shared<TKAdrBookViewController>(Passkey{});
}

std::vector<TKAdrPersonPtr> TKAdrBookViewController::peopleEntries(const std::vector<plat::Person>& people,
                                                                   const std::string& source) {
    // Pairs each entry with its pinyin, so the key is worked out once per contact and not in every
    // comparison.
    struct Sorted {
        std::string pinyin;
        TKAdrPersonPtr entry;
    };
    std::vector<Sorted> entries;
    // Counts the numbers that do not fit; contacts with no number are skipped and never counted.
    std::size_t leftOut = 0;
    // One tally for this whole book, shared by all its entries, so pictures that fail to decode
    // are reported under its source.
    const auto refusals = plat::PictureRefusals::create(source);
    for (const plat::Person& person : people) {
        if (person.phoneNumbers.empty()) continue;
        // Once the rows are full, every number of each later contact is counted as left out. A
        // contact that meets the limit partway fills what room is left and counts the rest in the
        // loop below.
        if (entries.size() >= kMaxRows) {
            leftOut += person.phoneNumbers.size();
            continue;
        }
        const std::string name = TKGlobal::filerNameString(person.familyName + " " + person.givenName);
        // The pinyin of a name's start orders the list as well as the whole one and costs far less.
        std::size_t sortBytes = std::min(name.size(), kMaxSortNameBytes);
        while (sortBytes < name.size() && (static_cast<unsigned char>(name[sortBytes]) & 0xC0) == 0x80) --sortBytes;
        // The loop above moves sortBytes back off UTF-8 continuation bytes so no character is
        // split. For a 100-byte name with a three-byte character starting at byte 95, bytes 96 and
        // 97 are continuations, so sortBytes steps back to 95 and only the first 95 bytes are
        // converted.
        const std::string pinyin = CHN2PY::pinyinFromChiniseString(name.substr(0, sortBytes));
        // The picture bytes are copied once per contact and the pointer is shared by the entries
        // for all its numbers; a contact with no picture gets null.
        const TKAdrPerson::PictureBytes picture =
            person.picture ? std::make_shared<const plat::Data>(*person.picture) : nullptr;
        for (const std::string& number : person.phoneNumbers) {
            if (entries.size() < kMaxRows)
                entries.push_back({pinyin, TKAdrPerson::create(name, TKGlobal::filterPhoneNumber(number), picture, refusals)});
            else
                ++leftOut;
        }
    }
    if (leftOut)
        std::fprintf(stderr, "tuka: contacts: %zu numbers past the list's %zu rows are left out\n", leftOut, kMaxRows);
    // Ties on pinyin fall to the name and then to the number, so the order is total and does not
    // follow the book's own order.
    std::sort(entries.begin(), entries.end(), [](const Sorted& a, const Sorted& b) {
        if (a.pinyin != b.pinyin) return a.pinyin < b.pinyin;
        if (a.entry->name() != b.entry->name()) return a.entry->name() < b.entry->name();
        return a.entry->phoneNums() < b.entry->phoneNums();
    });
    std::vector<TKAdrPersonPtr> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(std::move(e.entry));
    return out;
}

void TKAdrBookViewController::ReadAllPeoples() {
    auto& book = plat::AddressBook::shared();
    // The answer comes on the main thread; this queue waits for it (a refusal reads as none).
    if (!plat::RunLoop::main().isMainThread()) {
        struct Answer {
            std::mutex mutex;
            std::condition_variable done;
            bool answered = false;
        };
        // Held by shared pointer so the callback and this frame both keep the flag and its lock
        // alive; the bool the callback gets is not read.
        auto answer = std::make_shared<Answer>();
        book.requestAccess([answer](bool) {
            std::lock_guard lock(answer->mutex);
            answer->answered = true;
            answer->done.notify_all();
        });
        std::unique_lock lock(answer->mutex);
        // The predicate covers both a spurious wake and an answer that arrived before the wait
        // began.
        answer->done.wait(lock, [&] { return answer->answered; });
    }
    setDatasource(peopleEntries(book.people(), book.sourceFile().value_or("contacts")));
}

// Returns a copy taken under the lock, so the caller can walk it while the reading queue replaces
// the list.
std::vector<TKAdrPersonPtr> TKAdrBookViewController::datasource() const {
    std::lock_guard lock(mutex_);
    return datasource_;
}

void TKAdrBookViewController::setDatasource(std::vector<TKAdrPersonPtr> people) {
    std::lock_guard lock(mutex_);
    datasource_ = std::move(people);
}

// Null for a negative row or one past the end, such as when a shorter list was stored after the
// table counted its rows.
TKAdrPersonPtr TKAdrBookViewController::entryAt(int row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || static_cast<std::size_t>(row) >= datasource_.size()) return nullptr;
    return datasource_[static_cast<std::size_t>(row)];
}

// Two entries with the same name and number share a key, so choosing one chooses both.
std::string TKAdrBookViewController::getKeyForPerson(const TKAdrPerson& person) {
    return person.name() + "-" + person.phoneNums();
}

// Walks the current entries in list order, so keys that match no row are left out and the result
// follows the sort.
std::vector<TKAdrPersonPtr> TKAdrBookViewController::getSelectedData() const {
    std::vector<TKAdrPersonPtr> chosen;
    for (const auto& entry : datasource())
        if (selectedData_.count(getKeyForPerson(*entry))) chosen.push_back(entry);
    return chosen;
}

// Each chosen entry gets an invite record. The reload then lets every visible row ask the store
// again and show the invited mark; it happens only once the view exists.
void TKAdrBookViewController::saveSelectedDataAndReloadView() {
    auto manager = TKContactDataManager::sharedInstance();
    for (const auto& entry : getSelectedData()) manager->inviteAdrbookContact(entry->name(), entry->phoneNums(), true);
    selectedData_.clear();
    if (isViewLoaded()) tableView()->reloadData();
}

int TKAdrBookViewController::tableViewNumberOfRowsInSection(plat::TableView&, int) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(datasource_.size());
}

plat::TableViewCellPtr TKAdrBookViewController::tableViewCellForRow(plat::TableView& table,
                                                                   const plat::IndexPath& indexPath) {
    // Row 0 has its own reuse identifier, so its cell is kept apart from the pool the other rows
    // share.
    const std::string identifier = indexPath.row == 0 ? "Cell0" : "Cell";
    auto cell = std::dynamic_pointer_cast<TKAdrBookTableViewCell>(table.dequeueReusableCell(identifier));
    if (!cell) cell = TKAdrBookTableViewCell::create(plat::TableViewCellStyle::Default, identifier);
    const auto entry = entryAt(indexPath.row);
    // A null entry still goes to the cell, which then clears its texts. An entry shows as chosen
    // only when its key is in selectedData_.
    cell->loadPersonContent(entry, entry && selectedData_.count(getKeyForPerson(*entry)));
    cell->setIndexPath(indexPath);
    return cell;
}

void TKAdrBookViewController::tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    const auto entry = entryAt(indexPath.row);
    if (!entry) return;
    // Null when the row is off screen; the choice still changes and shows when the row is next
    // drawn.
    auto cell = std::dynamic_pointer_cast<TKWeiboContactCell>(table.cellForRow(indexPath));
    // An invited entry cannot be chosen; the tap only restores the invited mark.
    if (TKContactDataManager::sharedInstance()->hasInvitedInAdrBook(entry->name(), entry->phoneNums())) {
        if (cell) cell->setShareStatus(TKWeiboContactCell::kShareInvited);
        return;
    }
    const std::string key = getKeyForPerson(*entry);
    const bool chosen = selectedData_.count(key) == 0;
    if (chosen) selectedData_.insert(key);
    else selectedData_.erase(key);
    if (cell) cell->setShareStatus(chosen ? TKWeiboContactCell::kShareSelected : TKWeiboContactCell::kShareNone);
}
