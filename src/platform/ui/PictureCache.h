#pragma once
// Decoded pictures for what is on screen. The encoded bytes stay with their owner; a picture is
// decoded at the size it is drawn and kept while the decoded bytes of all kept pictures stay
// within the budget, the least recently asked for going first, so that a picture scrolled away
// and back is decoded again. Rows ask with pictureLater(): the decode runs on the rows' pictures
// queue (a picture within every bound may still take a good part of a second) and the row shows
// its placeholder meanwhile. A row holds its wait while it shows the picture's owner; a decode
// whose askers all let go of their waits before it began (rows scrolled away, a list closed) is
// skipped. A picture that does not decode is said in one line, once while it is remembered, or
// goes to the tally of its source when the asker gives one. Safe from any thread.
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

// A row's wait for its picture; dropping it withdraws the wait.
struct PictureWait {};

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
    // The picture decoded on the rows' pictures queue; `done` runs on the main run loop with it
    // (null when the bytes hold none), also when it was kept already, while the answered wait is
    // held. Asks for one picture share one decode.
    [[nodiscard]] std::shared_ptr<PictureWait> pictureLater(const std::shared_ptr<const Data>& bytes, Size points,
                                                            float scale, std::function<void(ImagePtr)> done,
                                                            std::shared_ptr<PictureRefusals> refusals = {});

    std::size_t decodedBytes() const;  // of the pictures kept now
    std::size_t decodes() const;       // since the cache was made
    std::size_t skippedDecodes() const;  // nobody waited any more when their turn came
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

    struct Waiter {
        std::weak_ptr<PictureWait> wait;
        std::function<void(ImagePtr)> done;
    };
    struct Pending {
        std::shared_ptr<const Data> bytes;
        int width = 0, height = 0;
        std::vector<Waiter> waiting;
    };
    // The waiters of the pending decode of these pixels, taken out with it, when nobody waits
    // for it any more; nothing while somebody does.
    std::optional<std::vector<Waiter>> unwanted(const std::shared_ptr<const Data>& bytes, int width, int height);  // locked

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently asked for first
    std::list<Pending> pending_;  // decoding on the rows' pictures queue
    std::size_t budget_ = kBudgetBytes, decodedBytes_ = 0, decodes_ = 0, skipped_ = 0;
};

}  // namespace plat
