/*
 * Checks the map bubble views on their own, without a map. It covers the wait-taxi bubble's
 * distance and minute texts, the wait-response bubble's count and seconds, plate masking and stars
 * on the driver card, and the measured widths of the address and start/destination bubbles. Each
 * case builds a view through its create factory and reads back label texts, hidden flags, image
 * names and frames. Expected widths are recomputed with plat::text::measure, using the same fonts
 * and caps, so they follow the platform's text metrics rather than fixed numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKDriverModel.h"
#include "Classes/TuKaKit/LocationMapService/DriverBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKRecordBubble.h"
#include "Classes/TuKaKit/LocationMapService/TKUserBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitResponseBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitTaxiBubbleView.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/ui/TextMeasure.h"
#include "support/PlatformTest.h"

using tuka::test::PlatformTest;

namespace {

class BubbleViewsTest : public PlatformTest {};

// An absent label text reads as "<absent>", so an unset label never compares equal to one holding
// an empty string.
std::string text(const std::shared_ptr<plat::Label>& label) { return label->text().value_or("<absent>"); }
// Gives "" when the image view holds no image, so a view without a picture compares by name like
// any other.
std::string imageName(const plat::ViewPtr& v) {
    auto image = std::dynamic_pointer_cast<plat::ImageView>(v)->image();
    return image ? image->name() : "";
}

}  // namespace

// Every boundary of the distance classes, and texts that are not numbers.
TEST_F(BubbleViewsTest, DistanceTextAtEveryBoundary) {
    struct Case {
        std::optional<std::string> in;
        int type;
        const char* shown;
    } cases[] = {
        {"0", 0, "0.0"},         {"9.94", 0, "9.9"},     {"9.96", 0, "10.0"},    {"9.999", 0, "10.0"},
        {"10", 1, "10"},         {"10.0", 1, "10"},      {"10.01", 1, "10"},     {"98.7", 1, "98"},
        {"98.999", 1, "98"},     {"99", 3, "99"},        {"99.0", 3, "99"},      {"99.001", 2, "99+"},
        {"99.5", 2, "99+"},      {"1e400", 2, "99+"},    {"3.5e1", 1, "35"},     {" 12.5km", 1, "12"},
        {"-2", 0, "-2.0"},       {"abc", 0, "0.0"},      {"", 0, "0.0"},         {std::nullopt, 0, "0.0"},
        {"nan", 0, "0.0"},       {"inf", 0, "0.0"},      {"-INF", 0, "0.0"},     {"0x1A", 0, "0.0"},
        {".5", 0, "0.5"},        {"5e", 0, "5.0"},
    };
    // Below 10, values round to one decimal, so "9.96" gives "10.0". From 10, values are cut to
    // whole numbers ("98.999" gives "98"). Exactly 99 gives "99" and anything above gives "99+".
    // Texts that are not numbers, "nan", "inf" and hex give "0.0". A leading number is still read,
    // so " 12.5km" gives "12".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.value_or("<absent>"));
        EXPECT_EQ(TKWaitTaxiBubbleView::getTextForDistance(c.in), c.shown);
    }
    // The view type goes 0 below 10 (negatives included), 1 from 10 to below 99, 3 at exactly 99,
    // and 2 above 99.
    for (const auto& [d, type] : std::initializer_list<std::pair<float, int>>{
             {9.99f, 0}, {10.0f, 1}, {98.99f, 1}, {99.0f, 3}, {99.01f, 2}, {-1.0f, 0}})
        EXPECT_EQ(TKWaitTaxiBubbleView::getDistanceViewTypeByDistance(d), type) << d;
}

TEST_F(BubbleViewsTest, MinutesAndSecondsAndCounts) {
    auto taxi = TKWaitTaxiBubbleView::create({0, 0, 130, 50});
    taxi->setDistance("1.2");
    struct Minutes {
        const char* in;
        const char* shown;
    } minutes[] = {{"0", "0"},   {"7", "7"},   {"12.9", "12"},  {"-3", "-3"}, {"abc", "0"}, {"nan", "0"},
                   {"inf", "0"}, {" 5分", "5"}, {"2147483647", "2147483647"},
                   {"99999999999999999999999999", "2147483647"}, {"-99999999999999999999", "-2147483648"}};
    // Minutes are cut toward zero ("12.9" gives "12") and clamped to the int range. Twenty-six
    // nines show 2147483647 and a negative run of nines shows -2147483648; texts that are not
    // numbers show "0".
    for (const auto& m : minutes) {
        taxi->setEstimatedMinite(std::string(m.in));
        EXPECT_EQ(text(taxi->textLabel4()), m.shown) << m.in;
    }

    // The count never goes down within a bubble, except back to 0; negative values are ignored.
    auto wait = TKWaitResponseBubbleView::create({0, 0, 225, 50});
    // These fixed texts are already in place on a freshly created bubble, before any value is set.
    EXPECT_EQ(text(wait->textLabel1()), "已推送");
    EXPECT_EQ(text(wait->textLabel3()), "辆车  请等待");
    EXPECT_EQ(text(wait->textLabel5()), "秒");
    struct Step {
        int count;
        const char* shown;
    } counts[] = {{-1, ""}, {0, "0"}, {12, "12"}, {9, "12"}, {12, "12"}, {0, "0"}, {5, "5"}, {-4, "5"},
                  {2147483647, "2147483647"}};
    // Tracing the steps: -1 first leaves the label empty, 12 then 9 keeps "12", and 0 resets.
    // After that, 5 shows and -4 keeps "5".
    for (const auto& s : counts) {
        wait->setTaxiCount(s.count);
        EXPECT_EQ(text(wait->textLabel2()), s.shown) << s.count;
    }
    struct Seconds {
        int seconds;
        const char* shown;
    } seconds[] = {{-1, ""}, {0, "0"}, {60, "60"}, {59, "59"}, {-1, "59"}, {0, "0"}};
    // Unlike the count, the seconds may go down (60 then 59). A negative value keeps the last one
    // shown, and 0 is always shown.
    for (const auto& s : seconds) {
        wait->setRemainsSeconds(s.seconds);
        EXPECT_EQ(text(wait->textLabel4()), s.shown) << s.seconds;
    }
}

// The spinner shows until either value is known; an empty text is known. Each value is saved.
TEST_F(BubbleViewsTest, WaitTaxiLoadingStateAndItsLogRecords) {
    auto bubble = TKWaitTaxiBubbleView::create({0, 0, 130, 50});
    EXPECT_EQ(text(bubble->loadingLabel()), "距离获取中");
    // An absent distance does not count as known, so the spinner keeps running and the value
    // labels stay hidden.
    bubble->setDistance(std::nullopt);
    EXPECT_TRUE(bubble->activityViewDistance()->isAnimating());
    EXPECT_FALSE(bubble->loadingLabel()->isHidden());
    EXPECT_TRUE(bubble->textLabel2()->isHidden());
    EXPECT_TRUE(bubble->textLabel5()->isHidden());

    // A single known value, here the minutes, is enough to end the loading state for the whole
    // bubble.
    bubble->setEstimatedMinite("8");
    EXPECT_FALSE(bubble->activityViewDistance()->isAnimating());
    EXPECT_TRUE(bubble->loadingLabel()->isHidden());
    EXPECT_FALSE(bubble->textLabel2()->isHidden());
    EXPECT_EQ(text(bubble->textLabel4()), "8");
    EXPECT_EQ(text(bubble->textLabel2()), "");  // the missing one stays empty

    auto empty = TKWaitTaxiBubbleView::create({0, 0, 130, 50});
    // An empty distance text counts as known, ends loading and is shown as "0.0".
    empty->setDistance("");
    EXPECT_TRUE(empty->loadingLabel()->isHidden());
    EXPECT_EQ(text(empty->textLabel2()), "0.0");

    bubble->setDistance("3.25");
    auto logger = OVLoger::GetInstance();
    // The logs are flushed so the records reach today's file before it is read. Each record names
    // the setter in bracket form and carries the value it was given.
    logger->flushLogs();
    const auto path = logger->getFileNameByAddingDays(0);
    ASSERT_TRUE(path);
    const auto bytes = plat::file::read(*path);
    ASSERT_TRUE(bytes);
    const std::string log(bytes->begin(), bytes->end());
    EXPECT_NE(log.find("-[TKWaitTaxiBubbleView setDistance:]"), std::string::npos);
    EXPECT_NE(log.find("-[TKWaitTaxiBubbleView setEstimatedMinite:]"), std::string::npos);
    EXPECT_NE(log.find("3.25"), std::string::npos);
}

TEST_F(BubbleViewsTest, PlatesAreMaskedByCharacters) {
    struct Case {
        std::optional<std::string> card;
        const char* plate;
    } cases[] = {
        {"京A12345", "京A123**"}, {"AB", "AB**"},       {"ABC", "A**"},     {"粤B1234学", "粤B123**"},
        {"京A1234警", "京A123**"}, {"京A", "京A**"},     {"京", "京**"},      {"", ""},
        {"   ", ""},               {"  A 1", "  A**"},   {std::nullopt, ""}, {"12  ", "12**"}, {"  AB", ""},
    };
    // Plates are counted in characters, so each Chinese character is one. All but the last two are
    // kept and "**" is appended: "京A12345" keeps "京A123" and "ABC" keeps "A". Two characters or
    // fewer are kept whole ("AB**", "京**"). An empty, blank or absent plate gives "", as does one
    // whose kept part is only spaces ("  AB").
    for (const auto& c : cases) EXPECT_EQ(DriverBubbleView::maskedPlate(c.card), c.plate) << c.card.value_or("<absent>");
}

TEST_F(BubbleViewsTest, DriverCardFromADriverAndFromNone) {
    struct Case {
        float rank;
        int lit;
    } ranks[] = {{0, 0}, {0.5f, 1}, {1, 1}, {3.99f, 4}, {4, 4}, {4.5f, 5}, {5, 5}, {7, 5}, {-1, 0}};
    for (const auto& r : ranks) {
        // The model starts from an empty JSON object, so only the fields set below carry values.
        auto driver = TKDriverModel::parseDataFromJson(plat::Value::object());
        ASSERT_TRUE(driver);
        driver->setDid("d7");
        driver->setName("王师傅");
        driver->setCompany("首汽");
        driver->setCard("京B6789Z");
        driver->setRank(r.rank);
        driver->setOrderCount(321);
        auto card = DriverBubbleView::create({-81, -70, 190, 72});
        card->fillWithDriverModel(driver);
        EXPECT_EQ(text(card->nameLabel()), "王师傅");
        // The company and the masked plate are joined with one space.
        EXPECT_EQ(text(card->companyLabel()), "首汽 京B678**");
        EXPECT_EQ(text(card->orderLabel()), "321单");
        // There are always five star subviews, and lit ones are told apart only by their image
        // name.
        ASSERT_EQ(card->startImageView()->subviews().size(), 5u);
        int lit = 0;
        for (const auto& star : card->startImageView()->subviews()) lit += imageName(star) == "img_star";
        EXPECT_EQ(lit, r.lit) << r.rank;
        EXPECT_EQ(imageName(card->headerImageView()), "driver_default");
    }

    auto none = DriverBubbleView::create({-81, -70, 190, 72});
    // Without a driver, the empty company and plate still join around the space, giving " ". The
    // order count shows "0单" and every star is gray.
    none->fillWithDriverModel(nullptr);
    EXPECT_EQ(text(none->companyLabel()), " ");
    EXPECT_EQ(none->nameLabel()->text().value_or(""), "");
    EXPECT_EQ(text(none->orderLabel()), "0单");
    EXPECT_EQ(imageName(none->headerImageView()), "driver_default");
    for (const auto& star : none->startImageView()->subviews()) EXPECT_EQ(imageName(star), "img_star_gray");
    // No click event yet: a tap does nothing.
    none->driverClick();
    int clicks = 0;
    // A tap reaches only a handler added with addClickEvent, and one TouchUpInside calls it
    // exactly once.
    none->addClickEvent([&] { ++clicks; });
    none->sendActionsForControlEvents(plat::control::TouchUpInside);
    EXPECT_EQ(clicks, 1);
}

// The address bubble is as wide as its measured texts, within 200 pt of place and 280 of detail.
TEST_F(BubbleViewsTest, AddressBubbleSizesToItsTexts) {
    // These are the two fonts the expectations measure the place and detail texts with.
    const plat::Font bold15 = plat::Font::boldSystem(15), small = plat::Font::system(12);
    const std::string shortPlace = "北京西站", longPlace = "北京市海淀区中关村南大街与学院南路交叉口东北角附近的大楼";
    const std::string shortDetail = "莲花池东路118号", longDetail =
        "北京市海淀区中关村南大街五号院北京理工大学中心教学楼北侧停车场入口东边一百米的位置再往前走";
    struct Case {
        std::optional<std::string> place, detail;
        float height;
        bool cut;
    } cases[] = {
        {shortPlace, std::nullopt, 50, false},
        {shortPlace, shortDetail, 62, false},
        {longPlace, std::nullopt, 50, true},
        {longPlace, longDetail, 62, true},
        {std::nullopt, shortDetail, 62, false},
        {shortPlace, "", 50, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place.value_or("<absent>") + " / " + c.detail.value_or("<absent>"));
        auto bubble = TKUserBubbleView::create();
        bubble->loadUIWithLocation(c.place, c.detail);
        EXPECT_TRUE(bubble->loadingLabel()->isHidden());
        // The place text always ends in a space, even when no place is given.
        const std::string placeText = c.place.value_or("") + " ";
        const float placeWidth = std::min(plat::text::measure(placeText, bold15).width, 200.0f);
        const float detailWidth = std::min(plat::text::measure(c.detail.value_or(""), small).width, 280.0f);
        EXPECT_EQ(text(bubble->locationLabel()), placeText);
        EXPECT_FLOAT_EQ(bubble->locationLabel()->frame().size.width, placeWidth);
        EXPECT_FLOAT_EQ(bubble->detailLabel()->frame().size.width, detailWidth);
        // A case counts as cut exactly when either width hit its cap.
        EXPECT_EQ(placeWidth == 200.0f || detailWidth == 280.0f, c.cut);
        // The arrow's right edge is the place width plus fixed offsets. A place 100 pt wide puts
        // it at 194, making the bubble max(206, detail width + 24) wide.
        const float arrowRight = 44 + placeWidth + 2 + 32 + 8 + 8;
        EXPECT_FLOAT_EQ(bubble->arrowImageView()->frame().maxX(), arrowRight);
        EXPECT_FLOAT_EQ(bubble->frame().size.width, std::max(arrowRight + 12, detailWidth + 24));
        // The height is 62 with a detail line and 50 without. An empty detail counts as none, and
        // the left background image follows the height.
        EXPECT_FLOAT_EQ(bubble->frame().size.height, c.height);
        // The right background starts at half the bubble's width.
        EXPECT_FLOAT_EQ(bubble->rightBg()->frame().origin.x, bubble->frame().size.width / 2);
        EXPECT_EQ(imageName(bubble->leftBg()), c.height == 62 ? "img_pp_left" : "img_pp_left_small");
    }

    // Neither text: the loading state, 130 x 50.
    auto loading = TKUserBubbleView::create();
    // An empty place with no detail is treated as no text at all, so the bubble shows its 130 x 50
    // loading state.
    loading->loadUIWithLocation("", std::nullopt);
    EXPECT_FALSE(loading->loadingLabel()->isHidden());
    EXPECT_TRUE(loading->loadingActivity()->isAnimating());
    EXPECT_TRUE(loading->meLabel()->isHidden());
    EXPECT_TRUE(loading->arrowImageView()->isHidden());
    EXPECT_EQ(loading->frame().size, (plat::Size{130, 50}));
    // A later place on the same bubble ends the loading state and shows the "me" label again.
    loading->loadUIWithLocation("北京西站", std::nullopt);
    EXPECT_TRUE(loading->loadingLabel()->isHidden());
    EXPECT_FALSE(loading->loadingActivity()->isAnimating());
    EXPECT_FALSE(loading->meLabel()->isHidden());
}

TEST_F(BubbleViewsTest, StartAndDestinationBubbleSizesFromItsLeftEdge) {
    // Only the width is computed; the origin's x of 40 and the height of 70 are kept.
    auto bubble = TKRecordBubble::create({40, 10, 0, 70});
    const plat::Font bold15 = plat::Font::boldSystem(15);
    struct Case {
        const char* from;
        const char* to;
    } cases[] = {{"北京西站", "首都机场"},
                 {"获取中", "北京市海淀区中关村南大街五号院北京理工大学中心教学楼北侧停车场"},
                 {"北京市海淀区中关村南大街五号院北京理工大学中心教学楼", "西单"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        bubble->setFrom(std::string(c.from), std::string(c.to));
        EXPECT_EQ(text(bubble->fromLabel()), std::string(c.from) + " 附近");
        // The from text carries the " 附近" suffix and is capped at 260 pt, while the to text is
        // capped at 280. The from width is only checked to within 1 pt.
        const float fromWidth = std::min(plat::text::measure(std::string(c.from) + " 附近", bold15).width, 260.0f);
        const float toWidth = std::min(plat::text::measure(c.to, bold15).width, 280.0f);
        EXPECT_NEAR(bubble->fromLabel()->frame().size.width, fromWidth, 1);
        EXPECT_FLOAT_EQ(bubble->toLabel()->frame().size.width, toWidth);
        // Worked example: a from label ending at x 150 with a to width of 100 gives max(166, 132)
        // + 12 = 178.
        const float width = std::max(bubble->fromLabel()->frame().maxX() + 16, 32 + toWidth) + 12;
        EXPECT_FLOAT_EQ(bubble->frame().size.width, width);
        EXPECT_FLOAT_EQ(bubble->frame().origin.x, 40);
        EXPECT_FLOAT_EQ(bubble->rightBG()->frame().origin.x, bubble->leftBg()->frame().maxX());
        EXPECT_FLOAT_EQ(bubble->leftBg()->frame().size.height, 70);
    }
}
