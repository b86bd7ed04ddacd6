/*
 * Decodes encoded picture bytes at their drawn pixel size and keeps the results in a
 * least-recently-used list bounded by a byte budget and an entry count. Entries are keyed by the
 * identity of the bytes' shared pointer plus pixel width and height; a hit moves the entry to the
 * front, and trim evicts from the back. picture decodes on the calling thread, while pictureLater
 * merges requests for the same key into one Pending record, decodes on the rows' pictures queue
 * and answers every waiter on the main run loop. A Waiter whose PictureWait has expired is never
 * called, and a decode whose waiters have all expired before it starts is skipped. All shared
 * state is guarded by mutex_; methods marked locked expect the caller to hold it.
 */
#include "platform/ui/PictureCache.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/ui/ImageDecoder.h"

namespace plat {
namespace {

// Pixel sizes are rounded, so 40 points at scale 2 give 80 and 33.3 points at scale 3 give 100.
std::pair<int, int> pixelsOf(Size points, float scale) {
    return {static_cast<int>(std::round(points.width * scale)), static_cast<int>(std::round(points.height * scale))};
}

}  // namespace

std::shared_ptr<PictureCache> PictureCache::instance() {
    // The private constructor is reached through new inside the factory, which make_shared could
    // not call.
    return Singleton<PictureCache>::instance([] { return std::shared_ptr<PictureCache>(new PictureCache()); });
}

PictureCache& PictureCache::shared() { return *instance(); }

std::optional<ImagePtr> PictureCache::lookUp(const std::shared_ptr<const Data>& bytes, int width, int height) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->bytes == bytes && it->width == width && it->height == height) {
            // A hit is moved to the front without copying, marking it most recently asked for.
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().image;
        }
    }
    return std::nullopt;
}

ImagePtr PictureCache::keep(const std::shared_ptr<const Data>& bytes, int width, int height, ImagePtr image,
                            const std::string& why, PictureRefusals* refusals) {
    // Every decode is counted, whether it produced a picture or not.
    ++decodes_;
    // Remembered, so that a row scrolled past again says nothing more.
    if (!image && refusals) refusals->note(bytes, why);
    else if (!image)
        std::fprintf(stderr, "plat: a picture of %zu bytes is not shown: %s\n", bytes->size(), why.c_str());
    // Four bytes per pixel: an 80 by 80 picture costs 25,600. A failed decode costs 0 and is still
    // kept, so asking again hits the cache and logs nothing more; kMaxEntries bounds those.
    const std::size_t cost = image ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
    // A picture larger than the whole budget is returned to the caller without being kept.
    if (cost > budget_) return image;  // shown, never kept
    entries_.push_front({bytes, width, height, image, cost});
    decodedBytes_ += cost;
    trim();
    return image;
}

ImagePtr PictureCache::picture(const std::shared_ptr<const Data>& bytes, Size points, float scale,
                               const std::shared_ptr<PictureRefusals>& refusals) {
    // Null or empty bytes give a null picture without touching the cache.
    if (!bytes || bytes->empty()) return nullptr;
    const auto [width, height] = pixelsOf(points, scale);
    {
        std::lock_guard lock(mutex_);
        // The lock is released before decoding and taken again to keep the result.
        if (auto kept = lookUp(bytes, width, height)) return *kept;
    }
    // Decoded outside the lock: another thread's rows need not wait for this one.
    std::string why;
    ImagePtr image = ImageDecoder::decodeToFill(*bytes, points, scale, {}, &why);
    std::lock_guard lock(mutex_);
    return keep(bytes, width, height, std::move(image), why, refusals.get());
}

std::optional<ImagePtr> PictureCache::cached(const std::shared_ptr<const Data>& bytes, Size points, float scale) {
    // Empty bytes answer with a held null picture, meaning no picture, instead of nothing.
    if (!bytes || bytes->empty()) return ImagePtr();
    const auto [width, height] = pixelsOf(points, scale);
    std::lock_guard lock(mutex_);
    return lookUp(bytes, width, height);
}

