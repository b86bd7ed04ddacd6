/*
 * Collects the pictures of one source that failed to decode, logging each of the first kSaidEach
 * distinct ones and summarizing the rest in the destructor. note and count take mutex_, and seen_
 * lets each picture's bytes count once.
 */
#include "platform/ui/PictureRefusals.h"

#include <cstdio>

namespace plat {

std::shared_ptr<PictureRefusals> PictureRefusals::create(const std::string& source) {
    const auto slash = source.find_last_of('/');
    // Only the part after the last slash is kept; a source without a slash is used whole.
    return std::make_shared<PictureRefusals>(Passkey{}, slash == std::string::npos ? source : source.substr(slash + 1));
}

void PictureRefusals::note(const std::shared_ptr<const Data>& bytes, const std::string& why) {
    if (!bytes) return;
    std::lock_guard lock(mutex_);
    // seen_ compares owners, so the same bytes noted again, even after the cache decodes them
    // afresh, count once.
    if (!seen_.insert(bytes).second) return;
    ++count_;
    ++reasons_[why];
    if (count_ <= kSaidEach)
        std::fprintf(stderr, "plat: %s: a picture of %zu bytes is not shown: %s\n", source_.c_str(), bytes->size(),
                     why.c_str());
}

std::size_t PictureRefusals::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

PictureRefusals::~PictureRefusals() {
    // Example: five refusals with kSaidEach 3 print one line saying five, two more than shown.
    // Reaching here also means reasons_ is not empty.
    if (count_ <= kSaidEach) return;
    auto commonest = reasons_.begin();
    for (auto it = reasons_.begin(); it != reasons_.end(); ++it)
        if (it->second > commonest->second) commonest = it;
    std::fprintf(stderr, "plat: %s: %zu pictures are not shown, %zu more than said above; the commonest reason (%zu): %s\n",
                 source_.c_str(), count_, count_ - kSaidEach, commonest->second, commonest->first.c_str());
}

}  // namespace plat
