#pragma once
// About the client: the logo and version over three rows (the terms, the launch guide shown
// again as the version introduction, the contact screen).
#include <memory>

#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "platform/foundation/NotificationCenter.h"

class DLLaunchViewController;

class TKAboutViewController : public TKPushedMoreBaseViewController {
public:
    explicit TKAboutViewController(Passkey p) : TKPushedMoreBaseViewController(p) {}
    ~TKAboutViewController() override;
    static std::shared_ptr<TKAboutViewController> create();
    const char* className() const override { return "TKAboutViewController"; }

    void viewDidLoad() override;

    // The launch guide shown now, held until it closes.
    std::shared_ptr<DLLaunchViewController> lavc() const { return lavc_; }
    // "tkmmvc": the guide closed.
    void dismissvc(const plat::Notification& notification);

    int numberOfSectionsInTableView(plat::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int) override { return 3; }
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath&) override { return 44; }
    std::optional<float> tableViewHeightForHeader(plat::TableView&, int) override { return 5; }
    std::optional<float> tableViewHeightForFooter(plat::TableView&, int) override { return 5; }
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;

private:
    std::shared_ptr<DLLaunchViewController> lavc_;
    plat::ObserverToken guideObserver_;
};
