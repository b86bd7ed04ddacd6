/*
 * Shows a driver's details and their comments as a paged table. initStyle rebuilds the table with
 * a header, which the first reply fills, and a footer showing the load state. It then resets
 * paging and asks for page 0. Each reply appends its comments and advances page_. The end of a
 * drag or a deceleration calls scrollLoadMore, which asks for the next page once the view scrolls
 * past the last row. isLoading_ keeps to one request at a time, and hasMore_ stops paging after a
 * short page.
 */
#include "Classes/WaitTaxiModules/TKDriverController.h"

#include "Classes/Model/NodeModel/TKCommentModel.h"
#include "Classes/Model/RequestModel/TKDriverDetailModel.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "platform/foundation/Device.h"

namespace {

constexpr const char* kCellIdentifier = "Cell";
constexpr float kHeaderHeight = 195;
constexpr float kFooterHeight = 800;

}  // namespace

std::shared_ptr<TKDriverController> TKDriverController::create(
    plat::ViewPtr superView, std::weak_ptr<plat::NavigationController> navigationController,
    std::optional<std::string> driverID) {
    return std::make_shared<TKDriverController>(Passkey{}, std::move(superView), std::move(navigationController),
                                                std::move(driverID));
}

TKDriverController::TKDriverController(Passkey key, plat::ViewPtr superView,
                                       std::weak_ptr<plat::NavigationController> navigationController,
                                       std::optional<std::string> driverID)
    : TKOrderViewController(key, std::move(superView), std::move(navigationController)),
      driverID_(std::move(driverID)) {}

// Takes the table off its parent when the page is destroyed.
TKDriverController::~TKDriverController() { removeView(); }

// ---- appearance ----

void TKDriverController::viewWillAppearTK(bool animated) {
    TKOrderViewController::viewWillAppearTK(animated);
    setTitle(std::string(kTitle));
    setBackButton();
    // The bar would otherwise keep the page below's right button.
    setRightButton(nullptr);
    // The client must exist before initStyle, because loadMore sends nothing without one.
    if (!apiAccess()) createApiAccess();
    initStyle();
}

void TKDriverController::viewDidDisappearTK(bool keepBarItems) {
    TKOrderViewController::viewDidDisappearTK(keepBarItems);
    // Each appearance builds a fresh table, so the old one and the client are discarded here.
    removeView();
    removeApiAccess();
}

void TKDriverController::initStyle() {
    // Any earlier table is removed first, so repeated builds never stack tables.
    removeView();
    if (!superView()) return;
    tableView_ = plat::TableView::create({0, 44, 320, superView()->bounds().height() - 44});
    auto self = std::static_pointer_cast<TKDriverController>(shared_from_this());
    tableView_->setDelegate(std::static_pointer_cast<plat::TableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<plat::TableViewDataSource>(self));
    tableView_->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    tableView_->setBackgroundColor(plat::Color::fromFloats(1.0f, 0.631f, 0.078f));
    tableView_->setBackgroundView(nullptr);
    headerView_ = TKDriverHeaderView::create({0, 0, 320, kHeaderHeight});
    tableView_->setTableHeaderView(headerView_);
    footView_ = TKDriverFooterView::create({0, 0, 320, kFooterHeight});
    tableView_->setTableFooterView(footView_);
    auto bar = barView();
    // Placed under the navigation bar when both share the parent, so the bar stays on top.
    if (bar && bar->superview().get() == superView().get())
        superView()->insertSubviewBelow(tableView_, bar.get());
    else
        superView()->addSubview(tableView_);
    page_ = 0;
    hasMore_ = true;
    loadMore();
    // Scrolling stops after the footer's status line.
    plat::EdgeInsets inset = tableView_->contentInset();
    // 800 minus 740 leaves 60 points of the 800-point footer reachable.
    inset.bottom = -740;
    tableView_->setContentInset(inset);
}

void TKDriverController::removeView() {
    if (tableView_ && tableView_->superview()) tableView_->removeFromSuperview();
    tableView_.reset();
}

// Position 0 puts the frame one screen to the left, 1 on screen and any other value one screen to
// the right; the top is 64 points on iOS 7 and later, 44 before.
plat::Rect TKDriverController::frameOfOptionView(int position) const {
    const float y = plat::Device::current().systemVersionNumber() >= 7.0 ? 64 : 44;
    const float x = position == 0 ? -320.0f : position == 1 ? 0.0f : 320.0f;
    const float height = superView() ? superView()->bounds().height() - y : 0;
    return {x, y, 320, height};
}

