#pragma once
// The tell-friends screen of the side menu: four tabs (address book, Sina Weibo, Tencent Weibo,
// the chat app) under a strip of tab buttons, and the bar's "邀请" button. Address-book
// contacts are invited by an SMS the server sends; microblog friends by a post that mentions
// them; the chat app by a shared page. The current tab runs again on every appearance, and a
// microblog tab also when its account is bound or unbound elsewhere. Main thread only, but for
// the reading of the contacts.
#include <memory>
#include <vector>

#include "Classes/MoreModules/ShareToFriendModule/TKAdrBookViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSNSContentBaseView.h"
#include "Classes/MoreModules/ShareToFriendModule/TKSendWbViewControllerDelegate.h"
#include "Classes/MoreModules/ShareToFriendModule/TKWeiboTbContactViewController.h"
#include "Classes/MoreModules/TKMoreBaseViewController.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "platform/ui/AlertView.h"

class TKShareToFriendViewController : public TKMoreBaseViewController,
                                      public TKSendWbViewControllerDelegate,
                                      public TKApiAccessDelegate,
                                      public plat::AlertViewDelegate {
public:
    static constexpr const char* kMsgReadyToSendFriends = "KMsgReadyToSendFriends";
    // Posted by the account-binding screen, with the platform as object.
    static constexpr const char* kBindSuccessNotification = "BindSuccessNotification";
    static constexpr const char* kUnBindSuccessNotification = "UnBindSuccessNotification";
    static constexpr int kPlatformSina = 11;
    static constexpr int kPlatformTencent = 12;
    static constexpr int kInviteButtonTag = 4097;
    enum SnsType { kAddressBook = 0, kSina = 1, kTencent = 2, kWechat = 3 };

    TKShareToFriendViewController(Passkey p, std::string title, RevealBlock revealBlock,
                                  std::weak_ptr<GHRevealViewController> revealViewController)
        : TKMoreBaseViewController(p, std::move(title), std::move(revealBlock), std::move(revealViewController)) {}
    ~TKShareToFriendViewController() override;
    static std::shared_ptr<TKShareToFriendViewController> create(std::string title, RevealBlock revealBlock,
                                                                 std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKShareToFriendViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // Drops the tab views and lists while the screen is not shown.
    void didReceiveMemoryWarning();

    // Tabs and the invite button.
    void doAddressBook(plat::Control& sender);
    void doSina(plat::Control& sender);
    void doTX(plat::Control& sender);
    void doWx(plat::Control& sender);
    void inviteClick(plat::Control& sender);

    // What the tabs ask for.
    void doLoadContactsData(std::nullptr_t);
    void doLoadSinaContactsData(const plat::Value& friends);
    void doLoadtxContactsData(const plat::Value& friends);
    void showErrorCode(int responseCode);

    void sendWbViewControllerSendWbSuccess(TKSendWbViewController& controller, int type) override;
    void tkApiAccessSmsRecommendModel(TKApiAccess& access, Ptr<TKRequestModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;
    void alertViewClickedButton(plat::AlertView& alert, int index) override;

    std::shared_ptr<plat::Button> button() const { return button_; }
    plat::ViewPtr snsContent() const { return snsContent_; }
    std::shared_ptr<TKSNSContentBaseView> contentView() const { return contentView_.lock(); }
    std::shared_ptr<TKSNSContentBaseView> addressbookView() const { return addressbookView_; }
    std::shared_ptr<TKSNSContentBaseView> sinawbView() const { return sinawbView_; }
    std::shared_ptr<TKSNSContentBaseView> txweiboView() const { return txweiboView_; }
    std::shared_ptr<TKSNSContentBaseView> wxview() const { return wxview_; }
    std::shared_ptr<TKAdrBookViewController> adrvc() const { return adrvc_; }
    std::shared_ptr<TKWeiboTbContactViewController> sinvc() const { return sinvc_; }
    std::shared_ptr<TKWeiboTbContactViewController> txvc() const { return txvc_; }
    std::shared_ptr<plat::Button> btnAddress() const { return btnAddress_; }
    std::shared_ptr<plat::Button> btnSina() const { return btnSina_; }
    std::shared_ptr<plat::Button> btnTecent() const { return btnTecent_; }
    std::shared_ptr<plat::Button> btnWx() const { return btnWx_; }
    int socialSnsType() const { return socialSnsType_; }
    std::shared_ptr<TKApiAccess> apiAccess() const { return apiAccess_; }
    // The list table shown now, if any.
    std::shared_ptr<plat::TableView> listTable() const { return listTable_; }

private:
    void chooseTab(int type);
    void runCurrentTab();
    void showFriendList(std::shared_ptr<TKWeiboTbContactViewController>& list, int typeOfWeiBo,
                        const plat::Value& friends);
    void placeListTable(const std::shared_ptr<plat::TableView>& table);
    void removeListTable();
    void readContacts();
    void msgReadyToSendFriends(const plat::Notification& notification);
    void bindingChanged(const plat::Notification& notification);

    std::shared_ptr<plat::Button> button_;
    plat::ViewPtr snsContent_;
    std::weak_ptr<TKSNSContentBaseView> contentView_;
    std::shared_ptr<TKSNSContentBaseView> addressbookView_, sinawbView_, txweiboView_, wxview_;
    std::shared_ptr<TKAdrBookViewController> adrvc_;
    std::shared_ptr<TKWeiboTbContactViewController> sinvc_, txvc_;
    std::shared_ptr<plat::Button> btnAddress_, btnSina_, btnTecent_, btnWx_;
    int socialSnsType_ = kAddressBook;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<plat::TableView> listTable_;
    // The contacts of the invitation under way, stored as invited when the server took it.
    std::vector<TKAdrPersonPtr> inviting_;
    std::weak_ptr<TKAdrBookViewController> invitingList_;
    std::vector<plat::ObserverToken> observers_;
};
