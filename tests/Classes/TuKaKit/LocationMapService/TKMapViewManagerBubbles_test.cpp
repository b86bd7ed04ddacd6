#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/LocationMapService/DriverBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKRecordBubble.h"
#include "Classes/TuKaKit/LocationMapService/TKUserBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitResponseBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitTaxiBubbleView.h"
#include "MapFacadeFixture.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ViewAnimation.h"

using tuka::test::kPassenger;
using tuka::test::MapFacadeTest;
using tuka::test::UiDriver;

namespace {

struct BubbleHome : TKModifyCurrentAddressDelegate {
    void modifyAddressClicked() override { ++address; }
    void modifyRecordTextClicked() override { ++recordText; }
    void pushDriverPage(const std::string& id) override { drivers.push_back(id); }
    int address = 0, recordText = 0;
    std::vector<std::string> drivers;
};

void setAddress(const std::optional<std::string>& place, const std::optional<std::string>& detail) {
    auto geo = TKGeoCodingModel::parseDataFromJson(plat::Value::object());
    geo->setDisplayname(place);
    geo->setAddress(detail);
    auto reply = TKReverseGeoCodingModel::parseDataFromJson(plat::Value::object());
    reply->setCurrentGeoModel(geo);
    TKGlobalSetting::sharedInstance()->setCurrentDisplayAddress(reply);
}

std::shared_ptr<TKDriverModel> driver(const char* did, const char* name, const char* card, float rank, int orders) {
    auto d = TKDriverModel::parseDataFromJson(plat::Value::object());
    d->setDid(did);
    d->setName(name);
    d->setCompany("银建出租");
    d->setCard(card);
    d->setRank(rank);
    d->setOrderCount(orders);
    return d;
}

float scaleOf(const plat::View& v) { return v.transform().a; }
// The bottom edge as laid out, whatever the scale of the pop.
float bottomOf(const plat::View& v) { return v.center().y + v.bounds().size.height / 2; }

class MapBubblesTest : public MapFacadeTest {
public:
    void SetUp() override {
        MapFacadeTest::SetUp();
        placePassenger(kPassenger);
        manager->setDelegate(home);
        map->setCenterCoordinate({kPassenger.latitude, kPassenger.longitude});
        map->setZoomLevel(16);
        runChain();
    }
    // The passenger drawn anew, as the map states do.
    plat::AnnotationViewPtr passengerView() {
        return manager->userAnnotation() ? map->viewForAnnotation(manager->userAnnotation()) : nullptr;
    }
    PointAnnotationPtr addTaxi(const std::string& name, double north) {
        auto taxi = PointAnnotation::create(PointAnnotation::kTaxi, name);
        taxi->setCoordinate({kPassenger.latitude + tuka::test::degreesForMetres(north), kPassenger.longitude});
        map->addAnnotation(taxi);
        return taxi;
    }
    // A tap on the annotation as a person makes it, then the bubble's 0.01 s and its pop. The
    // facade answers with a fresh copy of the annotation: answers whether the old one left.
    bool tapAnnotation(const PointAnnotationPtr& a) {
        UiDriver::selectAnnotation(*map, a);
        advance(0.5);
        const auto& all = map->annotations();
        return std::find(all.begin(), all.end(), a) == all.end();
    }
    std::shared_ptr<BubbleHome> home = std::make_shared<BubbleHome>();
};

}  // namespace

// The pop grows from half size past full size and settles: 1.1 after 0.1 s, 0.9 after 0.2 s
// more, 1.0 after the last 0.1 s, each step eased in; then the view comes to the front.
TEST_F(MapBubblesTest, PopScaleStepsOnTheClock) {
    setAddress("北京西站", "莲花池东路118号");
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    runChain();
    manager->updateUserLocation();  // the passenger comes out selected
    auto view = passengerView();
    ASSERT_TRUE(view);
    addTaxi("0", 300);  // drawn above the passenger until the pop ends
    EXPECT_EQ(manager->userBubble(), nullptr);
    plat::ViewAnimation::clearRecords();
    advance(0.01);
    const auto bubble = manager->userBubble();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->superview(), view);
    EXPECT_FLOAT_EQ(bottomOf(*bubble), 12);  // bottom edge at y 12, centred on the view
    EXPECT_FLOAT_EQ(bubble->center().x, view->bounds().size.width / 2);

    struct Step {
        double at;  // seconds since the pop began
        float scale;
        bool front;
    } steps[] = {{0.0, 1.1f, false}, {0.1, 0.9f, false}, {0.3, 1.0f, false}, {0.4, 1.0f, true}};
    double now = 0;
    for (const auto& s : steps) {
        advance(s.at - now);
        now = s.at;
        EXPECT_FLOAT_EQ(scaleOf(*bubble), s.scale) << s.at;
        EXPECT_EQ(map->subviews().back() == view, s.front) << s.at;
    }
    std::vector<double> durations;
    for (const auto& r : plat::ViewAnimation::recordsFor(bubble.get())) {
        if (r.property != "transform") continue;
        durations.push_back(r.duration);
        EXPECT_EQ(r.curve, plat::AnimationCurve::EaseIn);
    }
    EXPECT_EQ(durations, (std::vector<double>{0.1, 0.2, 0.1}));
}

