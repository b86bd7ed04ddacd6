/*
 * The side menu of a GHRevealViewController. Each row index selects the matching entry of
 * controllers_ as the reveal's content, and cellInfos_ supplies the row's text and icon. The
 * section header shows the phone number and the footer shows an activity banner fetched from the
 * server. It also acts as delegate for local reminders, the content screens, the request and the
 * banner. Those callbacks switch the content, close the sidebar or cover the menu with a
 * screenshot and a mask while the sidebar slides.
 */
#include "app/TKMenuViewController.h"


#include "Classes/Model/RequestModel/TKActivityInfoModel.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "Classes/MoreModules/TKMyOrderViewController.h"
#include "Classes/TuKaKit/CommonView/TKNavViewController.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TKBase/TKWarmUp.h"
#include "app/GHRevealViewController.h"
#include "app/TKMenuCell.h"
#include "app/TKRootViewController.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakCall.h"
#include "platform/sdk/ImageDownloader.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace {

// Same grey as the menu cells' text.
const plat::Color kPhoneColor = plat::Color::rgb(166, 166, 166);

// Server addresses arrive over plain HTTP: only web links are followed.
bool isWebAddress(const std::optional<std::string>& url) {
    return url && (url->rfind("http://", 0) == 0 || url->rfind("https://", 0) == 0);
}

}  // namespace

// headers_ has one entry per section, and every section shows all of cellInfos_. controllers_ is
// indexed by row.
TKMenuViewController::TKMenuViewController(Passkey, std::weak_ptr<GHRevealViewController> reveal,
                                           std::vector<std::optional<std::string>> headers,
                                           std::vector<std::shared_ptr<plat::ViewController>> controllers,
                                           std::vector<CellInfo> cellInfos)
    : reveal_(std::move(reveal)),
      headers_(std::move(headers)),
      controllers_(std::move(controllers)),
      cellInfos_(std::move(cellInfos)) {}

// Cancels the delayed performs registered with this as owner (the activity fetch and delayed
// reminders), so none of them runs after destruction.
TKMenuViewController::~TKMenuViewController() { plat::RunLoop::main().cancelAll(this); }

std::shared_ptr<TKMenuViewController> TKMenuViewController::create(
    const std::shared_ptr<GHRevealViewController>& reveal, const plat::ViewPtr& /*searchBar*/,
    std::vector<std::optional<std::string>> headers, std::vector<std::shared_ptr<plat::ViewController>> controllers,
    std::vector<CellInfo> cellInfos) {
    // Registers as the local notifier's delegate, installs itself as the sidebar and shows the
    // first controller as content, so home is on screen before the menu's view loads.
    auto menu = std::make_shared<TKMenuViewController>(Passkey{}, reveal, std::move(headers), std::move(controllers),
                                                       std::move(cellInfos));
    TKLocalNotifier::sharedInstance()->setDelegate(menu);
    if (reveal) {
        reveal->setSidebarViewController(menu);
        if (!menu->controllers_.empty()) reveal->setContentViewController(menu->controllers_.front());
    }
    return menu;
}

// Works only once the controller is owned by a shared_ptr, which create guarantees.
std::shared_ptr<TKMenuViewController> TKMenuViewController::self() {
    return std::static_pointer_cast<TKMenuViewController>(shared_from_this());
}

// True for a 640 × 1136 pixel screen, for example 320 × 568 points at scale 2.
bool TKMenuViewController::isTallScreen() {
    auto& d = plat::Device::current();
    return d.screenWidth() * d.scale() == 640 && d.screenHeight() * d.scale() == 1136;
}

