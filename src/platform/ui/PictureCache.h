#pragma once
// Decoded pictures for what is on screen. The encoded bytes stay with their owner; a picture is
// decoded at the size it is drawn and kept while the decoded bytes of all kept pictures stay
// within the budget, the least recently asked for going first, so that a picture scrolled away
// and back is decoded again. Rows ask with pictureLater(): the decode runs on the pictures queue (a
// picture within every bound may still take a good part of a second) and the row shows its
// placeholder meanwhile. A picture that does not decode is said in one line, once while it is
// remembered, or goes to the tally of its source when the asker gives one. Safe from any
// thread.
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PictureRefusals.h"

namespace plat {

class PictureCache {
public:
    static constexpr std::size_t kBudgetBytes = 4 * 1024 * 1024;
    static constexpr std::size_t kMaxEntries = 1024;  // pictures that failed to decode weigh nothing

    static PictureCache& shared();

    // The picture of the bytes at points x scale pixels, decoded here and now; null when they
    // hold none.
    ImagePtr picture(const std::shared_ptr<const Data>& bytes, Size points, float scale,
                     const std::shared_ptr<PictureRefusals>& refusals = {});
    // The picture when it is decoded already (null inside: the bytes hold none); nothing when
    // it has still to be decoded.
    std::optional<ImagePtr> cached(const std::shared_ptr<const Data>& bytes, Size points, float scale);
    // The picture decoded on the pictures queue; `done` runs on the main run loop with it (null when the
    // bytes hold none), also when it was kept already. Asks for one picture share one decode.
    void pictureLater(const std::shared_ptr<const Data>& bytes, Size points, float scale,
                      std::function<void(ImagePtr)> done, std::shared_ptr<PictureRefusals> refusals = {});

    std::size_t decodedBytes() const;  // of the pictures kept now
    std::size_t decodes() const;       // since the cache was made
    void setBudgetBytes(std::size_t bytes);  // tests; drops what no longer fits

private:
    PictureCache() = default;
    static std::shared_ptr<PictureCache> instance();
    void trim();
    std::optional<ImagePtr> lookUp(const std::shared_ptr<const Data>& bytes, int width, int height);  // locked
    ImagePtr keep(const std::shared_ptr<const Data>& bytes, int width, int height, ImagePtr image,
                  const std::string& why, PictureRefusals* refusals);  // locked

    struct Entry {
        std::shared_ptr<const Data> bytes;
        int width = 0, height = 0;
        ImagePtr image;
        std::size_t cost = 0;
    };

    struct Pending {
        std::shared_ptr<const Data> bytes;
        int width = 0, height = 0;
        std::vector<std::function<void(ImagePtr)>> waiting;
    };

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently asked for first
    std::list<Pending> pending_;  // decoding on the pictures queue
    std::size_t budget_ = kBudgetBytes, decodedBytes_ = 0, decodes_ = 0;
};

}  // namespace plat
