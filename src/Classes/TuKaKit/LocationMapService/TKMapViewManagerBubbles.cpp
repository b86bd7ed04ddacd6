// Annotation views and the bubbles over them: which view each annotation gets, which bubble
// belongs to the annotation in the current map state, the pop, and the voice and
// start-and-destination bubbles of the confirm page with the replay of the recording.
#include <cmath>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/DriverBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKLocationAnnotation.h"
#include "Classes/TuKaKit/LocationMapService/TKMapViewManager.h"
#include "Classes/TuKaKit/LocationMapService/TKNumberText.h"
#include "Classes/TuKaKit/LocationMapService/TKRecordBubble.h"
#include "Classes/TuKaKit/LocationMapService/TKUserBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitResponseBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitTaxiBubbleView.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/map/PinAnnotationView.h"
#include "platform/ui/AnimationSequencer.h"

namespace {

// An absent string and an empty string both count as no text.
bool hasText(const std::optional<std::string>& s) { return s && !s->empty(); }

// Removes the bubble from its superview and clears the field; a null field is left alone.
void dropBubble(plat::ViewPtr& bubble) {
    if (!bubble) return;
    bubble->removeFromSuperview();
    bubble.reset();
}

// Horizontally centred on the annotation view, with the bottom edge at y = bottom.
void placeAbove(plat::View& bubble, const plat::View& view, float bottom) {
    // Setting the centre fixes x, and only the origin's y is then moved. Example: a bubble 225
    // wide and 50 high over a view 40 wide with bottom 12 ends at origin -92.5, -38.
    bubble.setCenter({view.bounds().size.width / 2, 0});
    plat::Rect f = bubble.frame();
    f.origin.y = bottom - f.size.height;
    bubble.setFrame(f);
}

// Horizontally centred on the annotation view, with the top edge at y = top.
void placeBelow(plat::View& bubble, const plat::View& view, float top) {
    // As in placeAbove, x comes from the centre and only y is moved, here to the top edge.
    bubble.setCenter({view.bounds().size.width / 2, 0});
    plat::Rect f = bubble.frame();
    f.origin.y = top;
    bubble.setFrame(f);
}

// The listed taxi of an annotation name: its index in the list; none past the end.
TKMapViewManager::ReplayAudio& replayAudio() {
    // Empty until setReplayAudio runs. Each member is checked before it is called, so a part that
    // was never registered does nothing.
    static TKMapViewManager::ReplayAudio audio;
    return audio;
}

}  // namespace

// ---- annotation views ----

