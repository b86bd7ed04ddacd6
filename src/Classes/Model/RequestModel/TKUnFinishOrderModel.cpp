/*
 * Reads the unfinished-order flag and count and makes them agree.
 */
#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"

#include "orvan-framework/Library/OVExtension.h"

std::shared_ptr<TKUnFinishOrderModel> TKUnFinishOrderModel::parseDataFromJson(const plat::Value& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<TKUnFinishOrderModel>();
    m->initDataFromJson(json);
    m->todo_ = intValueForKey(json, "todo", 0);
    m->countTodo_ = intValueForKey(json, "cnt_todo", 0);
    if (m->todo_ < 1 && m->countTodo_ >= 1)
        m->countTodo_ = 0;
    else if (m->todo_ >= 1 && m->countTodo_ == 0)
        m->countTodo_ = 1;
    return m;
}
