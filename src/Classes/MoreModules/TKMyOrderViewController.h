#pragma once
// The order history screen of the side menu: the orders still waiting above the finished ones,
// which load page by page as the passenger pulls the list past its end, and the locally stored
// waiting orders when the network fails. Picking an order fills the shared order state, posts
// the notification that makes the home page open that order's page, and slides the menu back
// to the home page behind a screenshot of this screen. One page loads at a time; a reply that
// comes after the screen went away is dropped, and an order is listed once.
#include <memory>
#include <vector>

#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKHistoryListModel;
class TKOrderCell;

class TKMyOrderViewController : public TKMoreBaseViewController, public TKApiAccessDelegate {
public:
    static constexpr float kFooterHeight = 50;
    static constexpr float kCountsHeight = 35;
    static constexpr float kPullToLoad = 40;
    static constexpr float kPullHint = 10;
    static constexpr int kEmptyTag = 801;
    static constexpr int kLoadingLabelTag = 802;
    static constexpr const char* kReleaseText = "松开加载更多订单";
    static constexpr const char* kPullText = "上拉加载更多订单";
    static constexpr const char* kLoadingText = "努力加载中...";
    static constexpr const char* kFailureText = "网络连接失败";

    TKMyOrderViewController(Passkey p, std::string title, RevealBlock revealBlock,
                            std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    ~TKMyOrderViewController() override;
    // Readies the first opening while home stands idle: a page of its own drawn once.
    static void warmUp();
    static std::shared_ptr<TKMyOrderViewController> create(std::string title, RevealBlock revealBlock,
                                                           std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKMyOrderViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Requests the page pageIdx, unless the list has ended or a page is loading.
    void refreshData();
    // Slides the screenshot in currentScreenImg away (0.2 s), back to the list.
    void popCurrentScreen();
    // Keeps a screenshot in currentScreenImg and asks the menu to show the home page.
    void goOrderPage();

    // ---- table ----
    int numberOfSectionsInTableView(plat::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    void tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForHeader(plat::TableView&, int section) override;
    plat::ViewPtr tableViewViewForHeader(plat::TableView&, int section) override;
    void scrollViewDidScroll(plat::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(plat::ScrollView& scrollView, bool willDecelerate) override;

    // ---- server ----
    void tkApiAccessHistoryModel(TKApiAccess& access, const std::shared_ptr<TKHistoryListModel>& model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // ---- fields ----
    const std::vector<std::shared_ptr<TKWaitOrderModel>>& waitArr() const { return waitArr_; }
    const std::vector<std::shared_ptr<TKDoneOrderModel>>& orderArr() const { return orderArr_; }
    int pageIdx() const { return pageIdx_; }
    bool noMoreOrders() const { return noMoreOrders_; }
    bool isLoading() const { return isLoading_; }
    bool rate() const { return rate_; }
    const std::shared_ptr<plat::TableView>& orderTable() const { return tableView_; }
    const std::shared_ptr<plat::Label>& lbOrderCount() const { return lbOrderCount_; }
    const std::shared_ptr<plat::Label>& lbMisCount() const { return lbMisCount_; }
    const std::shared_ptr<plat::Label>& lbtip() const { return lbtip_; }
    const std::shared_ptr<plat::Label>& pointer() const { return pointer_; }
    const std::shared_ptr<plat::ImageView>& maskImageView() const { return maskImageView_; }

private:
    std::shared_ptr<TKMyOrderViewController> self();
    void resetList();
    void fillCell(TKOrderCell& cell, const TKWaitOrderModel& order);
    void fillCell(TKOrderCell& cell, const TKDoneOrderModel& order);
    void selectWaitOrder(const std::shared_ptr<TKWaitOrderModel>& order);
    void selectDoneOrder(const std::shared_ptr<TKDoneOrderModel>& order);
    // How far the list is pulled beyond its end.
    float overshoot(const plat::ScrollView& scrollView) const;
    void showPullFooter(const char* text);
    void turnPointer(bool over);
    void hideHUD();

    std::shared_ptr<TKApiAccess> api_;
    std::shared_ptr<plat::TableView> tableView_;
    std::vector<std::shared_ptr<TKWaitOrderModel>> waitArr_;
    std::vector<std::shared_ptr<TKDoneOrderModel>> orderArr_;
    int pageIdx_ = 0;
    bool noMoreOrders_ = false;
    bool isLoading_ = false;
    bool rate_ = false;
    std::shared_ptr<plat::Label> lbOrderCount_, lbMisCount_, lbtip_, pointer_;
    std::shared_ptr<plat::ImageView> maskImageView_;

protected:
    std::string defaultTitle() const override { return "我的订单"; }
};