plat::AnnotationViewPtr TKMapViewManager::mapViewViewForAnnotation(plat::MapView& map,
                                                                   const plat::AnnotationPtr& annotation) {
    // Annotations of other classes, and types outside the passenger-to-route-end range, get no
    // view from here.
    auto point = std::dynamic_pointer_cast<PointAnnotation>(annotation);
    if (!point) return nullptr;
    const std::int32_t type = point->annotationType();
    if (type < PointAnnotation::kPassenger || type > PointAnnotation::kRouteEnd) return nullptr;
    static const char* const kIdentifiers[] = {"userLocationAnnotation", "DriverAnnotation", "start_route_node",
                                               "end_route_node"};
    // Reused views are pooled per identifier, so a view of one kind is never handed to another
    // kind.
    const std::string identifier = kIdentifiers[type - 1];
    // Passenger and taxi views are TKLocationAnnotation, whose hit test reaches bubbles outside
    // the pin; the route nodes are plain pins.
    const bool ours = type == PointAnnotation::kPassenger || type == PointAnnotation::kTaxi;

    std::shared_ptr<plat::PinAnnotationView> view;
    auto reused = map.dequeueReusableAnnotationView(identifier);
    // A reused view of the wrong class fails the cast, and a new view is made instead.
    if (ours)
        view = std::dynamic_pointer_cast<TKLocationAnnotation>(reused);
    else
        view = std::dynamic_pointer_cast<plat::PinAnnotationView>(reused);
    if (!view) view = ours ? TKLocationAnnotation::create(annotation, identifier)
                           : plat::PinAnnotationView::create(annotation, identifier);
    view->setAnimatesDrop(false);
    view->setCanShowCallout(false);
    // The route end keeps this default icon, since it falls to the default case.
    const char* image = "icon_nav_end";
    switch (type) {
    case PointAnnotation::kPassenger:
        view->setEnabled(true);
        image = "location_shadow";
        break;
    case PointAnnotation::kTaxi:
        // A taxi whose describe is "kLightPoint" gets the highlighted icon.
        image = point->describe() == std::optional<std::string>("kLightPoint") ? "tukataxi_point_light"
                                                                             : "mainmenu_tukataxi_point";
        break;
    case PointAnnotation::kRouteStart:
        image = "icon_nav_start";
        break;
    default:
        break;
    }
    view->setImage(plat::Image::named(image));
    // A reused view may still carry its former annotation, so the current one is set again.
    view->setAnnotation(annotation);

    // isSelected_ is one-shot: only the first passenger or taxi view made after it is set comes
    // out selected and pops a bubble, and then the flag clears.
    if (ours && isSelected_) {
        view->setSelected(true, false);
        view->setSelected(true, true);
        isSelected_ = false;
        // Not withdrawn on a state change: the bubble is judged by the state when it fires.
        std::weak_ptr<TKMapViewManager> weak = weak_from_this();
        auto param = BubbleParam::bubbleWithView(view, type == PointAnnotation::kPassenger);
        // The bubble is shown after 0.01 s on the main run loop, through a weak reference, so a
        // manager that is gone by then shows nothing.
        plat::RunLoop::main().performAfter(0.01, [weak, param] {
            if (auto self = weak.lock()) self->showBubbleWith(param);
        });
    }
    return view;
}

void TKMapViewManager::mapViewDidSelectAnnotationView(plat::MapView&, const plat::AnnotationViewPtr& view) {
    // The view's annotation is replaced by a copy; the copy's new view comes selected from
    // mapViewViewForAnnotation and pops the bubble.
    isSelected_ = true;
    reloadSelectedAnnotation(view);
}

void TKMapViewManager::mapViewDidDeselectAnnotationView(plat::MapView&, const plat::AnnotationViewPtr&) {
    showBubbleWith(BubbleParam::bubbleWithView(nullptr, false));
}

void TKMapViewManager::mapViewOnClickedMapBlank(plat::MapView&, plat::Coordinate2D) {
    showBubbleWith(BubbleParam::bubbleWithView(nullptr, false));
}

// Both arguments are ignored; the call only hides the address and card bubbles.
void TKMapViewManager::setAnnotationsSelected(bool, bool) { showBubbleWith(BubbleParam::bubbleWithView(nullptr, false)); }

void TKMapViewManager::reloadSelectedAnnotation(const plat::AnnotationViewPtr& view) {
    // A null view, or one whose annotation is not a PointAnnotation, changes nothing.
    auto old = view ? std::dynamic_pointer_cast<PointAnnotation>(view->annotation()) : nullptr;
    if (!old) return;
    // The copy keeps type, name, describe and coordinate, so a taxi keeps its listed index and its
    // highlight.
    auto copy = PointAnnotation::create(old->annotationType(), old->annotationName());
    copy->setDescribe(old->describe());
    copy->setCoordinate(old->coordinate());
    const auto& map = mapView();
    map->removeAnnotation(old);
    // A passenger copy becomes userAnnotation_, so later removals find the annotation actually on
    // the map.
    if (copy->annotationType() == PointAnnotation::kPassenger) userAnnotation_ = copy;
    map->addAnnotation(copy);
}

// ---- the bubbles ----