// On system 7 and later, a black 20-pt strip sits under the status bar. The table starts at y 35
// and the logo sits 64 pt above the screen's bottom. The phone label and the to-do tip are created
// here but placed later, in the header and in row 1's cell.
void TKMenuViewController::viewDidLoad() {
    auto& device = plat::Device::current();
    auto v = view();
    float height = v->bounds().height();
    v->setFrame({0, 0, kWidth, height});
    v->setAutoresizingMask(plat::autoresizing::FlexibleHeight);
    v->setBackgroundColor(plat::Color::rgb(67, 69, 71));
    if (device.systemVersionNumber() >= 7.0) {
        auto strip = plat::View::create({0, 0, 320, 20});
        strip->setBackgroundColor(plat::Color::black());
        v->addSubview(strip);
    }
    menuTableView_ = plat::TableView::create({0, 35, kWidth, height - 35}, plat::TableViewStyle::Plain);
    menuTableView_->setBackgroundColor(plat::Color::clear());
    menuTableView_->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    menuTableView_->setAutoresizingMask(plat::autoresizing::FlexibleHeight);
    menuTableView_->setDataSource(self());
    menuTableView_->setDelegate(self());
    v->addSubview(menuTableView_);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true);

    auto logo = plat::ImageView::create({84, static_cast<float>(device.screenHeight()) - 64, 109, 25});
    logo->setImage(plat::Image::named("menu_logo"));
    v->addSubview(logo);

    lbPhone_ = plat::Label::create({37, 6, 115, 20});
    imgTodo_ = plat::ImageView::create({114, 8, 15, 12});
    imgTodo_->setImage(plat::Image::named("img_todo_tip"));
    imgTodo_->setTag(kTodoTag);

    std::weak_ptr<TKMenuViewController> weak = self();
    auto& center = plat::NotificationCenter::defaultCenter();
    // Observers go through weakCall, so a notification after the controller is gone does nothing
    // and does not keep it alive.
    observers_.push_back(center.addObserver(
        "ID_kChangeUserLogin", plat::weakCall(weak, [](auto& s, const plat::Notification&) { s.changeUserPhone(); })));
    observers_.push_back(center.addObserver(
        "TK_kUnfinishTip",
        plat::weakCall(weak, [](auto& s, const plat::Notification& n) { s.unFinishOrder(n.object); })));
    // Registered with this as owner, so the destructor cancels it if it has not yet fired.
    plat::RunLoop::main().performAfter(3.0, plat::weakCall(weak, [](auto& s) { s.getActivityInfo(); }), this,
                                       "getActivityInfo");
}

// Selecting row 0 on the first appearance also makes controllers_[0] the content again and turns
// on its offline processing.
void TKMenuViewController::viewWillAppear(bool) {
    view()->setFrame({0, 0, kWidth, view()->bounds().height()});
    if (!firstShowRoot_) {
        firstShowRoot_ = true;
        selectRowAtIndexPath({0, 0}, false, plat::TableViewScrollPosition::Top);
    }
}

// Removes the mask left by moreBaseViewControllerAddImageView.
void TKMenuViewController::viewDidAppear(bool) { removeMaskView(); }

void TKMenuViewController::warmUp() {
    // A view not loaded yet is left so: loading it starts the menu's own requests.
    if (isViewLoaded()) TKWarmUp::draw(*view());
}

// ---- Table ----

int TKMenuViewController::numberOfSectionsInTableView(plat::TableView&) { return static_cast<int>(headers_.size()); }

// Every section has the same rows.
int TKMenuViewController::tableViewNumberOfRowsInSection(plat::TableView&, int) {
    return static_cast<int>(cellInfos_.size());
}

std::optional<float> TKMenuViewController::tableViewHeightForRow(plat::TableView&, const plat::IndexPath& indexPath) {
    // Row 0 takes no space, so home is reached by selecting row 0 in code rather than by tapping
    // it.
    return indexPath.row == 0 ? 0.0f : 45.0f;
}

std::optional<float> TKMenuViewController::tableViewHeightForHeader(plat::TableView&, int section) {
    // Sections whose header is null get no header. The 20-pt difference matches the status bar
    // strip on system 7 and later.
    if (section < 0 || section >= static_cast<int>(headers_.size()) || !headers_[section]) return 0.0f;
    return plat::Device::current().systemVersionNumber() >= 7.0 ? 87.0f : 67.0f;
}

