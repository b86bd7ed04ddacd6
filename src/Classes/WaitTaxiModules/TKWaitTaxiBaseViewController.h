#pragma once
// Base of the two wait-for-the-taxi pages (real-time and reservation): the driver card under the
// bar, the taxi's distance and minutes on the map (from the status replies, or the outside
// travel-time service when the taxi is far), the short-distance style of the boarding panel, the
// arrival tip (once per page), the share tip panel with the share bar it opens over a dimmed
// screen (three targets) and the activity page an activity item opens, and the black status
// strip. The pages after (finish, evaluation) are the subclasses' to make. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"
#include "Classes/MoreModules/View/TKShareTipView.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/ActionSheet.h"

class TKDriverModel;
class TKOrderStatusModel;
class TKOrderStatusPosModel;
class TKSnsContentModel;

class TKWaitTaxiBaseViewController : public TKOrderViewController,
                                     public PullableViewDelegate,
                                     public ShareClickedDelegate,
                                     public plat::ActionSheetDelegate {
public:
    static constexpr float kShareBarHeight = 105;
    static constexpr double kShareBarDuration = 0.3;
    static constexpr const char* kTitle = "等待接驾";
    static constexpr double kShareTipDelay = 3.0;
    static constexpr double kTipRetractDelay = 600.0;
    // Distances in km.
    static constexpr double kShortDistance = 0.201;
    static constexpr double kRealDistanceFloor = 0.15;

    ~TKWaitTaxiBaseViewController() override;

    // The body of the background arrival notification: the driver's company, plate and name.
    static std::string getNotifyText(const std::shared_ptr<TKDriverModel>& driver);
    // The share content when the server gives none: a text item with "马上分享".
    static std::shared_ptr<TKSnsContentModel> builtInSnsContent();

    // The share tip's button: the share bar slides up over a dimmed screen.
    void shareTipClicked();
    // The share tip's activity picture: the activity page, presented.
    void activityTipClicked(const std::shared_ptr<TKSnsContentModel>& content);
    void hideBackground();
    // The compose screen with the share content, for Sina Weibo (11) or Tencent Weibo (12).
    void sendWeibo();
    void sendTencent();
    void weiboClicked() override;
    void tencentClicked() override;
    void wechatClicked() override;
    // The chat-app share sheet: 0 a conversation, 1 the moments.
    void actionSheetClickedButton(plat::ActionSheet& sheet, int index) override;

    std::shared_ptr<TKShareMenuView> shareMenuView() const { return shareMenuView_; }
    plat::ViewPtr shareBackground() const { return background_; }

    // Replies both pages handle alike.
    void tkApiAccessOrderStatusPosModel(TKApiAccess& api, Ptr<TKOrderStatusPosModel> model) override;
    void tkApiAccessSnsContentModel(TKApiAccess& api, Ptr<TKSnsContentModel> model) override;
    bool answersSnsContentModel() const override { return true; }
    // Silent but for the share content (21) and the travel time (31).
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    void handleDrag(plat::GestureRecognizer& recognizer);

    // The share tip.
    void createShareView();
    void removeShareView();
    void popShareTip();
    void initPop();
    void pushTip();
    void removeTip();
    void pullableViewDidChangeState(PullableView& view, bool opened) override;
    void getSnsConfig();

    // The taxi is there: the 3-D map, the arrival text in the tip panel, the sound or (in the
    // background) the notification, and the boarding reminder. Once per page.
    void popArriveTip();
    void createStatusBar();
    void removeStatusBar();

    // ---- state ----
    bool isShortDistance() const { return isShortDistance_; }
    bool isNeedPopTip() const { return isNeedPopTip_; }
    bool isPopArrive() const { return isPopArrive_; }
    bool isPopShare() const { return isPopShare_; }
    bool isAppear() const { return isAppear_; }
    bool isFirst() const { return isFirst_; }
    int tickCount() const { return tickCount_; }
    const std::shared_ptr<TKShareTipView>& shareTipView() const { return shareTipView_; }
    const std::shared_ptr<TKSnsContentModel>& snsContentModel() const { return snsContentModel_; }
    const plat::ViewPtr& statusBar() const { return statusBar_; }

protected:
    TKWaitTaxiBaseViewController(Passkey key, plat::ViewPtr superView,
                                 std::weak_ptr<plat::NavigationController> navigationController);
    std::shared_ptr<TKWaitTaxiBaseViewController> selfBase() {
        return std::static_pointer_cast<TKWaitTaxiBaseViewController>(shared_from_this());
    }
    bool isIOS7() const;
    // The share content the page holds (its activity id goes along with every share).
    virtual std::shared_ptr<TKSnsContentModel> shareContent() const { return snsContentModel_; }
    // The share layers live on the shared super view; the page removes them when it goes.
    void removeShareBar();

    // The boarding reminder the arrival schedules: the order kind (0 real-time, 1 reservation)
    // and the date it counts from.
    virtual std::int32_t onBoardReminderKind() const = 0;
    virtual std::optional<plat::Date> onBoardReminderDate() const = 0;
    // Whether the share content's tip may drop down.
    virtual bool shouldPopShareTip() const { return true; }
    // Whether the page hears the tip panel from its creation on; otherwise only once it shows
    // the panel again on a later appearance.
    virtual bool delegatesNewTipPanel() const { return true; }
    // Puts an open share bar and its dimming layer back above what was added since.
    void bringShareLayersToFront();

    // A new driver card at the frame, just below the bar: a tap on the photo (after the usage
    // event) opens the driver's page, a drag on it pulls the tip panel.
    void createDriverCard(const plat::Rect& frame, const char* photoEvent);
    void dropDriverCard();
    // The driver of the shared order status, and that status (made when missing).
    static std::shared_ptr<TKDriverModel> storedDriver();
    static std::shared_ptr<TKOrderStatusModel> sharedStatus();
    static double kilometres(const std::optional<std::string>& distance);
    // The configured status poll interval in ticks; a missing one or one below 1 is the default.
    static int coorInterval();
    // The position's distance and minutes on the map (none without a position).
    static void showOnMap(const std::shared_ptr<TKOrderStatusPosModel>& pos);
    // True when the taxi is far and the outside service is allowed to tell its travel time.
    static bool wantsTravelTime(const std::shared_ptr<TKOrderStatusPosModel>& pos);
    void askTravelTime(TKApiAccess& api, const std::shared_ptr<TKOrderStatusPosModel>& pos);
    // With a valid distance: the short flag and the panel's style; answers whether it is short
    // (nullopt without a valid distance).
    std::optional<bool> updateShortDistance(const std::shared_ptr<TKOrderStatusPosModel>& pos);
    // "我未上车": the usage events, the click, then the finish page the subclass made.
    void pushFinishOrder(const char* pageEvent, const std::shared_ptr<TKOrderViewController>& finishPage);
    // Pushes the next page, animated, naming this one as the top.
    void pushNext(const std::shared_ptr<TKOrderViewController>& page);

    bool isShortDistance_ = false;
    bool shareContentAnswered_ = false;  // the share content came, or its request failed
    bool isNeedPopTip_ = false;
    bool isPopArrive_ = false;
    bool isPopShare_ = false;
    bool isAppear_ = false;
    bool isFirst_ = false;
    int tickCount_ = 0;
    std::shared_ptr<TKDriverInfoView> driverCard_;
    std::shared_ptr<TKShareTipView> shareTipView_;
    std::shared_ptr<TKSnsContentModel> snsContentModel_;
    plat::ViewPtr statusBar_;

private:
    static constexpr int kSinaWeibo = 11, kTencentWeibo = 12;
    // Login and friend list when needed, then the compose screen.
    void shareToMicroblog(int platform);
    void presentCompose(int platform);

    std::shared_ptr<TKShareMenuView> shareMenuView_;
    plat::ViewPtr background_;
};
