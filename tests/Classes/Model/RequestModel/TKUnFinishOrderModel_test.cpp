#include "Classes/Model/RequestModel/TKUnFinishOrderModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;

class TKUnFinishOrderModelTest : public tuka::test::PlatformTest {};

TEST_F(TKUnFinishOrderModelTest, CountAgreesWithFlag) {
    EXPECT_EQ(TKUnFinishOrderModel::parseDataFromJson(J("[]")), nullptr);
    struct Case {
        const char* json;
        int todo, count;
    };
    for (const Case& c : {Case{R"({"todo":0,"cnt_todo":3})", 0, 0}, Case{R"({"todo":1,"cnt_todo":0})", 1, 1},
                          Case{R"({"todo":2,"cnt_todo":5})", 2, 5}, Case{R"({"todo":-1,"cnt_todo":-2})", -1, -2},
                          Case{R"({"todo":"1"})", 1, 1}, Case{R"({"cnt_todo":4})", 0, 0},
                          Case{R"({"todo":null,"cnt_todo":[]})", 0, 0}}) {
        auto m = TKUnFinishOrderModel::parseDataFromJson(J(c.json));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->todo(), c.todo) << c.json;
        EXPECT_EQ(m->countTodo(), c.count) << c.json;
    }
}

}  // namespace
