/*
 * Builds the tell-friends screen: a strip of four tab buttons above a content area that shows one
 * tab view at a time, plus a right bar button that starts an invitation. chooseTab builds each tab
 * view the first time it is needed, keeps it in a per-tab member, and holds the one on screen only
 * weakly in contentView_. Tab views call back into doLoad*ContactsData, which places a list table
 * below the strip and tracks it in listTable_. An address-book invitation goes through apiAccess_,
 * and the contacts and list stay in inviting_ and invitingList_ until the delegate answer arrives;
 * a microblog invitation goes through a notification to a compose screen. Every observer and
 * button action captures the controller only weakly.
 */
#include "Classes/MoreModules/ShareToFriendModule/TKShareToFriendViewController.h"

#include <utility>

#include "Classes/MoreModules/ShareToFriendModule/TKContactDataManager.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSContactView.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSHelper.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSSinaView.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSTxView.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSWxView.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareHelper.h"
#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/CommonView/TKAlertView.h"
#include "Classes/TuKaKit/CommonView/TKCommonView.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/GCD.h"
#include "orvan-framework/Library/OVCoreDataManager.h"
#include "orvan-framework/Library/OVMemCache.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"

namespace {

// Used for both the normal and highlighted title, so a press changes only the button's background
// image.
const plat::Color kInviteOrange = plat::Color::rgb(0xFF, 0x7F, 0x01);

}  // namespace

TKShareToFriendViewController::~TKShareToFriendViewController() { observers_.clear(); }

// The controller is owned by a shared_ptr from the moment it is made, which the many
// shared_from_this calls in this file require.
std::shared_ptr<TKShareToFriendViewController> TKShareToFriendViewController::create(
    std::string title, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> revealViewController) {
    auto c = std::make_shared<TKShareToFriendViewController>(Passkey{}, std::move(title), std::move(revealBlock),
                                                             std::move(revealViewController));
    setUp(c);
    return c;
}

