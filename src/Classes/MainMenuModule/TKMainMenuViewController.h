#pragma once
// The home page: the root page of the order flow, created once by the home container and kept
// for the process. It runs the application's one-second tick, which calls polling on the top
// page when that page asks for it; it turns the process-wide hand-off notifications into pages
// (a push names the home page as the top, so they only change the screen while home is on
// top); it shows its bar (more button, logo) and its bottom bar, and it hosts the voice call:
// press and hold records over the blurred map, a release over the home or company target makes
// a slide call to that saved address. The result goes to the confirm page through the shared
// state. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/MainMenuModule/View/TKMainGuideView.h"
#include "Classes/MainMenuModule/View/TKMainMenuBottomView.h"
#include "Classes/MainMenuModule/View/TKRecordView.h"
#include "Classes/MainMenuModule/View/TKRecordViewDelegate.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewControllerDelegate.h"
#include "Classes/MoreModules/View/TKPOIView.h"
#include "Classes/TuKaKit/CoreKit/TKCoordinate.h"
#include "Classes/TuKaKit/LocationMapService/TKModifyCurrentAddressDelegate.h"
#include "Classes/TuKaKit/TKBase/TKOrderViewController.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManagerDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/map/RouteSearch.h"
#include "platform/ui/ImageView.h"

class TKAddressModel;
class TKCityModel;
class TKNearByDriversModel;
class TKOrderStatusModel;
class TKPassengerUserModel;
class TKUnFinishOrderModel;

