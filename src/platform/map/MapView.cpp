/*
 * Implements the map view around one camera value (centre, zoom, rotation, overlook), from which a
 * fresh MapProjection is built against the current bounds for every conversion, placement and
 * drawing pass. Code-driven camera changes all go through changeCamera, which applies the change
 * at once, re-places the annotation views, redraws and queues a delegate report on the main run
 * loop. Reports are held while paused and queued again on resuming. Annotations keep their add
 * order in annotations_, views_ maps each one to its subview, and removed views that have a reuse
 * identifier wait in reuse_. A one-finger drag past the tap slop pans the map, and any other touch
 * ends as a tap that selects an annotation view or reaches the blank map.
 */
#include "platform/map/MapView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/map/MapBackdrop.h"
#include "platform/map/PinAnnotationView.h"
#include "platform/ui/Fingerprint.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

namespace {
// Compared with the straight-line distance from the touch-down point, so a finger may wander up to
// 10 points in any direction and still tap.
constexpr float kTapSlop = 10;  // points a finger may move and still tap

// Rejects NaN and both infinities; the setters that use this return without changing or reporting
// anything.
bool valid(Coordinate2D c) { return std::isfinite(c.latitude) && std::isfinite(c.longitude); }

// Every stored centre passes through here (setters and drags), so the camera only ever holds what
// clampLatitude and wrapLongitude return.
Coordinate2D normalised(Coordinate2D c) { return {clampLatitude(c.latitude), wrapLongitude(c.longitude)}; }

// Maps any angle into (-180, 180]: 270 gives -90, -450 % 360 is -90 in C++ and stays, -180 becomes
// 180, and 540 gives 180.
int normalisedRotation(int degrees) {
    int r = degrees % 360;
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
}
}  // namespace

// The Key parameter keeps construction to create, so every map is owned by a shared_ptr, which
// shared_from_this in the reporting, annotation and tap code needs.
std::shared_ptr<MapView> MapView::create(const Rect& frame) { return std::make_shared<MapView>(Key{}, frame); }

MapView::MapView(Key, const Rect& frame) : View(Key{}, frame) {
    setClipsToBounds(true);
    setBackgroundColor(Color::rgb(244, 241, 234));
}

// Drops the pending region reports queued with this map as their owner, then clears each
// annotation's link back to this map.
MapView::~MapView() {
    RunLoop::main().cancelAll(this);
    for (auto& a : annotations_) a->map_.reset();
}

void MapView::setMapType(MapType type) {
    noteScreenChange();
    // Any type other than Standard or Traffic is stored as Standard.
    if (type != MapType::Standard && type != MapType::Traffic) type = MapType::Standard;
    mapType_ = type;
    setNeedsDisplay();
}

// ---- camera ----

MapProjection MapView::projection() const {
    // Overlook is not passed, so conversions and placement ignore tilt.
    return MapProjection(camera_.center, camera_.zoom, camera_.rotation, bounds().size);
}

void MapView::setCenterCoordinate(Coordinate2D center, bool animated) {
    if (!valid(center)) return;
    Camera next = camera_;
    next.center = normalised(center);
    changeCamera(next, animated);
}

CoordinateRegion MapView::region() const {
    // Always north up (rotation 0), so the two corners bound the region regardless of the camera's
    // turn.
    MapProjection north(camera_.center, camera_.zoom, 0, bounds().size);
    Size s = bounds().size;
    Coordinate2D topLeft = north.coordinateForPoint({0, 0}), bottomRight = north.coordinateForPoint({s.width, s.height});
    double lonDelta = bottomRight.longitude - topLeft.longitude;
    // When the right edge has wrapped past the antimeridian, e.g. left 170 and right -170, the raw
    // -340 becomes 20.
    if (lonDelta < 0) lonDelta += 360;
    return {camera_.center, {topLeft.latitude - bottomRight.latitude, lonDelta}};
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    if (!valid(region.center) || !std::isfinite(region.span.latitudeDelta) || !std::isfinite(region.span.longitudeDelta))
        return;
    Camera next = camera_;
    next.center = normalised(region.center);
    // The region handed to zoomToFit carries the normalised centre, the same one the camera will
    // hold.
    CoordinateRegion r = region;
    r.center = next.center;
    next.zoom = zoomToFit(r, bounds().size);
    changeCamera(next, animated);
}

