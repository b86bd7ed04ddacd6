/*
 * Runs the my-orders screen: a counts bar above a plain table whose section 0 lists waiting orders
 * and section 1 lists finished orders under a header, filled page by page through TKApiAccess.
 * refreshData asks for page pageIdx_ unless a request is in flight or an empty page has already
 * come back. The reply handler appends orders not listed yet and advances the page. A failure
 * shows a brief text HUD and falls back to the saved waiting orders. Pulling up past kPullToLoad
 * loads the next page. Disappearing resets everything, and replacing api_ makes late replies fail
 * the identity check. Picking an order fills the shared order state, posts a notification, stores
 * a screen picture and asks the delegate to add the image view.
 */
#include "Classes/MoreModules/TKMyOrderViewController.h"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/RequestModel/TKHistoryListModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/MoreModules/View/TKOrderCell.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// kTurnDuration times the footer arrow's flip, kSlideDuration the screenshot slide in
// popCurrentScreen, and kFailureShown how many seconds the failure text stays.
constexpr double kTurnDuration = 0.4;
constexpr double kSlideDuration = 0.2;
constexpr double kFailureShown = 2.0;
// Finished orders of type 0 without a destination use the 71-point row; every other row is 96
// points.
constexpr float kRowHeight = 96;
constexpr float kShortRowHeight = 71;
constexpr float kHeaderHeight = 30;
constexpr const char* kOrderWaitResponse = "kOrderWaitResponse";
constexpr const char* kOrderWaitOnboard = "kOrderWaitOnboard";
constexpr const char* kOrderShowComment = "kOrderShowComment";
constexpr const char* kOrderConsultClosed = "kOrderConsultClosed";
// Posted on every viewWillAppear.
constexpr const char* kUnfinishAccess = "TK_kUnfinishAccess";

const plat::Color kBarColour = plat::Color::rgb(0xEE, 0xF0, 0xF0);
const plat::Color kLineColour = plat::Color::rgb(211, 211, 211);
const plat::Color kOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);

// A missing text and an empty text both count as empty.
bool isEmpty(const std::optional<std::string>& text) { return !text || text->empty(); }

// Creates and stores the shared pre-order on first use, so callers always get a non-null one.
std::shared_ptr<TKPreOrderModel> preOrder() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto pre = setting->preOrder();
    if (!pre) {
        pre = std::make_shared<TKPreOrderModel>();
        setting->setPreOrder(pre);
    }
    return pre;
}

// Appends the orders not listed yet: the server's pages shift when orders end between two pulls.
template <typename Order>
void appendOnce(std::vector<std::shared_ptr<Order>>& list, const std::vector<std::shared_ptr<Order>>& page) {
    // Collects the order ids already listed; orders without an id are never treated as duplicates.
    std::set<std::string> listed;
    for (const auto& o : list)
        if (o && o->oid()) listed.insert(*o->oid());
    for (const auto& o : page) {
        if (!o) continue;
        // insert().second is false for an id seen before, which also drops repeats within the page
        // itself. For example, a list A,B with a page B,C appends only C.
        if (o->oid() && !listed.insert(*o->oid()).second) continue;
        list.push_back(o);
    }
}

// Moves the view and keeps its size.
void place(const std::shared_ptr<plat::View>& v, float x, float y) {
    plat::Rect f = v->frame();
    f.origin = {x, y};
    v->setFrame(f);
}

// A tip below 1 hides the label; a tip of 5 shows "小费 5 元". Waiting cells put the label at x 117,
// finished cells at x 140.
void tipText(plat::Label& price, std::int32_t tip, float x) {
    price.setHidden(tip < 1);
    if (tip >= 1) price.setText(fmt::format("小费 {} 元", tip));
    plat::Rect f = price.frame();
    f.origin.x = x;
    price.setFrame(f);
}

}  // namespace

std::shared_ptr<TKMyOrderViewController> TKMyOrderViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKMyOrderViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                       std::move(revealViewController));
    setUp(c);
    // The counts bar sits under the navigation bar, not behind it.
    c->setEdgesForExtendedLayout(plat::rect_edge::None);
    // Made after make_shared so api_ can hold the screen as a weak delegate.
    c->api_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(c));
    return c;
}

