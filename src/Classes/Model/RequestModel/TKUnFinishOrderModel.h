#pragma once
// Whether the passenger has unfinished orders, and how many.
#include <cstdint>
#include <memory>

#include "Classes/Model/Base/TKRequestModel.h"

class TKUnFinishOrderModel : public TKRequestModel {
public:
    std::string className() const override { return "TKUnFinishOrderModel"; }

    // nullptr unless json is an object. The count is made to agree with the flag.
    static std::shared_ptr<TKUnFinishOrderModel> parseDataFromJson(const plat::Value& json);

    std::int32_t todo() const { return todo_; }
    void setTodo(std::int32_t v) { todo_ = v; }
    std::int32_t countTodo() const { return countTodo_; }
    void setCountTodo(std::int32_t v) { countTodo_ = v; }

private:
    std::int32_t todo_ = 0;
    std::int32_t countTodo_ = 0;
};
