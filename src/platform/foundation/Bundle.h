#pragma once
// The application bundle: its info values and the resources folder (resources/ of the source
// tree, found from TUKA_RESOURCES, then next to the executable, then from TUKA_SOURCE_DIR).
// Pictures and sounds the build draws and synthesises live in the artwork folder (images/ and
// sounds/), found from TUKA_ARTWORK, then as "artwork" next to the executable or up to two
// folders above it.
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace plat {

class Bundle {
public:
    static Bundle& main();

    std::string version() const;         // CFBundleVersion
    std::string shortVersion() const;    // CFBundleShortVersionString
    std::string name() const;            // CFBundleName
    std::string identifier() const;      // CFBundleIdentifier
    std::optional<Value> infoValue(const std::string& key) const;

    std::string resourcesPath() const;
    // Empty when no artwork folder was found.
    std::string artworkPath() const;
    // Path of a resource by name and type ("AppConfig", "plist"); nullopt when missing. Looks in
    // the resources folder, then in the artwork's images/ and sounds/; a sound that
    // resources/sounds.tsv lists under that type ("sfx_click", "m4a") gives its listed file.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // Tests.
    void setInfoValue(const std::string& key, const Value& v);
    void setResourcesPath(const std::string& path);
    void setArtworkPath(const std::string& path);  // empty: find it again

private:
    Bundle();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