void TKMyOrderViewController::warmUp() {
    // A throwaway page with an empty title, no reveal block and no reveal controller, drawn once
    // and dropped.
    warmUpPage(create("", {}, {}));
}

TKMyOrderViewController::~TKMyOrderViewController() {
    // Clears the delegate before api_ is released.
    if (api_) api_->setDelegate({});
    if (maskImageView_) maskImageView_->removeFromSuperview();
}

std::shared_ptr<TKMyOrderViewController> TKMyOrderViewController::self() {
    return std::static_pointer_cast<TKMyOrderViewController>(shared_from_this());
}

void TKMyOrderViewController::viewDidLoad() {
    TKMoreBaseViewController::viewDidLoad();
    // The base class's grouped table is dropped; this screen builds its own plain table under the
    // counts bar instead.
    removeTableView();
    auto root = view();
    const float width = root->bounds().width();

    auto bar = plat::View::create({0, 0, width, kCountsHeight});
    bar->setBackgroundColor(kBarColour);
    lbOrderCount_ = plat::Label::create({15, 0, 140, kCountsHeight});
    // The right label ends 15 points before the edge: 140 wide, starting at width - 155.
    lbMisCount_ = plat::Label::create({width - 155, 0, 140, kCountsHeight});
    lbMisCount_->setTextAlignment(plat::TextAlignment::Right);
    for (const auto& l : {lbOrderCount_, lbMisCount_}) {
        l->setFont(plat::Font::system(15));
        l->setTextColor(plat::Color::gray());
        l->setBackgroundColor(plat::Color::clear());
        bar->addSubview(l);
    }
    lbOrderCount_->setText(std::string("订单：0"));
    lbMisCount_->setText(std::string("爽约：0"));
    root->addSubview(bar);
    auto line = plat::View::create({0, kCountsHeight, width, 1});
    line->setBackgroundColor(kLineColour);
    root->addSubview(line);

    // The table starts below the counts bar and its 1-point line.
    const float top = kCountsHeight + 1;
    tableView_ = plat::TableView::create({0, top, width, root->bounds().height() - top}, plat::TableViewStyle::Plain);
    tableView_->setBackgroundColor(kBarColour);
    tableView_->setAutoresizingMask(plat::autoresizing::FlexibleWidth | plat::autoresizing::FlexibleHeight);
    auto me = self();
    tableView_->setDataSource(std::weak_ptr<plat::TableViewDataSource>(me));
    tableView_->setDelegate(std::weak_ptr<plat::TableViewDelegate>(me));
    // The registered factory serves dequeueing; tableViewCellForRow still creates a cell when the
    // dequeue gives none.
    tableView_->registerCell(TKOrderCell::kReuseIdentifier, [] { return TKOrderCell::create(); });
    root->addSubview(tableView_);

    // lbtip_ and pointer_ are created here but reach the screen only through showPullFooter's
    // footer.
    lbtip_ = plat::Label::create({100, 0, 150, kFooterHeight});
    lbtip_->setFont(plat::Font::system(14));
    lbtip_->setTextColor(plat::Color::gray());
    lbtip_->setBackgroundColor(plat::Color::clear());
    pointer_ = plat::Label::create({75, 0, 20, kFooterHeight});
    pointer_->setText(std::string("↑"));
    pointer_->setFont(plat::Font::system(18));
    pointer_->setTextColor(plat::Color::gray());
    pointer_->setTextAlignment(plat::TextAlignment::Center);
    pointer_->setBackgroundColor(plat::Color::clear());
}

void TKMyOrderViewController::viewWillAppear(bool animated) {
    TKMoreBaseViewController::viewWillAppear(animated);
    // Each appearance starts a load; after the reset in viewDidDisappear, this is page 0 again.
    refreshData();
    plat::NotificationCenter::defaultCenter().post(kUnfinishAccess);
}

