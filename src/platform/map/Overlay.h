#pragma once
// Something drawn on the map itself, under the annotation views: for now the polyline. The
// map asks its delegate for the view that draws each overlay.
#include <memory>

namespace plat {

class Overlay : public std::enable_shared_from_this<Overlay> {
public:
    virtual ~Overlay() = default;

protected:
    Overlay() = default;
};

using OverlayPtr = std::shared_ptr<Overlay>;

}  // namespace plat
