#include "platform/ui/PictureCache.h"

#include <cmath>

#include "platform/foundation/Services.h"
#include "platform/ui/ImageDecoder.h"

namespace plat {

PictureCache& PictureCache::shared() {
    return *Singleton<PictureCache>::instance([] { return std::shared_ptr<PictureCache>(new PictureCache()); });
}

ImagePtr PictureCache::picture(const std::shared_ptr<const Data>& bytes, Size points, float scale) {
    if (!bytes || bytes->empty()) return nullptr;
    const int width = static_cast<int>(std::round(points.width * scale));
    const int height = static_cast<int>(std::round(points.height * scale));
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->bytes == bytes && it->width == width && it->height == height) {
                entries_.splice(entries_.begin(), entries_, it);
                return entries_.front().image;
            }
        }
    }
    // Decoded outside the lock: another thread's rows need not wait for this one.
    ImagePtr image = ImageDecoder::decodeToFill(*bytes, points, scale);
    const std::size_t cost = image ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
    std::lock_guard lock(mutex_);
    ++decodes_;
    if (cost > budget_) return image;  // shown, never kept
    entries_.push_front({bytes, width, height, image, cost});
    decodedBytes_ += cost;
    trim();
    return image;
}

void PictureCache::trim() {
    while (!entries_.empty() && (decodedBytes_ > budget_ || entries_.size() > kMaxEntries)) {
        decodedBytes_ -= entries_.back().cost;
        entries_.pop_back();
    }
}

void PictureCache::setBudgetBytes(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    budget_ = bytes;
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

}  // namespace plat