void TKShareToFriendViewController::viewDidLoad() {
    TKMoreBaseViewController::viewDidLoad();
    // Below the bar, not under it.
    setEdgesForExtendedLayout(plat::rect_edge::None);
    auto self = std::static_pointer_cast<TKShareToFriendViewController>(shared_from_this());
    std::weak_ptr<TKShareToFriendViewController> weak = self;
    // The API object gets this controller as its delegate through a weak_ptr, so it holds it only
    // weakly.
    apiAccess_ = std::make_shared<TKApiAccess>(std::weak_ptr<TKApiAccessDelegate>(self));
    OVCoreDataManager::sharedInstance()->setModelName("TukaDB");
    TKShareHelper::initUmengAppKey();

    snsContent_ = plat::View::create({0, 0, 320, 65});
    // Each entry names the member to fill, its two images and its handler. The position of an
    // entry must match the SnsType value, because chooseTab indexes its button and view arrays by
    // that value.
    struct Tab {
        std::shared_ptr<plat::Button>* slot;
        const char* image;
        const char* selected;
        void (TKShareToFriendViewController::*action)(plat::Control&);
    };
    const Tab tabs[] = {
        {&btnAddress_, "address.png", "address_selected.png", &TKShareToFriendViewController::doAddressBook},
        {&btnSina_, "sina.png", "sina_selected.png", &TKShareToFriendViewController::doSina},
        {&btnTecent_, "tx.png", "tx_selected.png", &TKShareToFriendViewController::doTX},
        {&btnWx_, "wx.png", "wx_selected.png", &TKShareToFriendViewController::doWx},
    };
    // Each button is 80 wide, so the four tabs fill 320: Sina starts at x 80 and the chat app at
    // 240.
    float x = 0;
    for (const Tab& tab : tabs) {
        auto b = TKGlobal::createBtnfromFrame({x, 0, 80, 65}, TKGlobal::imageNamed(tab.image), nullptr);
        b->setBackgroundImage(TKGlobal::imageNamed(tab.selected), plat::control::Selected);
        b->setAdjustsImageWhenHighlighted(false);
        b->addAction(
            [weak, action = tab.action](plat::Control& sender, const plat::Event*) {
                // The handler is called through a member pointer, and only while the controller is
                // still alive.
                if (auto s = weak.lock()) ((*s).*action)(sender);
            },
            plat::control::TouchUpInside);
        snsContent_->addSubview(b);
        *tab.slot = b;
        x += 80;
    }
    // This is the bottom point of the 65-high strip. Tab views start at y 64 and are inserted
    // below the strip, so this line stays drawn over their top row.
    auto line = plat::View::create({0, 64, 320, 1});
    line->setBackgroundColor(plat::Color::rgb(222, 223, 224));
    snsContent_->addSubview(line);
    view()->addSubview(snsContent_);

    // This becomes the bar's right button; chooseTab hides it on the chat-app tab.
    button_ = plat::Button::create(plat::ButtonType::Custom, {260, 0, 60, 44});
    button_->setTitle("邀请", plat::control::Normal);
    button_->titleLabel()->setFont(plat::Font::system(14));
    button_->setTitleShadowColor(plat::Color::white().withAlpha(0.5f), plat::control::Normal);
    button_->titleLabel()->setShadowOffset({1, 1});
    button_->setTitleColor(kInviteOrange, plat::control::Normal);
    button_->setTitleColor(kInviteOrange, plat::control::Highlighted);
    button_->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_normal"), plat::control::Normal);
    button_->setBackgroundImage(TKGlobal::imageNamed("tab_button_right_press"), plat::control::Highlighted);
    button_->addAction(
        [weak](plat::Control& sender, const plat::Event*) {
            if (auto s = weak.lock()) s->inviteClick(sender);
        },
        plat::control::TouchUpInside);
    setRightBarButton(button_);

    auto& center = plat::NotificationCenter::defaultCenter();
    // inviteClick posts this same message, so a microblog invitation reaches msgReadyToSendFriends
    // through the notification center.
    observers_.push_back(center.addObserver(kMsgReadyToSendFriends, [weak](const plat::Notification& n) {
        if (auto s = weak.lock()) s->msgReadyToSendFriends(n);
    }));
    observers_.push_back(center.addObserver(kOVMemoryWarningNotification, [weak](const plat::Notification&) {
        if (auto s = weak.lock()) s->didReceiveMemoryWarning();
    }));
    // Binding and unbinding are handled the same way: the current tab reloads when it belongs to
    // that platform.
    for (const char* name : {kBindSuccessNotification,
                             kUnBindSuccessNotification})
        observers_.push_back(center.addObserver(name, [weak](const plat::Notification& n) {
            if (auto s = weak.lock()) s->bindingChanged(n);
        }));
}

void TKShareToFriendViewController::viewWillAppear(bool animated) {
    TKMoreBaseViewController::viewWillAppear(animated);
    navigationItem().setTitleView(TKCommonView::createTitleLabel(std::string("告诉好友")));
}

// On the first appearance socialSnsType_ is still kAddressBook, so this is where the first tab is
// built and loaded.
void TKShareToFriendViewController::viewDidAppear(bool animated) {
    TKMoreBaseViewController::viewDidAppear(animated);
    // Lists and bind states are fresh on every appearance; the chat-app tab has nothing to fetch.
    if (socialSnsType_ != kWechat) runCurrentTab();
}

void TKShareToFriendViewController::didReceiveMemoryWarning() {
    // Only what is not on screen goes; the next appearance makes the current tab again.
    if (!isViewLoaded() || appearance() == Appearance::Appeared) return;
    removeListTable();
    if (auto shown = contentView_.lock()) shown->removeFromSuperview();
    addressbookView_.reset();
    sinawbView_.reset();
    txweiboView_.reset();
    wxview_.reset();
    // If a contact read is still under way, its main-thread step finds adrvc_ empty and only hides
    // the progress indicator. An invitation still waiting for its answer then takes the path that
    // stores its contacts through the data manager.
    adrvc_.reset();
    sinvc_.reset();
    txvc_.reset();
}

// Also used to refresh: chooseTab calls loadContent even when the tab already exists.
void TKShareToFriendViewController::runCurrentTab() { chooseTab(socialSnsType_); }

void TKShareToFriendViewController::doAddressBook(plat::Control&) { chooseTab(kAddressBook); }
void TKShareToFriendViewController::doSina(plat::Control&) { chooseTab(kSina); }
void TKShareToFriendViewController::doTX(plat::Control&) { chooseTab(kTencent); }
void TKShareToFriendViewController::doWx(plat::Control&) { chooseTab(kWechat); }

