#pragma once
// The one map of the application and everything drawn on it. Every screen that shows a map
// shows this map view; the pages of the order flow declare an order type and a map state and
// the manager builds what the map shows for them. It follows the passenger's position (the
// annotation moves after 70 m, the address is asked again after 100 m) and runs the camera as
// a chain of steps, one per ended region change of the map. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/DataCenter/TKOrderType.h"
#include "Classes/TuKaKit/LocationMapService/BubbleParam.h"
#include "Classes/TuKaKit/LocationMapService/PointAnnotation.h"
#include "Classes/TuKaKit/LocationMapService/TKMapUtils.h"
#include "Classes/TuKaKit/LocationMapService/TKModifyCurrentAddressDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/map/MapView.h"
#include "platform/map/RouteSearch.h"
#include "platform/ui/TapGestureRecognizer.h"

class TKApiAccess;
class TKDriverModel;
class TKNearByDriversModel;
class TKRecordBubble;

class TKMapViewManager : public plat::MapViewDelegate,
                         public plat::RouteSearchDelegate,
                         public TKApiAccessDelegate,
                         public std::enable_shared_from_this<TKMapViewManager> {
public:
    // The steps of the camera chain; the value names what the next region change runs.
    enum : std::int32_t {
        kAnimateNone = 0,
        kAnimateOnboardBegun = 1,  // driver-arrival view: centre on the midpoint next
        kAnimateCentred = 2,       // zoom to suitableDistance next
        kAnimateZoomed = 3,        // pop the address bubble once, then flatten the map
        kAnimateFlattened = 4,     // turn the map north-up
    };

    static std::shared_ptr<TKMapViewManager> sharedInstance();
    ~TKMapViewManager() override;

    // The GPS alert lives above this folder; the application registers how to show it.
    static void setShowGPSErrorHook(std::function<void()> hook);

    // What the voice bubble's replay asks of the audio manager, registered at start-up. ended
    // runs once on the main thread: true at the end of the recording, false on a decoding error.
    struct ReplayAudio {
        std::function<bool()> isPlaying;
        std::function<void()> stopPlay;
        std::function<void(const std::optional<plat::Data>& amr, std::function<void(bool)> ended)>
            startPlayWithAMRData;
        std::function<float()> playMeters;  // decibels; 0 without a player
    };
    static void setReplayAudio(ReplayAudio audio);

    // ---- the map view ----
    // Made on the first call with the main screen's bounds.
    const plat::MapViewPtr& mapView();
    bool hasMapView() const { return mapView_ != nullptr; }
    // The next mapView() makes a new one.
    void removeMapview();
    const std::shared_ptr<plat::RouteSearch>& search() const { return search_; }
    std::weak_ptr<TKModifyCurrentAddressDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKModifyCurrentAddressDelegate> d) { delegate_ = std::move(d); }

    // ---- the passenger's position ----
    void locationSuccess(const plat::Notification& notification);
    // Runs the action and answers coor when the passenger moved at least `distance` metres
    // from `stored` (or nothing is stored yet); otherwise answers `stored`.
    TKCoordinate updateUserWithCoor(TKCoordinate stored, int distance, const std::function<void()>& action);
    void updateUserLocation();
    void updateLocationView();
    void removeUserLocation();
    void locationFailed(const plat::Notification& notification);
    void headChanged(const plat::Notification& notification);

    // ---- the camera ----
    void resumeDriverView();
    void moveToUserLocationWithSuitableDistance(double radius);
    static bool isEqualCoor(TKCoordinate coor1, TKCoordinate coor2);
    // Zoom 19 - log2(radius / 160), kept within 3..19; a radius of 0 changes nothing.
    void changeRegionWithRadius(double radius);
    void enter3DModel(bool enter);
    // Keeps the view on screen for the order in progress (its id), beside its crash record, so
    // that a restart can show the order's page as the passenger left it.
    void keepOrderView();
    // The next real-time wait state shows order oid as kept: the trip over (the evaluation page)
    // at the kept view; the wait for the taxi framed from the kept view, as without a restart.
    // Nothing kept for that order: the wait measures on the nearby taxis' view.
    void restoreOrderView(const std::optional<std::string>& oid, bool tripOver);

    // ---- map states ----
    void setOrderTypeOrderState(TKOrderType orderType, TKMapState state);
    void setCommonState(TKMapState state);
    TKMapState commonState() const { return commonState_; }
    TKOrderType orderType() const { return orderType_; }
    void setOrderType(TKOrderType v) { orderType_ = v; }

    // ---- nearby taxis and the driver ----
    void updateDrivers(const std::vector<std::shared_ptr<TKDriverModel>>& drivers, bool isMove);
    void removeAllDriverAnn();
    void waitOnBoardReal();
    void waitOnBoardReser();
    void showHighlightAnnotation();
    void offLightTheDriver();
    void setHighlightIndex(std::int32_t v) { highlightIndex_ = v; }
    std::int32_t highlightIndex() const { return highlightIndex_; }
    bool isValidHilight();
    // The listed taxi an annotation name ("%d") stands for; null past the end.
    std::shared_ptr<TKDriverModel> getDriverByDid(const std::optional<std::string>& name) const;
    void clickDriverWithID(const std::string& driverId);
    // Ends the launch timing once taxis have been shown and the address is known.
    void saveLoadTimeMaybe();
    bool isFirstUpdatedDriver() const { return isFirstUpdatedDriver_; }
    // The taxis along a reservation's route.
    void tkApiAccessGetDriversModel(TKApiAccess& api, const std::shared_ptr<TKNearByDriversModel>& model) override;

    // ---- routes ----
    void showRoute();
    void removeRoute();
    void preWaitResponse();
    void onGetDrivingRouteResult(plat::RouteSearch& search, const plat::DrivingRouteResult& result,
                                 int errorCode) override;
    plat::OverlayViewPtr mapViewViewForOverlay(plat::MapView& map, const plat::OverlayPtr& overlay) override;

    // ---- the current address ----
    void currentAddress();

    // ---- annotation views and bubbles ----
    void removeUserBubble();
    void removeWaitResponseView();
    void removeWaitTaxiView();
    void removeRecordBubble();
    void popWaitResponseBubble();
    void setTaxiCount(std::int32_t count);
    void setRemainsSeconds(std::int32_t seconds);
    void setDistance(const std::optional<std::string>& distance);
    void setEstimatedMinite(const std::optional<std::string>& minutes);
    void setAnnotationsSelected(bool selected, bool animated);
    // Hands out a fresh, selected view for the annotation of this one, so that its bubble pops.
    void reloadSelectedAnnotation(const plat::AnnotationViewPtr& view);
    // No view (or no parameter): hides the address and card bubbles.
    void showBubbleWith(const std::shared_ptr<BubbleParam>& param);
    // Adds the bubble at half size and pops it through 1.1 and 0.9 to full size in 0.4 s.
    void animateBubbleView(const plat::ViewPtr& bubble, const plat::AnnotationViewPtr& view, bool playAudio);
    void noanimateBubbleView(const plat::ViewPtr& bubble, const plat::AnnotationViewPtr& view, bool playAudio);
    void addressModify();

    // ---- voice and start-and-destination bubbles of the confirm page ----
    void popUserRecordView(bool show);
    void popUserRecordTextView();
    void tapPressed(plat::GestureRecognizer& recognizer);
    void updatePlayMeters();
    void playSucceed();
    void playFailed();
    std::optional<std::string> getRealTimeDestinationName() const;
    void reloadUserRecord(const std::optional<std::string>& from, const std::optional<std::string>& to);
    void setRecordBubbleFrom(const std::optional<std::string>& from, const std::optional<std::string>& to);
    void gestureTap(plat::GestureRecognizer& recognizer);

    // ---- the map view's delegate ----
    plat::AnnotationViewPtr mapViewViewForAnnotation(plat::MapView& map, const plat::AnnotationPtr& annotation) override;
    void mapViewRegionDidChangeAnimated(plat::MapView& map, bool animated) override;
    void mapViewDidSelectAnnotationView(plat::MapView& map, const plat::AnnotationViewPtr& view) override;
    void mapViewDidDeselectAnnotationView(plat::MapView& map, const plat::AnnotationViewPtr& view) override;
    void mapViewOnClickedMapBlank(plat::MapView& map, plat::Coordinate2D coordinate) override;

    // ---- fields ----
    const PointAnnotationPtr& userAnnotation() const { return userAnnotation_; }
    void setUserAnnotation(PointAnnotationPtr v) { userAnnotation_ = std::move(v); }
    double suitableDistance() const { return suitableDistance_; }
    void setSuitableDistance(double v) { suitableDistance_ = v; }
    double suitableDriverDistance() const { return suitableDriverDistance_; }
    void setSuitableDriverDistance(double v) { suitableDriverDistance_ = v; }
    TKCoordinate suitableCenter() const { return suitableCenter_; }
    void setSuitableCenter(TKCoordinate v) { suitableCenter_ = v; }
    std::int32_t animateType() const { return animateType_; }
    void setAnimateType(std::int32_t v) { animateType_ = v; }
    bool isAnimateOnboard() const { return isAnimateOnboard_; }
    void setIsAnimateOnboard(bool v) { isAnimateOnboard_ = v; }
    bool isPopedLocationBubble() const { return isPopedLocationBubble_; }
    void setIsPopedLocationBubble(bool v) { isPopedLocationBubble_ = v; }
    bool hasShowOpenGPS() const { return hasShowOpenGPS_; }
    void setHasShowOpenGPS(bool v) { hasShowOpenGPS_ = v; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool v) { isSelected_ = v; }
    const std::shared_ptr<TKApiAccess>& apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKApiAccess> v) { apiAccess_ = std::move(v); }
    TKCoordinate lastUpdateCoor() const { return lastUpdateCoor_; }
    TKCoordinate lastUserCoor() const { return lastUserCoor_; }
    std::int32_t innerTaxiCount() const { return innerTaxiCount_; }
    void setInnerTaxiCount(std::int32_t v) { innerTaxiCount_ = v; }
    std::int32_t innerWaitSeconds() const { return innerWaitSeconds_; }
    const std::optional<std::string>& innerDistance() const { return innerDistance_; }
    const std::optional<std::string>& innerEstimatedMinite() const { return innerEstimatedMinite_; }
    const std::vector<std::shared_ptr<TKDriverModel>>& driversArr() const { return driversArr_; }
    // The bubbles; null when not shown.
    const plat::ViewPtr& userBubble() const { return userBubble_; }
    const plat::ViewPtr& driverBubbleView() const { return driverBubbleView_; }
    const plat::ViewPtr& playBubble() const { return playBubble_; }
    const plat::TimerPtr& timerPlayer() const { return timerPlayer_; }
    const plat::ViewPtr& waitResponseView() const { return waitResponseView_; }
    const plat::ViewPtr& waitTaxiView() const { return waitTaxiView_; }
    const plat::ViewPtr& recordBubble() const { return recordBubble_; }
    const plat::ViewPtr& recordTextBubble() const { return recordTextBubble_; }
    const std::shared_ptr<plat::TapGestureRecognizer>& tapMap() const { return tapMap_; }
    const std::shared_ptr<plat::TapGestureRecognizer>& recordGestureTap() const { return recordGestureTap_; }

