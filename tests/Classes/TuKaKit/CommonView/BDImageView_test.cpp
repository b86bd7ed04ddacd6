#include <gtest/gtest.h>

#include "Classes/TuKaKit/CommonView/BDImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "support/UiDriver.h"

namespace {

// A 20 x 10-point picture at scale 2: a white left half, a black right half.
plat::ImagePtr halves() {
    plat::PixelBuffer px{40, 20, std::vector<std::uint32_t>(800)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) px.argb[y * 40 + x] = x < 20 ? 0xFFFFFFFFu : 0xFF000000u;
    return plat::Image::fromPixels(std::move(px), 2);
}

class BDImageViewTest : public tuka::test::UiTest {};

}  // namespace

TEST_F(BDImageViewTest, BlursKeepingTheSizeAndFadesIn) {
    auto view = BDImageView::create({0, 0, 100, 50});
    struct Case {
        float radius;
        bool edgeSoftened;
    };
    for (const Case c : {Case{0, false}, Case{4, true}}) {
        SCOPED_TRACE(c.radius);
        view->setAlpha(1);
        int completions = 0;
        bool errorSeen = true;
        view->setImageToBlur(halves(), c.radius, [&](const std::optional<OVError>& error) {
            ++completions;
            errorSeen = error.has_value();
            // Called once the fade has started, before it is over.
            EXPECT_EQ(view->alpha(), 1.0f);
        });
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(errorSeen);
        const auto records = plat::ViewAnimation::recordsFor(view.get());
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().property, "alpha");
        EXPECT_DOUBLE_EQ(records.back().duration, 0.3);
        auto shown = view->image();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->size(), (plat::Size{20, 10}));
        const auto px = shown->rasterized();
        ASSERT_EQ(px->width, 40);
        // Next to the edge between the halves: grey when blurred; the outer corners stay opaque
        // and near white (the edges are extended, not faded).
        const std::uint32_t nearEdge = px->argb[10 * 40 + 19];
        EXPECT_EQ(nearEdge != 0xFFFFFFFFu, c.edgeSoftened);
        EXPECT_EQ(px->argb[0] >> 24, 0xFFu);
        EXPECT_GE(px->argb[0] & 0xFFu, 0xF0u);
        advance(0.3);
    }
    // No image: the error, and the view keeps what it showed.
    auto before = view->image();
    std::optional<OVError> error;
    view->setImageToBlur(nullptr, 4, [&](const std::optional<OVError>& e) { error = e; });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "The CIFilter named CIAffineClamp doesn't exist");
    EXPECT_EQ(view->image(), before);
    EXPECT_EQ(view->alpha(), 1.0f);
    view->setImageToBlur(nullptr, 4, {});  // an empty completion is allowed
}

TEST_F(BDImageViewTest, TouchesReachSubviewsThatStickOut) {
    auto view = BDImageView::create({0, 0, 100, 100});
    view->setUserInteractionEnabled(true);
    auto outside = plat::View::create({80, 120, 40, 40});  // reaches below the view
    view->addSubview(outside);
    EXPECT_EQ(view->hitTest({100, 140}, nullptr), outside);
    EXPECT_EQ(view->hitTest({50, 50}, nullptr), view);
    EXPECT_EQ(view->hitTest({200, 200}, nullptr), nullptr);
    view->setClipsToBounds(true);
    EXPECT_EQ(view->hitTest({100, 140}, nullptr), nullptr);
    view->setClipsToBounds(false);
    view->setHidden(true);
    EXPECT_EQ(view->hitTest({100, 140}, nullptr), nullptr);
    EXPECT_EQ(view->hitTest({50, 50}, nullptr), nullptr);
}
