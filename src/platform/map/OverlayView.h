#pragma once
// Draws one overlay on the map, with the map's current projection. Not a subview: the map
// view draws its overlay views over its backdrop and under its annotation views.
#include <memory>
#include <optional>

#include "platform/map/MapProjection.h"
#include "platform/map/Overlay.h"
#include "platform/ui/Color.h"

namespace plat {

class GraphicsContext;

class OverlayView {
public:
    virtual ~OverlayView() = default;
    OverlayPtr overlay() const { return overlay_; }

    std::optional<Color> fillColor() const { return fill_; }
    void setFillColor(std::optional<Color> c) { fill_ = c; }
    std::optional<Color> strokeColor() const { return stroke_; }
    void setStrokeColor(std::optional<Color> c) { stroke_ = c; }
    float lineWidth() const { return lineWidth_; }  // points
    void setLineWidth(float w) { lineWidth_ = w < 0 ? 0 : w; }

    virtual void draw(GraphicsContext& context, const MapProjection& projection) = 0;

protected:
    explicit OverlayView(OverlayPtr overlay) : overlay_(std::move(overlay)) {}

private:
    OverlayPtr overlay_;
    std::optional<Color> fill_, stroke_;
    float lineWidth_ = 1;
};

using OverlayViewPtr = std::shared_ptr<OverlayView>;

}  // namespace plat