std::optional<float> TKMenuViewController::tableViewHeightForFooter(plat::TableView&, int) {
    return isTallScreen() ? 300.0f : 225.0f;
}

// A new header is built on each call, but there is only one phone label, so adding it moves it
// into the newest bar. Its text is refreshed from the current phone number.
plat::ViewPtr TKMenuViewController::tableViewViewForHeader(plat::TableView&, int) {
    auto header = plat::View::create({0, 0, 320, 80});
    header->setBackgroundColor(plat::Color::clear());
    float y = plat::Device::current().systemVersionNumber() >= 7.0 ? 20 : 0;
    auto bar = plat::ImageView::create({58, y, 160, 32});
    bar->setImage(plat::Image::named("menu_info_bar"));
    auto icon = plat::ImageView::create({20, 9, 12, 15});
    icon->setImage(plat::Image::named("menu_header"));
    bar->addSubview(icon);
    lbPhone_->setText(TKGlobalSetting::sharedInstance()->phoneNumber());
    lbPhone_->setTextColor(kPhoneColor);
    lbPhone_->setBackgroundColor(plat::Color::clear());
    bar->addSubview(lbPhone_);
    header->addSubview(bar);
    return header;
}

plat::ViewPtr TKMenuViewController::tableViewViewForFooter(plat::TableView&, int) { return footerView(); }

// Reused cells keep their subviews, so the previous row icon is removed by its tag before a new
// one is added. The last row gets a bottom divider at y 43. A y above 0 tells it apart from the
// top divider at 0, and this keeps it from being added twice.
plat::TableViewCellPtr TKMenuViewController::tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell) cell = TKMenuCell::create(kCellIdentifier);
    auto content = cell->contentView();
    if (auto old = content->viewWithTag(kRowImageTag)) old->removeFromSuperview();
    if (indexPath.row == static_cast<int>(cellInfos_.size()) - 1) {
        bool hasBottom = false;
        for (auto& s : content->subviews())
            if (s->tag() == TKMenuCell::kDividerTag && s->frame().y() > 0) hasBottom = true;
        if (!hasBottom) content->addSubview(TKMenuCell::makeDivider(43));
    }
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(cellInfos_.size())) {
        const CellInfo& info = cellInfos_[indexPath.row];
        cell->textLabel()->setText(info.cellText);
        // Row 1's icon is 13 pt wide; the others are 15.
        auto image = plat::ImageView::create({25, 15, indexPath.row == 1 ? 13.0f : 15.0f, 15});
        image->setImage(info.cellImage);
        image->setTag(kRowImageTag);
        content->addSubview(image);
    }
    return cell;
}

void TKMenuViewController::tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // Rows without a controller still close the menu.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(controllers_.size())) selectIndexRow(indexPath.row);
    closeMenu();
}

// ---- Content ----

void TKMenuViewController::closeMenu() {
    // false hides the sidebar.
    if (auto r = reveal()) r->toggleSidebar(false, GHRevealViewController::kDefaultDuration);
}

// Only a navigation controller whose first screen is a More base screen or the root screen is
// affected; any other controller is left unchanged.
void TKMenuViewController::setShouldProcessOffline(const std::shared_ptr<plat::ViewController>& controller, bool value) {
    auto nav = std::dynamic_pointer_cast<plat::NavigationController>(controller);
    if (!nav || nav->viewControllers().empty()) return;
    auto first = nav->viewControllers().front();
    if (auto more = std::dynamic_pointer_cast<TKMoreBaseViewController>(first)) more->setShouldProcessOffline(value);
    else if (auto root = std::dynamic_pointer_cast<TKRootViewController>(first)) root->setShouldProcessOffline(value);
}

