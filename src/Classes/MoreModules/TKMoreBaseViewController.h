#pragma once
// Base of the side menu's content screens (my orders, tell friends, settings, the activity
// page): a grouped table filling the view with the screen as its delegate and data source (no
// rows of its own), and the bar's back button (tag 4096), which pops a pushed screen or goes
// back to home through the delegate. On an invalid token the menu's current screen
// (shouldProcessOffline) returns to its root and asks the menu for the login, once.
#include <functional>
#include <memory>
#include <string>

#include "Classes/MoreModules/TKMoreBaseViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class GHRevealViewController;

class TKMoreBaseViewController : public plat::ViewController,
                                 public plat::TableViewDataSource,
                                 public plat::TableViewDelegate {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using RevealBlock = std::function<void()>;
    static constexpr const char* kInvalidTokenNotification = "InvalidTokenNotification";

    TKMoreBaseViewController(Passkey, std::string title, RevealBlock revealBlock,
                             std::weak_ptr<GHRevealViewController> revealViewController);
    ~TKMoreBaseViewController() override;
    // Draws a page not shown anywhere once off the screen, at the size the menu shows it
    // (its artwork and texts readied for the first opening); the page is dropped after.
    static void warmUpPage(const std::shared_ptr<TKMoreBaseViewController>& page);
    static std::shared_ptr<TKMoreBaseViewController> create(std::string title, RevealBlock revealBlock,
                                                            std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKMoreBaseViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The table: made when there is none; removed and dropped when it shows.
    void createTableView();
    void removeTableView();
    std::shared_ptr<plat::TableView> tableView() const { return tableView_; }

    // The bar's back button.
    void revealSidebar();
    // A picture of the navigation container into the shared state's currentScreenImg.
    void currentScreen();
    void popToRootAndShowMain();
    void invalidTokenNotification(const plat::Notification& notification);

    bool shouldProcessOffline() const { return shouldProcessOffline_; }
    void setShouldProcessOffline(bool v) { shouldProcessOffline_ = v; }
    std::weak_ptr<TKMoreBaseViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKMoreBaseViewControllerDelegate> d) { delegate_ = std::move(d); }
    const RevealBlock& revealBlock() const { return revealBlock_; }
    std::shared_ptr<GHRevealViewController> revealViewController() const { return reveal_.lock(); }

    // No sections; a selection does nothing.
    int numberOfSectionsInTableView(plat::TableView&) override { return 0; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int) override { return 0; }
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath&) override { return nullptr; }
    void tableViewDidSelectRow(plat::TableView&, const plat::IndexPath&) override {}

protected:
    // Finishes set-up after make_shared: observers.
    static void setUp(const std::shared_ptr<TKMoreBaseViewController>& c);
    // The title the bar shows when the screen was made with an empty one.
    virtual std::string defaultTitle() const { return {}; }
    // The bar's right button (tag 4097), faded in and out with the screen; none removes it.
    void setRightBarButton(std::shared_ptr<plat::Button> button);

private:
    RevealBlock revealBlock_;
    std::weak_ptr<GHRevealViewController> reveal_;
    std::shared_ptr<plat::TableView> tableView_;
    bool shouldProcessOffline_ = false;
    std::weak_ptr<TKMoreBaseViewControllerDelegate> delegate_;
    plat::ObserverToken invalidTokenObserver_;
    std::shared_ptr<plat::Button> backButton_, rightButton_;
};