void TKMapViewManager::showBubbleWith(const std::shared_ptr<BubbleParam>& param) {
    // Only the address and card bubbles are hidden here; the wait, record and text bubbles stay.
    const plat::AnnotationViewPtr view = param ? param->bubbleView() : nullptr;
    if (!view) {
        removeUserBubble();
        dropBubble(driverBubbleView_);
        return;
    }
    auto point = std::dynamic_pointer_cast<PointAnnotation>(view->annotation());
    if (!point) return;
    const bool playAudio = param->isPlayAudio();

    if (point->annotationType() == PointAnnotation::kPassenger) {
        // In WaitTaxi and Resend a tap on the passenger shows nothing and leaves the bubbles
        // already shown.
        if (commonState_ == TKMapState::WaitTaxi || commonState_ == TKMapState::Resend) return;
        // The passenger's bubbles exclude one another, so all are dropped first. In WaitResponse
        // with an order type that is not real-time, none comes back.
        removeUserBubble();
        removeWaitResponseView();
        removeRecordBubble();
        if (commonState_ != TKMapState::WaitResponse) {
            auto bubble = TKUserBubbleView::create();
            const auto setting = TKGlobalSetting::sharedInstance();
            const std::optional<std::string> address = setting->getDisplayCurrentAddress();
            std::optional<std::string> detail = setting->getDisplayDetailAddress();
            // A detail that repeats the address is passed as absent.
            if (hasText(address) && hasText(detail) && *address == *detail) detail.reset();
            bubble->loadUIWithLocation(address, detail);
            placeAbove(*bubble, *view, 12);
            // A tap on the address bubble runs addressModify.
            bubble->addTarget(shared_from_this(), &TKMapViewManager::addressModify, plat::control::TouchUpInside);
            userBubble_ = bubble;
            animateBubbleView(bubble, view, playAudio);
        } else if (orderType_ == TKOrderType::RealTimeVoice || orderType_ == TKOrderType::RealTimeText) {
            auto bubble = TKWaitResponseBubbleView::create({0, 0, 225, 50});
            // The new bubble takes the cached count and seconds, so it shows what the setters last
            // received.
            bubble->setTaxiCount(innerTaxiCount_);
            bubble->setRemainsSeconds(innerWaitSeconds_);
            placeAbove(*bubble, *view, 12);
            waitResponseView_ = bubble;
            animateBubbleView(bubble, view, playAudio);
        }
        return;
    }
    if (point->annotationType() != PointAnnotation::kTaxi) return;

    // Outside WaitTaxi a taxi tap shows the driver card; in WaitTaxi it shows the
    // distance-and-minutes bubble.
    if (commonState_ != TKMapState::WaitTaxi) {
        // The annotation name picks the listed driver; the answer is null when the name is past
        // the end of the list.
        const auto driver = getDriverByDid(point->annotationName());
        auto card = DriverBubbleView::create({-81, -70, 190, 72});
        std::weak_ptr<TKMapViewManager> weak = weak_from_this();
        const std::optional<std::string> did = driver ? driver->did() : std::nullopt;
        card->addClickEvent([weak, did] {
            // A card of no listed driver has no page to open.
            if (auto self = weak.lock(); self && did) self->clickDriverWithID(*did);
        });
        card->fillWithDriverModel(driver);
        // Only one card is shown at a time; the old one goes before the new one is stored.
        dropBubble(driverBubbleView_);
        driverBubbleView_ = card;
        animateBubbleView(card, view, playAudio);
        return;
    }
    // Read before the removal below clears the field.
    const bool wasShown = waitTaxiView_ != nullptr;
    removeWaitTaxiView();
    auto bubble = TKWaitTaxiBubbleView::create({0, 0, 130, 50});
    bubble->setDistance(innerDistance_);
    bubble->setEstimatedMinite(innerEstimatedMinite_);
    placeAbove(*bubble, *view, 0);
    waitTaxiView_ = bubble;
    // Pops the first time only; every later position update replaces it quietly.
    if (wasShown)
        noanimateBubbleView(bubble, view, playAudio);
    else
        animateBubbleView(bubble, view, playAudio);
}