// type must be 0 to 3; it indexes four-element arrays with no check.
void TKShareToFriendViewController::chooseTab(int type) {
    // Before the view loads, the tab buttons do not exist yet.
    if (!isViewLoaded()) return;
    const std::shared_ptr<plat::Button> buttons[] = {btnAddress_, btnSina_, btnTecent_, btnWx_};
    // Exactly one button ends up selected.
    for (int i = 0; i < 4; ++i) buttons[i]->setSelected(i == type);
    socialSnsType_ = type;

    // The weak reference finds nothing once a memory warning has dropped the tab view.
    if (auto shown = contentView_.lock()) shown->removeFromSuperview();
    std::shared_ptr<TKSNSContentBaseView>* slots[] = {&addressbookView_, &sinawbView_, &txweiboView_, &wxview_};
    // A reference into the member, so assigning tab below fills addressbookView_, sinawbView_,
    // txweiboView_ or wxview_.
    auto& tab = *slots[type];
    if (!tab) {
        // Below the 64-point strip: with a view height of 568 the tab is 504 high.
        const plat::Rect frame{0, 64, 320, view()->bounds().size.height - 64};
        switch (type) {
        case kAddressBook: tab = TKSNSContactView::create(frame); break;
        case kSina: tab = TKSNSSinaView::create(frame); break;
        case kTencent: tab = TKSNSTxView::create(frame); break;
        // Covers kWechat.
        default: tab = TKSNSWxView::create(frame); break;
        }
        tab->setRootVC(std::static_pointer_cast<TKShareToFriendViewController>(shared_from_this()));
    }
    contentView_ = tab;
    view()->insertSubviewBelow(tab, snsContent_.get());
    // The address-book tab removes the list table itself when it loads.
    if (type != kAddressBook) removeListTable();
    tab->loadContent();
    // The chat-app tab has nothing to invite from the bar.
    button_->setHidden(type == kWechat);
}

// With no table held this only leaves listTable_ empty.
void TKShareToFriendViewController::removeListTable() {
    if (listTable_) listTable_->removeFromSuperview();
    listTable_.reset();
}

// Uses the same frame as the tab views but does not add the table; each caller adds it itself.
void TKShareToFriendViewController::placeListTable(const std::shared_ptr<plat::TableView>& table) {
    table->setFrame({0, 64, 320, view()->bounds().size.height - 64});
    table->setSeparatorStyle(plat::TableViewCellSeparatorStyle::None);
    listTable_ = table;
}

// Each microblog keeps one list controller and reuses it, so friends chosen earlier stay chosen
// when the list reloads. typeOfWeiBo is set only when the list is created.
void TKShareToFriendViewController::showFriendList(std::shared_ptr<TKWeiboTbContactViewController>& list,
                                                   int typeOfWeiBo, const plat::Value& friends) {
    removeListTable();
    if (!list) {
        list = TKWeiboTbContactViewController::create();
        list->setTypeOfWeiBo(typeOfWeiBo);
    }
    auto table = list->tableView();
    placeListTable(table);
    // Anything that is not an array shows as an empty list.
    list->setDatasource(friends.is_array() ? friends : plat::Value::array());
    view()->addSubview(table);
    table->reloadData();
}

void TKShareToFriendViewController::doLoadSinaContactsData(const plat::Value& friends) {
    // 0 for Sina; inviteClick sends the same 0 or 1 as "type".
    showFriendList(sinvc_, 0, friends);
}

void TKShareToFriendViewController::doLoadtxContactsData(const plat::Value& friends) {
    showFriendList(txvc_, 1, friends);
}

void TKShareToFriendViewController::doLoadContactsData(std::nullptr_t) {
    removeListTable();
    // A new list each time, so that earlier choices are forgotten.
    adrvc_ = TKAdrBookViewController::create();
    auto table = adrvc_->tableView();
    placeListTable(table);
    // Hidden until readContacts has filled it.
    table->setHidden(true);
    view()->addSubview(table);
    // Once permission has been saved, contacts are read at once. Otherwise the alert's answer
    // arrives in alertViewClickedButton.
    if (TKGlobalSetting::sharedInstance()->isAllowAccessContacts()) return readContacts();
    auto self = std::static_pointer_cast<TKShareToFriendViewController>(shared_from_this());
    plat::AlertView::create("提示", "通讯录分享需要访问你的手机通讯录，全过程确保安全加密。",
                            std::weak_ptr<plat::AlertViewDelegate>(self), "取消", {"确定"})
        ->show();
}

