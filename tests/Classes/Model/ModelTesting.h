#pragma once
// Helpers of the model tests: JSON literals and archive round trips through the real codec.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

namespace modeltest {

inline plat::Value J(const char* text) {
    auto v = plat::parseJson(text);
    if (!v) throw std::invalid_argument(std::string("bad JSON in test: ") + text);
    return *v;
}

template <class M>
plat::Data archived(const M& model) {
    plat::Coder coder;
    model.encodeWithCoder(coder);
    return plat::archive::encode(M::kArchiveClassName, coder);
}

template <class M>
std::shared_ptr<M> unarchived(const plat::Data& bytes) {
    auto coder = plat::archive::decode(M::kArchiveClassName, bytes);
    return coder ? M::initWithCoder(*coder) : nullptr;
}

template <class M>
std::shared_ptr<M> roundTrip(const M& model) {
    return unarchived<M>(archived(model));
}

// The archive cut at every length short of whole: each must read as nothing.
template <class M>
bool everyTruncationReadsAsNothing(const M& model) {
    plat::Data bytes = archived(model);
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        plat::Data cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (unarchived<M>(cut)) return false;
    }
    return true;
}

}  // namespace modeltest