// Null unless the current content is a TKNavViewController with at least one screen.
std::shared_ptr<plat::ViewController> TKMenuViewController::contentRoot() const {
    auto r = reveal();
    auto nav = r ? std::dynamic_pointer_cast<TKNavViewController>(r->contentViewController()) : nullptr;
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return nav->viewControllers().front();
}

// The old content's offline processing is turned off before the new one's is turned on. Selecting
// the current row therefore still leaves it on.
void TKMenuViewController::selectIndexRow(int index) {
    auto r = reveal();
    if (!r || index < 0 || index >= static_cast<int>(controllers_.size())) return;
    setShouldProcessOffline(r->contentViewController(), false);
    setShouldProcessOffline(controllers_[index], true);
    r->setContentViewController(controllers_[index]);
}

void TKMenuViewController::selectRowAtIndexPath(const plat::IndexPath& indexPath, bool animated,
                                                plat::TableViewScrollPosition position) {
    if (menuTableView_) {
        menuTableView_->selectRow(indexPath, animated, position);
        if (position == plat::TableViewScrollPosition::None) menuTableView_->scrollToRow(indexPath, position, animated);
    }
    // The content switches even before the table exists.
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(controllers_.size())) selectIndexRow(indexPath.row);
}

// ---- Local notifications ----

void TKMenuViewController::localNotifierInfo(const plat::Value& userInfo, bool delay) {
    // Delayed reminders retry after 1 s and never offer "查看". The perform is owned by this, so the
    // destructor cancels it.
    if (delay) {
        std::weak_ptr<TKMenuViewController> weak = self();
        plat::RunLoop::main().performAfter(1.0, plat::weakCall(weak, [userInfo](auto& s) { s.delayProcess(userInfo); }),
                                           this);
        return;
    }
    // "查看" would make the reminded reservation the current order: offered only while none is.
    bool showView = !orderUnderWay();
    TKLocalNotifier::sharedInstance()->localNotifierInfo(userInfo, showView, self());
}

void TKMenuViewController::delayProcess(const plat::Value& userInfo) {
    TKLocalNotifier::sharedInstance()->localNotifierInfo(userInfo, false, self());
}

void TKMenuViewController::localNotifierShowWaitOrderOnBoard(TKLocalNotifier&, std::int32_t tag) {
    gotoOrderWaitOnboard(tag);
}

// An order counts as under way when the ordering flag is set or when home's navigation bar shows a
// screen above its root.
bool TKMenuViewController::orderUnderWay() const {
    if (TKGlobalSetting::sharedInstance()->isOrdering()) return true;
    auto nav = controllers_.empty() ? nullptr : std::dynamic_pointer_cast<plat::NavigationController>(controllers_.front());
    auto home = nav && !nav->viewControllers().empty()
                    ? std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front())
                    : nullptr;
    auto stack = home ? home->navigationBarTK() : nullptr;
    return stack && !stack->isRootViewController();
}

// Whether or not the reminder's order is taken, the menu returns to home and closes.
void TKMenuViewController::gotoOrderWaitOnboard(std::int32_t tag) {
    // One order at a time: a reminder of another order never takes the place of the one under
    // way, its driver or its requests (an alert answered late, a boarding reminder meanwhile).
    if (!orderUnderWay()) TKLocalNotifier::sharedInstance()->setOrderProperty(tag);
    selectRowAtIndexPath({0, 0}, false, plat::TableViewScrollPosition::Top);
    closeMenu();
}

void TKMenuViewController::alertViewDidDismiss(plat::AlertView& alert, int index) {
    // Button 0 opens the reminded order, whose tag the alert carries.
    if (index == 0) gotoOrderWaitOnboard(alert.tag());
}

// ---- Content screens ----

