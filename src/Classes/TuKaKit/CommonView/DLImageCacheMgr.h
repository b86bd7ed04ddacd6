#pragma once
// The first-launch guide's pictures: found in the bundle (the @2x file first on a screen of
// scale above 1) and kept in a small memory cache, so rows scrolled back into view do not load
// them again. Emptied when the guide closes.
#include <memory>
#include <string>

#include "orvan-framework/Library/OVMemCache.h"
#include "platform/ui/Image.h"

class DLImageCacheMgr {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<DLImageCacheMgr> sharedInst();
    explicit DLImageCacheMgr(Passkey) {}

    // Empties and drops the cache.
    void clearMem() { cache_.reset(); }
    // The file of the picture: the "@2x." form when it exists, else the plain name's path.
    std::string inm(const std::string& name) const;
    // The picture, cached under its name; null when there is none.
    plat::ImagePtr imageNamed(const std::string& name);

    // The cache, made on first use (null until then and after clearMem).
    OVMemCache* cache() const { return cache_.get(); }

private:
    std::unique_ptr<OVMemCache> cache_;
};