void TKMyOrderViewController::viewDidDisappear(bool animated) {
    TKMoreBaseViewController::viewDidDisappear(animated);
    // The list starts from scratch on the next appearance.
    resetList();
}

// Back to page 0; the reply of a page still loading belongs to the old list and is dropped.
void TKMyOrderViewController::resetList() {
    waitArr_.clear();
    orderArr_.clear();
    pageIdx_ = 0;
    if (tableView_) {
        tableView_->reloadData();
        tableView_->setTableFooterView(nullptr);
    }
    if (auto empty = view()->viewWithTag(kEmptyTag)) empty->removeFromSuperview();
    noMoreOrders_ = false;
    // A request in flight belongs to the old list, so a fresh api_ takes over and the old one's
    // reply fails the identity check in the handlers; the first-page HUD is hidden as well.
    if (isLoading_) {
        api_->setDelegate({});
        api_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self()));
        hideHUD();
    }
    isLoading_ = false;
    rate_ = false;
    // The arrow returns to its upright state, matching rate_ being false.
    if (pointer_) pointer_->setTransform(plat::AffineTransform{});
}

void TKMyOrderViewController::hideHUD() { plat::ProgressHUD::hideAllFor(view(), false); }

void TKMyOrderViewController::refreshData() {
    // Allows one request at a time and stops after an empty page.
    if (noMoreOrders_ || isLoading_) return;
    isLoading_ = true;
    // Only the first page shows the HUD; later pages show the footer spinner instead.
    if (pageIdx_ == 0) plat::ProgressHUD::showOn(view(), true);
    if (tableView_) tableView_->setHidden(false);
    api_->getHistoryByToken(TKGlobalSetting::sharedInstance()->getPassengerUserToken(), pageIdx_);
}

void TKMyOrderViewController::tkApiAccessHistoryModel(TKApiAccess& access, const std::shared_ptr<TKHistoryListModel>& model) {
    // Replies from an api_ replaced by resetList are ignored.
    if (&access != api_.get()) return;
    hideHUD();
    isLoading_ = false;
    // On a server error an alert shows; isLoading_ is already cleared, so the same page can be
    // asked for again.
    if (model && model->errorCode() != 0) {
        TKAlertView::showWithTitle(std::string(), model->errorMsg(), {}, std::nullopt, std::nullopt);
        return;
    }
    // A missing model counts as a page without data.
    const bool hasData = model && (!model->waitingList().empty() || !model->list().empty());
    if (!hasData) {
        // An empty page ends paging and shows the "no order" footer; when rows are already listed,
        // they stay and nothing else changes.
        noMoreOrders_ = true;
        auto footer = plat::ImageView::create({15, 13, 290, 24});
        footer->setImage(TKGlobal::imageNamed("footer_no_order"));
        auto holder = plat::View::create({0, 0, 320, kFooterHeight});
        holder->addSubview(footer);
        tableView_->setTableFooterView(holder);
        if (!waitArr_.empty() || !orderArr_.empty()) return;
    }
    // The counts come from the first page only, and missing counts show as empty text. An empty
    // first page hides the table and centres the tagged image, at x 10 in a 320-wide view, which
    // resetList removes later.
    if (pageIdx_ == 0) {
        lbOrderCount_->setText(fmt::format("订单：{}", model ? model->cntOrder().value_or("") : ""));
        lbMisCount_->setText(fmt::format("爽约：{}", model ? model->cntBadorder().value_or("") : ""));
        if (!hasData) {
            tableView_->setHidden(true);
            const plat::Rect b = view()->bounds();
            auto empty = plat::ImageView::create({(b.width() - 300) / 2, (b.height() - 24) / 2, 300, 24});
            empty->setImage(TKGlobal::imageNamed("footer_no_order"));
            empty->setTag(kEmptyTag);
            view()->addSubview(empty);
            return;
        }
    }
    // pageIdx_ advances only when the page carried finished orders; a page with only waiting
    // orders asks for the same index next time.
    if (!model->list().empty()) {
        appendOnce(orderArr_, model->list());
        tableView_->reloadData();
        ++pageIdx_;
    }
    if (!model->waitingList().empty()) {
        appendOnce(waitArr_, model->waitingList());
        tableView_->reloadData();
        // The waiting list is saved through the helper, and the failure handler reads it back with
        // loadWaitOrder.
        TKOrderHelper::saveHistoryWaitOrder(waitArr_);
    }
    // Clears the loading footer once rows were added.
    tableView_->setTableFooterView(nullptr);
}