// Which bubble a tap pops, by annotation and state, and what a tap on the bare map hides.
TEST_F(MapBubblesTest, SelectionRulesByState) {
    setAddress("北京西站", "北京西站");  // equal texts: one line
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    runChain();
    manager->updateUserLocation();
    advance(0.5);
    auto address = std::dynamic_pointer_cast<TKUserBubbleView>(manager->userBubble());
    ASSERT_TRUE(address);
    EXPECT_FALSE(address->detailLabel()->text().has_value());
    EXPECT_FLOAT_EQ(address->frame().size.height, 50);

    // The bare map hides it; a tap on the passenger re-adds the annotation and pops it again.
    const auto before = manager->userAnnotation();
    UiDriver::tapMap(*map, {20, 500});
    EXPECT_EQ(manager->userBubble(), nullptr);
    EXPECT_TRUE(tapAnnotation(before));
    EXPECT_NE(manager->userAnnotation(), before);
    EXPECT_NE(manager->userBubble(), nullptr);

    // Tapping the address bubble hides it and asks the home page to change the address.
    UiDriver::tap(*manager->userBubble());
    EXPECT_EQ(home->address, 1);
    EXPECT_EQ(manager->userBubble(), nullptr);

    // State 13 of a real-time order: the wait-response bubble, which survives a tap on the map.
    manager->setTaxiCount(4);
    manager->setRemainsSeconds(50);
    manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::WaitResponse);
    runChain();
    manager->setTaxiCount(6);
    advance(0.5);
    auto waiting = std::dynamic_pointer_cast<TKWaitResponseBubbleView>(manager->waitResponseView());
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->textLabel2()->text().value_or(""), "6");
    EXPECT_EQ(waiting->textLabel4()->text().value_or(""), "50");
    EXPECT_EQ(manager->userBubble(), nullptr);
    UiDriver::tapMap(*map, {20, 500});
    EXPECT_EQ(manager->waitResponseView(), waiting);
    manager->setRemainsSeconds(49);
    EXPECT_EQ(waiting->textLabel4()->text().value_or(""), "49");

    // State 13 of a reservation: a tap on the passenger shows nothing.
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::Idle);
    manager->setOrderTypeOrderState(TKOrderType::Reservation, TKMapState::WaitResponse);
    runChain();
    EXPECT_EQ(manager->waitResponseView(), nullptr);
    auto passenger = manager->userAnnotation();
    ASSERT_TRUE(passenger);
    tapAnnotation(passenger);
    EXPECT_EQ(manager->userBubble(), nullptr);
    EXPECT_EQ(manager->waitResponseView(), nullptr);
}

