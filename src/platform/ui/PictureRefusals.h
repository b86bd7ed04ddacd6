#pragma once
// The pictures of one source (an address-book file) that are not shown, said in a few lines
// however often their rows are shown: each of the first kSaidEach as it is met, with its
// reason; past those, one line when the tally ends (its last holder lets it go, as a list
// lets its file's rows go) with how many were not shown in all and the commonest reason.
// A picture counts once, by its bytes' identity, also when the cache has forgotten it and
// decodes it again. Safe from any thread.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/Value.h"

namespace plat {

class PictureRefusals {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr std::size_t kSaidEach = 3;

    PictureRefusals(Passkey, std::string source) : source_(std::move(source)) {}
    ~PictureRefusals();
    PictureRefusals(const PictureRefusals&) = delete;
    PictureRefusals& operator=(const PictureRefusals&) = delete;
    // `source` names the file in the lines (its last path part).
    static std::shared_ptr<PictureRefusals> create(const std::string& source);

    void note(const std::shared_ptr<const Data>& bytes, const std::string& why);
    std::size_t count() const;

private:
    const std::string source_;
    mutable std::mutex mutex_;
    std::set<std::weak_ptr<const Data>, std::owner_less<>> seen_;
    std::map<std::string, std::size_t> reasons_;
    std::size_t count_ = 0;
};

}  // namespace plat