void MapView::setZoomLevel(float zoom, bool animated) {
    // Only NaN is rejected here; every other value goes through clampZoom.
    if (std::isnan(zoom)) return;
    Camera next = camera_;
    next.zoom = clampZoom(zoom);
    changeCamera(next, animated);
}

// Rotation and overlook changes are never animated, so their reports come on the next run-loop
// turn.
void MapView::setRotation(int degrees) {
    Camera next = camera_;
    next.rotation = normalisedRotation(degrees);
    changeCamera(next, false);
}

void MapView::setOverlooking(int degrees) {
    Camera next = camera_;
    next.overlook = std::clamp(degrees, kMapMinOverlook, kMapMaxOverlook);
    changeCamera(next, false);
}

void MapView::setCompassPosition(Point p) {
    compass_ = p;
    setNeedsDisplay();
}

// The camera takes the new value at once even when animated; only the delegate report waits for
// kAnimationDuration. Annotation views are re-placed before the redraw so they match the new
// projection.
void MapView::changeCamera(Camera next, bool animated) {
    // A set that changes nothing is not a change and is not reported.
    if (next == camera_) return;
    camera_ = next;
    placeAnnotationViews();
    setNeedsDisplay();
    scheduleReport(animated ? kAnimationDuration : 0, animated);
}

void MapView::scheduleReport(double delay, bool animated) {
    // Through the run loop, so the report never runs inside the call that made the change.
    std::weak_ptr<MapView> weak = std::static_pointer_cast<MapView>(shared_from_this());
    RunLoop::main().performAfter(
        delay,
        [weak, animated] {
            if (auto self = weak.lock()) self->deliverReport(animated);
        },
        this, "region");
}

// While paused, only the animated flag is kept, in arrival order; the count and the delegate call
// wait for resuming.
void MapView::deliverReport(bool animated) {
    if (paused_) {
        heldReports_.push_back(animated);
        return;
    }
    ++reported_;
    if (auto d = delegate_.lock()) d->mapViewRegionDidChangeAnimated(*this, animated);
}

void MapView::viewWillAppear() {
    // Without an earlier pause this does nothing.
    if (!paused_) return;
    paused_ = false;
    auto held = std::move(heldReports_);
    // A moved-from vector is left in a valid but unspecified state; clearing makes it empty for
    // the next pause.
    heldReports_.clear();
    // Each held report is queued again with no delay and its own flag, so the delegate still gets
    // them outside this call.
    for (bool animated : held) scheduleReport(0, animated);
}

// Pausing only holds reports; the camera, drags and drawing go on as before.
void MapView::viewWillDisappear() { paused_ = true; }

// ---- conversion ----

Coordinate2D MapView::convertPointToCoordinate(Point point) const { return projection().coordinateForPoint(point); }

Point MapView::convertCoordinateToPoint(Coordinate2D coordinate) const {
    return projection().pointForCoordinate(coordinate);
}

ImagePtr MapView::snapshot(float scale) {
    // Lays out first so the annotation views stand where the current bounds put them before
    // rendering.
    layoutIfNeeded();
    return render::snapshot(*this, scale);
}

// ---- annotations ----

void MapView::addAnnotation(const AnnotationPtr& annotation) {
    // A null annotation, or one that already has a view on this map, is ignored.
    if (!annotation || views_.count(annotation.get())) return;
    // One map at a time: an annotation on another map leaves it first.
    if (auto other = annotation->map_.lock(); other && other.get() != this) other->removeAnnotation(annotation);
    // The annotation is listed and linked to this map before the delegate is asked, so the
    // delegate sees it in annotations().
    annotations_.push_back(annotation);
    annotation->map_ = std::static_pointer_cast<MapView>(shared_from_this());
    AnnotationViewPtr view;
    if (auto d = delegate_.lock()) view = d->mapViewViewForAnnotation(*this, annotation);
    // The delegate may have removed the annotation again while asked.
    if (std::find(annotations_.begin(), annotations_.end(), annotation) == annotations_.end()) return;
    // The default pin gets an empty reuse identifier, so removeAnnotation never queues it for
    // reuse.
    if (!view) {
        auto pin = PinAnnotationView::create(annotation, {});
        pin->setCenterOffset({0, -PinAnnotationView::kPinSize.height / 2});  // the tip on the point
        view = pin;
    }
    // The view is linked to this annotation even when the delegate returned a recycled view.
    view->annotation_ = annotation;
    views_[annotation.get()] = view;
    // Added last, so it sits above every earlier annotation view.
    addSubview(view);
    placeAnnotationView(*view);
}