// A taxi's card: filled from the listed driver, reached by a tap where it hangs outside the
// taxi's view; a name that lists no driver gives an empty card whose tap sends nothing.
TEST_F(MapBubblesTest, DriverCardsAndTheirTaps) {
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    runChain();
    manager->updateDrivers({driver("d1", "李师傅", "京B12345", 4.5f, 88)}, false);
    auto taxi = addTaxi("0", 400);
    ASSERT_TRUE(tapAnnotation(taxi));
    auto card = std::dynamic_pointer_cast<DriverBubbleView>(manager->driverBubbleView());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->frame(), (plat::Rect{-81, -70, 190, 72}));
    EXPECT_EQ(card->companyLabel()->text().value_or(""), "银建出租 京B123**");
    EXPECT_EQ(card->orderLabel()->text().value_or(""), "88单");
    // Its left part lies outside the taxi's own view.
    const plat::Point outside = card->convertPointTo({20, 36}, map.get());
    auto taxiView = card->superview();
    ASSERT_FALSE(taxiView->frame().contains(outside));
    UiDriver::tapMap(*map, outside);
    EXPECT_EQ(home->drivers, std::vector<std::string>{"d1"});

    for (const char* name : {"5", "-1", "abc-not-listed"}) {
        home->drivers.clear();
        manager->updateDrivers(name[0] == 'a' ? std::vector<std::shared_ptr<TKDriverModel>>{}
                                              : std::vector<std::shared_ptr<TKDriverModel>>{driver("d1", "李", "", 1, 1)},
                               false);
        auto stranger = addTaxi(name, -400);
        ASSERT_TRUE(tapAnnotation(stranger)) << name;
        auto empty = std::dynamic_pointer_cast<DriverBubbleView>(manager->driverBubbleView());
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->orderLabel()->text().value_or(""), "0单");
        empty->sendActionsForControlEvents(plat::control::TouchUpInside);
        EXPECT_TRUE(home->drivers.empty()) << name;
        map->removeAnnotation(std::dynamic_pointer_cast<plat::AnnotationView>(empty->superview())->annotation());
    }
}

// Waiting for the taxi: the first bubble pops with its spinner, later ones replace it quietly.
TEST_F(MapBubblesTest, WaitTaxiBubblePopsOnceAndFollowsTheValues) {
    placeDriver(kPassenger.latitude + 0.01, kPassenger.longitude);
    manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::WaitTaxi);
    // Entering the state adds the order's taxi selected, so its bubble pops by itself.
    advance(0.02);
    auto popped = std::dynamic_pointer_cast<TKWaitTaxiBubbleView>(manager->waitTaxiView());
    ASSERT_TRUE(popped);
    EXPECT_FLOAT_EQ(scaleOf(*popped), 1.1f);  // popping
    runChain();
    auto taxi = addTaxi("王", 500);
    auto view = map->viewForAnnotation(taxi);
    manager->showBubbleWith(BubbleParam::bubbleWithView(view, false));
    auto first = std::dynamic_pointer_cast<TKWaitTaxiBubbleView>(manager->waitTaxiView());
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(scaleOf(*first), 1.0f);  // no second pop
    EXPECT_FALSE(first->loadingLabel()->isHidden());
    EXPECT_FLOAT_EQ(bottomOf(*first), 0);
    advance(0.5);

    manager->setDistance("2.46");
    manager->setEstimatedMinite("9");
    EXPECT_EQ(first->textLabel2()->text().value_or(""), "2.5");
    manager->showBubbleWith(BubbleParam::bubbleWithView(view, false));
    auto second = std::dynamic_pointer_cast<TKWaitTaxiBubbleView>(manager->waitTaxiView());
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_FLOAT_EQ(scaleOf(*second), 1.0f);  // no new pop
    EXPECT_EQ(second->textLabel2()->text().value_or(""), "2.5");
    EXPECT_EQ(second->textLabel4()->text().value_or(""), "9");
    EXPECT_TRUE(second->loadingLabel()->isHidden());
}

