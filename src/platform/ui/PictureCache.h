#pragma once
// Decoded pictures for what is on screen. The encoded bytes stay with their owner; a picture is
// decoded at the size it is drawn and kept while the decoded bytes of all kept pictures stay
// within the budget, the least recently asked for going first, so that a picture scrolled away
// and back is decoded again. Safe from any thread.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace plat {

class PictureCache {
public:
    static constexpr std::size_t kBudgetBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 1024;  // pictures that failed to decode weigh nothing

    static PictureCache& shared();

    // The picture of the bytes at points x scale pixels; null when they hold none.
    ImagePtr picture(const std::shared_ptr<const Data>& bytes, Size points, float scale);

    std::size_t decodedBytes() const;  // of the pictures kept now
    std::size_t decodes() const;       // since the cache was made
    void setBudgetBytes(std::size_t bytes);  // tests; drops what no longer fits

private:
    PictureCache() = default;
    void trim();

    struct Entry {
        std::shared_ptr<const Data> bytes;
        int width = 0, height = 0;
        ImagePtr image;
        std::size_t cost = 0;
    };

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently asked for first
    std::size_t budget_ = kBudgetBytes, decodedBytes_ = 0, decodes_ = 0;
};

}  // namespace plat
