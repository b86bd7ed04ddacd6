#pragma once
// Base of the screens pushed onto a side-menu screen's navigation stack (common addresses,
// account binding, feedback and the information screens): a grouped table filling the view with
// the screen as its delegate and data source (no rows of its own), the bar's back button (tag
// 4096) that pops, and a progress indicator over the navigation container.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class TKPushedMoreBaseViewController : public plat::ViewController,
                                       public plat::TableViewDataSource,
                                       public plat::TableViewDelegate {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit TKPushedMoreBaseViewController(Passkey);
    ~TKPushedMoreBaseViewController() override;
    static std::shared_ptr<TKPushedMoreBaseViewController> create();
    const char* className() const override { return "TKPushedMoreBaseViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void createTableView();
    void removeTableView();
    std::shared_ptr<plat::TableView> tableView() const { return tableView_; }

    // The bar's back button: pops this screen.
    virtual void backClicked(plat::Control& sender);

    // Once, when the screen starts to leave (its pop has begun, or it is sent away some other
    // way): from then on it acts on no reply, as a popped page of the order flow.
    void beginLeaving();
    bool hasBegunToLeave() const { return hasBegunToLeave_; }

    // Replaces any indicator of the screen by one with the label over the navigation container.
    void createProgressHUD(const std::string& labelText);
    void removeProgressHUD();
    std::shared_ptr<plat::ProgressHUD> progressHUD() const { return progressHUD_; }

    int numberOfSectionsInTableView(plat::TableView&) override { return 0; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int) override { return 0; }
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath&) override { return nullptr; }
    void tableViewDidSelectRow(plat::TableView&, const plat::IndexPath&) override {}

protected:
    // What the screen drops when it starts to leave: its server client and what waits on it.
    virtual void didBeginLeaving() {}
    // The bar's right button (tag 4097), faded in and out with the screen; none removes it.
    void setRightBarButton(std::shared_ptr<plat::Button> button);

private:
    std::shared_ptr<plat::TableView> tableView_;
    std::shared_ptr<plat::ProgressHUD> progressHUD_;
    std::shared_ptr<plat::Button> backButton_, rightButton_;
    bool hasBegunToLeave_ = false;
};
