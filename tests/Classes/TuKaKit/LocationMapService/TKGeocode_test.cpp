/*
 * Checks the geocoder against the scripted place-search endpoint. It covers which delegate
 * callback each outcome reaches, the request's query, city and filter parameters, and the single
 * precision of returned coordinates. It also covers failures on a reply that is not JSON or with
 * no server at all, the order of the saved log records, and that a released geocoder hears
 * nothing. The Owner stub records every callback with its key and coordinate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/TuKaKit/LocationMapService/TKGeocode.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/ApiServerTest.h"
#include "platform/foundation/Settings.h"

namespace {

struct Heard {
    std::string what;  // "success" or "failed"
    std::optional<std::string> key;
    TKCoordinate coor;
};

class Owner : public TKGeocodeDelegate {
public:
    std::vector<Heard> heard;
    // When this is false the owner takes failures only, so even a found place reaches the failure
    // callback.
    bool answersSuccess = true;
    bool answersGeocodeSuccess() const override { return answersSuccess; }
    void geocodeSuccessWithSearch(TKGeocode&, const std::optional<std::string>& key, TKCoordinate coor) override {
        heard.push_back({"success", key, coor});
    }
    void geocodeFailedWithSearch(TKGeocode&, const std::optional<std::string>& key) override {
        heard.push_back({"failed", key, {}});
    }
};

class GeocodeTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        geocode->setDelegate(owner);
    }
    std::shared_ptr<TKGeocode> geocode = TKGeocode::create();
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
};

}  // namespace

TEST_F(GeocodeTest, FoundNoneOrRefusedAgainstTheServer) {
    struct Case {
        const char* name;
        const char* key;
        std::optional<int> serverErrno;
        bool answersSuccess;
        const char* heard;
    };
    const Case cases[] = {
        {"a found place", "天安门", std::nullopt, true, "success"},
        {"nothing found", "火星基地", std::nullopt, true, "failed"},
        {"an error reply", "天安门", 101, true, "failed"},
        {"an owner that takes failures only", "天安门", std::nullopt, false, "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->heard.clear();
        owner->answersSuccess = c.answersSuccess;
        // Cases without an errno clear the script, so one error reply does not carry over into the
        // next case.
        if (c.serverErrno)
            server_.setErrno("p_placesearch", *c.serverErrno, "服务器繁忙");
        else
            server_.clearScript("p_placesearch");
        geocode->geocodeWithKey(std::string(c.key), std::string("北京"));
        settle();
        ASSERT_EQ(owner->heard.size(), 1u);
        EXPECT_EQ(owner->heard[0].what, c.heard);
        EXPECT_EQ(owner->heard[0].key, std::string(c.key));
        if (owner->heard[0].what == "success") {
            // Coordinates pass through a float, so the expected values are float literals widened
            // to double.
            EXPECT_EQ(owner->heard[0].coor.latitude, static_cast<double>(39.908722f));
            EXPECT_EQ(owner->heard[0].coor.longitude, static_cast<double>(116.397499f));
        }
        const auto request = lastRequest("p_placesearch");
        EXPECT_EQ(request.param("query"), std::optional<std::string>(c.key));
        EXPECT_EQ(request.param("city"), std::optional<std::string>("北京"));
        EXPECT_EQ(request.param("filter"), std::optional<std::string>("0"));
    }
}

TEST_F(GeocodeTest, CoordinatesCarrySinglePrecisionAndFailuresReport) {
    // The reply's "39.908724" comes back as 39.90872573852539, the nearest float widened to
    // double.
    server_.setReply("p_placesearch", {{"errno", 0},
                                       {"result", {{{"displayname", "天安门"}, {"lat", "39.908724"}, {"lng", "116.395286"}}}}});
    geocode->geocodeWithKey(std::string("天安门"), std::string("北京"));
    settle();
    ASSERT_EQ(owner->heard.size(), 1u);
    EXPECT_EQ(owner->heard[0].coor.latitude, 39.90872573852539);
    EXPECT_EQ(owner->heard[0].coor.longitude, 116.3952865600586);

    // A reply that is no JSON, and no server at all: the failure names the text.
    server_.setRawBody("p_placesearch", "<html>busy</html>");
    geocode->geocodeWithKey(std::string("王府井"), std::string("北京"));
    settle();
    // Points the API base at a local address where no server answers, so the request fails in
    // transport.
    plat::Settings::update([](plat::Settings& s) { s.apiBase = "http://127.0.0.1:9/api/v2"; });
    geocode->geocodeWithKey(std::string("北京站"), std::string("北京"));
    settle();
    ASSERT_EQ(owner->heard.size(), 3u);
    EXPECT_EQ(owner->heard[1].what, "failed");
    EXPECT_EQ(owner->heard[1].key, std::string("王府井"));
    EXPECT_EQ(owner->heard[2].what, "failed");
    EXPECT_EQ(owner->heard[2].key, std::string("北京站"));

    // The saved records: the reply model's description, then the transport error's.
    OVLoger::GetInstance()->flushLogs();
    std::string saved;
    // Every file in the logger's caches folder is read, because the records may be split across
    // days.
    const std::string folder = plat::file::join(plat::Sandbox::caches(), "OVLogger");
    for (const auto& name : plat::file::list(folder)) {
        auto data = plat::file::read(plat::file::join(folder, name));
        if (data) saved += std::string(data->begin(), data->end());
    }
    const auto reply = saved.find("Line:64 NORMAL tkApiAccess placeSearchModel=");
    const auto failure = saved.find("Line:81 NORMAL tkApiAccess failWithError=Error Code=");
    EXPECT_NE(reply, std::string::npos) << saved;
    EXPECT_NE(failure, std::string::npos) << saved;
    // The reply model's record is saved before the transport error's, and both name the geocoder's
    // source file.
    EXPECT_LT(reply, failure);
    EXPECT_NE(saved.find("TKGeocode.cpp"), std::string::npos);
}

TEST_F(GeocodeTest, AGoneGeocoderHearsNoLateReply) {
    // The reply is held back half a second, and the geocoder is released before it arrives, so no
    // callback reaches the owner.
    server_.setDelay("p_placesearch", 0.5);
    geocode->geocodeWithKey(std::string("天安门"), std::string("北京"));
    geocode.reset();
    settle();
    EXPECT_TRUE(owner->heard.empty());
}
