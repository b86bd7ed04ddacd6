#include "Classes/TuKaKit/CommonView/DLAnimElemMgr.h"

std::shared_ptr<DLAnimElemMgr> DLAnimElemMgr::sharedInst() {
    static const auto instance = std::make_shared<DLAnimElemMgr>(Passkey{});
    return instance;
}

std::optional<DLAnimElemMgr::Entry> DLAnimElemMgr::animationContainerIn(int row) const {
    if (row < 0 || animationElems_.size() <= static_cast<std::size_t>(row)) return std::nullopt;
    auto it = animationElems_.find(std::to_string(row));
    if (it == animationElems_.end()) return std::nullopt;
    return it->second;
}
