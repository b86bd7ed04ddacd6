#pragma once
// Images are named resources. resources/images.tsv lists every name with its size in points;
// a file <name>.png or <name>@2x.png in resources/images, or else in the build's drawn artwork
// (Bundle::artworkPath()/images), is used when one exists, and otherwise the image is a
// placeholder of that size that the renderer draws with its name.
// A name missing from the list gives no image (and a warning on stderr), as on the phone.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace plat {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// Premultiplied ARGB, 32 bits per pixel, rows without padding (Cairo's ARGB32 order).
struct PixelBuffer {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// A buffer of width x height pixels (contents undefined) from a few kept ones: a large buffer
// that was used before comes back without fresh pages, where a fresh one costs a page fault
// every 4 KB. It returns to the keeping when its last holder lets it go.
std::shared_ptr<PixelBuffer> keptPixels(int width, int height);
// Frees the kept buffers that no one holds, for when memory goes back to the system.
void releaseKeptPixels();
// Makes the buffers the last release freed again, in the background, so that the drawing that
// comes next does not wait for their fresh pages; nothing when none are owed.
void restoreKeptPixelsSoon();

enum class ImageResizingMode { Tile, Stretch };

class Image {
public:
    // The manifest entry of a name; "x.png", "x@2x" and "x@2x.png" all mean "x".
    static ImagePtr named(const std::string& name);
    // An image from a PNG file (scale 2 when the file name ends in "@2x.png"); null on failure.
    static ImagePtr fromFile(const std::string& path);
    static ImagePtr fromPixels(PixelBuffer pixels, float scale, std::string name = {});
    static ImagePtr fromPixels(std::shared_ptr<const PixelBuffer> pixels, float scale, std::string name = {});
    // Pixels only this image will hold from now on: blurredInPlace may then reuse them.
    static ImagePtr fromPixels(std::shared_ptr<PixelBuffer> pixels, float scale, std::string name = {});
    static ImagePtr placeholder(std::string name, Size points, float scale);

    // Manifest maintenance (tests, tools).
    static void reloadManifest();
    static void addToManifest(const std::string& name, Size points);
    static bool isInManifest(const std::string& name);
    static std::vector<std::string> missingNames();  // asked for, not listed

    const std::string& name() const { return name_; }
    Size size() const { return size_; }  // points
    float scale() const { return scale_; }
    bool hasPixels() const { return pixels() != nullptr; }
    // A named picture's file is decoded when its pixels are first asked for (a picture never
    // drawn costs no pixels); its copies share the one decoded buffer.
    std::shared_ptr<const PixelBuffer> pixels() const;
    // Part of the source this image shows, in the source's pixels (whole source when empty).
    Rect sourceRect() const { return sourceRect_; }

    // Stretching. Cap insets are in points; the middle stretches (or tiles).
    const EdgeInsets& capInsets() const { return capInsets_; }
    ImageResizingMode resizingMode() const { return mode_; }
    bool isResizable() const { return !capInsets_.isZero(); }
    int leftCapWidth() const { return leftCap_; }
    int topCapHeight() const { return topCap_; }
    ImagePtr resizable(const EdgeInsets& caps, ImageResizingMode mode = ImageResizingMode::Tile) const;
    // The older form: right cap = width - left - 1, bottom cap = height - top - 1 (zero caps
    // stay zero, which stretches the whole image).
    ImagePtr stretchable(int leftCapWidth, int topCapHeight) const;

    // A part of the image; rect in pixels, the result keeps the scale. Null when the rect
    // misses the image.
    ImagePtr cropped(const Rect& pixelRect) const;
    // A copy blurred with a Gaussian whose deviation is the radius in points, over the image's
    // own extent with its edges extended (placeholders are drawn first); 0 leaves it as it is.
    ImagePtr blurred(float radius) const;
    // The same picture as image->blurred(radius), made in the image's own pixels when the
    // caller hands over the only reference to an image that alone holds pixels of its own (no
    // second picture's fresh memory); otherwise a copy as blurred() makes.
    static ImagePtr blurredInPlace(ImagePtr image, float radius);
    // Pixels of the image at its scale (placeholders are drawn); never null.
    std::shared_ptr<const PixelBuffer> rasterized() const;

    Image(std::string name, Size size, float scale);  // use the factories

private:
    friend class ImageAccess;
    std::string name_;
    Size size_;
    float scale_ = 1;
    struct PendingFile;
    std::shared_ptr<const PixelBuffer> pixels_;
    std::shared_ptr<PendingFile> file_;  // when pixels_ is null: the file they come from
    bool pixelsWritable_ = false;        // pixels_ was made as a mutable buffer
    Rect sourceRect_;
    EdgeInsets capInsets_;
    ImageResizingMode mode_ = ImageResizingMode::Stretch;
    int leftCap_ = 0, topCap_ = 0;
};

}  // namespace plat