void TKMyOrderViewController::tkApiAccessFailWithErrorWithType(TKApiAccess& access,
                                                               const std::optional<plat::HttpError>&, int) {
    if (&access != api_.get()) return;
    hideHUD();
    auto hud = plat::ProgressHUD::showOn(view(), true);
    hud->setMode(plat::ProgressHUDMode::Text);
    hud->setLabelText(kFailureText);
    hud->hide(true, kFailureShown);
    if (tableView_) tableView_->setTableFooterView(nullptr);
    isLoading_ = false;
    // The waiting list becomes the saved copy, or empty when none is saved; the finished list is
    // kept.
    waitArr_ = TKOrderHelper::loadWaitOrder().value_or(std::vector<std::shared_ptr<TKWaitOrderModel>>{});
    // Reloaded whatever came back: rows of the list just replaced must not stay on screen.
    if (tableView_) tableView_->reloadData();
}

// ---- pulling for the next page ----

float TKMyOrderViewController::overshoot(const plat::ScrollView& scrollView) const {
    // Gives how far the view is dragged past its bottom. With a content height of 1000, a bounds
    // height of 500 and an offset of 560, it gives 60; a negative value means the bottom is not
    // reached.
    return scrollView.contentOffset().y - (scrollView.contentSize().height - scrollView.bounds().height());
}

void TKMyOrderViewController::showPullFooter(const char* text) {
    auto footer = tableView_->tableFooterView();
    // The footer is rebuilt when the current one does not hold lbtip_, for example the spinner
    // footer or the "no order" footer.
    if (!footer || lbtip_->superview() != footer) {
        footer = plat::View::create({0, 0, 320, kFooterHeight});
        footer->addSubview(lbtip_);
        footer->addSubview(pointer_);
        tableView_->setTableFooterView(footer);
    }
    lbtip_->setText(std::string(text));
}

void TKMyOrderViewController::turnPointer(bool over) {
    std::weak_ptr<TKMyOrderViewController> weak = self();
    auto arrow = pointer_;
    // Turns the arrow by π when past the threshold and back otherwise; rate_ takes the new state
    // only when the turn ends.
    plat::ViewAnimation::animate(
        kTurnDuration,
        [arrow, over] { arrow->setTransform(over ? plat::AffineTransform::rotation(static_cast<float>(M_PI))
                                                 : plat::AffineTransform{}); },
        [weak, over](bool) {
            if (auto s = weak.lock()) s->rate_ = over;
        });
}

void TKMyOrderViewController::scrollViewDidScroll(plat::ScrollView& scrollView) {
    // Reacts only while the finger drags; any leftover loading label is taken off the footer
    // first.
    if (noMoreOrders_ || isLoading_ || !scrollView.isDragging()) return;
    if (auto footer = tableView_->tableFooterView())
        if (auto loading = footer->viewWithTag(kLoadingLabelTag)) loading->removeFromSuperview();
    const float pulled = overshoot(scrollView);
    // Past kPullToLoad shows the release text and flips the arrow; between kPullHint and
    // kPullToLoad shows the pull text and turns the arrow back.
    if (pulled > kPullToLoad) {
        showPullFooter(kReleaseText);
        if (!rate_) turnPointer(true);
    } else if (pulled > kPullHint) {
        showPullFooter(kPullText);
        if (rate_) turnPointer(false);
    }
}

