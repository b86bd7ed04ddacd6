/*
 * Finds, loads and shares images, and manages a small pool of reusable pixel buffers. A manifest
 * read once from images.tsv gives each image name its size in points. Image::named looks a name up
 * there, then picks a PNG by folder and screen scale, and caches the result per base name. The
 * picked file is only checked by its header and is decoded on the first pixels() call. keptPixels
 * hands out buffers from a bounded free pool that releaseKeptPixels empties and
 * restoreKeptPixelsSoon refills in the background. Copies made by resizable, stretchable and
 * cropped change only caps, size or source rect.
 */
#include "platform/ui/Image.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/ui/KeptPixelBytes.h"
#include "platform/foundation/ResourceTable.h"

namespace plat {
namespace {

std::string baseName(std::string name) {
    auto strip = [&](const char* suffix) {
        size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
            name.resize(name.size() - n);
            return true;
        }
        return false;
    };
    strip(".png");
    strip("@2x");
    return name;
}

struct Manifest {
    std::mutex mutex;
    bool loaded = false;
    std::map<std::string, Size> sizes;
    std::map<std::string, ImagePtr> cache;
    std::set<std::string> missing;

    // The manifest is read only once until reloadManifest clears loaded. The cache is emptied with
    // the sizes so no image keeps a stale size. Rows that do not parse as name, tab, width and
    // height are skipped.
    void loadLocked() {
        if (loaded) return;
        loaded = true;
        sizes.clear();
        cache.clear();
        for (const std::string& line : resourceTableRows("images.tsv")) {
            std::istringstream fields(line);
            std::string name;
            float w = 0, h = 0;
            if (std::getline(fields, name, '\t') && (fields >> w >> h)) sizes[baseName(name)] = {w, h};
        }
    }
};

Manifest& manifest() {
    static Manifest m;
    return m;
}

std::shared_ptr<PixelBuffer> loadPng(const std::string& path) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Flushing makes the surface's data current before it is read directly.
    cairo_surface_flush(s);
    auto px = std::make_shared<PixelBuffer>();
    px->width = cairo_image_surface_get_width(s);
    px->height = cairo_image_surface_get_height(s);
    px->argb.resize(static_cast<size_t>(px->width) * px->height);
    cairo_format_t fmt = cairo_image_surface_get_format(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < px->height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < px->width; ++x) {
            std::uint32_t v = row[x];
            // RGB24 leaves the top byte undefined, so it is forced opaque to match the ARGB32
            // layout drawImage wraps.
            if (fmt == CAIRO_FORMAT_RGB24) v |= 0xff000000u;
            px->argb[static_cast<size_t>(y) * px->width + x] = v;
        }
    }
    cairo_surface_destroy(s);
    return px;
}

// A PNG file's signature and header chunk with a non-empty size: enough to pick the file;
// the rest is read when the picture is first drawn.
bool looksLikePng(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The file must start with the PNG signature, with the IHDR chunk type at offset 12.
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    auto number = [&](int at) {
        return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) | (std::uint32_t{head[at + 2]} << 8) |
               std::uint32_t{head[at + 3]};
    };
    // Width and height are big-endian 32-bit values at offsets 16 and 20, and both must be
    // non-zero.
    return number(16) > 0 && number(20) > 0;
}

}  // namespace

// A picked file's path and its decode result, made at most once under its flag.
struct Image::PendingFile {
    std::string path;
    std::once_flag decoded;
    std::shared_ptr<const PixelBuffer> pixels;
};

std::shared_ptr<const PixelBuffer> Image::pixels() const {
    // Images made from pixels return them directly. Those with no picked file return null, which
    // drawImage turns into a placeholder.
    if (pixels_ || !file_) return pixels_;
    PendingFile& file = *file_;
    // call_once makes concurrent first draws decode once. A failure stores null and warns once,
    // and is never retried.
    std::call_once(file.decoded, [&file] {
        file.pixels = loadPng(file.path);
        if (!file.pixels)
            std::fprintf(stderr, "plat: warning: picture %s does not decode; drawn as its placeholder\n",
                         file.path.c_str());
    });
    return file.pixels;
}

