/*
 * Checks TKOrderModel parsing and reset. Non-object input, including a bare string, gives null.
 * The oid is read as text from either a string or a number, an empty string is kept as "", a null
 * or absent oid stays empty, and an object without errno gets errorCode -1. The test also checks
 * the description prefix and fields, and that resetData clears oid, comptxt and time but keeps the
 * type set through setType.
 */
#include "Classes/Model/RequestModel/TKOrderModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKOrderModelTest : public tuka::test::PlatformTest {};

TEST_F(TKOrderModelTest, ParseResetAndDescription) {
    for (const char* json : {"null", "[]", "\"<html>\""}) EXPECT_EQ(TKOrderModel::parseDataFromJson(J(json)), nullptr);

    struct Case {
        const char* json;
        Text oid;
        int errorCode;
    };
    // A numeric oid 123 comes back as "123", and an empty oid stays "" rather than becoming
    // nullopt.
    for (const Case& c : {Case{R"({"errno":0,"oid":"123"})", "123", 0}, Case{R"({"errno":0,"oid":123})", "123", 0},
                          Case{R"({"errno":0,"oid":""})", "", 0}, Case{R"({"errno":0,"oid":null})", std::nullopt, 0},
                          Case{R"({})", std::nullopt, -1}}) {
        auto m = TKOrderModel::parseDataFromJson(J(c.json));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->oid(), c.oid) << c.json;
        EXPECT_EQ(m->errorCode(), c.errorCode) << c.json;
        EXPECT_EQ(m->type(), 0);
    }

    auto m = TKOrderModel::parseDataFromJson(J(R"({"errno":0,"oid":"o1"})"));
    m->setType(22);
    m->setComptxt(std::string("c"));
    m->setTime(std::string("t"));
    const std::string text = m->description();
    EXPECT_EQ(text.rfind("<TKOrderModel: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">,errorCode=0,oid=o1"), std::string::npos) << text;

    // The type set before the reset is 22, and it must still be 22 afterwards.
    m->resetData();
    EXPECT_EQ(m->type(), 22);
    EXPECT_EQ(m->oid(), std::nullopt);
    EXPECT_EQ(m->comptxt(), std::nullopt);
    EXPECT_EQ(m->time(), std::nullopt);
}

}  // namespace
