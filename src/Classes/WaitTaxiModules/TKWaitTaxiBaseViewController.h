#pragma once
// Base of the two wait-for-the-taxi pages (real-time and reservation), with what their share
// tips have in common: the share bar over a dimmed screen with its three targets, and the
// activity page an activity item opens.
#include <memory>
#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "platform/ui/ActionSheet.h"

class TKDriverModel;
class TKSnsContentModel;

class TKWaitTaxiBaseViewController : public TKOrderViewController,
                                     public ShareClickedDelegate,
                                     public plat::ActionSheetDelegate {
public:
    static constexpr float kShareBarHeight = 105;
    static constexpr double kShareBarDuration = 0.3;

    // The body of the background arrival notification: the driver's company, plate and name.
    static std::string getNotifyText(const std::shared_ptr<TKDriverModel>& driver);
    // The share content when the server gives none: a text item with "马上分享".
    static std::shared_ptr<TKSnsContentModel> builtInSnsContent();

    // The share tip's button: the share bar slides up over a dimmed screen.
    void shareTipClicked();
    // The share tip's activity picture: the activity page, presented.
    void activityTipClicked(const std::shared_ptr<TKSnsContentModel>& content);
    void hideBackground();
    void weiboClicked() override;
    void tencentClicked() override;
    void wechatClicked() override;
    // The chat-app share sheet: 0 a conversation, 1 the moments.
    void actionSheetClickedButton(plat::ActionSheet& sheet, int index) override;

    std::shared_ptr<TKShareMenuView> shareMenuView() const { return shareMenuView_; }
    plat::ViewPtr shareBackground() const { return background_; }

protected:
    // The share content the page holds (its activity id goes along with every share).
    virtual std::shared_ptr<TKSnsContentModel> shareContent() const { return nullptr; }
    // The share layers live on the shared super view; the page removes them when it goes.
    void removeShareBar();

    TKWaitTaxiBaseViewController(Passkey key, plat::ViewPtr superView,
                                 std::weak_ptr<plat::NavigationController> navigationController);

private:
    std::shared_ptr<TKShareMenuView> shareMenuView_;
    plat::ViewPtr background_;
};
