/*
 * Builds the about screen: a header with the logo and the bundle's short version sits above three
 * rows. The first row pushes the terms screen, the second presents the launch guide full screen,
 * and the third pushes the contact screen. While the guide shows, it is held in lavc_. An observer
 * registered in viewDidLoad calls dismissvc, which dismisses the guide, drops the reference and
 * clears the image cache's memory. The destructor drops that observer token and unhooks the table
 * before the guide reference goes.
 */
#include "Classes/MoreModules/SettingModule/TKAboutViewController.h"

#include "Classes/MoreModules/SettingModule/TKContactUsViewController.h"
#include "Classes/MoreModules/SettingModule/TKServerTermViewController.h"
#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// The row index picks the title, so the order here is the row order and the count matches the
// three rows reported.
const char* const kAboutTitles[] = {"服务条款", "版本介绍", "联系我们"};

}  // namespace

std::shared_ptr<TKAboutViewController> TKAboutViewController::create() {
    return std::make_shared<TKAboutViewController>(Passkey{});
}

TKAboutViewController::~TKAboutViewController() {
    // The observer token goes first, then the table loses its links back to this object, which is
    // being destroyed.
    guideObserver_.reset();
    if (auto table = tableView()) {
        table->setDataSource({});
        table->setDelegate({});
    }
    lavc_.reset();
}

void TKAboutViewController::viewDidLoad() {
    TKPushedMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("关于")));
    view()->setBackgroundColor(plat::Color::rgb(0xEE, 0xF0, 0xF0));

    auto header = plat::View::create({0, 0, 320, 158});
    // The header is a fixed 320 wide, so the 80-wide logo starts at (320 - 80) / 2 = 120 to sit
    // centred.
    auto logo = plat::ImageView::create({(320 - 80) / 2.0f, 22, 80, 80});
    logo->setImage(TKGlobal::imageNamed("tuka_about"));
    header->addSubview(logo);
    // Placed 12 below the logo's bottom edge: 22 + 80 = 102, so the label starts at y 114 inside
    // the 158-high header.
    auto version = plat::Label::create({0, logo->frame().maxY() + 12, 320, 20});
    version->setText("途卡打车 " + plat::Bundle::main().shortVersion());
    version->setTextAlignment(plat::TextAlignment::Center);
    version->setTextColor(plat::Color::rgb(0xFF, 0x7F, 0x01));
    version->setFont(plat::Font::system(16));
    version->setBackgroundColor(plat::Color::clear());
    header->addSubview(version);
    if (auto table = tableView()) table->setTableHeaderView(header);

    // A weak capture keeps the notification block from holding the controller alive; once it is
    // gone the block does nothing.
    std::weak_ptr<TKAboutViewController> weak = std::static_pointer_cast<TKAboutViewController>(shared_from_this());
    guideObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        kTkmmvcNotification, [weak](const plat::Notification& n) {
            if (auto self = weak.lock()) self->dismissvc(n);
        });
}

plat::TableViewCellPtr TKAboutViewController::tableViewCellForRow(plat::TableView&, const plat::IndexPath& indexPath) {
    auto cell = plat::TableViewCell::create(plat::TableViewCellStyle::Default, "");
    // Rows outside 0..2 keep an empty title instead of reading past the array.
    if (indexPath.row >= 0 && indexPath.row < 3) cell->textLabel()->setText(std::string(kAboutTitles[indexPath.row]));
    cell->textLabel()->setFont(plat::Font::system(16));
    cell->textLabel()->setTextColor(plat::Color::fromFloats(0.4f, 0.4f, 0.4f));
    auto arrow = plat::ImageView::create({0, 0, 8, 14});
    arrow->setImage(TKGlobal::imageNamed("img_history_right"));
    cell->setAccessoryView(arrow);
    return cell;
}

void TKAboutViewController::tableViewDidSelectRow(plat::TableView& table, const plat::IndexPath& indexPath) {
    TKSoundHook::play("sfx_click");
    auto nav = navigationController();
    switch (indexPath.row) {
        case 0:
            if (nav) nav->pushViewController(TKServerTermViewController::create(), true);
            break;
        case 1: {
            // While a guide is still held, a second tap does nothing, so at most one guide is
            // presented at a time.
            if (lavc_) break;
            auto guide = DLLaunchViewController::create(plat::TableViewStyle::Plain);
            guide->setModalTransitionStyle(plat::ModalTransitionStyle::CrossDissolve);
            guide->setModalPresentationStyle(plat::ModalPresentationStyle::FullScreen);
            presentViewController(guide, true);
            lavc_ = guide;
            break;
        }
        case 2:
            if (nav) nav->pushViewController(TKContactUsViewController::create(), true);
            break;
        default: break;
    }
    // Every row, including unknown ones, is deselected after the tap.
    table.deselectRow(indexPath, true);
}

void TKAboutViewController::dismissvc(const plat::Notification&) {
    // Without a guide there is nothing to close, so a repeated notification does no harm.
    if (!lavc_) return;
    lavc_->dismissViewController(true);
    lavc_.reset();
    // The cache's memory is cleared only after the guide is gone and only when a shared cache
    // exists.
    if (auto cache = DLImageCacheMgr::sharedInst()) cache->clearMem();
}
