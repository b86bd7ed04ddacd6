// The taxis the dev server moves stay on the streets the client's map draws: the positions are
// checked against the map backdrop's own pixels, and docs/example-approach.png (with
// TUKA_DOCS_DIR set) shows an approach and the cruising taxis on the map.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StreetRoute.h"
#include "World.h"
#include "platform/foundation/File.h"
#include "platform/map/MapBackdrop.h"
#include "platform/map/MapProjection.h"
#include "platform/render/ImageContext.h"
#include "platform/render/Renderer.h"
#include "support/PlatformTest.h"

namespace tuka::dev {
namespace {

constexpr double kMetresPerPoint = 5;
constexpr float kScale = 2;
const plat::Size kView{320, 568};

class StreetRouteTest : public test::PlatformTest {
protected:
    // The backdrop around a centre, as the map draws it.
    void drawMap(LatLng centre) {
        projection_.emplace(plat::Coordinate2D{centre.first, centre.second}, plat::zoomForMetersPerPoint(kMetresPerPoint), 0, kView);
        canvas_ = plat::ImageContext::create(kView, true, kScale);
        ASSERT_TRUE(canvas_);
        plat::MapBackdrop::draw(canvas_->context(), *projection_, plat::MapType::Standard);
        pixels_ = *canvas_->image()->pixels();
    }

    // Counts a position that shows a road's fill: white, or the yellows of the bigger roads.
    // Positions outside the picture are not counted.
    void count(LatLng at, int& on, int& seen) const {
        const plat::Point p = projection_->pointForCoordinate({at.first, at.second});
        const int x = static_cast<int>(std::lround(p.x * kScale)), y = static_cast<int>(std::lround(p.y * kScale));
        if (x < 4 || y < 4 || x >= pixels_.width - 4 || y >= pixels_.height - 4) return;
        ++seen;
        on += onRoad(x, y) ? 1 : 0;
    }

    bool onRoad(int x, int y) const {
        const std::uint32_t argb = pixels_.argb[static_cast<std::size_t>(y * pixels_.width + x)];
        const int r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
        return r >= 247 && g >= 180 && (b >= 250 || b <= 170);
    }

    void mark(LatLng at, plat::Color colour) {
        const plat::Point p = projection_->pointForCoordinate({at.first, at.second});
        canvas_->context().fillRoundedRect({p.x - 4, p.y - 4, 8, 8}, 4, colour);
    }

    std::optional<plat::MapProjection> projection_;
    std::unique_ptr<plat::ImageContext> canvas_;
    plat::PixelBuffer pixels_;
};

TEST_F(StreetRouteTest, ApproachAndCruisingTaxisKeepToTheDrawnStreets) {
    const LatLng passenger{39.908722, 116.397499};
    const StreetRoute route(passenger, 1200);
    ASSERT_DOUBLE_EQ(route.length(), 1200);
    drawMap({passenger.first, passenger.second + 300 / 85000.0});

    // The last metres lead off the street to the passenger; the rest of the way is on it.
    int on = 0, seen = 0;
    for (double remaining = 150; remaining <= 1200; remaining += 25) count(route.at(remaining), on, seen);
    EXPECT_GE(seen, 30);
    // Road names are drawn over the streets, so a few samples see lettering.
    EXPECT_GE(on, seen * 4 / 5) << on << " of " << seen;
    // Beside the street the same check fails, so it tells streets from blocks.
    int beside = 0, besideSeen = 0;
    for (double remaining = 150; remaining <= 1200; remaining += 25) {
        const LatLng p = route.at(remaining);
        count({p.first + 45 / 111320.0, p.second + 45 / 85000.0}, beside, besideSeen);
    }
    EXPECT_LT(beside, besideSeen / 2);
    EXPECT_NEAR(World::distanceMetres(passenger.first, passenger.second, route.at(0).first, route.at(0).second), 0, 1e-6);

    int cruising = 0, cruisingSeen = 0;
    const double offsets[][2] = {{320, 210}, {-410, 380}, {560, -270}, {-230, -690}, {820, 530}, {-880, -140}};
    for (int slot = 0; slot < 6; ++slot) {
        for (double t = 0; t < 120; t += 10)
            count(cruisingTaxi(passenger, offsets[slot][0], offsets[slot][1], slot, t), cruising, cruisingSeen);
    }
    EXPECT_GE(cruisingSeen, 30);
    EXPECT_GE(cruising, cruisingSeen * 4 / 5) << cruising << " of " << cruisingSeen;

    for (double remaining = 0; remaining <= 1200; remaining += 100) mark(route.at(remaining), plat::Color::rgb(255, 127, 1));
    for (int slot = 0; slot < 6; ++slot)
        mark(cruisingTaxi(passenger, offsets[slot][0], offsets[slot][1], slot, 0), plat::Color::rgb(40, 120, 220));
    mark(passenger, plat::Color::rgb(200, 30, 30));
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    plat::file::makeDirectories(dir);
    ASSERT_TRUE(plat::render::writePng(*canvas_->image()->pixels(), dir + "/example-approach.png"));
}

}  // namespace
}  // namespace tuka::dev
