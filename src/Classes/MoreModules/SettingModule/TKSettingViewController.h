#pragma once
// The settings screen of the side menu: a short fixed list (common addresses, account binding,
// the sound switch; the guide, rating, feedback, about) and the log-out button under it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "Classes/TuKaKit/CommonView/TKAlertViewDelegate.h"
#include "Classes/TuKaKit/CommonView/TKSwitch.h"

class TKSettingViewController : public TKMoreBaseViewController, public TKAlertViewDelegate {
public:
    // User default of the interface sounds: absent or YES plays them.
    static constexpr const char* kIsSoundOn = "isSoundOn";

    TKSettingViewController(Passkey p, std::string title, RevealBlock revealBlock,
                            std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    ~TKSettingViewController() override;
    // Readies the first opening while home stands idle: a page of its own drawn once.
    static void warmUp();
    static std::shared_ptr<TKSettingViewController> create(std::string title, RevealBlock revealBlock,
                                                           std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKSettingViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::vector<std::string>& arrayTitlesSectionTop() const { return arrayTitlesSectionTop_; }
    const std::vector<std::string>& arrayTitlesSectionBottom() const { return arrayTitlesSectionBottom_; }
    std::shared_ptr<TKSwitch> soundSwitch() const { return soundSwitch_; }
    std::shared_ptr<plat::Button> logOutButton() const { return logOutButton_; }

    void logOutClicked(plat::Control& sender);
    void switchChanged();
    void showAppStoreReviews();
    std::optional<bool> alertViewClickedIndex(int index) override;

    int numberOfSectionsInTableView(plat::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath&) override { return 43; }
    std::optional<float> tableViewHeightForHeader(plat::TableView&, int) override;
    std::optional<float> tableViewHeightForFooter(plat::TableView&, int) override;
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;

protected:
    std::string defaultTitle() const override { return "设置"; }

private:
    static bool systemSevenOrLater();
    void push(const std::shared_ptr<plat::ViewController>& screen);

    std::vector<std::string> arrayTitlesSectionTop_, arrayTitlesSectionBottom_;
    std::shared_ptr<TKSwitch> soundSwitch_;
    std::shared_ptr<plat::Button> logOutButton_;
    // The switch is being set from the stored value, not by the passenger.
    bool showingStoredState_ = false;
};
