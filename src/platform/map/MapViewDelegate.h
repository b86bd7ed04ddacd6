#pragma once
// What a map view tells and asks its delegate. Every method has a default; all run on the main
// thread.
#include <memory>

#include "platform/device/Location.h"
#include "platform/map/AnnotationView.h"
#include "platform/map/OverlayView.h"

namespace plat {

class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;

    // Asked inside addAnnotation, before it returns. None: the map uses a red pin of its own.
    virtual AnnotationViewPtr mapViewViewForAnnotation(MapView&, const AnnotationPtr&) { return nullptr; }
    // Asked inside addOverlay. None: the overlay is not drawn.
    virtual OverlayViewPtr mapViewViewForOverlay(MapView&, const OverlayPtr&) { return nullptr; }

    // Once for every change of the centre, region, zoom, rotation or overlook after it has
    // ended: on the next turn of the run loop, after an animation's duration, or when a drag
    // ends. Never inside a call that changes the camera, so a change made in here is reported
    // after this call returns. A set that changes nothing is not reported.
    virtual void mapViewRegionDidChangeAnimated(MapView&, bool /*animated*/) {}

    // A tap selected the annotation of the view, or the selection left it.
    virtual void mapViewDidSelectAnnotationView(MapView&, const AnnotationViewPtr&) {}
    virtual void mapViewDidDeselectAnnotationView(MapView&, const AnnotationViewPtr&) {}
    // A tap on the map that hit no annotation view; the coordinate under it.
    virtual void mapViewOnClickedMapBlank(MapView&, Coordinate2D) {}
};

}  // namespace plat
