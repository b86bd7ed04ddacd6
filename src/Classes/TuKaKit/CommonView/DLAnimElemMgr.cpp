/*
 * Hands out one shared store, made on first call. A lookup checks the row against the entry count
 * before it tries the row's decimal key.
 */
#include "Classes/TuKaKit/CommonView/DLAnimElemMgr.h"

#include "platform/foundation/Services.h"

std::shared_ptr<DLAnimElemMgr> DLAnimElemMgr::sharedInst() {
    return plat::Singleton<DLAnimElemMgr>::instance([] { return std::make_shared<DLAnimElemMgr>(Passkey{}); });
}

std::optional<DLAnimElemMgr::Entry> DLAnimElemMgr::animationContainerIn(int row) const {
    if (row < 0 || animationElems_.size() <= static_cast<std::size_t>(row)) return std::nullopt;
    auto it = animationElems_.find(std::to_string(row));
    if (it == animationElems_.end()) return std::nullopt;
    return it->second;
}
