#pragma once
// The application bundle: its info values and the resources folder (resources/ of the source
// tree, found from TUKA_RESOURCES, then next to the executable, then from TUKA_SOURCE_DIR).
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
    // Path of a resource by name and type ("AppConfig", "plist"); nullopt when missing.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // Tests.
    void setInfoValue(const std::string& key, const Value& v);
    void setResourcesPath(const std::string& path);

private:
    Bundle();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
