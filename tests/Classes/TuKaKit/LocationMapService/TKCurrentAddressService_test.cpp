/*
 * Checks the current address service against a scripted API server. It covers that only one
 * reverse-geocoding request runs at a time and where an answer goes: the global setting, the
 * "current_city" default, a city notification and the delegate's bubble. It also covers when the
 * bubble may show, the retry one second after an error, and the 100-metre rule for asking again.
 * The fixture fixes the location, installs a map stub as delegate and records every city
 * notification; time moves only through advance and settle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ApiServerTest.h"

namespace {

constexpr TKCoordinate kTiananmen{39.9087, 116.3975};
constexpr double kMetresPerDegree = 111330.0;  // of latitude, on the sphere the client uses

// The home page's map as the service sees it.
class MapStub : public TKCurrentAddressDelegate {
public:
    TKMapState state = TKMapState::Idle;
    // Records the launchTiming flag of each bubble call, in order.
    std::vector<bool> bubbles;  // launchTiming of each bubble shown
    TKMapState currentAddressMapState() override { return state; }
    void currentAddressShowBubble(bool launchTiming) override { bubbles.push_back(launchTiming); }
};

class TKCurrentAddressServiceTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        LocationService::sharedInstance()->setCoor(kTiananmen);
        service->setDelegate(map);
        token = plat::NotificationCenter::defaultCenter().addObserver(
            TKCurrentAddressService::kNotificationGetCurrentCity,
            [this](const plat::Notification& n) { cities.push_back(n.object.is_string() ? n.object.get<std::string>() : ""); });
    }
    void TearDown() override {
        // Puts back the default finishing hook, which one case replaces with a counting wrapper.
        plat::HttpClient::shared().setFinishingHook(&TKApiAccess::networkErrorHook);
        ApiServerTest::TearDown();
    }

    std::size_t asked() const { return server_.requests("p_reversegeocoding").size(); }
    // Moves only the latitude. For example, 150 m north adds 150 / 111330 ≈ 0.0013474 degrees.
    static void moveTo(double metresNorth) {
        LocationService::sharedInstance()->setCoor(
            {kTiananmen.latitude + metresNorth / kMetresPerDegree, kTiananmen.longitude});
    }

    std::shared_ptr<TKCurrentAddressService> service = TKCurrentAddressService::sharedInstance();
    std::shared_ptr<MapStub> map = std::make_shared<MapStub>();
    plat::ObserverToken token;
    std::vector<std::string> cities;
};

}  // namespace

TEST_F(TKCurrentAddressServiceTest, OneRequestInFlightAndTheAnswerReachesSharedStateDefaultsAndBubble) {
    service->currentAddress();
    // A second call while one request is still pending sends nothing.
    service->currentAddress();  // dropped: one is in flight
    EXPECT_TRUE(service->doingGetAddress());
    settle();

    ASSERT_EQ(asked(), 1u);
    const auto request = lastRequest("p_reversegeocoding");
    // Each coordinate is narrowed to a float and printed with six decimals, so 39.9087 is sent as
    // "39.908699".
    EXPECT_EQ(request.param("lat"), "39.908699");  // narrowed to a float, then "%f"
    EXPECT_EQ(request.param("lng"), "116.397499");
    EXPECT_FALSE(service->doingGetAddress());
    auto setting = TKGlobalSetting::sharedInstance();
    ASSERT_TRUE(setting->getCurrentAddress().has_value());
    EXPECT_FALSE(setting->getCurrentAddress()->empty());
    EXPECT_EQ(cities, std::vector<std::string>{"北京"});
    EXPECT_EQ(plat::UserDefaults::standard().string("current_city"), "北京");
    EXPECT_EQ(map->bubbles, std::vector<bool>{true});

    // Later answers pop the bubble without the launch timing.
    service->currentAddress();
    settle();
    EXPECT_EQ(map->bubbles, (std::vector<bool>{true, false}));
    EXPECT_EQ(cities.size(), 2u);
}

TEST_F(TKCurrentAddressServiceTest, BubbleOnlyOnTheHomePageWhileNotRecording) {
    struct Case {
        TKMapState state;
        bool recording;
        bool bubble;
    };
    for (const Case& c : {Case{TKMapState::ConfirmVoice, false, false}, Case{TKMapState::ConfirmText, false, false},
                               Case{TKMapState::Idle, true, false}, Case{TKMapState::Idle, false, true}}) {
        // The city is announced in every state. The bubble shows only in Idle and only when not
        // recording.
        SCOPED_TRACE(testing::Message() << "state " << toNumber(c.state) << " recording " << c.recording);
        map->state = c.state;
        const std::size_t shown = map->bubbles.size();
        cities.clear();
        TKGlobalSetting::sharedInstance()->setIsRecord(c.recording);
        service->currentAddress();
        settle();
        EXPECT_EQ(cities.size(), 1u);  // the city is announced in every case
        EXPECT_EQ(map->bubbles.size() - shown, c.bubble ? 1u : 0u);
    }
    // The launch timing went with the first bubble shown, not with the first answer.
    EXPECT_EQ(map->bubbles, std::vector<bool>{true});
}

TEST_F(TKCurrentAddressServiceTest, ErrorRepliesKeepOneRetryPending) {
    // An error reply announces no city and writes no "current_city" default.
    server_.setErrno("p_reversegeocoding", 5, "busy");
    service->currentAddress();
    settle();
    ASSERT_EQ(asked(), 1u);
    EXPECT_TRUE(cities.empty());
    EXPECT_FALSE(plat::UserDefaults::standard().object("current_city").has_value());

    // Tracing the clock: the first error at 0 would retry at 1.0. The call at 0.5 errs again and
    // moves the retry to 1.5, so nothing is sent at 1.4. At 1.5 the third request goes out and
    // succeeds, because the script has been cleared.
    advance(0.5);
    service->currentAddress();  // a second error within the second replaces the pending retry
    settle();
    ASSERT_EQ(asked(), 2u);

    advance(0.9);  // the first retry would have run at 1.0
    settle();
    EXPECT_EQ(asked(), 2u);
    server_.clearScript("p_reversegeocoding");
    advance(0.1);
    settle();
    EXPECT_EQ(asked(), 3u);
    EXPECT_EQ(cities, std::vector<std::string>{"北京"});

    advance(5);
    settle();
    EXPECT_EQ(asked(), 3u);  // answered: nothing further pending
}

TEST_F(TKCurrentAddressServiceTest, UnreachableServerIsAskedAtMostOncePerSecond) {
    server_.stop();
    std::atomic<int> sent{0};
    // Counts every finished request, then hands it to the default hook so the error handling still
    // runs.
    plat::HttpClient::shared().setFinishingHook([&sent](const plat::HttpRequest& r) {
        ++sent;
        TKApiAccess::networkErrorHook(r);
    });

    service->currentAddress();
    settle();
    for (int second = 0; second < 60; ++second) {
        advance(1.0);
        settle();
    }
    // Over 60 seconds the initial request plus one retry per second gives 60 or 61 sends.
    EXPECT_GE(sent.load(), 60);
    EXPECT_LE(sent.load(), 61);
    EXPECT_FALSE(service->doingGetAddress());
    EXPECT_TRUE(cities.empty());
}

TEST_F(TKCurrentAddressServiceTest, HundredMetreRuleMeasuresFromTheLastRequestPoint) {
    // With no request point yet, the first update always asks.
    EXPECT_TRUE(service->updateLocationView());  // no request point yet
    settle();
    EXPECT_EQ(asked(), 1u);

    moveTo(60);
    EXPECT_FALSE(service->updateLocationView());
    moveTo(99);
    EXPECT_FALSE(service->updateLocationView());
    // Distance is measured from the point of the last request, not the last fix. Here 60 m and 99
    // m stay under 100, but 150 m passes.
    moveTo(150);  // 51 m from the last fix, 150 m from the last request point
    EXPECT_TRUE(service->updateLocationView());
    settle();
    EXPECT_EQ(asked(), 2u);
    EXPECT_NEAR(service->lastUpdateCoor().latitude, kTiananmen.latitude + 150 / kMetresPerDegree, 1e-9);

    // From the new request point at 150 m, 200 m is only 50 m away and 251 m is 101 m away.
    moveTo(200);
    EXPECT_FALSE(service->updateLocationView());
    moveTo(251);
    EXPECT_TRUE(service->updateLocationView());
    settle();
    EXPECT_EQ(asked(), 3u);
}
