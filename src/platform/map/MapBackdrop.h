#pragma once
// The street map under everything else: a made-up but stable city laid on the world's Mercator
// grid (streets, avenues, expressways, parks, lakes, rivers, buildings when close), so that the
// same place always looks the same and every zoom shows the detail that fits it. No tiles and
// no network. The traffic type colours the main roads by a made-up flow.
#include "platform/map/MapGeometry.h"
#include "platform/map/MapProjection.h"

namespace plat {

class GraphicsContext;

class MapBackdrop {
public:
    // Fills the projection's whole view.
    static void draw(GraphicsContext& context, const MapProjection& projection, MapType type);

    MapBackdrop() = delete;
};

}  // namespace plat