void TKShareToFriendViewController::alertViewClickedButton(plat::AlertView&, int index) {
    // Index 0 is the cancel button and 1 the single confirm button. Saving the answer means the
    // alert is not shown again.
    if (index != 1) return;
    TKGlobalSetting::sharedInstance()->saveAllowAccessContacts(true);
    readContacts();
}

void TKShareToFriendViewController::readContacts() {
    // Taken as a copy, so the background work keeps this list alive even if adrvc_ is replaced or
    // reset meanwhile. A list dropped by a memory warning means there is nothing to read.
    auto list = adrvc_;
    if (!list) return;
    plat::ProgressHUD::showOn(view(), true);
    auto store = OVCoreDataManager::sharedInstance();
    // The store file in the documents directory; it is passed to skipICloud once the reading is
    // done.
    const std::string storeFile = store->applicationDocumentsDirectory() + "/" + store->databaseName();
    std::weak_ptr<TKShareToFriendViewController> weak =
        std::static_pointer_cast<TKShareToFriendViewController>(shared_from_this());
    // ReadAllPeoples and skipICloud run off the main thread; everything that touches views waits
    // for the main-thread step.
    performAsynchronous([weak, list, storeFile]() mutable {
        list->ReadAllPeoples();
        TKGlobal::skipICloud(storeFile);
        // The list goes back whole, so that its last holder lets it go on the main thread.
        performOnMainThread(
            [weak, list = std::move(list)] {
                auto self = weak.lock();
                if (!self) return;
                // A list made again meanwhile has its own reading under way.
                if (self->adrvc_ && self->adrvc_ != list) return;
                // An empty adrvc_ means a memory warning dropped the list, so nothing is shown.
                // The indicator is still removed.
                if (self->adrvc_) {
                    list->tableView()->reloadData();
                    list->tableView()->setHidden(false);
                }
                // Removes every indicator on the view. When a newer read returned early above,
                // that read hides them when it finishes.
                plat::ProgressHUD::hideAllFor(self->view(), true);
            },
            false);
    });
}

void TKShareToFriendViewController::showErrorCode(int responseCode) { TKSNSHelper::showErrorCode(responseCode); }

// For a microblog tab, the chosen friends become mention text. For example, Sina with A and B
// chosen posts {"type":0,"data":{"link_name":"@A @B "}}, or an empty link_name if the list was
// never made.
void TKShareToFriendViewController::inviteClick(plat::Control&) {
    TKSoundHook::play("sfx_click");
    if (socialSnsType_ == kSina || socialSnsType_ == kTencent) {
        const auto& list = socialSnsType_ == kSina ? sinvc_ : txvc_;
        plat::Value request = {{"type", socialSnsType_ == kSina ? 0 : 1},
                               {"data", {{"link_name", list ? list->getShareToUsersText() : std::string()}}}};
        plat::NotificationCenter::defaultCenter().post(kMsgReadyToSendFriends, request);
        return;
    }
    // The chat-app tab has no invitation from here.
    if (socialSnsType_ != kAddressBook) return;
    auto chosen = adrvc_ ? adrvc_->getSelectedData() : std::vector<TKAdrPersonPtr>{};
    if (chosen.empty()) {
        TKAlertView::showWithTitle(std::string(), std::string("请选择要邀请的好友~"), {}, std::string("确定"),
                                   std::nullopt);
        return;
    }
    // Parallel vectors: phones[i] and names[i] describe the same person.
    std::vector<std::string> phones, names;
    for (const auto& person : chosen) {
        phones.push_back(person->phoneNums());
        names.push_back(person->name());
    }
    if (auto nav = navigationController()) plat::ProgressHUD::showOn(nav->view(), true);
    // Kept for the API answer; the list is held weakly so the answer can tell whether it was made
    // again meanwhile.
    inviting_ = std::move(chosen);
    invitingList_ = adrvc_;
    apiAccess_->smsRecommendFriendList(phones, names);
}