// A push slides the table in from the right (position 2, then 1), and a pop slides it back out (1,
// then 2).
void TKDriverController::pushPreAnimateTK(bool) {
    if (tableView_) tableView_->setFrame(frameOfOptionView(2));
}
void TKDriverController::pushAnimateTK(bool) {
    if (tableView_) tableView_->setFrame(frameOfOptionView(1));
}
void TKDriverController::popPreAnimateTK(bool) {
    if (tableView_) tableView_->setFrame(frameOfOptionView(1));
}
void TKDriverController::popAnimateTK(bool) {
    if (tableView_) tableView_->setFrame(frameOfOptionView(2));
}

void TKDriverController::backButtonClicked(plat::Control&) {
    TKSoundHook::play("sfx_click");
    if (auto stack = navigationBarTK()) stack->popViewControllerAnimated(true);
}

// ---- paging ----

void TKDriverController::loadMore() {
    // One request at a time; without a client nothing is asked.
    if (isLoading_ || !apiAccess()) return;
    apiAccess()->getDriverDetailWithID(driverID_, page_);
    if (footView_) footView_->loading();
    isLoading_ = true;
}

void TKDriverController::tkApiAccessDriverDetailModel(TKApiAccess&, Ptr<TKRequestModel> reply) {
    auto model = std::dynamic_pointer_cast<TKDriverDetailModel>(reply);
    if (footView_) footView_->normal();
    const bool empty = !model || model->list().empty();
    // Only the first page fills the header, and only an empty first page shows the empty view.
    if (page_ == 0) {
        if (headerView_) headerView_->loadUIWithDriverModel(model);
        if (empty) {
            // Nothing more is asked for: isLoading stays on.
            if (tableView_)
                tableView_->addSubview(
                    TKDriverEmptyView::create({0, headerView_ ? headerView_->frame().size.height : 0, 320, 800}));
            if (footView_) footView_->noMore();
            return;
        }
    }
    ++page_;
    // A page with at least kPageSize comments suggests more; a shorter or missing page ends
    // paging.
    hasMore_ = model && model->list().size() >= kPageSize;
    isLoading_ = false;
    if (footView_) {
        if (hasMore_)
            footView_->normal();
        else
            footView_->noMore();
    }
    // A missing model still advances page_ but appends nothing.
    if (model) commentList_.insert(commentList_.end(), model->list().begin(), model->list().end());
    if (tableView_) tableView_->reloadData();
}

void TKDriverController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) {
    // page_ is unchanged, so the next scroll to the end asks for the same page again.
    isLoading_ = false;
    if (footView_) footView_->normal();
}

void TKDriverController::scrollLoadMore() {
    if (!hasMore_ || isLoading_ || !tableView_) return;
    // Content height is rebuilt from the header plus each row's height, using the same formula as
    // tableViewHeightForRow.
    float height = headerView_ ? headerView_->frame().size.height : 0;
    for (const auto& comment : commentList_)
        height += TKDriverDetailCell::heightForRowWithComment(comment ? comment->comment_txt() : std::nullopt);
    // Loads once the visible bottom is more than 20 points past the rows; for example, a 195-point
    // header, 605 points of rows and a 500-point table trigger once the offset passes 320.
    if (tableView_->contentOffset().y > height + 20 - tableView_->frame().size.height) loadMore();
}

// ---- the table ----

int TKDriverController::tableViewNumberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(commentList_.size());
}

plat::TableViewCellPtr TKDriverController::tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<TKDriverDetailCell>(table.dequeueReusableCell(kCellIdentifier));
    if (!cell) cell = TKDriverDetailCell::create(kCellIdentifier);
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < commentList_.size())
        cell->loadUIWithComment(commentList_[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

std::optional<float> TKDriverController::tableViewHeightForRow(plat::TableView&, const plat::IndexPath& indexPath) {
    // Rows outside the list get 50 points.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= commentList_.size()) return 50;
    const auto& comment = commentList_[static_cast<std::size_t>(indexPath.row)];
    return TKDriverDetailCell::heightForRowWithComment(comment ? comment->comment_txt() : std::nullopt);
}

void TKDriverController::scrollViewDidEndDragging(plat::ScrollView&, bool) { scrollLoadMore(); }

void TKDriverController::scrollViewDidEndDecelerating(plat::ScrollView&) { scrollLoadMore(); }
