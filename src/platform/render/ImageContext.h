#pragma once
// An offscreen bitmap to draw into that gives an image: a canvas of a size in points at a scale
// (0: the device's), transparent where nothing is drawn unless opaque (then white). The drawing
// calls go through context(); image() gives what has been drawn so far. A size that makes no
// pixel gives no context (create answers null).
#include <memory>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"

typedef struct _cairo_surface cairo_surface_t;

namespace plat {

class ImageContext {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::unique_ptr<ImageContext> create(Size size, bool opaque = false, float scale = 0);
    ImageContext(Passkey, cairo_surface_t* surface, cairo_t* cr, Size size, float scale);
    ~ImageContext();
    ImageContext(const ImageContext&) = delete;
    ImageContext& operator=(const ImageContext&) = delete;

    GraphicsContext& context() { return context_; }
    Size size() const { return size_; }
    float scale() const { return scale_; }
    ImagePtr image() const;

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    GraphicsContext context_;
    Size size_;
    float scale_;
};

}  // namespace plat