void MapView::addAnnotations(const std::vector<AnnotationPtr>& annotations) {
    for (auto& a : annotations) addAnnotation(a);
}

void MapView::removeAnnotation(const AnnotationPtr& annotation) {
    if (!annotation) return;
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) return;
    // The list entry and back-link go first, then the selection is cleared without a callback, and
    // only then is the view detached.
    annotations_.erase(it);
    annotation->map_.reset();
    if (selected_ == annotation) setSelection(nullptr, false);
    auto v = views_.find(annotation.get());
    if (v == views_.end()) return;
    AnnotationViewPtr view = v->second;
    views_.erase(v);
    // The view is only detached when it is still this map's subview.
    if (view->superview().get() == this) view->removeFromSuperview();
    if (!view->reuseIdentifier().empty()) {
        auto& queue = reuse_[view->reuseIdentifier()];
        // The check keeps one view from being queued twice under the same identifier.
        if (std::find(queue.begin(), queue.end(), view) == queue.end()) queue.push_back(view);
    }
}

void MapView::removeAnnotations(const std::vector<AnnotationPtr>& annotations) {
    // A copy: the caller may pass annotations() itself.
    auto list = annotations;
    for (auto& a : list) removeAnnotation(a);
}

AnnotationViewPtr MapView::viewForAnnotation(const AnnotationPtr& annotation) const {
    if (!annotation) return nullptr;
    auto it = views_.find(annotation.get());
    return it == views_.end() ? nullptr : it->second;
}

AnnotationViewPtr MapView::dequeueReusableAnnotationView(const std::string& identifier) {
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    // Last in, first out; an unknown identifier or an empty queue gives null.
    AnnotationViewPtr view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

void MapView::bringAnnotationViewToFront(const AnnotationViewPtr& view) {
    // Only a direct subview of this map is moved; any other view is left alone.
    if (view && view->superview().get() == this) bringSubviewToFront(view.get());
}

void MapView::selectAnnotation(const AnnotationPtr& annotation, bool /*animated*/) {
    // Only annotations that have a view here can be selected; selecting the current one again does
    // nothing and sends no callback.
    if (!annotation || !views_.count(annotation.get()) || selected_ == annotation) return;
    setSelection(annotation, true);
}

void MapView::deselectAnnotation(const AnnotationPtr& annotation, bool /*animated*/) {
    // Deselecting an annotation that is not selected does nothing.
    if (annotation && selected_ == annotation) setSelection(nullptr, true);
}

void MapView::setSelection(const AnnotationPtr& annotation, bool notify) {
    // selected_ is exchanged first, so it already holds the new annotation while the deselect
    // callback runs.
    auto keep = shared_from_this();  // the delegate may drop the map
    AnnotationPtr old = std::exchange(selected_, annotation);
    if (old) {
        AnnotationViewPtr v = viewForAnnotation(old);
        // Views are updated whether or not notify is set; callbacks are sent only for annotations
        // that have a view.
        if (v) v->setSelected(false, false);
        if (notify && v)
            if (auto d = delegate_.lock()) d->mapViewDidDeselectAnnotationView(*this, v);
    }
    // The deselect callback may have changed the selection again; then this annotation is no
    // longer selected and gets neither the look nor the callback.
    if (annotation && selected_ == annotation) {
        AnnotationViewPtr v = viewForAnnotation(annotation);
        if (v) v->setSelected(true, false);
        if (notify && v)
            if (auto d = delegate_.lock()) d->mapViewDidSelectAnnotationView(*this, v);
    }
}

void MapView::annotationDidMove(const Annotation& annotation) {
    // Looked up by address; an annotation with no view on this map is ignored.
    auto it = views_.find(&annotation);
    if (it != views_.end()) placeAnnotationView(*it->second);
}

void MapView::placeAnnotationView(AnnotationView& view) const {
    auto a = view.annotation();
    if (!a) return;
    Point p = projection().pointForCoordinate(a->coordinate());
    // The projected point plus the view's centerOffset becomes the view's centre: the default
    // pin's offset of minus half its height puts its bottom edge on the coordinate.
    view.setCenter(p + view.centerOffset());
}

void MapView::placeAnnotationViews() {
    // One projection is built and shared by every view rather than one per view.
    MapProjection proj = projection();
    for (auto& [annotation, view] : views_) view->setCenter(proj.pointForCoordinate(annotation->coordinate()) + view->centerOffset());
}

void MapView::layoutSubviews() { placeAnnotationViews(); }

void MapView::boundsSizeDidChange(Size) {
    // The projection depends on the bounds size, so both the views and the backdrop change with
    // it.
    placeAnnotationViews();
    setNeedsDisplay();
}

// ---- overlays ----

void MapView::addOverlay(const OverlayPtr& overlay) {
    // A null overlay, or one already added, is ignored.
    if (!overlay || overlayViews_.count(overlay.get())) return;
    overlays_.push_back(overlay);
    OverlayViewPtr view;
    if (auto d = delegate_.lock()) view = d->mapViewViewForOverlay(*this, overlay);
    if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end()) return;
    // A null view from the delegate is stored too: the overlay counts as added but draws nothing.
    overlayViews_[overlay.get()] = view;
    setNeedsDisplay();
}