class TKMainMenuViewController : public TKOrderViewController,
                                 public TKModifyCurrentAddressDelegate,
                                 public TKRecordViewDelegate,
                                 public MainGuideViewDelegate,
                                 public AudioManagerDelegate,
                                 public TKLoginViewControllerDelegate,
                                 public TKPOIViewDelegate,
                                 public plat::RouteSearchDelegate {
public:
    static constexpr double kTickInterval = 1.0;
    static constexpr double kLevelInterval = 0.2;
    static constexpr double kGuideFade = 0.3;
    static constexpr double kSlideToSettingsDelay = 0.5;
    // A recording shorter than this, counted from when the blurred backdrop was ready, is refused.
    static constexpr double kShortestRecording = 2.1;
    static constexpr float kBlurRadius = 4.0f;
    static constexpr float kBottomHeight = 57;
    static constexpr int kLoginEnterHome = 3;
    static constexpr const char* kGuideCountKey = "k_shouGuidCount";
    static constexpr const char* kTooShortText = "录音时间过短";
    static constexpr const char* kHoldToRecordText = "按住按钮录音\n才能语音叫车";
    // A recording whose file cannot be written (a full or read-only disk).
    static constexpr const char* kCannotRecordText = "无法录音";
    static constexpr const char* kHomeTag = "家";
    static constexpr const char* kCompanyTag = "公司";

    // Notifications observed.
    static constexpr const char* kWaitRealResponse = "kWaitRealResponse";
    static constexpr const char* kWaitPreResponse = "kWaitPreResponse";
    static constexpr const char* kOrderWaitResponse = "kOrderWaitResponse";
    static constexpr const char* kOrderShowComment = "kOrderShowComment";
    static constexpr const char* kOrderWaitOnboard = "kOrderWaitOnboard";
    static constexpr const char* kOrderConsultClosed = "kOrderConsultClosed";
    static constexpr const char* kBackToRoot = "kBackToRoot";
    static constexpr const char* kChangeCallType = "otificationChangeCallType";
    static constexpr const char* kReloadMap = "tkmmvc";
    static constexpr const char* kUnfinishTip = "TK_kUnfinishTip";
    static constexpr const char* kUnfinishAccess = "TK_kUnfinishAccess";

    // Nearby taxis and unfinished orders.
    static constexpr double kSeekRetryDelay = 5.0;
    static constexpr double kMapUnlockDelay = 1.0;
    static constexpr double kUnfinishedDelay = 5.0;
    static constexpr float kSeekDistance = 200.0f;
    static constexpr int kTodoTag = 20;

    // initWithSuperView:navigationController: observes, reads the guide count, starts the tick
    // and becomes the map's delegate.
    static std::shared_ptr<TKMainMenuViewController> create(
        plat::ViewPtr superView = nullptr, std::weak_ptr<plat::NavigationController> navigationController = {});
    TKMainMenuViewController(Passkey key, plat::ViewPtr superView,
                             std::weak_ptr<plat::NavigationController> navigationController)
        : TKOrderViewController(key, std::move(superView), std::move(navigationController)) {}
    ~TKMainMenuViewController() override;

    TKOrderType getOrderType() const override { return TKOrderType::None; }
    TKMapState getCommonState() const override { return TKMapState::Idle; }
    // Bar items, and a new bottom bar whenever the page has none.
    void viewWillAppearTK(bool animated) override;
    void viewDidAppearTK(bool animated) override;
    void viewWillDisappearTK(bool animated) override;
    void viewDidDisappearTK(bool keepBarItems) override;

    // While the bottom bar records, drags of the bar must not open the menu.
    bool isCurrentRecording() const;
    std::shared_ptr<TKMainMenuBottomView> mainMenuBottomView() const;

    // The tick: replaces any earlier one; it runs for as long as the page lives.
    void createTimerPolling();
    void removeTimerPolling();
    void pollingOrder();

    // ---- bar and bottom bar ----
    void moreButtonClicked();
    void slideToSettings();
    void realTimeOrderButtonClicked();
    void textButtonClicked();
    void changeCallType();

    // ---- the call button ----
    void realTimeOrderButtonTouchDown(plat::Control& sender, const plat::Event* event);
    void realTimeOrderButtonTouchUpInside(plat::Control& sender, const plat::Event* event);
    void realTimeOrderButtonTouchUpOutside(plat::Control& sender, const plat::Event* event);
    void realTimeOrderButtonTouchDragInside(plat::Control& sender, const plat::Event* event);
    void realTimeOrderButtonTouchDragOutside(plat::Control& sender, const plat::Event* event);

    // ---- the recording overlay and the guide ----
    void createRecordView();
    void addRecordView();
    void removeRecordView();
    void finishBlur();
    void showGuidRecord();
    void guideFinish() override;
    void applicationDidBecomeActiveNotification();
    // Stops the microphone and takes the overlay away; nothing of the press is reported.
    void cancelRecording();

    // Opens the confirm page: a voice call (null, false, false), a slide call (the saved
    // address, false, true) or a text call (the destination, true, false).
    void pushRealTimeOrderViewController(const std::shared_ptr<TKAddressModel>& model, bool textCall, bool slideCall);
    static void showCallMessage(const std::shared_ptr<TKCityModel>& city);
    // Opens the address picker of that type.
    void createPoiView(int type);

    // ---- hand-off notifications ----
    void gotoWaitRealResponseView(const plat::Value& object);
    void gotoWaitPreResponseView();
    void gotoWaitRetryView();
    void gotoCommentView();
    void gotoWaitOnboardView();
    void gotoCloseOrderView();
    void backtoRootView();

    // ---- TKRecordViewDelegate ----
    void recordSucceedWithData(const plat::Data& data) override;
    void recordFailedWithError(const plat::AudioError& error) override;
    void recordBeginInterruption() override;
    // The audio manager's own call of that name stays as the delegate has it.
    using AudioManagerDelegate::recordBeginInterruption;
    void resetRecordButton() override;
    void recordView(TKRecordView& view, int selectIndex) override;

    // ---- TKLoginViewControllerDelegate, TKPOIViewDelegate ----
    void loginViewControllerSuccessed(TKLoginViewController& login, int loginEnterType) override;
    void poiView(TKPOIView& view, const std::shared_ptr<TKAddrRecommendModel>& model, int type) override;
    void poiCancel(TKPOIView& view) override;

    // ---- TKModifyCurrentAddressDelegate ----
    void modifyAddressClicked() override;
    void modifyRecordTextClicked() override;
    void pushDriverPage(const std::string& driverId) override;
    // The map kit's geocoding of a new common address (TKMainMenuViewControllerTextCall.cpp).
    void onGetGeoCodeResult(plat::RouteSearch& search, const plat::GeoCodeResult& result, int errorCode) override;
    const std::shared_ptr<TKAddrRecommendModel>& textEndAddress() const { return textEndAddress_; }

    // ---- nearby taxis ----
    // A position fix: queries when the position is first known or moved 200 m or more from the
    // last query or answer.
    void locationSucced();
    // One query, only while the map is idle, the position known and no query in flight.
    void seekDriver();
    void retrySeekDriver();
    // Redraws the last answer's taxis.
    void reloadMap();

    // ---- unfinished orders ----
    // Pushes the query back to 5.0 s from now.
    void unfinishedOrderCnt();
    void unfinishedOrderCntDelay();
    // The mark on the more button; only while the home page is on top.
    void unFinishOrder(const plat::Value& object);

    void tkApiAccessGetNearByDriversModel(TKApiAccess& access, const std::shared_ptr<TKNearByDriversModel>& model) override;
    void tkApiAccessUnFinishOrder(TKApiAccess& access, const std::shared_ptr<TKUnFinishOrderModel>& model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;

    // ---- order rescue after a restart, old login (TKMainMenuViewControllerRescue.cpp) ----
    void tryRescueOrder();
    void saveOrderStatus(const std::shared_ptr<TKOrderStatusModel>& model);
    void oldLoginProcess();
    void tkApiAccessGetOrderStatusModel(TKApiAccess& access, const std::shared_ptr<TKOrderStatusModel>& model) override;
    void tkApiAccessLoginModel(TKApiAccess& access, const std::shared_ptr<TKPassengerUserModel>& model) override;

    // ---- fields ----
    bool willDisappear() const { return willDisappear_; }
    bool shouldSlideToSettings() const { return shouldSlideToSettings_; }
    bool isFirstIn() const { return isFirstIn_; }
    int shouGuidCount() const { return shouGuidCount_; }
    const std::shared_ptr<TKRecordView>& recordView() const { return recordView_; }
    const plat::TimerPtr& timerRecord() const { return timerRecord_; }
    std::optional<plat::Date> startRecordDate() const { return startRecordDate_; }
    const std::shared_ptr<TKMainGuideView>& guideView() const { return guideView_; }
    const plat::ViewPtr& guideBackgroundView() const { return guideBackgroundView_; }
    const std::shared_ptr<TKPOIView>& poiView() const { return poiView_; }
    bool isGetNearDrivers() const { return isGetNearDrivers_; }
    TKCoordinate lastLocationCoordinate2D() const { return lastLocationCoordinate2D_; }
    const std::shared_ptr<TKNearByDriversModel>& driversModel() const { return driversModel_; }
    const std::shared_ptr<plat::ImageView>& imgTodo() const { return imgTodo_; }

private:
    std::shared_ptr<TKMainMenuViewController> self();
    void observe(const std::string& name, std::function<void(TKMainMenuViewController&, const plat::Notification&)> fn);
    using PageMaker = std::function<std::shared_ptr<TKOrderViewController>()>;
    // Makes a page and pushes it naming the home page as the top, only while home is on top.
    void pushFromHome(const PageMaker& make, bool animated = true);
    void presentLoginViewController(int enterType);
    void selectTarget(int index, const char* tag, const char* event, int pickerType);
    static void setMapLocked(bool locked);
    void addTodoMark(plat::Button& more);
    // Takes the picker away in 0.4 s, then acts on the flag its pick set.
    void hidePoiView();
    void actAfterPick();

    plat::TimerPtr timerPolling_;
    plat::TimerPtr timerRecord_;
    bool willDisappear_ = false;
    bool shouldSlideToSettings_ = false;
    bool isFirstIn_ = true;
    std::optional<std::string> rescueOid_;  // the order the last status check asked about
    int shouGuidCount_ = 0;
    std::shared_ptr<TKRecordView> recordView_;
    std::optional<plat::Date> startRecordDate_;
    std::shared_ptr<TKMainGuideView> guideView_;
    plat::ViewPtr guideBackgroundView_;
    std::shared_ptr<TKPOIView> poiView_;
    bool isGetNearDrivers_ = false;
    bool askedUnfinished_ = false;
    TKCoordinate lastLocationCoordinate2D_;
    std::shared_ptr<TKNearByDriversModel> driversModel_;
    std::shared_ptr<plat::ImageView> imgTodo_;
    std::vector<plat::ObserverToken> observers_;
    // Text calls and corrections: what to do once the picker has closed.
    std::shared_ptr<TKAddrRecommendModel> textEndAddress_;
    bool shouldGoToTextEnd_ = false, shouldGoHome_ = false, shouldGoToCompany_ = false;
    bool shouldRefreshLocation_ = false, shouldRefreshRecordText_ = false;
    std::shared_ptr<plat::RouteSearch> mapSearch_;
};
