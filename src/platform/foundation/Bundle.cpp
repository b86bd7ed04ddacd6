/*
 * Answers the application's info values and finds its resources and artwork folders, all found
 * lazily and cached behind one mutex in Impl. An info lookup tries the overrides set by tests
 * first, then resources/Info.plist, then built-in defaults. pathForResource first rejects names
 * that climb out of the folder. It then tries the name directly in the resources folder and the
 * artwork's images/ and sounds/, and only then a file that sounds.tsv lists for it. Setting a path
 * empty clears that cache so the next call searches again.
 */
#include "platform/foundation/Bundle.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Settings.h"

namespace plat {

namespace {

// Used where resources/Info.plist is missing or lacks a key.
const Value& defaultInfo() {
    // A function-local static, built on first call and shared after.
    static const Value info = {
        {"CFBundleVersion", "1.0.0"},
        {"CFBundleShortVersionString", "1.0.0"},
        {"CFBundleName", "TuKa"},
        {"CFBundleIdentifier", "com.tuka.passenger"},
    };
    return info;
}

// Search order: the setting, then paths from the executable's folder, then the source-dir setting,
// then a compiled-in path, then plain "resources" relative to the working directory. The first
// existing directory wins.
std::string findResources() {
    const auto settings = Settings::current();
    if (!settings->resources.empty()) return settings->resources;
    if (std::string exe = file::executableDir(); !exe.empty()) {
        // An installed program first (cmake --install: <prefix>/bin/tuka and
        // <prefix>/share/tuka/resources), so a stray folder near the prefix never wins; then
        // the layouts that keep resources two levels above the program, and build trees,
        // which keep the source tree's resources a few levels up.
        std::string shared =
            std::filesystem::path(file::join(exe, "../share/tuka/resources")).lexically_normal();
        if (file::isDirectory(shared)) return shared;
        std::string up2 =
            std::filesystem::path(file::join(exe, "../../resources")).lexically_normal();
        if (file::isDirectory(up2)) return up2;
        std::string dir = exe;
        // Checks "resources" in the program's folder and up to four parents, five folders in all.
        // The loop stops at the root, whose parent is itself.
        for (int up = 0; up <= 4 && !dir.empty(); ++up) {
            if (std::string p = file::join(dir, "resources"); file::isDirectory(p)) return p;
            if (dir == "/") break;
            dir = file::parent(dir);
        }
    }
    if (const auto& src = settings->sourceDir; !src.empty()) {
        if (std::string p = file::join(src, "resources"); file::isDirectory(p)) return p;
    }
#ifdef TUKA_BUILT_FROM_RESOURCES
    if (file::isDirectory(TUKA_BUILT_FROM_RESOURCES)) return TUKA_BUILT_FROM_RESOURCES;
#endif
    return "resources";
}

// Gives empty when the executable's folder is unknown or nothing is found. pathForResource then
// skips the artwork folders.
std::string findArtwork() {
    if (const auto& artwork = Settings::current()->artwork; !artwork.empty()) return artwork;
    std::string dir = file::executableDir();
    if (dir.empty()) return "";
    // An installed program's own first: cmake --install puts it beside the resources.
    std::string shared = std::filesystem::path(file::join(dir, "../share/tuka/artwork")).lexically_normal();
    if (file::isDirectory(shared)) return shared;
    // The build writes it into the build tree, beside the programs and tests.
    for (int up = 0; up <= 2 && !dir.empty(); ++up) {
        if (std::string p = file::join(dir, "artwork"); file::isDirectory(p)) return p;
        if (dir == "/") break;
        dir = file::parent(dir);
    }
    return "";
}

// The file resources/sounds.tsv lists for a sound name and type (columns: name, type,
// duration, file).
std::optional<std::string> listedSoundFile(const std::string& resources, const std::string& name,
                                           const std::string& type) {
    // The file is read again on every call, and an unreadable file gives nullopt.
    auto text = file::readText(file::join(resources, "sounds.tsv"));
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string n, t, duration, f;
        // A line needs four tab-separated fields and a non-empty file column. An empty type
        // matches any type, and the first matching line wins.
        if (std::getline(fields, n, '\t') && std::getline(fields, t, '\t') &&
            std::getline(fields, duration, '\t') && std::getline(fields, f, '\t') && n == name &&
            (type.empty() || t == type) && !f.empty())
            return f;
    }
    return std::nullopt;
}

// A resource name may name a subfolder but never climb out of the resources folder.
bool safeRelative(const std::string& rel) {
    // Splits on '/' and rejects any ".." part: "a/../b" fails while "a..b" and "a//b" pass. start
    // reaches rel.size()+1 after the last part, which ends the loop.
    if (rel.empty() || rel.front() == '/' || rel.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string_view part(rel.data() + start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// Everything found lazily is cached in mutable optionals behind the one mutex. The members ending
// in Locked expect the caller to hold it.
struct Bundle::Impl {
    mutable std::mutex lock;
    mutable std::optional<std::string> resources;
    mutable std::optional<std::string> artwork;
    mutable std::optional<Value> fileInfo;
    Value overrides = Value::object();

    const std::string& resourcesLocked() const {
        if (!resources) resources = findResources();
        return *resources;
    }

    const Value& fileInfoLocked() const {
        if (!fileInfo) {
            auto v = plist::readFile(file::join(resourcesLocked(), "Info.plist"));
            // An unreadable or non-dictionary Info.plist is cached as an empty object. It is not
            // read again until setResourcesPath clears the cache.
            fileInfo = (v && v->is_object()) ? std::move(*v) : Value::object();
        }
        return *fileInfo;
    }

    std::optional<Value> info(const std::string& key) const {
        std::lock_guard g(lock);
        // The value is copied out, so it stays valid after the lock is released.
        for (const Value* dict : {&overrides, &fileInfoLocked(), &defaultInfo()}) {
            if (auto it = dict->find(key); it != dict->end()) return *it;
        }
        return std::nullopt;
    }

    std::string text(const std::string& key) const {
        auto v = info(key);
        // A missing or non-string value gives an empty string.
        return v && v->is_string() ? v->get<std::string>() : std::string();
    }
};

Bundle::Bundle() : impl_(std::make_unique<Impl>()) {}

Bundle& Bundle::main() {
    // The constructor is private, so the factory builds the instance with new.
    return *Singleton<Bundle>::instance([] { return std::shared_ptr<Bundle>(new Bundle()); });
}

std::string Bundle::version() const { return impl_->text("CFBundleVersion"); }
std::string Bundle::shortVersion() const { return impl_->text("CFBundleShortVersionString"); }
std::string Bundle::name() const { return impl_->text("CFBundleName"); }
std::string Bundle::identifier() const { return impl_->text("CFBundleIdentifier"); }

std::optional<Value> Bundle::infoValue(const std::string& key) const { return impl_->info(key); }

std::string Bundle::resourcesPath() const {
    std::lock_guard g(impl_->lock);
    return impl_->resourcesLocked();
}

std::string Bundle::artworkPath() const {
    std::lock_guard g(impl_->lock);
    if (!impl_->artwork) impl_->artwork = findArtwork();
    return *impl_->artwork;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name,
                                                   const std::string& type) const {
    std::string rel = type.empty() ? name : name + "." + type;
    if (!safeRelative(rel)) return std::nullopt;
    // Each of these takes the lock on its own. The search below runs without holding it.
    std::string resources = resourcesPath(), artwork = artworkPath();
    std::vector<std::string> dirs{resources};
    if (!artwork.empty()) {
        dirs.push_back(file::join(artwork, "images"));
        dirs.push_back(file::join(artwork, "sounds"));
    }
    for (const auto& dir : dirs) {
        if (std::string path = file::join(dir, rel); file::exists(path)) return path;
    }
    // sounds.tsv is consulted only when no direct file exists. Its file column must pass the same
    // climbing check as the name.
    auto listed = listedSoundFile(resources, name, type);
    if (!listed || !safeRelative(*listed)) return std::nullopt;
    std::vector<std::string> soundDirs{file::join(resources, "sounds")};
    if (!artwork.empty()) soundDirs.push_back(file::join(artwork, "sounds"));
    for (const auto& dir : soundDirs) {
        if (std::string path = file::join(dir, *listed); file::exists(path)) return path;
    }
    return std::nullopt;
}

void Bundle::setInfoValue(const std::string& key, const Value& v) {
    std::lock_guard g(impl_->lock);
    // A null value removes the override, so lookups fall back to Info.plist or the defaults.
    if (v.is_null())
        impl_->overrides.erase(key);
    else
        impl_->overrides[key] = v;
}

void Bundle::setArtworkPath(const std::string& path) {
    std::lock_guard g(impl_->lock);
    // An empty path clears the cache, so the next artworkPath() call searches again.
    impl_->artwork = path.empty() ? std::optional<std::string>() : path;
}

void Bundle::setResourcesPath(const std::string& path) {
    std::lock_guard g(impl_->lock);
    impl_->resources = path.empty() ? std::optional<std::string>() : path;
    // The cached Info.plist is dropped so it is read again from the new folder.
    impl_->fileInfo.reset();
}

}  // namespace plat