void MapView::removeOverlay(const OverlayPtr& overlay) {
    auto it = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (it == overlays_.end()) return;
    overlays_.erase(it);
    overlayViews_.erase(overlay.get());
    setNeedsDisplay();
}

void MapView::removeOverlays(const std::vector<OverlayPtr>& overlays) {
    auto list = overlays;
    for (auto& o : list) removeOverlay(o);
}

// removeOverlays copies this list before erasing, so passing the map's own list works.
void MapView::removeAllOverlays() { removeOverlays(overlays_); }

OverlayViewPtr MapView::viewForOverlay(const OverlayPtr& overlay) const {
    auto it = overlayViews_.find(overlay.get());
    return it == overlayViews_.end() ? nullptr : it->second;
}

// ---- drawing ----

void MapView::draw(GraphicsContext& context, const Rect& rect) {
    // Order is background, backdrop, overlays in add order, scale bar, then compass; annotation
    // views are subviews and are drawn above all of this.
    View::draw(context, rect);
    MapProjection proj = projection();
    context.save();
    context.clipRect(bounds());
    MapBackdrop::draw(context, proj, mapType_);
    for (auto& o : overlays_)
        if (auto v = viewForOverlay(o)) v->draw(context, proj);
    drawScale(context);
    if (camera_.rotation != 0 || camera_.overlook != 0) drawCompass(context);
    context.restore();
}

void MapView::drawCompass(GraphicsContext& context) const {
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    cairo_translate(cr, compass_.x, compass_.y);
    // A white disc of radius 14 points with a faint rim, centred on compass_.
    cairo_arc(cr, 0, 0, 14, 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The needle points to north on the turned map.
    cairo_rotate(cr, -camera_.rotation * std::numbers::pi / 180);
    cairo_move_to(cr, 0, -10);
    cairo_line_to(cr, 4, 0);
    cairo_line_to(cr, -4, 0);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.86, 0.2, 0.18);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 10);
    cairo_line_to(cr, 4, 0);
    cairo_line_to(cr, -4, 0);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_fill(cr);
    cairo_restore(cr);
}

void MapView::drawScale(GraphicsContext& context) const {
    // The longest round distance (1, 2 or 5 times a power of ten) that fits in 80 points.
    const double mpp = metersPerPoint(camera_.zoom);
    // The candidates grow, so the last one that fits is the longest. At 3.2 metres a point, 200 m
    // is 62.5 points and 500 m would be 156, so best is 200. If even 1 m is wider than 80 points,
    // best stays 1.
    double best = 1;
    for (double p = 1; p <= 1e7; p *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * p / mpp <= 80) best = m * p;
    const float len = static_cast<float>(best / mpp);
    const float x = 10, y = bounds().height() - 14;
    // Values of 1000 and up are whole thousands (1000, 2000, 5000, ...), so dividing by 1000 loses
    // nothing: 2000 is shown as 2 with the kilometre label.
    std::string text = best >= 1000 ? std::to_string(static_cast<int>(best / 1000)) + " 公里"
                                     : std::to_string(static_cast<int>(best)) + " 米";
    TextStyle style;
    style.font = Font::system(10);
    style.color = Color::rgb(60, 60, 60);
    // The backing box is at least 40 points wide even when the bar is shorter.
    context.fillRect({x - 2, y - 15, std::max(len, 40.0f) + 4, 20}, Color::white().withAlpha(0.6f));
    context.drawText(text, {x, y - 14, 120, 12}, style);
    context.strokeLine({x, y}, {x + len, y}, 2, Color::rgb(60, 60, 60));
    context.strokeLine({x, y - 4}, {x, y + 1}, 1.5f, Color::rgb(60, 60, 60));
    context.strokeLine({x + len, y - 4}, {x + len, y + 1}, 1.5f, Color::rgb(60, 60, 60));
}