// The replay: a tap in the voice bubble's upper-left 100 x 50 plays, the symbol follows the
// level, a second tap stops; taps elsewhere only count.
TEST_F(MapBubblesTest, ReplayLevelsAndTapArea) {
    struct Player {
        bool playing = false;
        float level = 0;
        int starts = 0, stops = 0;
        std::optional<plat::Data> played;
        std::function<void(bool)> ended;
    };
    auto player = std::make_shared<Player>();
    TKMapViewManager::setReplayAudio({
        [player] { return player->playing; },
        [player] { player->playing = false, ++player->stops; },
        [player](const std::optional<plat::Data>& amr, std::function<void(bool)> ended) {
            player->playing = true, ++player->starts;
            player->played = amr;
            player->ended = std::move(ended);
        },
        [player] { return player->level; },
    });
    ASSERT_TRUE(plat::file::writeAtomic(plat::Sandbox::temporary() + "/tmprecord.pcm", plat::Data{'#', '!', 'A'}));

    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    manager->updateUserLocation();  // the home page shows the passenger
    advance(0.5);
    manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::ConfirmVoice);
    runChain();
    advance(0.5);
    auto bubble = manager->recordBubble();
    ASSERT_TRUE(bubble);
    EXPECT_EQ(manager->userBubble(), nullptr);
    ASSERT_EQ(bubble->superview(), passengerView());
    EXPECT_EQ(bubble->frame(), (plat::Rect{-37, -46, 120, 60}));
    auto symbol = std::dynamic_pointer_cast<plat::ImageView>(manager->playBubble());
    auto shown = [&] { return symbol->image() ? symbol->image()->name() : ""; };
    EXPECT_EQ(shown(), "img_replay_3");

    // Taps apart in time, so that none counts as a double tap.
    auto tapIn = [&](plat::Point p) {
        UiDriver::tapMap(*map, bubble->convertPointTo(p, map.get()));
        advance(0.4);
    };
    tapIn({110, 20});  // right of the tap area
    tapIn({10, 52});   // below it, beside the passenger
    EXPECT_EQ(player->starts, 0);

    tapIn({50, 25});
    ASSERT_EQ(player->starts, 1);
    EXPECT_EQ(player->played, (plat::Data{'#', '!', 'A'}));
    struct Level {
        float db;
        const char* picture;
    } levels[] = {{-60, "img_replay_1"}, {-41, "img_replay_1"}, {-40, "img_replay_2"}, {-30, "img_replay_2"},
                  {-27.01f, "img_replay_2"}, {-27, "img_replay_3"}, {0, "img_replay_3"}};
    for (const auto& l : levels) {
        player->level = l.db;
        advance(0.1);
        EXPECT_EQ(shown(), l.picture) << l.db;
    }
    player->level = -50;
    advance(0.1);
    tapIn({50, 25});  // a second tap stops it
    EXPECT_EQ(player->stops, 1);
    EXPECT_EQ(shown(), "img_replay_3");
    EXPECT_EQ(manager->timerPlayer(), nullptr);

    // Played to its end: the level timer stops and the symbol is full again.
    tapIn({50, 25});
    advance(0.1);
    EXPECT_EQ(shown(), "img_replay_1");
    player->playing = false;
    player->ended(true);
    EXPECT_EQ(shown(), "img_replay_3");
    advance(0.3);
    EXPECT_EQ(shown(), "img_replay_3");

    // Outside the voice states a tap plays nothing.
    manager->setOrderTypeOrderState(TKOrderType::RealTimeVoice, TKMapState::WaitResponse);
    manager->tapPressed(*manager->tapMap());
    EXPECT_EQ(player->starts, 2);
    TKMapViewManager::setReplayAudio({});
}

// The text order's bubble: "获取中" without an address, kept left edge on a new address, and
// a tap beside it that asks nothing.
TEST_F(MapBubblesTest, StartAndDestinationBubble) {
    setAddress(std::nullopt, std::nullopt);
    manager->setOrderTypeOrderState(TKOrderType::RealTimeText, TKMapState::ConfirmText);
    runChain();
    auto bubble = std::dynamic_pointer_cast<TKRecordBubble>(manager->recordTextBubble());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->fromLabel()->text().value_or(""), "获取中 附近");
    EXPECT_FLOAT_EQ(bubble->frame().origin.y, -60);
    const float left = bubble->frame().origin.x;
    manager->setRecordBubbleFrom("北京市西城区西直门外大街", "首都机场");
    EXPECT_EQ(bubble->fromLabel()->text().value_or(""), "北京市西城区西直门外大街 附近");
    EXPECT_FLOAT_EQ(bubble->frame().origin.x, left);
    advance(0.5);

    UiDriver::tapMap(*map, bubble->convertPointTo({-10, 20}, map.get()));
    EXPECT_EQ(home->recordText, 0);
    UiDriver::tapMap(*map, bubble->convertPointTo({30, 20}, map.get()));
    EXPECT_EQ(home->recordText, 1);
}