void TKMyOrderViewController::scrollViewDidEndDragging(plat::ScrollView& scrollView, bool) {
    // A pull while a page loads would ask for the same page again.
    if (noMoreOrders_ || isLoading_ || overshoot(scrollView) <= kPullToLoad) return;
    auto footer = plat::View::create({0, 0, 320, kFooterHeight});
    auto spinner = plat::ActivityIndicator::create(plat::ActivityIndicatorStyle::Gray);
    // The 35-point spinner is centred at x 105 (left edge 87.5) and centred vertically in the
    // footer.
    spinner->setFrame({105 - 17.5f, (kFooterHeight - 35) / 2, 35, 35});
    spinner->startAnimating();
    footer->addSubview(spinner);
    auto loading = plat::Label::create({125, 0, 150, kFooterHeight});
    loading->setText(std::string(kLoadingText));
    loading->setTag(kLoadingLabelTag);
    loading->setFont(plat::Font::system(14));
    loading->setTextColor(plat::Color::gray());
    loading->setBackgroundColor(plat::Color::clear());
    footer->addSubview(loading);
    tableView_->setTableFooterView(footer);
    refreshData();
    // The arrow is turned back after the request starts, so the next pull begins upright.
    if (rate_) turnPointer(false);
}

// ---- sections and rows ----

int TKMyOrderViewController::tableViewNumberOfRowsInSection(plat::TableView&, int section) {
    // Section 0 holds the waiting orders; every other section gets the finished orders.
    return static_cast<int>(section == 0 ? waitArr_.size() : orderArr_.size());
}

std::optional<float> TKMyOrderViewController::tableViewHeightForRow(plat::TableView&, const plat::IndexPath& ip) {
    // Rows out of range fall back to the tall height.
    if (ip.section == 1 && ip.row < static_cast<int>(orderArr_.size())) {
        const auto& order = orderArr_[static_cast<std::size_t>(ip.row)];
        if (order->type() == 0 && isEmpty(order->to())) return kShortRowHeight;
    }
    return kRowHeight;
}

std::optional<float> TKMyOrderViewController::tableViewHeightForHeader(plat::TableView&, int section) {
    // Only the finished section has a header.
    return section == 1 ? kHeaderHeight : 0.0f;
}

plat::ViewPtr TKMyOrderViewController::tableViewViewForHeader(plat::TableView&, int section) {
    if (section != 1) return nullptr;
    auto header = plat::View::create({0, 0, 320, kHeaderHeight});
    header->setBackgroundColor(kBarColour);
    auto label = plat::Label::create({15, 0, 200, kHeaderHeight});
    label->setText(std::string("已完成订单"));
    label->setFont(plat::Font::system(14));
    label->setTextColor(plat::Color::gray());
    label->setBackgroundColor(plat::Color::clear());
    header->addSubview(label);
    return header;
}

plat::TableViewCellPtr TKMyOrderViewController::tableViewCellForRow(plat::TableView& table, const plat::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<TKOrderCell>(table.dequeueReusableCell(TKOrderCell::kReuseIdentifier));
    if (!cell) cell = TKOrderCell::create();
    // The shared parts are reset on every use because the two fillCell versions hide and move
    // different views on reused cells.
    cell->setSelectionStyle(plat::TableViewCellSelectionStyle::None);
    cell->textView()->setTextColor(plat::Color::gray());
    cell->imgEnd()->setHidden(false);
    // imgRight goes back to y 53; finished pickup-only orders move it to 43.
    place(cell->imgRight(), cell->imgRight()->frame().x(), 53);
    for (const auto& l : {cell->lbPreStart(), cell->lbPreEnd(), cell->textView()}) l->setFont(plat::Font::system(14));
    cell->lbPrice()->setTextColor(plat::Color::gray());
    cell->lbPrice()->setFont(plat::Font::system(16));
    const auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < waitArr_.size()) fillCell(*cell, *waitArr_[row]);
    else if (ip.section == 1 && row < orderArr_.size()) fillCell(*cell, *orderArr_[row]);
    return cell;
}