void TKMapViewManager::animateBubbleView(const plat::ViewPtr& bubble, const plat::AnnotationViewPtr& view, bool) {
    // With no bubble or no view nothing is added, so a bubble built for a missing passenger view
    // stays off screen.
    if (!bubble || !view) return;
    // Starts at half size; the three steps then take 0.1, 0.2 and 0.1 s. Each step holds the
    // bubble weakly, so a bubble dropped in the middle of the pop is left alone.
    bubble->setTransform(plat::AffineTransform::scale(0.5f, 0.5f));
    view->addSubview(bubble);
    auto scaleTo = [weak = std::weak_ptr<plat::View>(bubble)](float s) {
        return [weak, s] {
            if (auto b = weak.lock()) b->setTransform(plat::AffineTransform::scale(s, s));
        };
    };
    auto pop = plat::AnimationSequencer::create({
        {0.1, 0, plat::AnimationCurve::EaseIn, scaleTo(1.1f)},
        {0.2, 0, plat::AnimationCurve::EaseIn, scaleTo(0.9f)},
        {0.1, 0, plat::AnimationCurve::EaseIn, scaleTo(1.0f)},
    });
    // When the pop ends the annotation view is brought to the front of its superview, so its
    // bubble is not covered by neighbouring pins.
    pop->setOnFinish([weakView = std::weak_ptr<plat::AnnotationView>(view)] {
        auto v = weakView.lock();
        if (auto map = v ? v->superview() : nullptr) map->bringSubviewToFront(v.get());
    });
    pop->run();
}

void TKMapViewManager::noanimateBubbleView(const plat::ViewPtr& bubble, const plat::AnnotationViewPtr& view, bool) {
    if (!bubble || !view) return;
    // Added at full size at once; the view is brought to the front right away.
    view->addSubview(bubble);
    if (auto map = view->superview()) map->bringSubviewToFront(view.get());
}

void TKMapViewManager::removeUserBubble() { dropBubble(userBubble_); }
void TKMapViewManager::removeWaitResponseView() { dropBubble(waitResponseView_); }
void TKMapViewManager::removeWaitTaxiView() { dropBubble(waitTaxiView_); }
void TKMapViewManager::removeRecordBubble() { dropBubble(recordBubble_); }

// Goes through updateUserLocation: in Idle or WaitResponse the passenger's new view comes selected
// and pops the bubble of that state.
void TKMapViewManager::popWaitResponseBubble() { updateUserLocation(); }

void TKMapViewManager::setTaxiCount(std::int32_t count) {
    // Cached even when no bubble is shown, so the next bubble starts with this value.
    innerTaxiCount_ = count;
    if (auto bubble = std::dynamic_pointer_cast<TKWaitResponseBubbleView>(waitResponseView_)) bubble->setTaxiCount(count);
}

void TKMapViewManager::setRemainsSeconds(std::int32_t seconds) {
    innerWaitSeconds_ = seconds;
    if (auto bubble = std::dynamic_pointer_cast<TKWaitResponseBubbleView>(waitResponseView_))
        bubble->setRemainsSeconds(seconds);
}

void TKMapViewManager::setDistance(const std::optional<std::string>& distance) {
    innerDistance_ = distance;
    // Cached in the same way for the next wait-taxi bubble.
    if (auto bubble = std::dynamic_pointer_cast<TKWaitTaxiBubbleView>(waitTaxiView_)) bubble->setDistance(distance);
}

void TKMapViewManager::setEstimatedMinite(const std::optional<std::string>& minutes) {
    innerEstimatedMinite_ = minutes;
    if (auto bubble = std::dynamic_pointer_cast<TKWaitTaxiBubbleView>(waitTaxiView_))
        bubble->setEstimatedMinite(minutes);
}

void TKMapViewManager::addressModify() {
    const auto setting = TKGlobalSetting::sharedInstance();
    // While the bubble still waits for an address there is nothing to change.
    if (!hasText(setting->getDisplayCurrentAddress()) && !hasText(setting->getDisplayDetailAddress())) return;
    // Hides the address and card bubbles before handing over to the delegate.
    showBubbleWith(nullptr);
    // With no delegate, or one that is gone, nothing more happens.
    if (auto d = delegate_.lock()) d->modifyAddressClicked();
}

// ---- the voice bubble and its replay ----

void TKMapViewManager::setReplayAudio(ReplayAudio audio) { replayAudio() = std::move(audio); }

