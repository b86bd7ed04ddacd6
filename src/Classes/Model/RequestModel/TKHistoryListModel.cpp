/*
 * Splits one history reply into waiting orders, kept in waitingList_, and done orders, kept in the
 * inherited list. It then stores the two counters as text.
 */
#include "Classes/Model/RequestModel/TKHistoryListModel.h"

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/Model/Base/TKModelCoding.h"
#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKHistoryListModel> TKHistoryListModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKHistoryListModel>();
    m->initDataFromJson(json);
    if (auto waiting = arrayValueForKey(json, "order_waiting")) {
        for (const auto& element : *waiting) {
            auto order = TKWaitOrderModel::parseDataFromJson(element);
            // Orders that fail to parse, or whose waitstatus is 0, are not kept.
            if (order && order->waitstatus() != 0) m->waitingList_.push_back(order);
        }
    }
    if (auto done = arrayValueForKey(json, "order_done")) {
        for (const auto& element : *done)
            if (auto order = TKDoneOrderModel::parseDataFromJson(element)) m->list().push_back(order);
    }
    // A missing counter is read as 0 and formatted like any other value.
    m->cntBadorder_ = tkmodel::fmtD(intValueForKey(json, "cnt_badorder", 0));
    m->cntOrder_ = tkmodel::fmtD(intValueForKey(json, "cnt_order", 0));
    return m;
}

// Lists both order lists and both counters after the base fields.
std::string TKHistoryListModel::description() const {
    return TKRequestModel::description() + ",waitingList=" + tkmodel::listText(waitingList_) +
           ",done=" + tkmodel::listText(list()) + ",cntBadorder=" + tkmodel::obj(cntBadorder_) +
           ",cntOrder=" + tkmodel::obj(cntOrder_);
}
