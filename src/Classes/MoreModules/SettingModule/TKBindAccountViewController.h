#pragma once
// Binding the passenger's two microblog accounts (row 0 Sina Weibo, platform 11; row 1 Tencent
// Weibo, 12) through the social-share kit. The bound state is asked of the kit whenever a row
// is drawn. Binding signs in and fetches the friends once; unbinding withdraws the sign-in.
// Each change is announced (object: the platform number) for the tell-friends screen, also
// when this screen has gone meanwhile. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Classes/MoreModules/SettingModule/TKAccountBindClickDelegate.h"
#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class TKBindAccountViewController : public TKPushedMoreBaseViewController, public TKAccountBindClickDelegate {
public:
    static constexpr const char* kBindSuccessNotification = "BindSuccessNotification";
    static constexpr const char* kUnBindSuccessNotification = "UnBindSuccessNotification";
    static constexpr int kPlatformSina = 11;
    static constexpr int kPlatformTencent = 12;

    explicit TKBindAccountViewController(Passkey p);
    static std::shared_ptr<TKBindAccountViewController> create();
    const char* className() const override { return "TKBindAccountViewController"; }

    void viewDidLoad() override;

    const std::vector<std::string>& titleArray() const { return titleArray_; }
    bool isBindSina() const;
    bool isBindTencent() const;
    static void buttonEnabledWithButton(plat::Button& button, bool isBind);
    void bindClickWithIndexPath(const plat::IndexPath& indexPath) override;
    static void showErrorCode(int code);
    // The plain table that takes the base's place.
    std::shared_ptr<plat::TableView> bindTable() const { return table_; }

    int numberOfSectionsInTableView(plat::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int) override { return 2; }
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath&) override { return 51; }
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;

private:
    // Unbinds the platform (11 or 12) of a bound row, or signs in and fetches its friends.
    void unbind(int number);
    void bind(int number);
    static void fetchFriends(const std::weak_ptr<TKBindAccountViewController>& weak, int number);
    // Hides the indicator and shows the new state, or the kit's error.
    void finished(int code);

    std::vector<std::string> titleArray_;
    std::shared_ptr<plat::TableView> table_;
};