private:
    // The radius shown around the passenger when no taxi is near.
    static constexpr double kNoTaxisDistance = 5000;
    TKMapViewManager() = default;
    void init();
    // The camera of a reservation while the passenger waits for the taxi.
    void reserWaitTaxiCamera();
    void setLastUpdateCoor(TKCoordinate v) { lastUpdateCoor_ = v; }
    void setLastUserCoor(TKCoordinate v) { lastUserCoor_ = v; }
    // Removes the passenger's annotation and adds a new one at coor.
    void addFreshUserAnnotation();
    // restored: the wait was entered without the wait for responses before it (an order brought
    // back after a restart), so the view on screen is not one the order flow chose.
    void realTimeWait(bool restored);
    // A restored wait's view: false when nothing to do beyond the camera set here.
    bool restoredWaitView(plat::MapProjection& view);
    // The zoom that shows radius metres around the centre.
    static double zoomForRadius(double radius);
    // The driver of the order in progress (single-precision position widened); 0,0 when unknown.
    static TKCoordinate driverPosition();
    // The replay of the voice bubble has ended (or was stopped): the timer stops, full level.
    void endReplay();

    struct KeptView {
        plat::Coordinate2D center;
        double zoom = 0;
        bool tripOver = false;
    };
    std::optional<KeptView> restoredView_;
    plat::MapViewPtr mapView_;
    std::vector<std::shared_ptr<TKDriverModel>> driversArr_;
    plat::ViewPtr userBubble_, waitResponseView_, waitTaxiView_;
    bool isSelected_ = false;
    plat::ViewPtr recordBubble_, playBubble_;
    std::shared_ptr<plat::TapGestureRecognizer> tapMap_;
    TKCoordinate lastUpdateCoor_, lastUserCoor_;
    bool doingGetAddress_ = false;
    bool hasShowOpenGPS_ = false;
    bool isAnimateOnboard_ = false;
    bool isFirstUpdatedDriver_ = false;
    bool isPopedLocationBubble_ = false;
    TKMapState commonState_ = TKMapState::Undeclared;
    TKOrderType orderType_{};  // 0 until the first declaration
    std::shared_ptr<plat::RouteSearch> search_;
    PointAnnotationPtr userAnnotation_;
    plat::ViewPtr recordTextBubble_;
    std::int32_t animateType_ = kAnimateNone;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<plat::TapGestureRecognizer> recordGestureTap_;
    std::int32_t highlightIndex_ = 0;
    plat::ViewPtr driverBubbleView_;
    // Absent until the waiting page hands one in: the wait-taxi bubble shows its spinner.
    std::optional<std::string> innerDistance_, innerEstimatedMinite_;
    plat::TimerPtr timerPlayer_;
    std::int32_t innerTaxiCount_ = 0, innerWaitSeconds_ = 0;
    std::weak_ptr<TKModifyCurrentAddressDelegate> delegate_;
    double suitableDistance_ = 0;
    double suitableDriverDistance_ = 0;
    TKCoordinate suitableCenter_;
    std::vector<plat::ObserverToken> observers_;
};
