#pragma once
// The address-book list: one row per phone number of each contact, sorted by the pinyin of the
// names (equal pinyin by name, then number, so the order never depends on the book's). Rows are
// chosen by their key "name-number"; contacts the store holds as invited cannot be chosen.
// The rows are bounded (kMaxRows, far past any real book; the numbers past it are left out
// with one line), and so is the start of a name whose pinyin sorts it, so the largest book
// the reader takes makes its list in about a second.
// ReadAllPeoples runs on a background queue (it waits there for the system's access answer);
// everything else runs on the main thread.
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrPerson.h"
#include "Classes/MoreModules/ShareToFriendModule/TKWeiboTbContactViewController.h"
#include "platform/device/VCardReader.h"

class TKAdrBookViewController : public TKWeiboTbContactViewController {
public:
    explicit TKAdrBookViewController(Passkey p) : TKWeiboTbContactViewController(p) {}
    static constexpr std::size_t kMaxRows = 20000;
    static constexpr std::size_t kMaxSortNameBytes = 96;  // 32 Chinese characters

    static std::shared_ptr<TKAdrBookViewController> create();
    const char* className() const override { return "TKAdrBookViewController"; }

    void ReadAllPeoples();
    std::vector<TKAdrPersonPtr> datasource() const;
    void setDatasource(std::vector<TKAdrPersonPtr> people);
    const std::set<std::string>& selectedData() const { return selectedData_; }

    std::vector<TKAdrPersonPtr> getSelectedData() const;
    // Stores every chosen entry as invited, empties the choice and reloads the table.
    void saveSelectedDataAndReloadView();
    static std::string getKeyForPerson(const TKAdrPerson& person);

    // The entries of the people, in the list's order. Their pictures that do not decode are
    // said as the book's (`source`, its file): the first few each, the rest in one line when
    // the entries go.
    static std::vector<TKAdrPersonPtr> peopleEntries(const std::vector<plat::Person>& people,
                                                     const std::string& source = "contacts");

    int tableViewNumberOfRowsInSection(plat::TableView&, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;

private:
    TKAdrPersonPtr entryAt(int row) const;

    mutable std::mutex mutex_;  // the entries, filled on the reading queue
    std::vector<TKAdrPersonPtr> datasource_;
    std::set<std::string> selectedData_;
};
