/*
 * Runs the account-binding screen. A plain two-row table replaces the base class's table, and each
 * row's button shows whether the social-share kit reports that platform as authorized. A press on
 * the button leads to unbind() for a bound platform and to bind() otherwise. Binding signs in,
 * asks for the social account on Sina only, and then asks for the friends; unbinding withdraws the
 * sign-in. Each answer posts a notification on success and, if the screen still exists, reaches
 * finished(), which reloads the table or shows the kit's error and hides the progress indicator.
 */
#include "Classes/MoreModules/SettingModule/TKBindAccountViewController.h"

#include "Classes/MoreModules/SettingModule/TKAccountBindCell.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationController.h"

namespace {

const plat::Color kBindOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);
const plat::Color kBindBackground = plat::Color::rgb(0xEE, 0xF0, 0xF0);

// Turns a platform number into the kit's name for it. A number the kit does not know gives an
// empty name instead of failing here.
std::string bindPlatformName(int number) { return plat::SocialShare::platformName(number).value_or(""); }

}  // namespace

TKBindAccountViewController::TKBindAccountViewController(Passkey p) : TKPushedMoreBaseViewController(p) {
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("绑定账号")));
    // Row 0 is Sina and row 1 is Tencent. tableViewCellForRow and bindClickWithIndexPath both
    // assume this order. The leading spaces indent the text inside the cell.
    titleArray_ = {"  新浪微博", "  腾讯微博"};
}

std::shared_ptr<TKBindAccountViewController> TKBindAccountViewController::create() {
    return std::make_shared<TKBindAccountViewController>(Passkey{});
}

void TKBindAccountViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    // The base's table is removed and a plain one without separators is built in its place.
    // bindTable() returns this new table.
    removeTableView();
    table_ = plat::TableView::create(view()->bounds(), plat::TableViewStyle::Plain);
    table_->setAutoresizingMask(plat::autoresizing::FlexibleWidth | plat::autoresizing::FlexibleHeight);
    table_->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    table_->setBackgroundColor(kBindBackground);
    view()->setBackgroundColor(kBindBackground);
    // shared_from_this needs the controller to be owned by a shared_ptr, which create() provides.
    // The table holds its data source and delegate only weakly, so it does not keep the controller
    // alive.
    auto self = std::static_pointer_cast<TKBindAccountViewController>(shared_from_this());
    table_->setDataSource(std::weak_ptr<plat::TableViewDataSource>(self));
    table_->setDelegate(std::weak_ptr<plat::TableViewDelegate>(self));
    view()->addSubview(table_);
}

bool TKBindAccountViewController::isBindSina() const {
    return plat::SocialShare::shared().isAuthorized(bindPlatformName(kPlatformSina));
}

bool TKBindAccountViewController::isBindTencent() const {
    return plat::SocialShare::shared().isAuthorized(bindPlatformName(kPlatformTencent));
}

// A bound platform gets gray images and the "已绑定" title in orange. An unbound one gets the common
// images and a white "绑定" title. The same button therefore starts both binding and unbinding.
void TKBindAccountViewController::buttonEnabledWithButton(plat::Button& button, bool isBind) {
    const char* normal = isBind ? "gray_button_normal" : "common_button_normal";
    const char* pressed = isBind ? "gray_button_press" : "common_button_press";
    button.setBackgroundImage(stretchableImageWithCenter(TKGlobal::imageNamed(normal)), plat::control::Normal);
    button.setBackgroundImage(stretchableImageWithCenter(TKGlobal::imageNamed(pressed)), plat::control::Highlighted);
    button.setTitle(isBind ? "已绑定" : "绑定", plat::control::Normal);
    button.setTitleColor(isBind ? kBindOrange : plat::Color::white(), plat::control::Normal);
}

plat::TableViewCellPtr TKBindAccountViewController::tableViewCellForRow(plat::TableView&,
                                                                       const plat::IndexPath& indexPath) {
    auto self = std::static_pointer_cast<TKBindAccountViewController>(shared_from_this());
    // Each row gets a new cell with no reuse identifier. The cell keeps its index path and a weak
    // delegate, so a press on its button comes back to bindClickWithIndexPath with that row.
    auto cell = TKAccountBindCell::create(plat::TableViewCellStyle::Default, "", indexPath,
                                          std::weak_ptr<TKAccountBindClickDelegate>(self));
    cell->setBackgroundColor(plat::Color::clear());
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row past the end of titleArray_ gets an empty title instead of reading out of range.
    cell->textLabel()->setText(row < titleArray_.size() ? titleArray_[row] : std::string());
    cell->textLabel()->setFont(plat::Font::boldSystem(16));
    cell->textLabel()->setTextColor(plat::Color::rgb(0x66, 0x66, 0x66));
    cell->textLabel()->setBackgroundColor(plat::Color::clear());
    // The bound state is asked of the kit each time a row is drawn, so the reloadData in
    // finished() shows the new state.
    if (indexPath.row == 0) buttonEnabledWithButton(*cell->bindButton(), isBindSina());
    if (indexPath.row == 1) buttonEnabledWithButton(*cell->bindButton(), isBindTencent());
    return cell;
}