void TKMapViewManager::popUserRecordView(bool show) {
    // Hiding leaves tapMap_ on the map; tapPressed then finds no record bubble and returns.
    if (!show) {
        removeRecordBubble();
        return;
    }
    showBubbleWith(nullptr);
    const auto& map = mapView();
    const plat::AnnotationViewPtr view = userAnnotation_ ? map->viewForAnnotation(userAnnotation_) : nullptr;
    removeRecordBubble();
    playBubble_.reset();
    // The earlier recognizer is removed, so only one replay tap handler is on the map.
    if (tapMap_) {
        tapMap_->setDelegate({});
        map->removeGestureRecognizer(tapMap_.get());
        tapMap_.reset();
    }
    // The symbol sits inside the bubble; playBubble_ holds the symbol, whose picture shows the
    // playback level.
    auto symbol = plat::ImageView::create({35, 9, 50, 25});
    symbol->setImage(plat::Image::named("img_replay_3"));
    auto bubble = plat::ImageView::create({-37, -46, 120, 60});
    bubble->setImage(plat::Image::named("img_pp_normal"));
    bubble->addSubview(symbol);
    playBubble_ = symbol;
    recordBubble_ = bubble;

    tapMap_ = plat::TapGestureRecognizer::create(shared_from_this(), &TKMapViewManager::tapPressed);
    tapMap_->setNumberOfTapsRequired(1);
    tapMap_->setNumberOfTouchesRequired(1);
    map->addGestureRecognizer(tapMap_);
    // With no passenger view the bubble is built but never shown, yet recordBubble_ still holds
    // it.
    animateBubbleView(bubble, view, true);
}

void TKMapViewManager::tapPressed(plat::GestureRecognizer& recognizer) {
    // Both analytics events fire for every tap on the map, before any check.
    TukAnalytics::event("b_re_play");
    TukAnalytics::didEvent("vc_record_replay");
    // Replay is only allowed on the voice confirm and resend states.
    if (commonState_ != TKMapState::ConfirmVoice && commonState_ != TKMapState::Resend) return;
    if (!recordBubble_) return;
    const plat::Point p = recognizer.locationInView(recordBubble_.get());
    // Only the left 100 by top 50 of the 120 by 60 bubble counts, and the edges themselves are
    // outside because the comparisons are strict.
    if (!(p.x > 0 && p.x < 100 && p.y > 0 && p.y < 50)) return;

    const ReplayAudio& audio = replayAudio();
    // A tap during playback stops it and resets the meter instead of starting again.
    if (audio.isPlaying && audio.isPlaying()) {
        if (audio.stopPlay) audio.stopPlay();
        endReplay();
        return;
    }
    if (!audio.startPlayWithAMRData) return;
    // The file's contents are passed on exactly as the read returns them.
    const auto amr = plat::file::read(plat::Sandbox::temporary() + "/tmprecord.pcm");
    std::weak_ptr<TKMapViewManager> weak = weak_from_this();
    // Any earlier meter timer is stopped, so only one runs at a time.
    if (timerPlayer_) timerPlayer_->invalidate();
    // Repeats every 0.1 s and updates the level picture until endReplay stops it.
    timerPlayer_ = plat::RunLoop::main().schedule(0.1, true, [weak] {
        if (auto self = weak.lock()) self->updatePlayMeters();
    });
    // The ended callback holds the manager weakly; success and failure both end in endReplay.
    audio.startPlayWithAMRData(amr, [weak](bool finished) {
        auto self = weak.lock();
        if (!self) return;
        if (finished)
            self->playSucceed();
        else
            self->playFailed();
    });
}

void TKMapViewManager::updatePlayMeters() {
    const ReplayAudio& audio = replayAudio();
    const float level = audio.playMeters ? audio.playMeters() : 0;
    static const char* const kLevels[] = {"img_replay_1", "img_replay_2", "img_replay_3"};
    // -45 dB gives picture 0, -30 gives 1, and -20, or 0 with no player registered, gives 2.
    const int picture = level < -40 ? 0 : level < -27 ? 1 : 2;
    if (auto symbol = std::dynamic_pointer_cast<plat::ImageView>(playBubble_))
        symbol->setImage(plat::Image::named(kLevels[picture]));
}

void TKMapViewManager::playSucceed() { endReplay(); }
void TKMapViewManager::playFailed() { endReplay(); }

