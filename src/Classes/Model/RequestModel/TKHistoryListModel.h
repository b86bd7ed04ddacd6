#pragma once
// One page of the passenger's order history: the orders still waiting, the finished orders
// of this page (`list`) and the two counters.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"

class TKHistoryListModel : public TKRequestListModel<TKDoneOrderModel> {
public:
    std::string className() const override { return "TKHistoryListModel"; }

    // nullptr unless json is an object. Waiting orders without a wait status are left out.
    static std::shared_ptr<TKHistoryListModel> parseDataFromJson(const plat::Value& json);
    std::string description() const override;

    const std::vector<std::shared_ptr<TKWaitOrderModel>>& waitingList() const { return waitingList_; }
    void setWaitingList(std::vector<std::shared_ptr<TKWaitOrderModel>> v) { waitingList_ = std::move(v); }
    const std::optional<std::string>& cntBadorder() const { return cntBadorder_; }
    void setCntBadorder(std::optional<std::string> v) { cntBadorder_ = std::move(v); }
    const std::optional<std::string>& cntOrder() const { return cntOrder_; }
    void setCntOrder(std::optional<std::string> v) { cntOrder_ = std::move(v); }

private:
    std::vector<std::shared_ptr<TKWaitOrderModel>> waitingList_;
    std::optional<std::string> cntOrder_;
    std::optional<std::string> cntBadorder_;
};
