#pragma once
// A microblog friend list (typeOfWeiBo 0 Sina Weibo, 1 Tencent Weibo): one 60-point row per
// friend, touched rows chosen by name. The chosen names live until clearSelectedUser, across
// reloads of the friends. Main thread only.
#include <memory>
#include <set>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/TableViewController.h"

class TKWeiboTbContactViewController : public plat::TableViewController {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit TKWeiboTbContactViewController(Passkey) : plat::TableViewController(plat::TableViewStyle::Plain) {}
    static std::shared_ptr<TKWeiboTbContactViewController> create();
    const char* className() const override { return "TKWeiboTbContactViewController"; }

    // The friends: an array of records with "name" and "profile_image_url".
    const plat::Value& datasource() const { return datasource_; }
    void setDatasource(plat::Value friends) { datasource_ = std::move(friends); }
    int typeOfWeiBo() const { return typeOfWeiBo_; }
    void setTypeOfWeiBo(int type) { typeOfWeiBo_ = type; }
    const std::set<std::string>& selectedData() const { return selectedData_; }

    // "@name " per chosen friend, in list order.
    std::string getShareToUsersText() const;
    void clearSelectedUser() { selectedData_.clear(); }

    int numberOfSectionsInTableView(plat::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath&) override { return 60; }
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;

private:
    // The friend's name when it is a non-empty text.
    static std::optional<std::string> friendName(const plat::Value& data);

    plat::Value datasource_ = plat::Value::array();
    int typeOfWeiBo_ = 0;
    std::set<std::string> selectedData_;
};