class ImageAccess {
public:
    static std::shared_ptr<Image> copy(const Image& i) { return std::make_shared<Image>(i); }
    static void setSource(Image& i, Rect r) { i.sourceRect_ = r; }
    static void setSize(Image& i, Size s) { i.size_ = s; }
    static void setCaps(Image& i, EdgeInsets e, ImageResizingMode m, int l, int t) {
        i.capInsets_ = e;
        i.mode_ = m;
        i.leftCap_ = l;
        i.topCap_ = t;
    }
};

Image::Image(std::string name, Size size, float scale) : name_(std::move(name)), size_(size), scale_(scale) {}

ImagePtr Image::named(const std::string& requested) {
    if (requested.empty()) return nullptr;
    std::string name = baseName(requested);
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loadLocked();
    // Hits return the same shared image, so later changes to one image are seen by every holder.
    if (auto c = m.cache.find(name); c != m.cache.end()) return c->second;
    auto it = m.sizes.find(name);
    if (it == m.sizes.end()) {
        // A name not in the manifest is warned about only the first time.
        if (m.missing.insert(name).second)
            std::fprintf(stderr, "plat: warning: image \"%s\" is not in images.tsv\n", requested.c_str());
        return nullptr;
    }
    Size points = it->second;
    float scale = static_cast<float>(Device::current().scale());
    auto image = std::make_shared<Image>(name, points, scale);
    // Hand-made files in resources/images win over the drawn artwork; within a folder the file
    // of the screen's scale comes first.
    std::vector<std::string> dirs{file::join(Bundle::main().resourcesPath(), "images")};
    if (std::string art = Bundle::main().artworkPath(); !art.empty()) dirs.push_back(file::join(art, "images"));
    std::vector<std::pair<const char*, float>> files{{"@2x.png", 2.0f}, {".png", 1.0f}};
    // Below a screen scale of 1.5, the plain .png is tried first.
    if (scale < 1.5f) std::swap(files[0], files[1]);
    for (const auto& dir : dirs) {
        for (auto [suffix, fileScale] : files) {
            std::string path = file::join(dir, name + suffix);
            if (!file::exists(path) || !looksLikePng(path)) continue;
            // The size stays the manifest's in points; only the scale follows the file chosen.
            image->scale_ = fileScale;
            image->file_ = std::make_shared<PendingFile>();
            image->file_->path = path;
            break;
        }
        // The first folder with a usable file wins. If none has one, the image is still cached
        // without a file and draws as its placeholder.
        if (image->file_) break;
    }
    m.cache[name] = image;
    return image;
}

ImagePtr Image::fromFile(const std::string& path) {
    auto px = loadPng(path);
    if (!px) return nullptr;
    std::string last = file::lastComponent(path);
    // Only names ending in "@2x.png" get scale 2.
    float scale = last.size() > 7 && last.compare(last.size() - 7, 7, "@2x.png") == 0 ? 2.0f : 1.0f;
    return fromPixels(std::move(*px), scale, baseName(last));
}

ImagePtr Image::fromPixels(PixelBuffer pixels, float scale, std::string name) {
    return fromPixels(std::make_shared<PixelBuffer>(std::move(pixels)), scale, std::move(name));
}

ImagePtr Image::fromPixels(std::shared_ptr<const PixelBuffer> pixels, float scale, std::string name) {
    if (!pixels) return nullptr;
    // A scale of zero or less becomes 1, so the division below is defined. For example, 200×100
    // pixels at scale 2 give 100×50 points.
    if (scale <= 0) scale = 1;
    Size points{pixels->width / scale, pixels->height / scale};
    auto image = std::make_shared<Image>(std::move(name), points, scale);
    image->pixels_ = std::move(pixels);
    return image;
}