void TKMyOrderViewController::fillCell(TKOrderCell& cell, const TKWaitOrderModel& order) {
    const std::string time = order.time().value_or("");
    cell.lbTime()->setText(TKDateUtil::timeWithDateTime(time));
    cell.lbTime()->setTextColor(kOrange);
    cell.lbTime()->setFont(plat::Font::system(16));
    place(cell.lbTime(), 60, cell.lbTime()->frame().y());
    cell.lbDate()->setText(TKDateUtil::dateCompare(time));
    cell.lbDate()->setTextColor(plat::Color::gray());
    cell.lbDate()->setFont(plat::Font::system(16));
    // waitstatus 5 reads "等待中" and anything else "待出发"; the same value picks the notification in
    // selectWaitOrder.
    cell.lbComState()->setText(std::string(order.waitstatus() == 5 ? "等待中" : "待出发"));
    cell.lbComState()->setTextColor(kOrange);
    cell.lbComState()->setFont(plat::Font::system(16));
    tipText(*cell.lbPrice(), order.tip(), 117);
    cell.lbPreStart()->setText(order.from());
    cell.lbPreEnd()->setText(order.to());
    cell.lbPreStart()->setHidden(false);
    cell.lbPreEnd()->setHidden(false);
    cell.lbPreStart()->setTextColor(plat::Color::gray());
    cell.lbPreEnd()->setTextColor(plat::Color::gray());
    cell.textView()->setHidden(true);
}

void TKMyOrderViewController::fillCell(TKOrderCell& cell, const TKDoneOrderModel& order) {
    const std::string time = order.time().value_or("");
    cell.lbTime()->setText(TKDateUtil::timeWithDateTime(time));
    cell.lbTime()->setTextColor(plat::Color::gray());
    cell.lbTime()->setFont(plat::Font::system(16));
    place(cell.lbTime(), 83, cell.lbTime()->frame().y());
    cell.lbDate()->setText(TKDateUtil::monthDateWithDateTime(time));
    cell.lbDate()->setTextColor(plat::Color::gray());
    cell.lbDate()->setFont(plat::Font::system(16));
    // Closing takes precedence over the comment state: close 1 gives "已关闭", then isCmt 1 gives
    // "已评价", and both of these show in the line colour; otherwise "未评价" shows in orange.
    const char* state = order.close() == 1 ? "已关闭" : order.isCmt() == 1 ? "已评价" : "未评价";
    cell.lbComState()->setText(std::string(state));
    cell.lbComState()->setTextColor(order.close() == 1 || order.isCmt() == 1 ? kLineColour : kOrange);
    cell.lbComState()->setFont(plat::Font::system(16));
    tipText(*cell.lbPrice(), order.tip(), 140);
    cell.lbPreStart()->setTextColor(plat::Color::gray());
    cell.lbPreEnd()->setTextColor(plat::Color::gray());
    // Orders of a type other than 0 show both address labels; type 0 puts the start address in
    // textView and shows the end label only when there is a destination.
    if (order.type() != 0) {
        cell.lbPreStart()->setText(order.from());
        cell.lbPreEnd()->setText(order.to());
        cell.lbPreStart()->setHidden(false);
        cell.lbPreEnd()->setHidden(false);
        cell.textView()->setHidden(true);
        return;
    }
    cell.textView()->setText(order.from());
    cell.textView()->setHidden(false);
    cell.lbPreStart()->setHidden(true);
    if (!isEmpty(order.to())) {
        cell.lbPreEnd()->setText(order.to());
        cell.lbPreEnd()->setHidden(false);
    } else {
        // Without a destination, the end icon and label are hidden and imgRight moves up to 43,
        // fitting the 71-point row.
        cell.imgEnd()->setHidden(true);
        cell.lbPreEnd()->setHidden(true);
        place(cell.imgRight(), cell.imgRight()->frame().x(), 43);
    }
}

// ---- picking an order ----

void TKMyOrderViewController::tableViewDidSelectRow(plat::TableView&, const plat::IndexPath& ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    if (ip.section == 0 && row < waitArr_.size()) selectWaitOrder(waitArr_[row]);
    else if (ip.section == 1 && row < orderArr_.size()) selectDoneOrder(orderArr_[row]);
}

