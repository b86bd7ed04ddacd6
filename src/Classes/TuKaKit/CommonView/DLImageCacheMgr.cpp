/*
 * Resolves guide pictures to bundle files and keeps loaded images by name in a memory cache. The
 * cache is made on first use and discarded by clearMem.
 */
#include "Classes/TuKaKit/CommonView/DLImageCacheMgr.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Services.h"

namespace {

std::string withAt2x(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '.')
            out += "@2x.";
        else
            out += c;
    }
    return out;
}

// The guide's pictures sit in the bundle's images folder.
std::string bundlePath(const std::string& name) {
    return plat::file::join(plat::file::join(plat::Bundle::main().resourcesPath(), "images"), name);
}

}  // namespace

std::shared_ptr<DLImageCacheMgr> DLImageCacheMgr::sharedInst() {
    return plat::Singleton<DLImageCacheMgr>::instance([] { return std::make_shared<DLImageCacheMgr>(Passkey{}); });
}

std::string DLImageCacheMgr::inm(const std::string& name) const {
    std::string candidate = name;
    // Order tried: the scale's choice, then the @2x form; if neither exists the plain path is
    // returned, existing or not.
    if (plat::Device::current().scale() > 1) candidate = withAt2x(name);
    std::string path = bundlePath(candidate);
    if (!plat::file::exists(path)) path = bundlePath(withAt2x(name));
    if (plat::file::exists(path)) return path;
    return bundlePath(name);
}

plat::ImagePtr DLImageCacheMgr::imageNamed(const std::string& name) {
    // An empty name gives null and is not cached.
    if (name.empty()) return nullptr;
    if (!cache_) cache_ = std::make_unique<OVMemCache>();
    std::any cached = cache_->objectForKey(name);
    if (auto* image = std::any_cast<plat::ImagePtr>(&cached)) return *image;
    plat::ImagePtr image;
    std::string path = inm(name);
    if (plat::file::exists(path)) image = plat::Image::fromFile(path);
    // Without an artwork file the picture is the manifest's placeholder of its size.
    if (!image) image = plat::Image::named(name);
    // A null result is not cached, so a missing picture is looked up again on the next call.
    if (image) cache_->saveObject(image, name);
    return image;
}
