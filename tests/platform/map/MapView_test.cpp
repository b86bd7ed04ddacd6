/*
 * Drives a MapView inside a window with UiDriver's simulated time, touches and run loop, while
 * Recorder, the map's delegate, logs each callback. The tests check when region changes are
 * reported: once, after the change ends, never nested, and held while the map is hidden. They also
 * check the zoom a region gives, point and coordinate conversion, and how annotation views are
 * asked for, reused, stacked and hit. Overlays and snapshots are covered too. The fixture centres
 * the map on kBeijing at zoom 15, runs until idle and clears the logs, so each test sees only its
 * own events.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/map/MapView.h"
#include "platform/map/PinAnnotationView.h"
#include "platform/map/Polyline.h"
#include "platform/map/PolylineView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

// SetUp centres the map here, so this point sits at the view's centre (160, 284) until a test
// moves the camera.
const Coordinate2D kBeijing{39.915, 116.404};

// Great-circle metres on the sphere the map's scale is measured on.
double groundMeters(Coordinate2D a, Coordinate2D b) {
    // Haversine distance: h is the squared sine of half the central angle, and 2r·asin(√h) turns
    // it into metres on a sphere of radius 6378137 m.
    const double r = 6378137.0, k = std::numbers::pi / 180;
    double dLat = (b.latitude - a.latitude) * k, dLon = (b.longitude - a.longitude) * k;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(a.latitude * k) * std::cos(b.latitude * k) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * r * std::asin(std::sqrt(h));
}

// Every callback appends to events, so tests can compare whole sequences. The hooks decide what
// the callbacks return or do, and an unset hook returns nullptr.
class Recorder : public MapViewDelegate {
public:
    std::vector<std::string> events;
    std::vector<bool> animatedFlags;
    // depth rises on entry to the region callback and falls on exit, so a maxDepth above 1 would
    // mean a report was delivered inside another.
    int depth = 0, maxDepth = 0;
    std::function<AnnotationViewPtr(MapView&, const AnnotationPtr&)> viewFor;
    std::function<OverlayViewPtr(MapView&, const OverlayPtr&)> overlayViewFor;
    std::function<void(MapView&)> onRegion;
    // The coordinates passed with each blank-map tap, in order.
    std::vector<Coordinate2D> blankTaps;

    AnnotationViewPtr mapViewViewForAnnotation(MapView& m, const AnnotationPtr& a) override {
        events.push_back("view for " + a->title());
        return viewFor ? viewFor(m, a) : nullptr;
    }
    OverlayViewPtr mapViewViewForOverlay(MapView& m, const OverlayPtr& o) override {
        events.push_back("view for overlay");
        return overlayViewFor ? overlayViewFor(m, o) : nullptr;
    }
    void mapViewRegionDidChangeAnimated(MapView& m, bool animated) override {
        maxDepth = std::max(maxDepth, ++depth);
        events.push_back("region begin");
        animatedFlags.push_back(animated);
        if (onRegion) onRegion(m);
        events.push_back("region end");
        --depth;
    }
    void mapViewDidSelectAnnotationView(MapView&, const AnnotationViewPtr& v) override {
        events.push_back("select " + v->annotation()->title());
    }
    void mapViewDidDeselectAnnotationView(MapView&, const AnnotationViewPtr& v) override {
        events.push_back("deselect " + v->annotation()->title());
    }
    void mapViewOnClickedMapBlank(MapView&, Coordinate2D c) override {
        events.push_back("blank");
        blankTaps.push_back(c);
    }
};

// Makes an annotation whose title names it in the event log.
AnnotationPtr named(const std::string& title, Coordinate2D c) {
    auto a = Annotation::create(c);
    a->setTitle(title);
    return a;
}

// A view 30 points square whose hit test also reaches subviews outside its bounds.
class WideHitView : public AnnotationView {
public:
    WideHitView(AnnotationPtr annotation, std::string reuseIdentifier)
        : AnnotationView(Key{}, std::move(annotation), std::move(reuseIdentifier)) {}
    // Tries the subviews whatever the point, front-most (the last) first, each in its own
    // coordinates. The view itself is the answer only when no subview takes the point and the
    // point lies inside it. A view that takes no touches answers nothing.
    std::shared_ptr<View> hitTest(Point p, const Event* e) override {
        if (!takesTouches()) return nullptr;
        std::shared_ptr<View> candidate = pointInside(p, e) ? shared_from_this() : nullptr;
        for (auto it = subviews().rbegin(); it != subviews().rend(); ++it)
            if (auto hit = (*it)->hitTest((*it)->convertPointFrom(p, this), e)) return hit;
        return candidate;
    }
};

}  // namespace

class MapViewTest : public UiTest {
protected:
    // Running until idle before clearing keeps the setup's own reports and view requests out of
    // every test's logs.
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        map = MapView::create({0, 0, 320, 568});
        window->addSubview(map);
        rec = std::make_shared<Recorder>();
        map->setDelegate(rec);
        map->setCenterCoordinate(kBeijing);
        map->setZoomLevel(15);
        UiDriver::runUntilIdle();
        rec->events.clear();
        rec->animatedFlags.clear();
    }
    // The count of ended region changes as UiDriver reads it from the map; tests take it as a
    // baseline and compare against it afterwards.
    int reports() { return UiDriver::endedRegionChanges(*map); }

    std::shared_ptr<Window> window;
    MapViewPtr map;
    std::shared_ptr<Recorder> rec;
};

// Each case makes one camera change. The count must stay put inside the call, rise by exactly one
// once the change has ended, carry the right animated flag, and not rise again two seconds later.
TEST_F(MapViewTest, EveryCameraChangeIsReportedOnceAfterItEnds) {
    struct Case {
        const char* what;
        std::function<void(MapView&)> change;
        bool animated;
    };
    const Coordinate2D near{39.93, 116.42};
    const Case cases[] = {
        {"centre", [&](MapView& m) { m.setCenterCoordinate(near); }, false},
        {"centre animated", [&](MapView& m) { m.setCenterCoordinate(kBeijing, true); }, true},
        {"region animated", [&](MapView& m) { m.setRegion(regionMakeWithDistance(near, 3000, 3000), true); }, true},
        {"region", [&](MapView& m) { m.setRegion(regionMakeWithDistance(kBeijing, 800, 800)); }, false},
        {"zoom", [](MapView& m) { m.setZoomLevel(m.zoomLevel() - 2.5f); }, false},
        {"rotation", [](MapView& m) { m.setRotation(30); }, false},
        {"overlook", [](MapView& m) { m.setOverlooking(-45); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = map->reportedRegionChanges();
        c.change(*map);
        // Never inside the call that changed the camera.
        EXPECT_EQ(map->reportedRegionChanges(), before);
        if (c.animated) {
            // Stopping 0.01 s short of kAnimationDuration and then stepping 0.02 s brackets the
            // end of the animation.
            UiDriver::advance(MapView::kAnimationDuration - 0.01);
            EXPECT_EQ(map->reportedRegionChanges(), before) << "reported before the animation ended";
            UiDriver::advance(0.02);
        } else {
            UiDriver::runUntilIdle();
        }
        EXPECT_EQ(map->reportedRegionChanges(), before + 1);
        ASSERT_FALSE(rec->animatedFlags.empty());
        EXPECT_EQ(rec->animatedFlags.back(), c.animated);
        UiDriver::advance(2);
        EXPECT_EQ(map->reportedRegionChanges(), before + 1) << "reported twice";
    }

    // A drag reports once, when the finger lifts, however many moves it took.
    const int before = reports();
    const Coordinate2D centre = map->centerCoordinate();
    UiDriver::layout();
    UiDriver::touchDown({160, 300});
    // Six moves of 10 points right and 5 down take the finger from (160, 300) to (220, 330), yet
    // they count as one change.
    for (int i = 1; i <= 6; ++i) UiDriver::touchMove({160.0f + 10 * i, 300.0f + 5 * i});
    UiDriver::advance(1);
    // A full second with the finger still down must not report, though the centre has already
    // moved.
    EXPECT_EQ(map->reportedRegionChanges(), before) << "reported while the finger is down";
    EXPECT_NE(map->centerCoordinate(), centre);
    UiDriver::touchUp({220, 330});
    EXPECT_EQ(reports(), before + 1);
    // A drag is reported as not animated.
    EXPECT_FALSE(rec->animatedFlags.back());
}

TEST_F(MapViewTest, ASetThatChangesNothingReportsNothing) {
    // Zoom 19 is the top, so 30 clamps to it, and overlooking 0 is where 10 clamps to. With the
    // camera at those limits, every call below leaves it where it is and must report nothing.
    map->setZoomLevel(19);
    map->setOverlooking(0);
    const int before = reports();
    const std::function<void(MapView&)> noChanges[] = {
        [](MapView& m) { m.setCenterCoordinate(m.centerCoordinate(), true); },
        [](MapView& m) { m.setZoomLevel(19); },
        [](MapView& m) { m.setZoomLevel(30); },       // clamped to where it is
        [](MapView& m) { m.setOverlooking(10); },     // clamped to 0
        [](MapView& m) { m.setRotation(360); },       // a full turn is no turn
        [](MapView& m) { m.setCenterCoordinate({NAN, 116.0}); },
        [](MapView& m) { m.setMapType(MapType::Traffic); },  // not a region change
    };
    for (auto& f : noChanges) f(*map);
    // A tap, and a drag of 4 by 3 points inside the slop, leave the camera still.
    UiDriver::tapMap(*map, {100, 100});   // a tap without moving
    UiDriver::dragMap(*map, {4, 3});      // within the tap slop: a tap too
    EXPECT_EQ(reports(), before);
}

TEST_F(MapViewTest, AChangeMadeInsideTheReportIsReportedAfterItReturns) {
    int calls = 0;
    // The first report makes two more changes from inside the callback. They are queued and
    // reported one after another once it returns, so depth never passes 1 and only the first
    // report is animated.
    rec->onRegion = [&](MapView& m) {
        if (++calls == 1) {
            m.setZoomLevel(m.zoomLevel() + 1);     // reported next
            m.setOverlooking(-30);                 // and this one after it
        }
    };
    map->setCenterCoordinate({39.9, 116.3}, true);
    UiDriver::advance(1);
    EXPECT_EQ(rec->maxDepth, 1);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"region begin", "region end", "region begin", "region end",
                                                     "region begin", "region end"}));
    EXPECT_EQ(rec->animatedFlags, (std::vector<bool>{true, false, false}));
}

// While the map is hidden by viewWillDisappear, changes still apply but their reports wait. On
// viewWillAppear both are delivered in the order they were made: the zoom (not animated), then the
// animated centre move.
TEST_F(MapViewTest, APausedMapHoldsItsReportsUntilItAppears) {
    const int before = reports();
    map->viewWillDisappear();
    map->setZoomLevel(10);
    map->setCenterCoordinate({31.23, 121.47}, true);
    UiDriver::advance(5);
    EXPECT_EQ(map->reportedRegionChanges(), before);
    map->viewWillAppear();
    EXPECT_EQ(reports(), before + 2);
    EXPECT_EQ(rec->animatedFlags, (std::vector<bool>{false, true}));
}

TEST_F(MapViewTest, ARegionSetsTheZoomThatFitsIt) {
    // A square region 2r across on a view 320 wide: the zoom a radius r gives, 19 - log2(r / 160).
    struct Case {
        double radius;
        float zoom;
    };
    // Traced through the formula: r = 200 gives 19 - 0.321928 = 18.678072, and r = 5000 gives 19 -
    // 4.965784 = 14.034216. Zoom stays within 3 to 19, so r = 100, which would give 19.68, and r =
    // 1e8, about -0.25, are clamped.
    const Case cases[] = {{160, 19}, {200, 18.678072f}, {5000, 14.034216f}, {10000, 13.034216f},
                          {1000000, 6.390360f}, {100, 19}, {100000000, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        map->setRegion(regionMakeWithDistance(kBeijing, 2 * c.radius, 2 * c.radius), true);
        EXPECT_NEAR(map->zoomLevel(), c.zoom, 1e-4);
        // Fitting changes only the zoom; the centre stays exactly where it was asked to be.
        EXPECT_EQ(map->centerCoordinate(), kBeijing);
    }
    // A tall region is fitted by the view's height.
    map->setRegion(regionMakeWithDistance({31.23, 121.47}, 5680, 100));
    EXPECT_NEAR(map->zoomLevel(), 19 - std::log2(10.0), 1e-4);
    // What shows holds the region asked for: 3 km across the width.
    map->setRegion(regionMakeWithDistance(kBeijing, 3000, 3000));
    // With the width fitted to 3000 m, the taller view shows 3000 × 568 / 320 = 5325 m of height;
    // both are checked to 1%.
    Size shown = regionMeters(map->region());
    EXPECT_NEAR(shown.height, 3000 * 568 / 320.0, 3000 * 0.01);
    EXPECT_NEAR(shown.width, 3000, 3000 * 0.01);
}

TEST_F(MapViewTest, PointsAndCoordinatesConvertBothWaysAtEveryZoom) {
    // Points on the world at every zoom (at zoom 3 the view reaches past the poles' cut-off).
    const Point points[] = {{160, 284}, {17.5f, 300.25f}, {300, 250}, {100, 350}, {240, 200}};
    const Point corners[] = {{0, 0}, {320, 568}};
    for (float zoom : {3.0f, 12.0f, 19.0f})
        for (int rotation : {0, 30}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " rotation " << rotation);
            map->setZoomLevel(zoom);
            map->setRotation(rotation);
            std::vector<Point> all(std::begin(points), std::end(points));
            // The corners join only above zoom 3, because at zoom 3 they lie past the world's
            // edge, where a point does not convert back to itself.
            if (zoom > 3) all.insert(all.end(), std::begin(corners), std::end(corners));
            for (Point p : all) {
                Coordinate2D c = map->convertPointToCoordinate(p);
                Point back = map->convertCoordinateToPoint(c);
                // A round trip must land within 0.002 points at every zoom and rotation.
                EXPECT_NEAR(back.x, p.x, 2e-3);
                EXPECT_NEAR(back.y, p.y, 2e-3);
            }
            // Whatever the zoom or rotation, the centre coordinate stays on the view's centre
            // point.
            EXPECT_EQ(map->convertCoordinateToPoint(kBeijing), (Point{160, 284}));
            // 160 points across show 160 m at zoom 19, twice that per step out (measured over
            // 16 points, where the earth's curve does not count yet).
            double metres = groundMeters(map->convertPointToCoordinate({152, 284}), map->convertPointToCoordinate({168, 284}));
            // At zoom 12, the 16 points span 16 × 2^7 = 2048 m, checked to within 0.2%.
            double expected = 16 * std::exp2(19 - zoom);
            EXPECT_NEAR(metres, expected, expected * 0.002);
        }
    // North is up and east is right; at zoom 3 the top of the view stops at the world's edge.
    map->setRotation(0);
    map->setZoomLevel(12);
    EXPECT_GT(map->convertPointToCoordinate({160, 100}).latitude, kBeijing.latitude);
    EXPECT_GT(map->convertPointToCoordinate({300, 284}).longitude, kBeijing.longitude);
    map->setZoomLevel(3);
    // At zoom 3, the top edge of the view maps to the latitude where the world is cut off, about
    // 85.0511°.
    EXPECT_NEAR(map->convertPointToCoordinate({160, 0}).latitude, 85.0511, 1e-3);
}

TEST_F(MapViewTest, TheDelegateGivesEachViewInsideAddAndTheListKeepsInsertionOrder) {
    // Records how many annotations the map lists each time its delegate is asked, which shows that
    // an annotation is already listed when its view is requested.
    std::vector<size_t> listedWhenAsked;
    rec->viewFor = [&](MapView& m, const AnnotationPtr& a) -> AnnotationViewPtr {
        listedWhenAsked.push_back(m.annotations().size());
        if (a->title() == "plain") return nullptr;  // the map's own pin
        auto v = m.dequeueReusableAnnotationView("taxi");
        if (!v) v = AnnotationView::create(a, "taxi");
        v->setImage(Image::placeholder("taxi", {30, 36}, 2));
        return v;
    };
    auto a = named("a", kBeijing), b = named("b", {39.92, 116.41}), c = named("c", {39.91, 116.39});
    map->addAnnotation(a);
    EXPECT_EQ(rec->events, (std::vector<std::string>{"view for a"})) << "not asked inside add";
    // b and c are each asked for once. a is already present, so it is neither listed twice nor
    // asked for again, which gives counts of 1, 2 and 3.
    map->addAnnotations({b, c, a});  // a again: already there
    EXPECT_EQ(listedWhenAsked, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(map->annotations(), (std::vector<AnnotationPtr>{a, b, c}));

    // Removing drops the view into the reuse queue; the next add gets it back, unselected.
    auto viewOfB = map->viewForAnnotation(b);
    ASSERT_NE(viewOfB, nullptr);
    // The view's frame takes the placeholder image's size, 30 by 36.
    EXPECT_EQ(viewOfB->frame().size, (Size{30, 36}));
    map->selectAnnotation(b);
    // Removing a selected annotation detaches its view and clears the selection without a deselect
    // callback, so the last event stays "select b".
    map->removeAnnotation(b);
    EXPECT_EQ(map->viewForAnnotation(b), nullptr);
    EXPECT_EQ(viewOfB->superview(), nullptr);
    EXPECT_EQ(map->selectedAnnotation(), nullptr);
    EXPECT_EQ(rec->events.back(), "select b") << "removal deselects without a callback";
    auto d = named("d", {39.90, 116.40});
    // d's request dequeues b's old view under "taxi": the same view, now holding d and unselected.
    map->addAnnotation(d);
    EXPECT_EQ(map->viewForAnnotation(d), viewOfB);
    EXPECT_EQ(viewOfB->annotation(), d);
    EXPECT_FALSE(viewOfB->isSelected());
    // Re-adding b puts it at the end of the list.
    map->addAnnotation(b);
    EXPECT_EQ(map->annotations(), (std::vector<AnnotationPtr>{a, c, d, b}));

    // No view from the delegate: a pin of the map's own with its tip on the point.
    auto plain = named("plain", kBeijing);
    // "plain" gets nullptr from the hook, so the map makes a PinAnnotationView; the bottom of its
    // frame sits at y 284, Beijing's point.
    map->addAnnotation(plain);
    auto pin = std::dynamic_pointer_cast<PinAnnotationView>(map->viewForAnnotation(plain));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->frame().maxY(), 284);
    EXPECT_EQ(map->subviews().back(), pin) << "the newest view is on top";
    // bringAnnotationViewToFront moves that view to the top of the map's subviews.
    map->bringAnnotationViewToFront(map->viewForAnnotation(a));
    EXPECT_EQ(map->subviews().back(), map->viewForAnnotation(a));

    // Views follow the camera and their annotation.
    auto viewOfC = map->viewForAnnotation(c);
    // Changing the zoom moves each view's centre to its coordinate's new point, and so does moving
    // the annotation itself.
    map->setZoomLevel(17);
    EXPECT_EQ(viewOfC->center(), map->convertCoordinateToPoint(c->coordinate()));
    c->setCoordinate({39.916, 116.405});
    EXPECT_EQ(viewOfC->center(), map->convertCoordinateToPoint(c->coordinate()));

    // Removing every annotation also removes every annotation view, leaving the map no subviews at
    // all.
    map->removeAnnotations(map->annotations());
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_EQ(map->subviews().size(), 0u);
}

TEST_F(MapViewTest, TapsSelectThroughEachViewsOwnHitTestAndEverythingElseIsBlank) {
    int bubbleTaps = 0, mapTaps = 0;
    std::shared_ptr<Button> bubble;
    rec->viewFor = [&](MapView&, const AnnotationPtr& a) -> AnnotationViewPtr {
        AnnotationViewPtr v;
        if (a->title() == "wide") v = std::make_shared<WideHitView>(a, "wide");
        else v = AnnotationView::create(a, "plain");
        // Each view is 30 points square and centred on its point, so wide's origin is (145, 269).
        // Its card, 81 left and 70 above that origin, spans x 64 to 254 and y 199 to 271.
        v->setBounds({0, 0, 30, 30});
        if (a->title() != "off") {
            // A card hanging out of the view's top-left corner, as bubbles do.
            auto card = Button::create(ButtonType::Custom, {-81, -70, 190, 72});
            card->addAction([&](Control&, const Event*) { ++bubbleTaps; }, control::TouchUpInside);
            v->addSubview(card);
            if (a->title() == "wide") bubble = card;
        } else {
            // The disabled "off" view cannot be selected, so a tap on it falls through to the map
            // as a blank tap.
            v->setEnabled(false);
        }
        return v;
    };
    auto wide = named("wide", kBeijing);                    // at (160, 284)
    auto plain = named("plain", map->convertPointToCoordinate({160, 480}));
    auto off = named("off", map->convertPointToCoordinate({60, 480}));
    map->addAnnotations({wide, plain, off});
    map->addGestureRecognizer(TapGestureRecognizer::create([&](GestureRecognizer&) { ++mapTaps; }));

    EXPECT_TRUE(UiDriver::selectAnnotation(*map, wide));
    EXPECT_TRUE(map->viewForAnnotation(wide)->isSelected());
    EXPECT_TRUE(UiDriver::selectAnnotation(*map, plain));
    EXPECT_FALSE(UiDriver::selectAnnotation(*map, off)) << "a disabled view is not selected";
    // Eight events: the three view requests made while adding, then the five listed. Tapping the
    // disabled view deselects plain and counts as a blank tap.
    ASSERT_EQ(rec->events.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(rec->events.begin() + 3, rec->events.end()),
              (std::vector<std::string>{"select wide", "deselect wide", "select plain", "deselect plain", "blank"}));

    // The card of the wide view takes a tap outside the view's own bounds.
    rec->events.clear();
    rec->blankTaps.clear();
    // (85, 219) lies inside wide's card but outside the view's own bounds of 145 to 175 by 269 to
    // 299, so only WideHitView's own hit test reaches the card.
    auto hit = UiDriver::tapMap(*map, {160 - 15 - 60, 284 - 15 - 50});
    EXPECT_EQ(hit, bubble);
    EXPECT_EQ(bubbleTaps, 1);
    EXPECT_TRUE(rec->events.empty()) << "the card's tap is neither a selection nor a blank tap";
    // A plain view keeps to its bounds: the same place beside its card is blank map.
    UiDriver::tapMap(*map, {160 - 15 - 60, 480 - 15 - 50});
    EXPECT_EQ(bubbleTaps, 1);
    ASSERT_EQ(rec->blankTaps.size(), 1u);
    Coordinate2D expected = map->convertPointToCoordinate({85, 415});
    EXPECT_NEAR(rec->blankTaps[0].latitude, expected.latitude, 1e-9);
    EXPECT_NEAR(rec->blankTaps[0].longitude, expected.longitude, 1e-9);

    // The map's recogniser saw every tap on the map but the card's, which a button keeps.
    EXPECT_EQ(mapTaps, 4);
    // The blank taps leave nothing selected.
    EXPECT_EQ(map->selectedAnnotation(), nullptr);
}

TEST_F(MapViewTest, OverlaysGetTheirViewsInsideAddAndCanAllBeRemoved) {
    std::vector<OverlayPtr> asked;
    // Records each overlay the delegate is asked about; only polylines get a view.
    rec->overlayViewFor = [&](MapView&, const OverlayPtr& o) -> OverlayViewPtr {
        asked.push_back(o);
        auto line = std::dynamic_pointer_cast<Polyline>(o);
        if (!line) return nullptr;
        auto v = PolylineView::create(line);
        v->setStrokeColor(Color::rgb(0, 173, 237));
        v->setLineWidth(4);
        return v;
    };
    auto one = Polyline::create({kBeijing, {39.92, 116.41}});
    const Coordinate2D pts[] = {{39.9, 116.3}, {39.91, 116.31}, {39.92, 116.32}};
    // The count argument takes only the first 2 of the 3 points.
    auto two = Polyline::create(pts, 2);
    EXPECT_EQ(two->pointCount(), 2u);
    map->addOverlay(one);
    EXPECT_EQ(asked, (std::vector<OverlayPtr>{one}));
    map->addOverlay(two);
    // Adding one again changes neither the list nor the requests, so there are still two overlays
    // and two requests.
    map->addOverlay(one);
    EXPECT_EQ(map->overlays(), (std::vector<OverlayPtr>{one, two}));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(map->viewForOverlay(two)->lineWidth(), 4);
    // Removing all overlays also drops their views.
    map->removeAllOverlays();
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(map->viewForOverlay(one), nullptr);
}

TEST_F(MapViewTest, ASnapshotIsAPictureOfTheMapsSize) {
    auto image = map->snapshot();
    ASSERT_NE(image, nullptr);
    // The snapshot has the map's frame size, 320 by 568, and hasPixels confirms something was
    // drawn into it.
    EXPECT_EQ(image->size(), (Size{320, 568}));
    EXPECT_TRUE(image->hasPixels());
}
