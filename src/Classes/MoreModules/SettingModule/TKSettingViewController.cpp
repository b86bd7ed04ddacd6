/*
 * The settings screen lists two sections from title vectors: addresses, binding and the sound
 * switch on top; guide, rating, feedback and about below. Selecting a row pushes a screen or opens
 * the store reviews, using TopRow and BottomRow indices that must match the title order. A single
 * switch is placed in the cell of the sound row and writes the isSoundOn default, while
 * showingStoredState_ keeps programmatic updates from being written back. Log-out asks for
 * confirmation through an alert; confirming clears the user info, posts a notification and reveals
 * the sidebar.
 */
#include "Classes/MoreModules/SettingModule/TKSettingViewController.h"

#include "Classes/MoreModules/SettingModule/CommonAddressMudule/TKCommonAddressViewController.h"
#include "Classes/MoreModules/SettingModule/TKAboutViewController.h"
#include "Classes/MoreModules/SettingModule/TKAdviceViewController.h"
#include "Classes/MoreModules/SettingModule/TKBindAccountViewController.h"
#include "Classes/MoreModules/SettingModule/TKUserRaidersViewController.h"
#include "Classes/TuKaKit/CommonView/StretchImage.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

namespace {

// These indices must follow the order of the titles set in viewDidLoad. Selection and the
// placement of the switch both depend on them.
enum TopRow { kRowCommonAddress = 0, kRowBind = 1, kRowSound = 2 };
enum BottomRow { kRowGuide = 0, kRowRate = 1, kRowAdvice = 2, kRowAbout = 3 };

// A missing key counts as on, so only a stored NO turns the sounds off.
bool storedSoundSwitchOn() {
    auto& defaults = plat::UserDefaults::standard();
    return !defaults.object(TKSettingViewController::kIsSoundOn) ||
           defaults.boolValue(TKSettingViewController::kIsSoundOn);
}

}  // namespace

std::shared_ptr<TKSettingViewController> TKSettingViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKSettingViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                       std::move(revealViewController));
    // Every instance gets setUp before it is returned.
    setUp(c);
    return c;
}

void TKSettingViewController::warmUp() {
    // Builds an instance with an empty title, no reveal block and no reveal controller, and hands
    // it to warmUpPage.
    warmUpPage(create("", {}, {}));
}

TKSettingViewController::~TKSettingViewController() {
    arrayTitlesSectionTop_.clear();
    arrayTitlesSectionBottom_.clear();
    soundSwitch_.reset();
}

// The result of this check chooses the header and footer heights, the footer size and the cell
// fonts.
bool TKSettingViewController::systemSevenOrLater() { return plat::Device::current().systemVersionNumber() >= 7.0; }

void TKSettingViewController::viewDidLoad() {
    TKMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    // The titles are filled only once, so a repeated viewDidLoad keeps the lists it already has.
    if (arrayTitlesSectionTop_.empty()) {
        arrayTitlesSectionTop_ = {"常用地址", "绑定账号", "音效开关"};
        arrayTitlesSectionBottom_ = {"乘客指南", "给途卡好评", "建议与反馈", "关于"};
    }
    // y = (43 − 32) / 2 = 5.5, which centers the 32-high switch in a 43-high row.
    soundSwitch_ = TKSwitch::create({230, (43 - 32) / 2.0f, 70, 32});
    std::weak_ptr<TKSettingViewController> weak =
        std::static_pointer_cast<TKSettingViewController>(shared_from_this());
    // The controller owns the switch, so a strong capture here would form a reference cycle.
    soundSwitch_->addAction(
        [weak](plat::Control&, const plat::Event*) {
            if (auto self = weak.lock()) self->switchChanged();
        },
        plat::control::ValueChanged);

    auto table = tableView();
    // Without a table, the screen gets neither the footer nor the log-out button.
    if (!table) return;
    const float width = view()->bounds().width();
    auto footer = plat::View::create({0, 0, width, systemSevenOrLater() ? 73.0f : 50.0f});
    // The 302×41 button is centered in the footer. With a width of 320 and a footer of 73, it sits
    // at x 9 and y 16.
    logOutButton_ = plat::Button::create(plat::ButtonType::Custom, {(width - 302) / 2, (footer->bounds().height() - 41) / 2, 302, 41});
    logOutButton_->setTitle("退出登录", plat::control::Normal);
    logOutButton_->setTitleColor(plat::Color::white(), plat::control::Normal);
    logOutButton_->setBackgroundImage(stretchableImageWithCenter(TKGlobal::imageNamed("common_button_normal")),
                                      plat::control::Normal);
    logOutButton_->setBackgroundImage(stretchableImageWithCenter(TKGlobal::imageNamed("common_button_press")),
                                      plat::control::Highlighted);
    logOutButton_->addAction(
        [weak](plat::Control& sender, const plat::Event*) {
            if (auto self = weak.lock()) self->logOutClicked(sender);
        },
        plat::control::TouchUpInside);
    footer->addSubview(logOutButton_);
    table->setTableFooterView(footer);
    // The background view is removed so that the table's own background color shows.
    table->setBackgroundView(nullptr);
    table->setBackgroundColor(plat::Color::rgb(0xEE, 0xF0, 0xF0));
}

