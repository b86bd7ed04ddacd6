#include "Classes/TuKaKit/CommonView/DLStarRatingControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class StarListener : public DLStarRatingDelegate {
public:
    void newRating(DLStarRatingControl&, float rating) override { ratings.push_back(rating); }
    std::vector<float> ratings;
};

class StarRatingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        TKSoundHook::setPlayer([this](const std::string& n) { sounds.push_back(n); });
        window = Window::create();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        TKSoundHook::setPlayer({});
        UiTest::TearDown();
    }
    std::shared_ptr<DLStarRatingControl> make(std::uint32_t stars, bool fractional) {
        auto c = DLStarRatingControl::create({0, 100, 210, 40}, stars, fractional);
        c->setDelegate(listener);
        window->addSubview(c);
        UiDriver::layout();
        return c;
    }
    // The lit views, as a string of 0 and 1 by tag.
    static std::string lit(const DLStarRatingControl& c) {
        std::string out;
        for (auto& v : c.subviews()) out += static_cast<const Button&>(*v).isHighlighted() ? '1' : '0';
        return out;
    }
    // A point in the control at a star position (1.0 is the left edge of star 2).
    static Point at(float star) { return {30 + star * 30, 15}; }

    std::shared_ptr<Window> window;
    std::shared_ptr<StarListener> listener = std::make_shared<StarListener>();
    std::vector<std::string> sounds;
};

TEST_F(StarRatingTest, StarsAreCentredInTheControl) {
    auto c = make(5, false);
    EXPECT_EQ(c->rating(), 0);
    std::vector<float> lefts;
    for (auto& v : c->subviews()) lefts.push_back(v->frame().x());
    EXPECT_EQ(lefts, (std::vector<float>{30, 60, 90, 120, 150}));
    EXPECT_EQ(c->subviews()[0]->frame().height(), 40);
    EXPECT_EQ(std::static_pointer_cast<DLStarView>(c->subviews()[0])->accessibilityLabel(), "1 star");
    EXPECT_EQ(std::static_pointer_cast<DLStarView>(c->subviews()[2])->accessibilityLabel(), "3 stars");
}

TEST_F(StarRatingTest, TouchesAndDrags) {
    auto c = make(5, false);
    // Touching the third star lights 1 to 3 and, on lifting, tells the delegate 3.
    UiDriver::drag(*c, {at(2.5f)});
    EXPECT_EQ(lit(*c), "11100");
    EXPECT_EQ(sounds, std::vector<std::string>{"sfx_star_3"});
    EXPECT_EQ(listener->ratings, std::vector<float>{3});

    // From star 3 to star 5, one sound per star reached; between stars nothing changes;
    // back to star 2.
    sounds.clear();
    UiDriver::drag(*c, {at(2.5f), at(3.5f), at(4.5f), {5, 15}, at(1.5f)});
    EXPECT_EQ(sounds, (std::vector<std::string>{"sfx_star_3", "sfx_star_4", "sfx_star_5", "sfx_star_2"}));
    EXPECT_EQ(lit(*c), "11000");
    EXPECT_EQ(listener->ratings.back(), 2);

    // Touching a lit star keeps it and those before lit.
    c->setRating(5);
    UiDriver::drag(*c, {at(2.5f)});
    EXPECT_EQ(lit(*c), "11100");
    EXPECT_EQ(c->rating(), 3);
}

TEST_F(StarRatingTest, FractionalTouchesGiveTenths) {
    auto c = make(5, true);
    ASSERT_EQ(c->numberOfStars(), 50u);
    EXPECT_EQ(c->subviews()[0]->frame().width(), 3);  // a tenth of a 30-pt star
    struct Case {
        float star;  // touch position in stars from the row's left edge
        float rating;
        const char* sound;
    };
    for (const Case& k : {Case{0.05f, 0.1f, "sfx_star_1"}, Case{2.45f, 2.5f, "sfx_star_25"},
                          Case{4.95f, 5.0f, "sfx_star_50"}, Case{1.0f + 0.35f, 1.4f, "sfx_star_14"}}) {
        sounds.clear();
        c->setRating(0);
        UiDriver::drag(*c, {at(k.star)});
        EXPECT_FLOAT_EQ(listener->ratings.back(), k.rating) << k.star;
        EXPECT_EQ(sounds, std::vector<std::string>{k.sound}) << k.star;
    }
}

TEST_F(StarRatingTest, SetRatingLightsWithoutSoundOrDelegate) {
    auto whole = make(5, false);
    whole->setRating(4.7f);
    EXPECT_EQ(lit(*whole), "11110");
    EXPECT_EQ(whole->rating(), 4);
    whole->setRating(9);  // never past the row
    EXPECT_EQ(whole->rating(), 5);

    auto tenths = make(5, true);
    tenths->setRating(4.7f);
    std::string tenthsLit = lit(*tenths);
    const std::string lit47 = std::string(47, '1').append(3, '0');
    EXPECT_EQ(tenthsLit, lit47);
    EXPECT_FLOAT_EQ(tenths->rating(), 4.7f);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(listener->ratings.empty());
}

}  // namespace