// ---- touches ----

void MapView::touchesBegan(const TouchSet& touches, const Event&) {
    // Only the first touch of the set is followed, and each touch-down starts a new drag from the
    // current camera.
    auto t = touches.empty() ? nullptr : touches.front();
    if (!t) return;
    drag_ = {};
    drag_.active = true;
    drag_.start = t->locationInView(this);
    drag_.startCamera = camera_;
}

void MapView::touchesMoved(const TouchSet& touches, const Event&) {
    auto t = touches.empty() ? nullptr : touches.front();
    if (!t || !drag_.active) return;
    Point p = t->locationInView(this);
    Point d = p - drag_.start;
    // Until the finger leaves the slop the touch is still a tap; once moved, it stays moved even
    // if it returns.
    if (!drag_.moved && std::hypot(d.x, d.y) <= kTapSlop) return;
    drag_.moved = true;
    // moved is set even with scrolling off, so lifting the finger is not taken as a tap.
    if (!scrollEnabled_) return;
    // The point first touched stays under the finger.
    MapProjection start(drag_.startCamera.center, drag_.startCamera.zoom, drag_.startCamera.rotation, bounds().size);
    Point mid{bounds().width() / 2 - d.x, bounds().height() / 2 - d.y};
    camera_.center = normalised(start.coordinateForPoint(mid));
    placeAnnotationViews();
    setNeedsDisplay();
}

void MapView::touchesEnded(const TouchSet& touches, const Event&) {
    auto t = touches.empty() ? nullptr : touches.front();
    if (!t || !drag_.active) return;
    drag_.active = false;
    if (drag_.moved) {
        // A drag that ends where it began reports nothing; otherwise it is reported once.
        if (!(camera_ == drag_.startCamera)) scheduleReport(0, false);
        return;
    }
    handleTap(*t);
}

void MapView::touchesCancelled(const TouchSet& touches, const Event&) {
    auto t = touches.empty() ? nullptr : touches.front();
    if (!t || !drag_.active) return;
    drag_.active = false;
    if (drag_.moved) {
        // A cancelled drag is reported like an ended one.
        if (!(camera_ == drag_.startCamera)) scheduleReport(0, false);
        return;
    }
    // A recogniser of the map that took the lifted finger as its tap: the map still sees the tap.
    if (t->phase() == TouchPhase::Ended) handleTap(*t);
}

AnnotationViewPtr MapView::annotationViewContaining(const ViewPtr& hit) const {
    // Climbs from the hit view to the ancestor that is this map's direct subview and casts it; a
    // hit outside the map, or on a subview that is not an annotation view, gives null.
    for (auto v = hit; v; v = v->superview())
        if (v->superview().get() == this) return std::dynamic_pointer_cast<AnnotationView>(v);
    return nullptr;
}

void MapView::handleTap(const Touch& touch) {
    // The delegate callbacks below may drop the map.
    auto keep = shared_from_this();
    AnnotationViewPtr view = annotationViewContaining(touch.view());
    // Besides being enabled with an annotation, the view must still be the current view for it; a
    // view that was replaced or queued for reuse selects nothing.
    if (view && view->isEnabled() && view->annotation() && viewForAnnotation(view->annotation()) == view) {
        selectAnnotation(view->annotation());
        return;
    }
    // A tap that selects nothing clears the selection and tells the delegate.
    if (selected_) setSelection(nullptr, true);
    Point p = touch.locationInView(this);
    // The zoom applies at once, so the blank-tap coordinate for a double tap is computed with the
    // zoomed-in camera.
    if (touch.tapCount() == 2 && zoomEnabled_) setZoomLevel(camera_.zoom + 1, true);
    if (auto d = delegate_.lock()) d->mapViewOnClickedMapBlank(*this, convertPointToCoordinate(p));
}

void MapView::addToFingerprint(Fingerprint& f) const {
    View::addToFingerprint(f);
    f.add(centerCoordinate().latitude);
    f.add(centerCoordinate().longitude);
    // Centre, zoom, rotation, overlook, map type and overlay count make up the map's part of the
    // fingerprint.
    f.add4(zoomLevel(), static_cast<float>(rotation()), static_cast<float>(overlooking()), static_cast<float>(mapType()));
    f.add(overlays().size());
}

}  // namespace plat
