#pragma once
// The driver's page, "师傅主页": a header with the driver's photo, name, company and licence,
// stars, orders and rank, then the passengers' comments, loaded page by page ("p_getdriverinfo",
// ten a page) as the passenger scrolls to the end. It takes no ticks, so the page below it
// pauses its polling while it is on top. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "Classes/WaitTaxiModules/View/TKDriverDetailCell.h"
#include "Classes/WaitTaxiModules/View/TKDriverEmptyView.h"
#include "Classes/WaitTaxiModules/View/TKDriverFooterView.h"
#include "Classes/WaitTaxiModules/View/TKDriverHeaderView.h"
#include "platform/ui/TableView.h"

class TKCommentModel;

class TKDriverController : public TKOrderViewController,
                           public plat::TableViewDataSource,
                           public plat::TableViewDelegate {
public:
    static constexpr const char* kTitle = "师傅主页";
    static constexpr std::size_t kPageSize = 10;

    // initWithSuperView:navigationController:driverID:
    static std::shared_ptr<TKDriverController> create(plat::ViewPtr superView,
                                                      std::weak_ptr<plat::NavigationController> navigationController,
                                                      std::optional<std::string> driverID);
    TKDriverController(Passkey key, plat::ViewPtr superView,
                       std::weak_ptr<plat::NavigationController> navigationController,
                       std::optional<std::string> driverID);
    ~TKDriverController() override;

    void viewWillAppearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;
    void pushPreAnimateTK(bool animated) override;
    void pushAnimateTK(bool animated) override;
    void popPreAnimateTK(bool animated) override;
    void popAnimateTK(bool animated) override;
    void backButtonClicked(plat::Control& sender) override;

    void initStyle();
    void removeView();
    // 0 left of the screen, 1 on it, 2 right of it.
    plat::Rect frameOfOptionView(int position) const;
    void loadMore();
    void scrollLoadMore();

    void tkApiAccessDriverDetailModel(TKApiAccess& api, Ptr<TKRequestModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    int tableViewNumberOfRowsInSection(plat::TableView& table, int section) override;
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    void scrollViewDidEndDragging(plat::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(plat::ScrollView& scrollView) override;

    const std::optional<std::string>& driverID() const { return driverID_; }
    const std::shared_ptr<plat::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<TKDriverHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<TKDriverFooterView>& footView() const { return footView_; }
    int page() const { return page_; }
    bool hasMore() const { return hasMore_; }
    bool isLoading() const { return isLoading_; }
    const std::vector<std::shared_ptr<TKCommentModel>>& commentList() const { return commentList_; }

private:
    std::optional<std::string> driverID_;
    std::shared_ptr<plat::TableView> tableView_;
    std::shared_ptr<TKDriverHeaderView> headerView_;
    std::shared_ptr<TKDriverFooterView> footView_;
    int page_ = 0;
    bool hasMore_ = false;
    bool isLoading_ = false;
    std::vector<std::shared_ptr<TKCommentModel>> commentList_;
};
