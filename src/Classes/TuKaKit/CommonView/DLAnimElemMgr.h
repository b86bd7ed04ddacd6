#pragma once
// The first-launch guide's store of sprite containers by row, so that a rebuilt cell finds its
// finished sprites again instead of animating them once more. Emptied when the guide closes.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/CommonView/DLAnimContainerView.h"

class DLAnimElemMgr {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // One entry: {"container": the row's container}.
    using Entry = std::map<std::string, std::shared_ptr<DLAnimContainerView>>;

    static std::shared_ptr<DLAnimElemMgr> sharedInst();
    explicit DLAnimElemMgr(Passkey) {}

    // The entry of the row; none while the store holds the row number or fewer entries.
    std::optional<Entry> animationContainerIn(int row) const;
    void clear() { animationElems_.clear(); }

    // Key: the row number as decimal text.
    std::map<std::string, Entry>& animationElems() { return animationElems_; }
    void setAnimationElems(std::map<std::string, Entry> v) { animationElems_ = std::move(v); }

private:
    std::map<std::string, Entry> animationElems_;
};
