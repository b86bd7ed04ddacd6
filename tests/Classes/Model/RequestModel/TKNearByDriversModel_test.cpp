/*
 * Checks how TKNearByDriversModel::parseDataFromJson turns a reply's "drivers" array into its
 * driver list. The drivers helper builds well-formed entries whose did is their index, so the
 * tests can check by position which entries survive. The first test mixes in strings, nested
 * arrays, a driver at (0,0) and one with no lng, and shows which are dropped and which are kept.
 * It then checks the 81-entry cap. The second test covers non-object input and the errno envelope.
 */
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;

class TKNearByDriversModelTest : public tuka::test::PlatformTest {};

// Each entry's did is its index as text, "0" to "count-1", so the expected dids can be written
// from the count alone.
plat::Value drivers(int count) {
    plat::Value list = plat::Value::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"did", std::to_string(i)}, {"lat", 39.9}, {"lng", 116.3}, {"avatar_url", "u"}});
    return list;
}

TEST_F(TKNearByDriversModelTest, ListRules) {
    struct Case {
        const char* name;
        plat::Value json;
        std::vector<std::string> dids;
    };
    // After the inserts, mixed holds "0", "x", the (0,0) driver, "1", "2", [1], "nolng". The
    // expected result, "0", "1", "2", "nolng", shows three things: strings and arrays are skipped,
    // a driver at lat 0 and lng 0 is skipped, and a missing lng does not drop an entry.
    plat::Value mixed = drivers(3);
    mixed.insert(mixed.begin() + 1, "x");
    mixed.insert(mixed.begin() + 2, J(R"({"did":"zero","lat":0,"lng":0})"));
    mixed.push_back(J(R"([1])"));
    mixed.push_back(J(R"({"did":"nolng","lat":39.9,"avatar_url":"u"})"));
    const Case cases[] = {
        {"no drivers key", J(R"({"errno":0})"), {}},
        {"drivers not a list", J(R"({"errno":0,"drivers":{"did":"1"}})"), {}},
        {"bad elements skipped", plat::Value{{"errno", 0}, {"drivers", mixed}}, {"0", "1", "2", "nolng"}},
    };
    for (const auto& c : cases) {
        auto m = TKNearByDriversModel::parseDataFromJson(c.json);
        ASSERT_NE(m, nullptr) << c.name;
        std::vector<std::string> dids;
        // value_or("?") turns a kept driver with no did into "?", so the comparison would fail
        // visibly rather than hide it.
        for (const auto& d : m->list()) dids.push_back(d->did().value_or("?"));
        EXPECT_EQ(dids, c.dids) << c.name;
    }

    // 81 at most, counted over usable drivers only.
    for (int n : {80, 81, 82, 100}) {
        plat::Value list = drivers(n);
        // The leading "skip" string would use up one slot if the cap counted raw elements. With n
        // = 82 there are 83 elements, and the last kept did must still be "80".
        list.insert(list.begin(), "skip");
        auto m = TKNearByDriversModel::parseDataFromJson(plat::Value{{"errno", 0}, {"drivers", list}});
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->list().size(), static_cast<std::size_t>(std::min(n, 81))) << n;
        EXPECT_EQ(m->list().back()->did(), std::to_string(std::min(n, 81) - 1));
    }
}

TEST_F(TKNearByDriversModelTest, EnvelopeAndNonObjects) {
    EXPECT_EQ(TKNearByDriversModel::parseDataFromJson(J("[]")), nullptr);
    EXPECT_EQ(TKNearByDriversModel::parseDataFromJson(J("null")), nullptr);
    // An errno given as the string "3" is read as 3 and marks the model invalid, but the model is
    // still returned, with lat left at 0.
    auto m = TKNearByDriversModel::parseDataFromJson(J(R"({"errno":"3","drivers":[]})"));
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->isValid());
    EXPECT_EQ(m->errorCode(), 3);
    EXPECT_EQ(m->className(), "TKNearByDriversModel");
    EXPECT_EQ(m->lat(), 0.0f);
}

}  // namespace