ImagePtr Image::fromPixels(std::shared_ptr<PixelBuffer> pixels, float scale, std::string name) {
    auto image = std::const_pointer_cast<Image>(fromPixels(std::shared_ptr<const PixelBuffer>(std::move(pixels)), scale, std::move(name)));
    // Only images made from non-const pixels are marked writable.
    if (image) image->pixelsWritable_ = true;
    return image;
}

namespace {

// Buffers below this go to the allocator's own free lists; above it each fresh one is mapped
// anew. The keeping is bounded, so a burst of large images does not stay resident.
constexpr std::size_t kKeptFromPixels = 64 * 1024;
constexpr std::size_t kKeptBuffers = 3;
constexpr std::size_t kKeptPixelsTotal = 3 * 640 * 1300;

struct KeptPixels {
    std::mutex mutex;
    std::vector<std::vector<std::uint32_t>> free;
    std::atomic<std::size_t> inUse{0};  // bytes of the buffers handed out and not yet back

    // Best fit: the smallest free buffer that holds count elements. With none, the result is empty
    // and the caller's resize allocates a new one.
    std::vector<std::uint32_t> take(std::size_t count) {
        // Never waits for buffers being made again: a drawing then maps its own, once (the main
        // thread's snapshots take from here too).
        std::lock_guard lock(mutex);
        auto best = free.end();
        for (auto it = free.begin(); it != free.end(); ++it)
            if (it->capacity() >= count && (best == free.end() || it->capacity() < best->capacity())) best = it;
        if (best == free.end()) return {};
        std::vector<std::uint32_t> out = std::move(*best);
        free.erase(best);
        return out;
    }

    void give(std::vector<std::uint32_t> pixels) {
        // Small buffers are simply freed.
        if (pixels.capacity() < kKeptFromPixels) return;
        std::lock_guard lock(mutex);
        keepLocked(std::move(pixels));
    }

    void keepLocked(std::vector<std::uint32_t> pixels) {
        std::size_t total = pixels.capacity();
        for (const auto& kept : free) total += kept.capacity();
        // The pool keeps at most kKeptBuffers buffers and kKeptPixelsTotal elements in all,
        // counting the new one. A buffer over either limit is freed.
        if (free.size() >= kKeptBuffers || total > kKeptPixelsTotal) return;
        free.push_back(std::move(pixels));
    }

    // The sizes of the buffers the last release freed, until they are made again.
    std::vector<std::size_t> released;
    std::atomic<bool> owed{false};

    void release() {
        std::vector<std::vector<std::uint32_t>> gone;
        {
            std::lock_guard lock(mutex);
            if (free.empty()) return;
            released.clear();
            for (const auto& buffer : free) released.push_back(buffer.capacity());
            // The buffers move into gone and are freed when it goes out of scope, after the lock
            // is released.
            gone.swap(free);
            // Marks that released sizes await restoring, for restoreKeptPixelsSoon.
            owed = true;
        }
    }

    void restore() {
        std::vector<std::size_t> sizes;
        {
            std::lock_guard lock(mutex);
            sizes.swap(released);
            owed = false;
        }
        // Zero-filled, so every page is touched here rather than by the drawing.
        std::vector<std::vector<std::uint32_t>> made;
        // The buffers are allocated outside the lock, so take is never blocked by the allocation.
        for (const std::size_t size : sizes) made.emplace_back(size);
        std::lock_guard lock(mutex);
        // The pool limits still apply to restored buffers.
        for (auto& buffer : made) keepLocked(std::move(buffer));
    }
};

KeptPixels& kept() {
    // Never destroyed: images released during exit still hand their pixels back.
    static auto* k = new KeptPixels;
    return *k;
}

}  // namespace

