#include <cmath>

#include <gtest/gtest.h>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

using namespace plat;

TEST(Geometry, RectEdgesAndIntersection) {
    Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains(Point{10, 20}));
    EXPECT_FALSE(r.contains(Point{40, 30}));  // right edge is outside
    EXPECT_FALSE(r.contains(Point{20, 60}));  // bottom edge is outside
    EXPECT_EQ(r.intersection({30, 50, 100, 100}), (Rect{30, 50, 10, 10}));
    EXPECT_TRUE(r.intersection({40, 20, 5, 5}).isEmpty());  // touching edges do not intersect
    EXPECT_EQ(Rect(0, 0, -10, 5).standardized(), (Rect{-10, 0, 10, 5}));
    EXPECT_EQ(r.inset(EdgeInsets{1, 2, 3, 4}), (Rect{12, 21, 24, 36}));
}

TEST(Geometry, TransformsConcatInThePhonesOrder) {
    // Scale then translate: the translation is not scaled.
    auto t = AffineTransform::scale(2, 2).concat(AffineTransform::translation(5, 0));
    EXPECT_EQ(t.apply({1, 1}), (Point{7, 2}));
    // translated() applies the translation first, then the existing scale.
    auto u = AffineTransform::scale(2, 2).translated(5, 0);
    EXPECT_EQ(u.apply({1, 1}), (Point{12, 2}));
    auto r = AffineTransform::rotation(static_cast<float>(M_PI / 2));
    Point p = r.apply({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    Point back = t.inverted().apply(t.apply({3, 4}));
    EXPECT_NEAR(back.x, 3, 1e-5);
    EXPECT_NEAR(back.y, 4, 1e-5);
}

TEST(Geometry, FrameFollowsCentreBoundsAndTransform) {
    auto v = View::create({10, 10, 100, 50});
    EXPECT_EQ(v->center(), (Point{60, 35}));
    v->setTransform(AffineTransform::scale(0.5f, 0.5f));
    EXPECT_EQ(v->frame(), (Rect{35, 22.5f, 50, 25}));
    EXPECT_EQ(v->bounds().size, (Size{100, 50}));
    // Setting the frame of a scaled view keeps the scale: the bounds grow to match.
    v->setFrame({0, 0, 20, 10});
    EXPECT_EQ(v->bounds().size, (Size{40, 20}));
    EXPECT_EQ(v->frame(), (Rect{0, 0, 20, 10}));
}