void TKMapViewManager::endReplay() {
    // Stops and drops the timer, then puts back the full-level picture.
    if (timerPlayer_) {
        timerPlayer_->invalidate();
        timerPlayer_.reset();
    }
    if (auto symbol = std::dynamic_pointer_cast<plat::ImageView>(playBubble_))
        symbol->setImage(plat::Image::named("img_replay_3"));
}

// ---- the start-and-destination bubble ----

std::optional<std::string> TKMapViewManager::getRealTimeDestinationName() const {
    const auto order = TKGlobalSetting::sharedInstance()->realTimeOrderModel();
    const auto address = order ? order->addrRecommendModel() : nullptr;
    if (!address) return std::nullopt;
    // The display name when it has text; otherwise the raw address, which may itself be absent.
    return hasText(address->displayName()) ? address->displayName() : address->addr();
}

void TKMapViewManager::popUserRecordTextView() {
    showBubbleWith(nullptr);
    // This replaces the passenger annotation first, so the view looked up below belongs to the new
    // annotation.
    moveToUserLocationWithSuitableDistance(200);
    const auto& map = mapView();
    const plat::AnnotationViewPtr view = userAnnotation_ ? map->viewForAnnotation(userAnnotation_) : nullptr;

    auto bubble = TKRecordBubble::create({0, 0, 0, 70});
    const std::optional<std::string> address = TKGlobalSetting::sharedInstance()->getDisplayCurrentAddress();
    // With no address text, the from line shows a fixed placeholder.
    bubble->setFrom(hasText(address) ? address : std::optional<std::string>("获取中"), getRealTimeDestinationName());
    // The bubble's top sits 60 above the annotation view's origin; with no view it keeps its own
    // frame.
    if (view) placeBelow(*bubble, *view, -60);
    // The old text bubble leaves the screen before the field is replaced.
    if (recordTextBubble_) recordTextBubble_->removeFromSuperview();
    recordTextBubble_ = bubble;
    animateBubbleView(bubble, view, true);

    // The earlier recognizer is removed, so only one text-bubble tap handler is on the map.
    if (recordGestureTap_) map->removeGestureRecognizer(recordGestureTap_.get());
    recordGestureTap_ = plat::TapGestureRecognizer::create(shared_from_this(), &TKMapViewManager::gestureTap);
    recordGestureTap_->setNumberOfTapsRequired(1);
    recordGestureTap_->setNumberOfTouchesRequired(1);
    map->addGestureRecognizer(recordGestureTap_);
}

void TKMapViewManager::reloadUserRecord(const std::optional<std::string>& from, const std::optional<std::string>& to) {
    auto bubble = std::dynamic_pointer_cast<TKRecordBubble>(recordTextBubble_);
    if (!bubble) return;
    const std::optional<std::string> destination = getRealTimeDestinationName();
    // The order's destination wins over to whenever it has text.
    bubble->setFrom(from, hasText(destination) ? destination : to);
    // Uses mapView_ directly, so this never creates a map; with no map or no view the bubble keeps
    // its place.
    const plat::AnnotationViewPtr view = userAnnotation_ && mapView_ ? mapView_->viewForAnnotation(userAnnotation_) : nullptr;
    if (view) placeBelow(*bubble, *view, -60);
}

void TKMapViewManager::setRecordBubbleFrom(const std::optional<std::string>& from,
                                           const std::optional<std::string>& to) {
    // Not centred again: the bubble grows or shrinks to the right of its left edge.
    if (auto bubble = std::dynamic_pointer_cast<TKRecordBubble>(recordTextBubble_)) bubble->setFrom(from, to);
}

void TKMapViewManager::gestureTap(plat::GestureRecognizer& recognizer) {
    if (!recordTextBubble_) return;
    const plat::Point p = recognizer.locationInView(recordTextBubble_.get());
    // Taps outside the text bubble's bounds are ignored.
    if (!recordTextBubble_->bounds().contains(p)) return;
    // With no delegate, or one that is gone, the tap does nothing.
    if (auto d = delegate_.lock()) d->modifyRecordTextClicked();
}
