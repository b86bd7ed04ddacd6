#include "platform/foundation/Sandbox.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/foundation/File.h"
#include "platform/foundation/Settings.h"

namespace plat {

namespace {

// Never destroyed: other threads may still ask for a path while the process exits.
std::mutex& rootLock() {
    static auto* m = new std::mutex;
    return *m;
}

// The root, and the user's home when the root is the default one below it.
struct Root {
    std::string path;
    std::string home;
};

Root& rootSlot() {
    static auto* r = new Root;
    return *r;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Root defaultRoot() {
    const auto settings = Settings::current();
    if (!settings->home.empty()) return {settings->home, {}};
    std::string home = settings->userHome;
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    home = withoutTrailingSlash(home);
    // The XDG rules ignore a relative value.
    std::string path;
    if (const auto& xdg = settings->xdgDataHome; !xdg.empty() && xdg.front() == '/')
        path = file::join(xdg, "tuka");
    else
        path = file::join(home.empty() ? "/tmp" : home, ".local/share/tuka");
    // A home of "/" (or none) bounds nothing.
    const bool belowHome = home.size() > 1 && home.front() == '/' && withoutTrailingSlash(path).starts_with(home + "/");
    return {path, belowHome ? home : std::string()};
}

Root& chosenRoot() {
    Root& r = rootSlot();
    if (r.path.empty()) r = defaultRoot();
    return r;
}

std::string folder(std::string_view relative) {
    std::string path = file::join(Sandbox::root(), relative);
    file::makeDirectories(path);
    return path;
}

}  // namespace

std::string Sandbox::root() {
    std::lock_guard lock(rootLock());
    return chosenRoot().path;  // a copy: a test may set another root while a worker reads this one
}

std::string Sandbox::highestToMend() {
    std::lock_guard lock(rootLock());
    const Root& r = chosenRoot();
    return r.home.empty() ? withoutTrailingSlash(r.path) : r.home;
}

void Sandbox::setRoot(const std::string& path) {
    std::lock_guard lock(rootLock());
    rootSlot() = {path, {}};
}

std::string Sandbox::caches() { return folder("Library/Caches"); }
std::string Sandbox::temporary() { return folder("tmp"); }
std::string Sandbox::documents() { return folder("Documents"); }
std::string Sandbox::preferences() { return folder("Library/Preferences"); }

std::size_t Sandbox::removeStaleTemporaries() { return file::removeStaleTemporaries(root()); }

bool Sandbox::useThrowaway(const std::string& prefix) {
    static std::string path;
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / (prefix + "-XXXXXX")).string();
    if (error || !::mkdtemp(pattern.data())) return false;
    path = pattern;
    Settings::update([](Settings& s) { s.home = path; });
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
    return true;
}

}  // namespace plat