void TKShareToFriendViewController::tkApiAccessSmsRecommendModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    if (auto nav = navigationController()) plat::ProgressHUD::hideFor(nav->view(), true);
    // The pending state is taken out first, so it is cleared whether or not the server accepted
    // the invitation.
    auto invited = std::move(inviting_);
    auto sender = std::exchange(invitingList_, {}).lock();
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    inviting_.clear();
    if (model && model->isValid()) {
        // The same list is still shown, so it stores and redraws its own selection.
        if (adrvc_ && adrvc_ == sender) {
            adrvc_->saveSelectedDataAndReloadView();
        } else {
            // The list was made again while the request ran: the contacts sent are stored.
            auto manager = TKContactDataManager::sharedInstance();
            for (const auto& person : invited) manager->inviteAdrbookContact(person->name(), person->phoneNums(), true);
            if (adrvc_) adrvc_->tableView()->reloadData();
        }
        PromptCenter::sharedInstance()->addType(0, std::string("邀请成功"));
        return;
    }
    // The server's message is shown only when it is a valid string; otherwise the default failure
    // text is used.
    const auto message = model ? model->errorMsg() : std::nullopt;
    PromptCenter::sharedInstance()->addType(1, TKGlobal::isValidString(message) ? message : std::string("邀请失败"));
}

void TKShareToFriendViewController::tkApiAccessFailWithErrorWithType(TKApiAccess&,
                                                                     const std::optional<plat::HttpError>&, int type) {
    // Failures of other request types are not this screen's concern.
    if (type != TKApiRequestType::kSmsRecommend) return;
    if (auto nav = navigationController()) plat::ProgressHUD::hideFor(nav->view(), true);
    inviting_.clear();
    invitingList_.reset();
    PromptCenter::sharedInstance()->addType(1, std::string("邀请失败"));
}

void TKShareToFriendViewController::msgReadyToSendFriends(const plat::Notification& notification) {
    const plat::Value& request = notification.object;
    // A missing or non-integer "type" counts as 0, which means Sina; only 1 selects Tencent.
    const int type = request.is_object() && request.contains("type") && request["type"].is_number_integer()
                         ? request["type"].get<int>()
                         : 0;
    const int platform = type == 1 ? kPlatformTencent
                                   : kPlatformSina;
    const auto name = plat::SocialShare::platformName(platform).value_or("");
    // An unknown platform yields an empty name for the authorization check.
    if (!plat::SocialShare::shared().isAuthorized(name)) {
        TKAlertView::showWithTitle(std::string(), std::string(type == 1 ? "请先绑定腾讯微博哦~" : "请先绑定新浪微博哦~"),
                                   {}, std::string("确定"), std::nullopt);
        return;
    }
    auto compose = TKSendWbViewController::create();
    compose->setDelegate(std::static_pointer_cast<TKShareToFriendViewController>(shared_from_this()));
    // The compose screen gets the whole request, mention text included.
    compose->setData(request);
    if (auto nav = navigationController()) nav->pushViewController(compose, true);
    // The event is logged even when there is no navigation controller to push onto.
    TukAnalytics::event(type == 1 ? "j_invite_qqweibo_count" : "j_invite_sinaweibo_count");
}

// type here is a platform value (11 or 12), not the 0 or 1 of the request. After a successful
// post, that microblog's choices are cleared.
void TKShareToFriendViewController::sendWbViewControllerSendWbSuccess(TKSendWbViewController&, int type) {
    if (type == kPlatformSina && sinvc_) sinvc_->clearSelectedUser();
    if (type == kPlatformTencent && txvc_) txvc_->clearSelectedUser();
}

void TKShareToFriendViewController::bindingChanged(const plat::Notification& notification) {
    if (!isViewLoaded() || !notification.object.is_number_integer()) return;
    const int platform = notification.object.get<int>();
    // For example, Tencent (12) bound while kTencent is shown reloads the tab; binding Sina while
    // on the address book does nothing.
    const bool shown = (platform == kPlatformSina && socialSnsType_ == kSina) ||
                       (platform == kPlatformTencent && socialSnsType_ == kTencent);
    if (shown) runCurrentTab();
}
