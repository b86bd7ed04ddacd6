/*
 * Renders the whole screen at scale 2: a street map around Beijing's centre, a driving route,
 * three plain pins and a selected pin carrying a label bubble. It checks the pixels for many
 * colours and for the route's stroke colour, then writes the picture as a PNG. Delegate serves
 * both the map and the route search. The search result comes back through it once the run loop
 * goes idle, and it then adds the route's polyline and its start and end pins to the map.
 */
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "platform/foundation/File.h"
#include "platform/map/MapView.h"
#include "platform/map/PinAnnotationView.h"
#include "platform/map/PolylineView.h"
#include "platform/map/RouteSearch.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

const Coordinate2D kMapCentre{39.915, 116.404};

// Route ends get their named pictures; everything else the map's own pin.
class Delegate : public MapViewDelegate, public RouteSearchDelegate {
public:
    MapViewPtr map;
    // Only the titles "start" and "end" get a view here; nullptr lets the map draw its own pin.
    // The title also serves as the reuse identifier and picks the image.
    AnnotationViewPtr mapViewViewForAnnotation(MapView& m, const AnnotationPtr& a) override {
        if (a->title() != "start" && a->title() != "end") return nullptr;
        auto v = m.dequeueReusableAnnotationView(a->title());
        if (!v) v = PinAnnotationView::create(a, a->title());
        v->setImage(Image::named(a->title() == "start" ? "icon_nav_start" : "icon_nav_end"));
        // Moving the view up by half its height puts the bottom of the picture on the coordinate.
        v->setCenterOffset({0, -v->bounds().height() / 2});
        return v;
    }
    OverlayViewPtr mapViewViewForOverlay(MapView&, const OverlayPtr& o) override {
        auto line = std::dynamic_pointer_cast<Polyline>(o);
        if (!line) return nullptr;
        auto v = PolylineView::create(line);
        v->setFillColor(Color::rgb(0, 255, 255));
        v->setStrokeColor(Color::rgb(0, 173, 237));
        v->setLineWidth(4);
        return v;
    }
    // Does nothing on an error or an empty result. Otherwise it joins the points of every step of
    // the first route of the first plan into one polyline.
    void onGetDrivingRouteResult(RouteSearch&, const DrivingRouteResult& r, int error) override {
        if (error != 0 || r.plans.empty() || r.plans[0].routes.empty()) return;
        std::vector<Coordinate2D> points;
        for (auto& step : r.plans[0].routes[0].steps) points.insert(points.end(), step.points.begin(), step.points.end());
        auto start = Annotation::create(r.start.pt);
        start->setTitle("start");
        auto end = Annotation::create(r.end.pt);
        end->setTitle("end");
        map->addOverlay(Polyline::create(points));
        map->addAnnotations({start, end});
    }
};

}  // namespace

class MapRender : public UiTest {};

// The map around Beijing's centre with pins, a route and a selected pin with its bubble, written
// to docs/example-map.png (with TUKA_DOCS_DIR set) so that a person can look at it.
TEST_F(MapRender, ExampleMapLooksLikeAStreetMap) {
    auto window = Window::create();
    window->makeKeyAndVisible();
    auto map = MapView::create({0, 20, 320, 548});
    window->addSubview(map);
    auto delegate = std::make_shared<Delegate>();
    delegate->map = map;
    map->setDelegate(delegate);
    // A region 2800 m across each way, around the centre.
    map->setRegion(regionMakeWithDistance(kMapCentre, 2800, 2800));

    auto search = RouteSearch::create();
    search->setDelegate(delegate);
    // drivingSearch only starts the search. The result reaches the delegate during runUntilIdle,
    // after which the route must be on the map as its only overlay.
    ASSERT_TRUE(search->drivingSearch("北京", {"天安门", {39.9087, 116.3975}}, "北京", {"王府井", {39.9205, 116.4125}}));
    UiDriver::runUntilIdle();
    ASSERT_EQ(map->overlays().size(), 1u);

    for (Coordinate2D c : {Coordinate2D{39.9185, 116.3935}, Coordinate2D{39.9110, 116.4120}, Coordinate2D{39.9040, 116.4050}})
        map->addAnnotation(Annotation::create(c));
    auto chosen = Annotation::create({39.9190, 116.4005});
    chosen->setTitle("chosen");
    map->addAnnotation(chosen);
    ASSERT_TRUE(UiDriver::selectAnnotation(*map, chosen));
    // A bubble over the selected pin, as the system puts its own there.
    auto view = map->viewForAnnotation(chosen);
    // The frame is in the pin view's own coordinates, so the negative x and y place the label
    // above and to the left of the view's origin.
    auto bubble = Label::create({-64, -34, 150, 28});
    bubble->setText("我在 王府井大街 附近");
    bubble->setFont(Font::system(13));
    bubble->setTextAlignment(TextAlignment::Center);
    bubble->setTextColor(Color::white());
    bubble->setBackgroundColor(Color::rgb(46, 46, 46, 0.85f));
    bubble->layer().setCornerRadius(6);
    view->addSubview(bubble);

    // At scale 2, the 320-point screen is 640 pixels wide.
    PixelBuffer px = render::renderScreen(2);
    ASSERT_EQ(px.width, 640);
    // A street map has many colours: land, streets, casings, parks, water, the route, pins.
    std::set<std::uint32_t> colours;
    bool routeSeen = false;
    // Samples every third pixel in each direction, from 80 pixels (40 points) down.
    for (int y = 40 * 2; y < px.height; y += 3)
        for (int x = 0; x < px.width; x += 3) {
            std::uint32_t c = px.argb[static_cast<std::size_t>(y) * px.width + x];
            colours.insert(c);
            // 0xFF00ADED is the opaque form of rgb(0, 173, 237), the stroke colour the delegate
            // gives the route.
            routeSeen = routeSeen || c == 0xFF00ADEDu;
        }
    EXPECT_GT(colours.size(), 40u);
    EXPECT_TRUE(routeSeen);

    const char* docs = std::getenv("TUKA_DOCS_DIR");
    // An unset or empty TUKA_DOCS_DIR falls back to the fixture's root().
    std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    std::string path = dir + "/example-map.png";
    ASSERT_TRUE(render::writePng(px, path));
    // A missing file reads as size 0 and fails here; the written picture must be over 20000 bytes.
    EXPECT_GT(file::size(path).value_or(0), 20000u);
}
