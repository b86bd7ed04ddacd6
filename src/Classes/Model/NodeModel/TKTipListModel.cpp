/*
 * Maps tip amounts to their positions in list and back, converting each text with textIntValue on
 * every lookup. requestFakeData runs the base fake request first and then overwrites list.
 */
#include "Classes/Model/NodeModel/TKTipListModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::int32_t TKTipListModel::getIndexForTip(std::int32_t tip) const {
    for (std::size_t i = 0; i < list_.size(); ++i) {
        // The scan stops at the first match, so with list "0","5","5" a tip of 5 gives index 1.
        if (textIntValue(list_[i]) == tip) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TKTipListModel::getTipForIndex(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= list_.size()) return 0;
    return textIntValue(list_[static_cast<std::size_t>(index)]);
}

bool TKTipListModel::requestFakeData() {
    TKRequestModel::requestFakeData();
    list_ = {"0", "5", "10"};
    return true;
}
