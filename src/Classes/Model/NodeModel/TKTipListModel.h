#pragma once
// A city's tip amounts, each an integer written as text (the first is normally "0", no tip),
// and the heading of the tip panel.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Model/Base/TKRequestModel.h"

class TKTipListModel : public TKRequestModel {
public:
    std::string className() const override { return "TKTipListModel"; }

    // Index of the first amount equal to tip; -1 when none.
    std::int32_t getIndexForTip(std::int32_t tip) const;
    // The amount at index; 0 outside the list.
    std::int32_t getTipForIndex(std::int32_t index) const;
    // The fixed amounts "0", "5", "10" in place of the list.
    bool requestFakeData() override;
    bool shouldTip() const { return !list_.empty(); }

    const std::optional<std::string>& tipTitle() const { return tipTitle_; }
    void setTipTitle(std::optional<std::string> v) { tipTitle_ = std::move(v); }
    std::vector<std::string>& list() { return list_; }
    const std::vector<std::string>& list() const { return list_; }
    void setList(std::vector<std::string> v) { list_ = std::move(v); }

private:
    std::optional<std::string> tipTitle_;
    std::vector<std::string> list_;
};