void TKMenuViewController::moreBaseViewControllerBackClicked(TKMoreBaseViewController& sender) {
    // Leaving the orders screen also posts kBackToRoot. Then home becomes the content, the menu
    // closes and home's current screen is popped.
    if (dynamic_cast<TKMyOrderViewController*>(&sender)) plat::NotificationCenter::defaultCenter().post("kBackToRoot");
    selectIndexRow(0);
    closeMenu();
    if (auto root = std::dynamic_pointer_cast<TKRootViewController>(contentRoot())) root->popCurrentScreen();
}

// Covers the menu with the stored screenshot of the current screen. It is made once: below system
// 7 it starts 20 pt higher and is 20 pt taller to cover the status bar. Home becomes the content
// and a mask is added while the sidebar slides 320 pt. The completion then drops the screenshot,
// the stored screen image and the mask.
void TKMenuViewController::moreBaseViewControllerAddImageView(TKMoreBaseViewController&) {
    auto v = view();
    if (!maskImageView_) {
        plat::Rect b = v->bounds();
        float y = plat::Device::current().systemVersionNumber() < 7.0 ? -20.0f : b.y();
        maskImageView_ = plat::ImageView::create({b.x(), y, 320, b.height() + 20});
        maskImageView_->setImage(TKGlobalSetting::sharedInstance()->currentScreenImg());
        v->setClipsToBounds(true);
    }
    if (!maskImageView_->superview()) v->addSubview(maskImageView_);
    selectIndexRow(0);
    addMaskView();
    auto r = reveal();
    if (!r) return;
    std::weak_ptr<TKMenuViewController> weak = self();
    r->toggleSidebar320(false, GHRevealViewController::kDefaultDuration, [weak](bool) {
        auto s = weak.lock();
        if (!s) return;
        if (s->maskImageView_) s->maskImageView_->removeFromSuperview();
        s->maskImageView_ = nullptr;
        TKGlobalSetting::sharedInstance()->setCurrentScreenImg(nullptr);
        s->removeMaskView();
    });
}

void TKMenuViewController::moreBaseViewControllerRemoveImageView(TKMoreBaseViewController&) {
    if (maskImageView_) maskImageView_->removeFromSuperview();
    maskImageView_ = nullptr;
}

// Switches to home and presents the login screen on its root.
void TKMenuViewController::moreBaseViewControllerEnterRootViewController(TKMoreBaseViewController&) {
    selectIndexRow(0);
    closeMenu();
    if (auto root = std::dynamic_pointer_cast<TKRootViewController>(contentRoot())) root->presentLoginViewController();
}

// Row 1 becomes the content, and the orders screen pops its current screen.
void TKMenuViewController::rootViewControllerSwitchMyOrder(TKRootViewController&) {
    selectIndexRow(1);
    closeMenu();
    if (auto orders = std::dynamic_pointer_cast<TKMyOrderViewController>(contentRoot())) orders->popCurrentScreen();
}

// ---- Activity banner ----

void TKMenuViewController::getActivityInfo() {
    // Only the first call creates the request object. The request is sent only when logged in, and
    // changeUserPhone later repeats it through the same object.
    if (apiAccess_) return;
    apiAccess_ = std::make_shared<TKApiAccess>(self());
    if (TKGlobalSetting::sharedInstance()->hasLogin()) apiAccess_->getActivityInfo();
}

plat::ViewPtr TKMenuViewController::footerView() {
    // Built once and hidden until an activity arrives. The banner sits at y 150 on tall screens
    // and at y 80 otherwise.
    if (footerView_) return footerView_;
    footerView_ = plat::View::create({0, 0, static_cast<float>(plat::Device::current().screenWidth()), 200});
    footerView_->setBackgroundColor(plat::Color::clear());
    footerView_->setHidden(true);
    banner_ = TKTapImageView::create({16, isTallScreen() ? 150.0f : 80.0f, 240, 65});
    banner_->layer().setCornerRadius(3);
    banner_->setClipsToBounds(true);
    banner_->setDelegate(self());
    footerView_->addSubview(banner_);
    return footerView_;
}

