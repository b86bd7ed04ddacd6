#pragma once
// The side menu: the sidebar of the side-menu container. Lists the content screens (home in
// row 0, never visible; my orders, tell friends, settings), shows the passenger's phone, a
// to-do badge on my orders and a server-announced activity banner; switches the content
// screen, brings the content screens back home, and routes opened local notifications.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MoreModules/TKMoreBaseViewControllerDelegate.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CommonView/TKTapImageView.h"
#include "Classes/WaitResponseModules/TKLocalNotifier.h"
#include "app/TKRootViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class GHRevealViewController;
class TKActivityInfoModel;

class TKMenuViewController : public plat::ViewController,
                             public plat::TableViewDataSource,
                             public plat::TableViewDelegate,
                             public TKMoreBaseViewControllerDelegate,
                             public TKRootViewControllerDelegate,
                             public plat::AlertViewDelegate,
                             public TKLocalNotifierDelegate,
                             public TKTapImageViewDelegate,
                             public TKApiAccessDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // A row: its picture ("CellImage") and text ("CellText").
    struct CellInfo {
        plat::ImagePtr cellImage;
        std::string cellText;
    };
    static constexpr float kWidth = 273;
    static constexpr int kTodoTag = 20;
    static constexpr int kRowImageTag = 14;
    static constexpr const char* kCellIdentifier = "GHMenuCell";

    TKMenuViewController(Passkey, std::weak_ptr<GHRevealViewController> reveal,
                         std::vector<std::optional<std::string>> headers,
                         std::vector<std::shared_ptr<plat::ViewController>> controllers, std::vector<CellInfo> cellInfos);
    ~TKMenuViewController() override;
    // Installs itself as the container's sidebar and the first controller as its content.
    // Headers: one per section; an absent entry stands for the null object (no header).
    static std::shared_ptr<TKMenuViewController> create(
        const std::shared_ptr<GHRevealViewController>& reveal, const plat::ViewPtr& searchBar,
        std::vector<std::optional<std::string>> headers, std::vector<std::shared_ptr<plat::ViewController>> controllers,
        std::vector<CellInfo> cellInfos);
    const char* className() const override { return "TKMenuViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Draws the menu once off the screen while home stands idle, readying its first showing.
    void warmUp();

    // Table.
    int numberOfSectionsInTableView(plat::TableView&) override;
    int tableViewNumberOfRowsInSection(plat::TableView&, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForHeader(plat::TableView&, int section) override;
    std::optional<float> tableViewHeightForFooter(plat::TableView&, int section) override;
    plat::ViewPtr tableViewViewForHeader(plat::TableView&, int section) override;
    plat::ViewPtr tableViewViewForFooter(plat::TableView&, int section) override;
    void tableViewDidSelectRow(plat::TableView&, const plat::IndexPath& indexPath) override;

    // Content.
    void selectIndexRow(int index);
    void selectRowAtIndexPath(const plat::IndexPath& indexPath, bool animated, plat::TableViewScrollPosition position);

    // Local notifications.
    void localNotifierInfo(const plat::Value& userInfo, bool delay);
    void delayProcess(const plat::Value& userInfo);
    void localNotifierShowWaitOrderOnBoard(TKLocalNotifier&, std::int32_t tag) override;
    // Restores the reminded reservation and shows home, unless another order is under way:
    // then it only shows home, where that order goes on.
    void gotoOrderWaitOnboard(std::int32_t tag);
    // An order page is above home, or an order is being made.
    bool orderUnderWay() const;
    void alertViewDidDismiss(plat::AlertView& alert, int index) override;

    // Content screens.
    void moreBaseViewControllerBackClicked(TKMoreBaseViewController& sender) override;
    void moreBaseViewControllerAddImageView(TKMoreBaseViewController& sender) override;
    void moreBaseViewControllerRemoveImageView(TKMoreBaseViewController& sender) override;
    void moreBaseViewControllerEnterRootViewController(TKMoreBaseViewController& sender) override;
    void rootViewControllerSwitchMyOrder(TKRootViewController& sender) override;

    // Activity banner.
    void getActivityInfo();
    void tkApiAccessActivityInfoModel(TKApiAccess&, Ptr<TKActivityInfoModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error, int type) override;
    void tkImageViewTapAction() override;
    plat::ViewPtr footerView();

    // Observers.
    void changeUserPhone();
    void unFinishOrder(const plat::Value& object);

    void addMaskView();
    void removeMaskView();

    const std::shared_ptr<plat::TableView>& menuTableView() const { return menuTableView_; }
    const std::shared_ptr<plat::Label>& lbPhone() const { return lbPhone_; }
    const std::shared_ptr<plat::ImageView>& imgTodo() const { return imgTodo_; }
    const std::shared_ptr<TKTapImageView>& bannerView() const { return banner_; }
    const std::shared_ptr<TKActivityInfoModel>& activityInfoModel() const { return activityInfoModel_; }
    const std::shared_ptr<plat::ImageView>& maskImageView() const { return maskImageView_; }
    const plat::ViewPtr& maskView() const { return maskView_; }
    const std::shared_ptr<TKApiAccess>& apiAccess() const { return apiAccess_; }

private:
    std::shared_ptr<TKMenuViewController> self();
    std::shared_ptr<GHRevealViewController> reveal() const { return reveal_.lock(); }
    void closeMenu();
    static void setShouldProcessOffline(const std::shared_ptr<plat::ViewController>& controller, bool value);
    // The first screen of the content when the content is a navigation controller.
    std::shared_ptr<plat::ViewController> contentRoot() const;
    static bool isTallScreen();

    std::weak_ptr<GHRevealViewController> reveal_;
    std::shared_ptr<plat::TableView> menuTableView_;
    std::vector<std::optional<std::string>> headers_;
    std::vector<std::shared_ptr<plat::ViewController>> controllers_;
    std::vector<CellInfo> cellInfos_;
    std::shared_ptr<plat::Label> lbPhone_;
    std::shared_ptr<plat::ImageView> imgTodo_;
    bool firstShowRoot_ = false;
    std::shared_ptr<plat::ImageView> maskImageView_;
    plat::ViewPtr maskView_;
    plat::ViewPtr footerView_;
    std::shared_ptr<TKTapImageView> banner_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<TKActivityInfoModel> activityInfoModel_;
    std::vector<plat::ObserverToken> observers_;
};