std::shared_ptr<PictureWait> PictureCache::pictureLater(const std::shared_ptr<const Data>& bytes, Size points,
                                                        float scale, std::function<void(ImagePtr)> done,
                                                        std::shared_ptr<PictureRefusals> refusals) {
    const auto [width, height] = pixelsOf(points, scale);
    auto wait = std::make_shared<PictureWait>();
    std::optional<ImagePtr> kept;
    {
        std::lock_guard lock(mutex_);
        // Empty bytes are answered as already known to hold no picture, so the decode task never
        // sees them.
        if (!bytes || bytes->empty()) kept = ImagePtr();
        else kept = lookUp(bytes, width, height);
        if (!kept) {
            for (Pending& p : pending_) {
                // A decode already pending for the same key gains one more waiter and no second
                // decode is queued.
                if (p.bytes == bytes && p.width == width && p.height == height) {
                    p.waiting.push_back({wait, std::move(done)});
                    return wait;
                }
            }
            pending_.push_back({bytes, width, height, {}});
            pending_.back().waiting.push_back({wait, std::move(done)});
        }
    }
    if (kept) {
        RunLoop::main().post([done = std::move(done), image = *kept, weak = std::weak_ptr<PictureWait>(wait)] {
            // Even a cached answer is delivered on the main run loop, and only while the caller
            // still holds its wait.
            if (done && !weak.expired()) done(image);
        });
        return wait;
    }
    // The task holds the cache weakly, so it does nothing if the shared instance has been
    // replaced.
    std::weak_ptr<PictureCache> self = instance();
    // Structured bindings cannot be captured directly, so width and height are captured by
    // init-capture.
    rowPictureQueue().add([self, bytes, points, scale, width = width, height = height, refusals = std::move(refusals)] {
        // Rows scrolled away or gone since they asked: their turn costs nothing.
        if (const auto cache = self.lock()) {
            std::optional<std::vector<Waiter>> dropped;
            {
                std::lock_guard lock(cache->mutex_);
                dropped = cache->unwanted(bytes, width, height);
            }
            if (dropped) {
                // What the askers left behind goes where they live.
                RunLoop::main().post([dropped = std::move(*dropped), refusals] {});
                return;
            }
        }
        std::string why;
        ImagePtr image = ImageDecoder::decodeToFill(*bytes, points, scale, {}, &why);
        RunLoop::main().post([self, bytes, width, height, image = std::move(image), why = std::move(why), refusals] {
            const auto cache = self.lock();
            if (!cache) return;  // the services were reset meanwhile
            std::vector<Waiter> waiting;
            ImagePtr shown;
            {
                std::lock_guard lock(cache->mutex_);
                // The result is kept before the waiters are taken, so a caller asking again from a
                // callback finds it cached.
                shown = cache->keep(bytes, width, height, image, why, refusals.get());
                for (auto it = cache->pending_.begin(); it != cache->pending_.end(); ++it) {
                    if (it->bytes == bytes && it->width == width && it->height == height) {
                        waiting = std::move(it->waiting);
                        cache->pending_.erase(it);
                        break;
                    }
                }
            }
            // Callbacks run after the lock is released, so a callback that calls back into the
            // cache does not block on the non-recursive mutex.
            for (auto& w : waiting)
                if (w.done && !w.wait.expired()) w.done(shown);
        });
    });
    return wait;
}

std::optional<std::vector<PictureCache::Waiter>> PictureCache::unwanted(const std::shared_ptr<const Data>& bytes,
                                                                        int width, int height) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->bytes != bytes || it->width != width || it->height != height) continue;
        for (const Waiter& w : it->waiting)
            if (!w.wait.expired()) return std::nullopt;
        std::vector<Waiter> dropped = std::move(it->waiting);
        pending_.erase(it);
        // skipped_ counts decodes dropped this way, reported by skippedDecodes.
        ++skipped_;
        return dropped;
    }
    return std::nullopt;
}

void PictureCache::trim() {
    // Evicts the least recently asked for entries until both the byte budget and the kMaxEntries
    // count are met.
    while (!entries_.empty() && (decodedBytes_ > budget_ || entries_.size() > kMaxEntries)) {
        decodedBytes_ -= entries_.back().cost;
        entries_.pop_back();
    }
}

void PictureCache::setBudgetBytes(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    budget_ = bytes;
    // Lowering the budget evicts at once rather than at the next keep.
    trim();
}

std::size_t PictureCache::decodedBytes() const {
    std::lock_guard lock(mutex_);
    return decodedBytes_;
}

std::size_t PictureCache::decodes() const {
    std::lock_guard lock(mutex_);
    return decodes_;
}

std::size_t PictureCache::skippedDecodes() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

}  // namespace plat
