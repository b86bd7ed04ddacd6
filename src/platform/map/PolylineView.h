#pragma once
// Strokes a polyline with the stroke colour and line width, round joins and caps. A polyline
// encloses nothing, so the fill colour is kept but not drawn.
#include "platform/map/OverlayView.h"
#include "platform/map/Polyline.h"

namespace plat {

class PolylineView : public OverlayView {
    struct Passkey {};

public:
    static std::shared_ptr<PolylineView> create(std::shared_ptr<Polyline> polyline);
    PolylineView(Passkey, std::shared_ptr<Polyline> polyline);

    std::shared_ptr<Polyline> polyline() const { return polyline_; }
    void draw(GraphicsContext& context, const MapProjection& projection) override;

private:
    std::shared_ptr<Polyline> polyline_;
};

}  // namespace plat
