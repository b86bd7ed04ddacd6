#pragma once
// The map: a street-map backdrop drawn for the camera (centre, zoom 3-19, rotation, overlook),
// overlays on it, annotation views over them as subviews in z order. The camera changes by
// code or by a one-finger drag; every change that ends is reported once to the delegate (see
// MapViewDelegate). Taps reach the annotation views through their own hit tests: a tap on an
// enabled annotation view selects its annotation, any other tap is a tap on the blank map.
// Tap recognisers attached to the map view see every tap; the map still handles the tap.
// Main thread only. Failures are soft: a coordinate that is not a number changes nothing.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/map/AnnotationView.h"
#include "platform/map/MapGeometry.h"
#include "platform/map/MapProjection.h"
#include "platform/map/MapViewDelegate.h"
#include "platform/map/OverlayView.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace plat {

class MapView : public View {
public:
    // How long an animated camera change runs before it is reported.
    static constexpr double kAnimationDuration = 0.3;

    static std::shared_ptr<MapView> create(const Rect& frame = {});
    explicit MapView(Key, const Rect& frame = {});  // use create
    ~MapView() override;
    const char* className() const override { return "MapView"; }
    void addToFingerprint(Fingerprint& f) const override;

    std::weak_ptr<MapViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }
    MapType mapType() const { return mapType_; }
    void setMapType(MapType type);

    // ---- camera; each set that changes something is reported once when it has ended ----
    Coordinate2D centerCoordinate() const { return camera_.center; }
    void setCenterCoordinate(Coordinate2D center, bool animated = false);
    // The visible region (the view's bounds, north up).
    CoordinateRegion region() const;
    // Centres on the region and takes the zoom that shows all of it.
    void setRegion(const CoordinateRegion& region, bool animated = false);
    float zoomLevel() const { return camera_.zoom; }
    void setZoomLevel(float zoom, bool animated = false);  // clamped to 3..19
    int rotation() const { return camera_.rotation; }       // degrees, -180..180
    void setRotation(int degrees);
    int overlooking() const { return camera_.overlook; }    // degrees, -45..0 (0: flat)
    void setOverlooking(int degrees);
    // Where the compass sits (its centre, in the view); it shows while the map is turned or tilted.
    Point compassPosition() const { return compass_; }
    void setCompassPosition(Point p);
    MapProjection projection() const;

    // ---- gestures and life ----
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool e) { scrollEnabled_ = e; }
    bool isZoomEnabled() const { return zoomEnabled_; }  // a double tap zooms in one step
    void setZoomEnabled(bool e) { zoomEnabled_ = e; }
    // Kept for callers; the map draws no position of its own (the system adds an annotation).
    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool s) { showsUserLocation_ = s; }
    // Pause and resume: while paused, ended changes are held and reported on resuming.
    void viewWillAppear();
    void viewWillDisappear();
    bool isPaused() const { return paused_; }

    // ---- conversion, in the map view's own coordinates ----
    Coordinate2D convertPointToCoordinate(Point point) const;
    Point convertCoordinateToPoint(Coordinate2D coordinate) const;
    // What the map shows now, with its subviews, in pixels a point (0: the device's scale).
    ImagePtr snapshot(float scale = 0);

    // ---- annotations ----
    // Adds it (once) and asks the delegate for its view before returning; the view goes on top.
    void addAnnotation(const AnnotationPtr& annotation);
    void addAnnotations(const std::vector<AnnotationPtr>& annotations);
    // Its view leaves the map (into the reuse queue when it has an identifier); a selected
    // annotation is deselected without a callback.
    void removeAnnotation(const AnnotationPtr& annotation);
    void removeAnnotations(const std::vector<AnnotationPtr>& annotations);
    // In the order they were added.
    const std::vector<AnnotationPtr>& annotations() const { return annotations_; }
    // The view of an annotation on the map, or null.
    AnnotationViewPtr viewForAnnotation(const AnnotationPtr& annotation) const;
    // A view that left the map with the identifier, ready to use again, or null.
    AnnotationViewPtr dequeueReusableAnnotationView(const std::string& identifier);
    // At most one annotation is selected. Selecting and deselecting tell the delegate.
    AnnotationPtr selectedAnnotation() const { return selected_; }
    void selectAnnotation(const AnnotationPtr& annotation, bool animated = false);
    void deselectAnnotation(const AnnotationPtr& annotation, bool animated = false);
    // Puts the view above the other annotation views (it is drawn last, hit first).
    void bringAnnotationViewToFront(const AnnotationViewPtr& view);

    // ---- overlays ----
    // Adds it (once) and asks the delegate for its view before returning.
    void addOverlay(const OverlayPtr& overlay);
    void removeOverlay(const OverlayPtr& overlay);
    void removeOverlays(const std::vector<OverlayPtr>& overlays);
    void removeAllOverlays();
    const std::vector<OverlayPtr>& overlays() const { return overlays_; }
    OverlayViewPtr viewForOverlay(const OverlayPtr& overlay) const;

    // How many region changes have been reported to the delegate so far (tests, the driver).
    int reportedRegionChanges() const { return reported_; }

    // ---- view ----
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    void boundsSizeDidChange(Size oldSize) override;

private:
    friend class Annotation;
    friend class AnnotationView;

    struct Camera {
        Coordinate2D center{39.915, 116.404};
        float zoom = 12;
        int rotation = 0, overlook = 0;
        bool operator==(const Camera&) const = default;
    };

    void changeCamera(Camera next, bool animated);
    void scheduleReport(double delay, bool animated);
    void deliverReport(bool animated);
    void annotationDidMove(const Annotation& annotation);
    void placeAnnotationView(AnnotationView& view) const;
    void placeAnnotationViews();
    void handleTap(const Touch& touch);
    AnnotationViewPtr annotationViewContaining(const ViewPtr& hit) const;
    void setSelection(const AnnotationPtr& annotation, bool notify);
    void drawCompass(GraphicsContext& context) const;
    void drawScale(GraphicsContext& context) const;

    std::weak_ptr<MapViewDelegate> delegate_;
    MapType mapType_ = MapType::Standard;
    Camera camera_;
    Point compass_{30, 30};
    bool scrollEnabled_ = true, zoomEnabled_ = true, showsUserLocation_ = false, paused_ = false;
    std::vector<bool> heldReports_;
    int reported_ = 0;

    std::vector<AnnotationPtr> annotations_;
    std::unordered_map<const Annotation*, AnnotationViewPtr> views_;
    std::unordered_map<std::string, std::vector<AnnotationViewPtr>> reuse_;
    AnnotationPtr selected_;

    std::vector<OverlayPtr> overlays_;
    std::unordered_map<const Overlay*, OverlayViewPtr> overlayViews_;

    // The touch in progress.
    struct Drag {
        bool active = false, moved = false;
        Point start;
        Camera startCamera;
    } drag_;
};

using MapViewPtr = std::shared_ptr<MapView>;

}  // namespace plat