void TKBindAccountViewController::tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    // Selecting a row only clears its highlight. Nothing is bound or unbound except through the
    // cell's button.
    table.deselectRow(indexPath, true);
}

void TKBindAccountViewController::bindClickWithIndexPath(const plat::IndexPath& indexPath) {
    // Called on every press, before any kit call is made.
    TKShareHelper::initUmengAppKey();
    // Row 0 maps to 11 and row 1 to 12. Any other row maps to 0, and that press is ignored.
    const int number = indexPath.row == 0 ? kPlatformSina : indexPath.row == 1 ? kPlatformTencent : 0;
    if (!number) return;
    const bool bound = number == kPlatformSina ? isBindSina() : isBindTencent();
    if (bound) unbind(number);
    else bind(number);
}

void TKBindAccountViewController::unbind(int number) {
    // The indicator appears before the request starts; finished() removes it.
    createProgressHUD("");
    std::weak_ptr<TKBindAccountViewController> weak =
        std::static_pointer_cast<TKBindAccountViewController>(shared_from_this());
    plat::SocialShare::shared().unbind(bindPlatformName(number), [weak, number](const plat::SocialResponse& r) {
        // The notification's object is the platform number. It is posted whether or not the screen
        // still exists.
        if (r.responseCode == plat::SocialShare::kSuccess)
            plat::NotificationCenter::defaultCenter().post(kUnBindSuccessNotification, plat::Value(number));
        // finished() runs only while the screen is alive; otherwise only the notification remains.
        if (auto self = weak.lock()) self->finished(r.responseCode);
    });
}

// No indicator is shown during sign-in. fetchFriends shows one once the sign-in has answered.
void TKBindAccountViewController::bind(int number) {
    std::weak_ptr<TKBindAccountViewController> weak =
        std::static_pointer_cast<TKBindAccountViewController>(shared_from_this());
    // Whatever the sign-in answers, the friends request tells whether the account is usable.
    plat::SocialShare::shared().login(
        bindPlatformName(number), navigationController(), [weak, number](const plat::SocialResponse&) {
            // Tencent goes straight to the friends request, while Sina first asks for the social
            // account. Both answers are ignored, and only the friends request decides success.
            if (number == kPlatformTencent) return fetchFriends(weak, number);
            plat::SocialShare::shared().requestSocialAccount(
                [weak, number](const plat::SocialResponse&) { fetchFriends(weak, number); });
        });
}

// This method is static and takes a weak pointer, so it can still run after the screen has been
// released.
void TKBindAccountViewController::fetchFriends(const std::weak_ptr<TKBindAccountViewController>& weak, int number) {
    // The indicator is created only if the screen still exists.
    if (auto self = weak.lock()) self->createProgressHUD("");
    // The binding is announced also when the screen has gone meanwhile.
    plat::SocialShare::shared().requestFriends(bindPlatformName(number), [weak, number](const plat::SocialResponse& r) {
        if (r.responseCode == plat::SocialShare::kSuccess)
            plat::NotificationCenter::defaultCenter().post(kBindSuccessNotification, plat::Value(number));
        if (auto self = weak.lock()) self->finished(r.responseCode);
    });
}

// On success the table is reloaded so the buttons show the new state; otherwise an alert shows.
// The indicator is hidden in both cases.
void TKBindAccountViewController::finished(int code) {
    if (code == plat::SocialShare::kSuccess) table_->reloadData();
    else showErrorCode(code);
    removeProgressHUD();
}

void TKBindAccountViewController::showErrorCode(int code) {
    // Shows an alert with an empty title, the kit's message for the code, a single confirm button
    // and no delegate.
    TKAlertView::showWithTitle(std::string(), TKSNSHelper::shareErrorMsgForErrorCode(code), {}, std::string("确定"),
                               std::nullopt);
}