void TKMenuViewController::tkApiAccessActivityInfoModel(TKApiAccess&, Ptr<TKActivityInfoModel> model) {
    // Accepted only with code 1 and a non-empty web picture address. The footer is then shown and
    // the picture is loaded into the banner, with "menu_default_activity" as the placeholder.
    if (!model || model->code() != 1 || !model->pic_url() || model->pic_url()->empty()) return;
    // The picture address comes over plain HTTP: anything but a web address is refused.
    if (!isWebAddress(model->pic_url())) return;
    activityInfoModel_ = model;
    footerView()->setHidden(false);
    plat::ImageDownloader::shared().setImageWithURL(banner_, *model->pic_url(), "menu_default_activity");
}

void TKMenuViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error,
                                                            int type) {
    OVConsoleLog("activity info failed: type {}, {}", type, error ? error->message : "no error");
}

// Opens the activity's redirect page, wrapped in a navigation controller, as the new content. The
// old content stops processing offline first. The page's action toggles the sidebar through a weak
// reference to the reveal.
void TKMenuViewController::tkImageViewTapAction() {
    auto r = reveal();
    if (!r || !activityInfoModel_) return;
    // The link comes over plain HTTP: only a web page is opened.
    if (!isWebAddress(activityInfoModel_->redirect())) return;
    setShouldProcessOffline(r->contentViewController(), false);
    std::weak_ptr<GHRevealViewController> weakReveal = r;
    auto page = TKActionViewController::create(
        "",
        [weakReveal] {
            if (auto rv = weakReveal.lock())
                rv->toggleSidebar(!rv->isSidebarShowing(), GHRevealViewController::kDefaultDuration);
        },
        r);
    page->setContentUrlString(activityInfoModel_->redirect());
    page->setDelegate(self());
    page->setNavTitle(activityInfoModel_->activity_title());
    auto wrapper = TKNavViewController::create(page);
    page->setShouldProcessOffline(true);
    r->setContentViewController(wrapper);
    closeMenu();
}

// ---- Observers ----

void TKMenuViewController::changeUserPhone() {
    auto phone = TKGlobalSetting::sharedInstance()->phoneNumber();
    // Counted in characters as every text length of the client, not in bytes.
    if (!phone || plat::utf16Length(*phone) <= 9) {
        auto& defaults = plat::UserDefaults::standard();
        defaults.remove("token");
        defaults.remove("phoneNumber");
        defaults.synchronize();
    }
    if (lbPhone_) lbPhone_->setText(phone);
    // Fetches the activity again for the new user, but only once the first fetch has created the
    // request object.
    if (apiAccess_) apiAccess_->getActivityInfo();
}

void TKMenuViewController::unFinishOrder(const plat::Value& object) {
    // Accepts a boolean or any non-zero number as true. False removes the tip. True adds it to row
    // 1's cell once, if the table returns that cell.
    bool yes = object.is_boolean() ? object.get<bool>() : (object.is_number() && object.get<double>() != 0);
    if (!yes) {
        if (imgTodo_) imgTodo_->removeFromSuperview();
        return;
    }
    if (!menuTableView_ || !imgTodo_) return;
    auto cell = menuTableView_->cellForRow({0, 1});
    if (!cell || cell->viewWithTag(kTodoTag)) return;
    cell->addSubview(imgTodo_);
}

void TKMenuViewController::addMaskView() {
    // Made once and almost invisible (alpha 0.01), it is re-added over the menu whenever it has
    // been removed.
    if (!maskView_) {
        maskView_ = plat::View::create(view()->bounds());
        maskView_->setBackgroundColor(plat::Color::black().withAlpha(0.01f));
    }
    if (!maskView_->superview()) view()->addSubview(maskView_);
}

void TKMenuViewController::removeMaskView() {
    if (maskView_ && maskView_->superview()) maskView_->removeFromSuperview();
}
