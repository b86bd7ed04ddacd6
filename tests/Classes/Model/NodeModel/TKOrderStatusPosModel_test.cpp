/*
 * Covers the order-status position model built from two sources: the status JSON through
 * parseDataFromJson and a travel-time reply through parseDataFromNavTimeJson. Both give time and
 * distance as text. The status path applies the same position check as the driver model, raises
 * time to at least 1 and distance to at least 0.1, and prints time with six decimals and distance
 * with one. The reply path needs info.error to be 0. It turns metres into kilometres with one
 * decimal and gives time as a whole number.
 */
#include "Classes/Model/NodeModel/TKOrderStatusPosModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKOrderStatusPosModelTest : public tuka::test::PlatformTest {};

TEST_F(TKOrderStatusPosModelTest, PositionTimeDistance) {
    struct Case {
        const char* json;
        bool kept;
        const char* time;
        const char* distance;
        int realDistanceEnabled;
    };
    // 2.36 prints as "2.4", while 0, -3 and a list all end up with time "1.000000";
    // real_distance_enabled is read as a number ("2" gives 2) but can end up 0 depending on lat_0
    // and lng_0, as the last four cases pin down.
    const Case cases[] = {
        {R"({})", true, "1.000000", "0.1", 0},
        {R"({"lat":39.9})", true, "1.000000", "0.1", 0},
        {R"({"lat":0,"lng":0})", false, "", "", 0},
        {R"({"lat":null,"lng":116.3})", false, "", "", 0},
        {R"({"lat":0.1,"lng":0.1})", true, "1.000000", "0.1", 0},
        {R"({"time":7,"distance":2.36})", true, "7.000000", "2.4", 0},
        {R"({"time":0,"distance":0.04})", true, "1.000000", "0.1", 0},
        {R"({"time":-3,"distance":"0.01"})", true, "1.000000", "0.1", 0},
        {R"({"time":"12","distance":12})", true, "12.000000", "12.0", 0},
        {R"({"time":[1],"distance":{}})", true, "1.000000", "0.1", 0},
        {R"({"real_distance_enabled":1,"lat_0":39.9,"lng_0":116.3})", true, "1.000000", "0.1", 1},
        {R"({"real_distance_enabled":1,"lat_0":0.3,"lng_0":116.3})", true, "1.000000", "0.1", 0},
        {R"({"real_distance_enabled":1,"lat_0":39.9})", true, "1.000000", "0.1", 0},
        {R"({"real_distance_enabled":"2","lat_0":0.5,"lng_0":0.5})", true, "1.000000", "0.1", 2},
    };
    for (const auto& c : cases) {
        auto p = TKOrderStatusPosModel::parseDataFromJson(J(c.json));
        ASSERT_EQ(p != nullptr, c.kept) << c.json;
        if (!p) continue;
        EXPECT_EQ(p->time(), Text(c.time)) << c.json;
        EXPECT_EQ(p->distance(), Text(c.distance)) << c.json;
        EXPECT_EQ(p->realDistanceEnabled(), c.realDistanceEnabled) << c.json;
    }
    EXPECT_EQ(TKOrderStatusPosModel::parseDataFromJson(J("[]")), nullptr);

    auto p = TKOrderStatusPosModel::parseDataFromJson(J(R"({"lat":39.9,"lng":116.3,"lat_0":39.8,"lng_0":116.2})"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lat(), 39.9f);
    // lng_wgs84 returns the lng_0 value, 116.2, not lng.
    EXPECT_EQ(p->lng_wgs84(), 116.2f);
    const std::string text = p->description();
    EXPECT_EQ(text.rfind("<TKOrderStatusPosModel: 0x", 0), 0u) << text;
    // lat and lng are floats widened for printing, so 39.9 shows as 39.900002.
    EXPECT_NE(text.find(">,lat=39.900002,lng=116.300003,time=1.000000,distance=0.1"), std::string::npos) << text;
}

TEST_F(TKOrderStatusPosModelTest, TravelTimeReply) {
    struct Case {
        const char* json;
        bool kept;
        const char* distance;
        const char* time;
    };
    // 2500 m gives "2.5" and 1234 m gives "1.2"; time 0 is raised to "1"; a detail object must sit
    // beside info and not inside it; the error text "0" is accepted as 0.
    const Case cases[] = {
        {R"({"info":{"error":0},"detail":{"distance":2500,"time":0}})", true, "2.5", "1"},
        {R"({"info":{"error":0},"detail":{"distance":1234,"time":7}})", true, "1.2", "7"},
        {R"({"info":{"error":"0"},"detail":{"distance":"50","time":"3"}})", true, "0.1", "3"},
        {R"({"info":{"error":0,"detail":{"distance":2500,"time":9}}})", true, "0.0", "1"},  // beside info only
        {R"({"info":{"error":0}})", true, "0.0", "1"},
        {R"({"info":{"error":0},"detail":"x"})", true, "0.0", "1"},
        {R"({"info":{"error":0},"detail":{"time":3}})", false, "", ""},  // distance defaults to -1
        {R"({"info":{"error":0},"detail":{"distance":-5,"time":3}})", false, "", ""},
        {R"({"info":{}})", false, "", ""},
        {R"({"info":{"error":3}})", false, "", ""},
        {R"({"info":"x"})", false, "", ""},
        {R"({})", false, "", ""},
        {R"([])", false, "", ""},
    };
    for (const auto& c : cases) {
        auto p = TKOrderStatusPosModel::parseDataFromNavTimeJson(J(c.json));
        ASSERT_EQ(p != nullptr, c.kept) << c.json;
        if (!p) continue;
        EXPECT_EQ(p->distance(), Text(c.distance)) << c.json;
        EXPECT_EQ(p->time(), Text(c.time)) << c.json;
        // The reply path sets no position and no real-distance flag.
        EXPECT_EQ(p->lat(), 0.0f);
        EXPECT_EQ(p->realDistanceEnabled(), 0);
    }
}

}  // namespace
