#pragma once
// Roots every file of the client. The root comes from TUKA_HOME, else
// $XDG_DATA_HOME/tuka (or ~/.local/share/tuka). Folders are 0700, files 0600.
#include <cstddef>
#include <string>

namespace plat {

class Sandbox {
public:
    static std::string root();
    static void setRoot(const std::string& path);  // tests: a fresh temporary root
    // The highest folder a printed fix may name: the root, or the user's home for the default
    // root below it. What lies above is shared with others, never the client's to change.
    static std::string highestToMend();

    static std::string caches();       // <root>/Library/Caches
    static std::string temporary();    // <root>/tmp
    static std::string documents();    // <root>/Documents
    static std::string preferences();  // <root>/Library/Preferences

    // At start-up: removes what writes cut short by a killed process left under the root.
    static std::size_t removeStaleTemporaries();

    // Points the settings' home at a fresh folder under the system's temporary folder (named
    // <prefix>-XXXXXX), removed when the process exits. Call it before any service exists, so the
    // removal runs after the last of them is gone. False when no folder could be made.
    static bool useThrowaway(const std::string& prefix);
};

}  // namespace plat