std::shared_ptr<PixelBuffer> keptPixels(int width, int height) {
    // Negative sizes count as zero.
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    auto* px = new PixelBuffer;
    px->width = std::max(width, 0);
    px->height = std::max(height, 0);
    // Only counts of at least kKeptFromPixels elements try the pool.
    if (count >= kKeptFromPixels) px->argb = kept().take(count);
    // Growing within the kept capacity touches no fresh pages; shrinking keeps the capacity.
    px->argb.resize(count);
    // The byte count is captured from the actual capacity, so the deleter subtracts exactly what
    // was added, even for a pooled buffer larger than asked.
    const std::size_t bytes = px->argb.capacity() * sizeof(std::uint32_t);
    kept().inUse += bytes;
    return std::shared_ptr<PixelBuffer>(px, [bytes](PixelBuffer* p) {
        kept().inUse -= bytes;
        // The vector goes back to the pool, which keeps or frees it by its limits.
        kept().give(std::move(p->argb));
        delete p;
    });
}

void releaseKeptPixels() { kept().release(); }

KeptPixelBytes keptPixelBytes() {
    KeptPixels& k = kept();
    KeptPixelBytes bytes;
    bytes.inUse = k.inUse.load();
    std::lock_guard lock(k.mutex);
    for (const auto& buffer : k.free) bytes.kept += buffer.capacity() * sizeof(std::uint32_t);
    return bytes;
}

void restoreKeptPixelsSoon() {
    // The exchange lets only one restore be scheduled per release.
    if (kept().owed.exchange(false)) runInBackground([] { kept().restore(); });
}

ImagePtr Image::placeholder(std::string name, Size points, float scale) {
    return std::make_shared<Image>(std::move(name), points, scale <= 0 ? 1 : scale);
}

void Image::reloadManifest() {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loaded = false;
    m.missing.clear();
    m.loadLocked();
}

void Image::addToManifest(const std::string& name, Size points) {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loadLocked();
    std::string base = baseName(name);
    m.sizes[base] = points;
    // Dropping the cached image makes the next named call build one with the new size.
    m.cache.erase(base);
    m.missing.erase(base);
}

bool Image::isInManifest(const std::string& name) {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    m.loadLocked();
    return m.sizes.count(baseName(name)) > 0;
}

std::vector<std::string> Image::missingNames() {
    Manifest& m = manifest();
    std::lock_guard lock(m.mutex);
    return {m.missing.begin(), m.missing.end()};
}

ImagePtr Image::resizable(const EdgeInsets& caps, ImageResizingMode mode) const {
    auto copy = ImageAccess::copy(*this);
    // The integer caps are the float caps truncated.
    ImageAccess::setCaps(*copy, caps, mode, static_cast<int>(caps.left), static_cast<int>(caps.top));
    return copy;
}

ImagePtr Image::stretchable(int leftCapWidth, int topCapHeight) const {
    auto copy = ImageAccess::copy(*this);
    EdgeInsets caps;
    if (leftCapWidth > 0) {
        caps.left = static_cast<float>(leftCapWidth);
        // Right and bottom caps leave a one-point stretchable middle. For example, width 20 and
        // left cap 9 give a right cap of 10.
        caps.right = size_.width - leftCapWidth - 1;
    }
    if (topCapHeight > 0) {
        caps.top = static_cast<float>(topCapHeight);
        caps.bottom = size_.height - topCapHeight - 1;
    }
    ImageAccess::setCaps(*copy, caps, ImageResizingMode::Stretch, leftCapWidth, topCapHeight);
    return copy;
}

ImagePtr Image::cropped(const Rect& pixelRect) const {
    // pixelRect is in pixels of this image, so it is rounded to whole pixels and clipped to the
    // image's pixel bounds.
    Rect full{0, 0, size_.width * scale_, size_.height * scale_};
    Rect part = pixelRect.integral().intersection(full);
    if (part.isEmpty()) return nullptr;
    auto copy = ImageAccess::copy(*this);
    ImageAccess::setCaps(*copy, {}, ImageResizingMode::Stretch, 0, 0);
    ImageAccess::setSize(*copy, {part.width() / scale_, part.height() / scale_});
    Rect base = sourceRect_.isEmpty() ? full : sourceRect_;
    // The part is offset by any existing source origin, so cropping a cropped image stays within
    // its parent's region. Caps are cleared, and the size is the part divided by the scale.
    ImageAccess::setSource(*copy, part.offset(base.x(), base.y()));
    return copy;
}

}  // namespace plat