void TKMyOrderViewController::selectWaitOrder(const std::shared_ptr<TKWaitOrderModel>& w) {
    auto keep = self();  // the hand-off may change the menu's screens
    auto setting = TKGlobalSetting::sharedInstance();
    // Both kinds of order set entrance 1 before the order state is filled.
    setting->setEntrance(1);
    TKOrderHelper::takeReservation(w);
    auto& center = plat::NotificationCenter::defaultCenter();
    // Waiting status 5 posts the wait-response notification; any other status first copies the
    // driver into the order status, then posts the onboard notification.
    if (w->waitstatus() == 5) {
        center.post(kOrderWaitResponse);
    } else {
        TKOrderHelper::ensuredOrderStatus()->setDriver(w->driver());
        center.post(kOrderWaitOnboard);
    }
    auto status = TKOrderHelper::ensuredOrderStatus();
    status->setCouponModel(w->couponModel());
    status->setShareModel(w->shareModel());
    goOrderPage();
}

void TKMyOrderViewController::selectDoneOrder(const std::shared_ptr<TKDoneOrderModel>& d) {
    auto keep = self();
    auto setting = TKGlobalSetting::sharedInstance();
    setting->setEntrance(1);
    setting->saveOrderOid(d->oid());
    TKOrderHelper::ensuredOrderStatus()->setDriver(d->driver());
    auto pre = preOrder();
    pre->setFrom(d->from());
    pre->setTo(d->to());
    pre->setTime(d->time());
    pre->setTip(d->tip());
    // timeCon is derived from the order time, or from an empty text when the time is missing.
    pre->setTimeCon(TKDateUtil::dayAndTime(d->time().value_or("")));
    TKOrderHelper::ensuredOrderModel()->setType(d->type());
    setting->setDoneOrder(d);
    setting->saveOrderOid(d->oid());
    auto status = TKOrderHelper::ensuredOrderStatus();
    status->setCouponModel(d->couponModel());
    status->setShareModel(d->shareModel());
    const std::int32_t harmony = d->harmony();
    // harmony values 1 to 3 post the consult-closed notification; every other value posts the
    // comment one.
    plat::NotificationCenter::defaultCenter().post(harmony >= 1 && harmony <= 3 ? kOrderConsultClosed
                                                                                : kOrderShowComment);
    goOrderPage();
}

void TKMyOrderViewController::goOrderPage() {
    auto setting = TKGlobalSetting::sharedInstance();
    // The picture of the navigation container is stored before the delegate is asked to add the
    // image view.
    setting->setCurrentScreenImg(setting->saveCurrentScreenImgForNavigation(navigationController()));
    if (auto d = delegate().lock()) d->moreBaseViewControllerAddImageView(*this);
}

void TKMyOrderViewController::popCurrentScreen() {
    auto setting = TKGlobalSetting::sharedInstance();
    auto image = setting->currentScreenImg();
    // Works only when a picture was stored beforehand; without one it does nothing.
    if (!image) return;
    // A previous mask is taken off, so only one picture covers the view at a time.
    if (maskImageView_) maskImageView_->removeFromSuperview();
    const auto height = static_cast<float>(plat::Device::current().screenHeight());
    // The picture starts at y -20 over the view and slides 320 points to the right, off the
    // screen.
    maskImageView_ = plat::ImageView::create({0, -20, 320, height});
    maskImageView_->setImage(image);
    view()->addSubview(maskImageView_);
    std::weak_ptr<TKMyOrderViewController> weak = self();
    auto slid = maskImageView_;
    plat::ViewAnimation::animate(
        kSlideDuration, [slid, height] { slid->setFrame({320, -20, 320, height}); },
        [weak, slid](bool) {
            // The completion removes the slid picture and clears the shared one, but resets the
            // member only while it still points to this picture, so a newer mask from a later call
            // stays.
            slid->removeFromSuperview();
            TKGlobalSetting::sharedInstance()->setCurrentScreenImg(nullptr);
            if (auto s = weak.lock(); s && s->maskImageView_ == slid) s->maskImageView_.reset();
        });
}