void TKSettingViewController::viewWillAppear(bool animated) {
    TKMoreBaseViewController::viewWillAppear(animated);
    // The title is set again on every appearance.
    navigationItem().setTitle("设置");
}

int TKSettingViewController::tableViewNumberOfRowsInSection(plat::TableView&, int section) {
    if (section == 0) return static_cast<int>(arrayTitlesSectionTop_.size());
    if (section == 1) return static_cast<int>(arrayTitlesSectionBottom_.size());
    // Any section other than 0 or 1 has no rows.
    return 0;
}

std::optional<float> TKSettingViewController::tableViewHeightForHeader(plat::TableView&, int) {
    // The header is 18 high on system 7 or later and 0 before.
    return systemSevenOrLater() ? 18.0f : 0.0f;
}

std::optional<float> TKSettingViewController::tableViewHeightForFooter(plat::TableView&, int) {
    // The footer is 1 high on system 7 or later and 0 before.
    return systemSevenOrLater() ? 1.0f : 0.0f;
}

plat::TableViewCellPtr TKSettingViewController::tableViewCellForRow(plat::TableView&,
                                                                   const plat::IndexPath& indexPath) {
    // Each row gets a new Value1 cell with no selection highlight.
    auto cell = plat::TableViewCell::create(plat::TableViewCellStyle::Value1, "");
    cell->setSelectionStyle(plat::TableViewCellSelectionStyle::None);
    // Any section other than 0 takes the bottom titles.
    const auto& titles = indexPath.section == 0 ? arrayTitlesSectionTop_ : arrayTitlesSectionBottom_;
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->textLabel()->setText(row < titles.size() ? titles[row] : std::string());
    if (systemSevenOrLater()) {
        cell->textLabel()->setFont(plat::Font::system(16));
        cell->textLabel()->setTextColor(plat::Color::fromFloats(0.4f, 0.4f, 0.4f));
    } else {
        cell->textLabel()->setTextColor(plat::Color::gray());
    }
    // The sound row shows the stored value without animation, with the flag raised so that
    // switchChanged ignores the change. This row gets no arrow.
    if (indexPath.section == 0 && indexPath.row == kRowSound) {
        if (soundSwitch_) {
            showingStoredState_ = true;
            soundSwitch_->setOn(storedSoundSwitchOn(), false);
            showingStoredState_ = false;
            cell->contentView()->addSubview(soundSwitch_);
        }
        return cell;
    }
    auto arrow = plat::ImageView::create({0, 0, 8, 14});
    arrow->setImage(TKGlobal::imageNamed("img_history_right"));
    cell->setAccessoryView(arrow);
    return cell;
}

void TKSettingViewController::push(const std::shared_ptr<plat::ViewController>& screen) {
    // Without a navigation controller the screen is not shown.
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void TKSettingViewController::tableViewDidSelectRow(plat::TableView&, const plat::IndexPath& indexPath) {
    if (indexPath.section == 0) {
        switch (indexPath.row) {
            case kRowCommonAddress: push(TKCommonAddressViewController::create()); break;
            case kRowBind: push(TKBindAccountViewController::create()); break;
            // Selecting the sound row does nothing, because the switch handles that row itself.
            default: break;
        }
        return;
    }
    switch (indexPath.row) {
        case kRowGuide: push(TKUserRaidersViewController::create()); break;
        case kRowRate: showAppStoreReviews(); break;
        case kRowAdvice: push(TKAdviceViewController::create()); break;
        case kRowAbout: push(TKAboutViewController::create()); break;
        default: break;
    }
}

void TKSettingViewController::switchChanged() {
    // Changes made while the stored value is being shown, or with no switch present, are not
    // saved.
    if (showingStoredState_ || !soundSwitch_) return;
    const bool on = soundSwitch_->isOn();
    auto& defaults = plat::UserDefaults::standard();
    defaults.setBool(kIsSoundOn, on);
    // The default is written out immediately.
    defaults.synchronize();
    // Switching off stays silent.
    if (on) TKSoundHook::play("sfx_click");
}

void TKSettingViewController::showAppStoreReviews() { TKGlobal::showAppStoreReviews(); }

void TKSettingViewController::logOutClicked(plat::Control&) {
    TukAnalytics::event(std::string("k_logincount_from_settings"));
    TKSoundHook::play("sfx_click");
    auto self = std::static_pointer_cast<TKSettingViewController>(shared_from_this());
    // The escape index is set to 0, the cancel button, only when the alert was actually shown.
    if (TKAlertView::showWithTitle(std::string(), std::string("确定退出登录?"), std::weak_ptr<TKAlertViewDelegate>(self),
                                   std::string("取消"), std::string("确定")))
        TKAlertView::setEscapeIndex(0);
}

std::optional<bool> TKSettingViewController::alertViewClickedIndex(int index) {
    // Only index 1, the "确定" button, logs out. Any other index just closes the alert.
    if (index != 1) return true;
    TKGlobalSetting::sharedInstance()->deleteAllUserInfo();
    // Posted with false as its object.
    plat::NotificationCenter::defaultCenter().post("TK_kUnfinishTip", plat::Value(false));
    revealSidebar();
    return true;
}
