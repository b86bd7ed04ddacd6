/*
 * Checks the order history reply, which holds waiting orders, finished orders and two counts.
 * Waiting entries are kept only when they are dictionaries with a nonzero status, and finished
 * entries when they are dictionaries. Counts become whole-number text, and bad values read as "0".
 * The description opens with the class name and address, then lists errorCode, each order's own
 * description and the counts.
 */
#include "Classes/Model/RequestModel/TKHistoryListModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKHistoryListModelTest : public tuka::test::PlatformTest {};

// Lists order ids in order, writing ? for an order without one.
std::vector<std::string> oids(const auto& list) {
    std::vector<std::string> out;
    for (const auto& o : list) out.push_back(o->oid().value_or("?"));
    return out;
}

TEST_F(TKHistoryListModelTest, Lists) {
    EXPECT_EQ(TKHistoryListModel::parseDataFromJson(J("[]")), nullptr);

    struct Case {
        const char* json;
        std::vector<std::string> waiting, done;
        Text cntOrder, cntBadorder;
    };
    // A missing or wrong-kind count reads as "0", and 2.9 truncates to "2". Waiting orders need a
    // nonzero status, sent as a string or a number. Finished orders keep an empty dictionary and
    // an order whose driver sits at zero.
    const Case cases[] = {
        {R"({"errno":0})", {}, {}, "0", "0"},
        {R"({"errno":0,"order_waiting":null,"order_done":{},"cnt_order":"7","cnt_badorder":2.9})", {}, {}, "7", "2"},
        {R"({"errno":0,"cnt_order":"x","cnt_badorder":[1]})", {}, {}, "0", "0"},
        {R"({"errno":0,
             "order_waiting":[{"oid":"w1","status":"1"},{"oid":"w0","status":"0"},{"oid":"wn"},"w",
                              {"oid":"w3","status":3},null],
             "order_done":[1,{"oid":"d1"},{},"d",{"oid":"d2","driver":{"lat":0,"lng":0}}]})",
         {"w1", "w3"}, {"d1", "?", "d2"}, "0", "0"},
    };
    for (const auto& c : cases) {
        auto m = TKHistoryListModel::parseDataFromJson(J(c.json));
        ASSERT_NE(m, nullptr) << c.json;
        EXPECT_EQ(oids(m->waitingList()), c.waiting) << c.json;
        EXPECT_EQ(oids(m->list()), c.done) << c.json;
        EXPECT_EQ(m->cntOrder(), c.cntOrder) << c.json;
        EXPECT_EQ(m->cntBadorder(), c.cntBadorder) << c.json;
    }
}

TEST_F(TKHistoryListModelTest, Description) {
    auto m = TKHistoryListModel::parseDataFromJson(J(R"({"errno":0,"cnt_order":3,
        "order_waiting":[{"oid":"w1","status":"1"}],"order_done":[]})"));
    ASSERT_NE(m, nullptr);
    const std::string text = m->description();
    // The description starts with the class name and object address, then errorCode. Each waiting
    // order's own description follows on an indented line inside parentheses, then the done list
    // and both counts.
    EXPECT_EQ(text.rfind("<TKHistoryListModel: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">,errorCode=0,waitingList=(\n    oid=w1,pay_order_title=(null),"), std::string::npos) << text;
    EXPECT_NE(text.find("score=0\n),done=(\n),cntBadorder=0,cntOrder=3"), std::string::npos) << text;
}

}  // namespace