// docs/example-bubbles.png: a driver's card, the address bubble and a waiting bubble on the map.
TEST_F(MapBubblesTest, PictureOfTheBubbles) {
    setAddress("北京西站北广场", "莲花池东路118号");
    manager->setOrderTypeOrderState(TKOrderType::None, TKMapState::Idle);
    runChain();
    manager->updateUserLocation();
    auto card = driver("d1", "张建国", "京B6K328", 4.5f, 1288);
    card->setCompany("首汽");
    manager->updateDrivers({card}, false);
    auto taxi = addTaxi("0", 0);
    taxi->setCoordinate({kPassenger.latitude + tuka::test::degreesForMetres(900),
                         kPassenger.longitude - tuka::test::degreesForMetres(300)});
    manager->setIsSelected(true);
    map->removeAnnotation(taxi);
    map->addAnnotation(taxi);
    // A waiting bubble over a second taxi, as the wait for the taxi shows it.
    auto coming = addTaxi("王", 0);
    coming->setCoordinate({kPassenger.latitude - tuka::test::degreesForMetres(1100),
                           kPassenger.longitude + tuka::test::degreesForMetres(350)});
    map->removeAnnotation(coming);
    map->addAnnotation(coming);
    manager->setDistance("1.8");
    manager->setEstimatedMinite("6");
    auto waiting = TKWaitTaxiBubbleView::create({0, 0, 130, 50});
    waiting->setDistance(manager->innerDistance());
    waiting->setEstimatedMinite(manager->innerEstimatedMinite());
    auto comingView = map->viewForAnnotation(coming);
    waiting->setCenter({comingView->bounds().size.width / 2, 0});
    waiting->setFrame({waiting->frame().origin.x, -50, 130, 50});
    manager->noanimateBubbleView(waiting, comingView, false);
    advance(1);
    ASSERT_TRUE(manager->userBubble());
    ASSERT_TRUE(manager->driverBubbleView());

    const plat::PixelBuffer px = plat::render::renderScreen(2);
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : plat::Sandbox::temporary();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(px, dir + "/example-bubbles.png"));
}

namespace {

// The address bubble stands on the passenger's current view and can be seen.
bool addressBubbleShown(TKMapViewManager& manager, plat::MapView& map) {
    const auto& bubble = manager.userBubble();
    auto user = manager.userAnnotation();
    auto view = user ? map.viewForAnnotation(user) : nullptr;
    return bubble && view && bubble->superview() == view && UiDriver::isShown(*bubble);
}

std::vector<std::shared_ptr<TKDriverModel>> northOfPassenger(int n) {
    std::vector<std::shared_ptr<TKDriverModel>> out;
    for (int i = 0; i < n; ++i) {
        auto d = driver(std::to_string(i).c_str(), "王师傅", "京B12345", 4.5f, 10);
        d->setLat(static_cast<float>(kPassenger.latitude + tuka::test::degreesForMetres(100.0 * (i + 1))));
        d->setLng(static_cast<float>(kPassenger.longitude));
        out.push_back(d);
    }
    return out;
}

}  // namespace

// Where the home page shows the passenger's address: the camera's zoom step pops the bubble
// (not only marks the view), so does a move to frame the nearby taxis, and a reservation's
// route takes it away again.
TEST_F(MapBubblesTest, AddressBubbleAfterTheCameraChainsZoom) {
    setAddress("天安门", "东长安街");
    manager->setIsPopedLocationBubble(false);  // once per process: an earlier test may have used it
    manager->setOrderType(TKOrderType::None);
    manager->setCommonState(TKMapState::Idle);
    map->setCenterCoordinate({30, 110});
    runChain();
    manager->moveToUserLocationWithSuitableDistance(5000);
    runChain();
    ASSERT_TRUE(manager->isPopedLocationBubble());
    EXPECT_TRUE(passengerView()->isSelected());
    EXPECT_TRUE(addressBubbleShown(*manager, *map));
}

TEST_F(MapBubblesTest, AddressBubbleAfterTaxisMoveTheCamera) {
    setAddress("天安门", "东长安街");
    manager->setOrderType(TKOrderType::None);
    manager->setCommonState(TKMapState::Idle);
    runChain();
    manager->updateDrivers(northOfPassenger(3), true);
    runChain();
    EXPECT_TRUE(addressBubbleShown(*manager, *map));
    // Without the camera move the passenger is not drawn anew and nothing pops.
    manager->showBubbleWith(nullptr);
    manager->updateDrivers(northOfPassenger(3), false);
    runChain();
    EXPECT_EQ(manager->userBubble(), nullptr);
}

TEST_F(MapBubblesTest, RouteOfAWaitingReservationTakesTheBubblesAway) {
    setAddress("天安门", "东长安街");
    manager->setOrderType(TKOrderType::None);
    manager->setCommonState(TKMapState::Idle);
    manager->moveToUserLocationWithSuitableDistance(0);
    runChain();
    ASSERT_NE(passengerView(), nullptr);
    manager->showBubbleWith(BubbleParam::bubbleWithView(passengerView(), true));
    advance(0.5);
    ASSERT_TRUE(addressBubbleShown(*manager, *map));
    manager->setOrderType(TKOrderType::Reservation);
    manager->setCommonState(TKMapState::WaitResponse);
    manager->showRoute();
    EXPECT_EQ(manager->userBubble(), nullptr);
}
