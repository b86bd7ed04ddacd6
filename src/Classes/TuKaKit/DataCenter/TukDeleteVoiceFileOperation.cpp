#include "Classes/TuKaKit/DataCenter/TukDeleteVoiceFileOperation.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "platform/foundation/File.h"

namespace {

// "<record>.damaged" or "<record>.damaged-N": a record that did not read, kept for recovery.
bool isSetAside(const std::string& name) {
    const auto at = name.rfind(".damaged");
    if (at == std::string::npos) return false;
    const std::string_view rest = std::string_view(name).substr(at + 8);
    return rest.empty() || (rest.size() > 1 && rest[0] == '-' &&
                            rest.find_first_not_of("0123456789", 1) == std::string_view::npos);
}

}  // namespace

void TukDeleteVoiceFileOperation::main() {
    const std::string dir = TKOrderHelper::getOrderDiskCache();
    // Hidden names are the side files of writes that may be in flight on the main thread;
    // set-aside records are neither counted nor pruned.
    std::vector<std::string> entries;
    for (auto& name : plat::file::list(dir)) {
        if (!name.empty() && name.front() != '.' && !isSetAside(name)) entries.push_back(std::move(name));
    }
    if (entries.size() < kPruneAt) return;

    std::vector<std::pair<double, std::string>> candidates;
    for (const auto& name : entries) {
        if (name == "order.plist") continue;
        if (std::find(keepNames_.begin(), keepNames_.end(), name) != keepNames_.end()) continue;
        const auto mtime = plat::file::modificationTime(plat::file::join(dir, name));
        if (!mtime) continue;
        candidates.emplace_back(*mtime, name);
    }
    if (candidates.size() <= kKeepNewest) return;
    std::sort(candidates.begin(), candidates.end());
    const std::size_t removeCount = candidates.size() - kKeepNewest;
    for (std::size_t i = 0; i < removeCount; ++i) plat::file::remove(plat::file::join(dir, candidates[i].second));
}
