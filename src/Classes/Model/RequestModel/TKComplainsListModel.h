#pragma once
// The complaint types whose ids the complaint page sends.
#include <string>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKIDDescriptionModel.h"

class TKComplainsListModel : public TKRequestListModel<TKIDDescriptionModel> {
public:
    std::string className() const override { return "TKComplainsListModel"; }
    // Appends the four fixed complaint types (0 to 3).
    bool requestFakeData() override;
};
