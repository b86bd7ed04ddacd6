/*
 * Checks TKGlobal's static helpers through the platform test doubles. Pure functions are checked
 * on literal inputs. Helpers with side effects are checked by what they leave in the shared
 * doubles: the application's list of opened URLs, the frontmost alert, or a file's extended
 * attribute. Tests that change the device model or system version read every compared value within
 * the same test, and the version test resets the device when it ends.
 */
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"

#include <sys/xattr.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;

class TKGlobalTest : public tuka::test::PlatformTest {};

// Builds a city whose name may be absent or empty, so the matcher can be fed entries it has to
// pass over.
std::shared_ptr<TKCityModel> city(std::optional<std::string> name) {
    auto model = std::make_shared<TKCityModel>();
    model->setName(std::move(name));
    return model;
}

// A string passes when it is non-empty, even if it is only a space. A Value passes only when it
// holds a string, so a number or a null Value fails.
TEST_F(TKGlobalTest, ValidityTests) {
    EXPECT_TRUE(TKGlobal::isValidString(" "));
    EXPECT_TRUE(TKGlobal::isValidString(Value("x")));
    EXPECT_FALSE(TKGlobal::isValidString(""));
    EXPECT_FALSE(TKGlobal::isValidString(std::optional<std::string>()));
    EXPECT_FALSE(TKGlobal::isValidString(Value(5)));
    EXPECT_FALSE(TKGlobal::isValidString(Value()));

    // Arrays and dictionaries are judged by the Value's kind, so an empty container passes. A
    // JSON-looking string such as "{}" is not a dictionary.
    EXPECT_TRUE(TKGlobal::isValidArray(Value::array()));
    EXPECT_FALSE(TKGlobal::isValidArray(Value::object()));
    EXPECT_TRUE(TKGlobal::isValidDictionary(Value::object()));
    EXPECT_FALSE(TKGlobal::isValidDictionary(std::optional<Value>()));
    EXPECT_FALSE(TKGlobal::isValidDictionary("{}"));

    // Integers, distances and times pass at zero and above and fail below it. Distance and time
    // are read from strings, and a Value holding a number is not taken as a distance.
    EXPECT_TRUE(TKGlobal::isValidInteger(0));
    EXPECT_FALSE(TKGlobal::isValidInteger(-1));
    EXPECT_TRUE(TKGlobal::isValidDistance("0.0"));
    EXPECT_TRUE(TKGlobal::isValidDistance("km"));  // reads as 0
    EXPECT_FALSE(TKGlobal::isValidDistance("-0.5"));
    EXPECT_FALSE(TKGlobal::isValidDistance(Value(3)));
    EXPECT_TRUE(TKGlobal::isValidTime("12"));
    EXPECT_FALSE(TKGlobal::isValidTime("-1"));

    // Only the last pair is accepted; (0, 0), a southern-hemisphere point and a latitude of 0.1
    // are all rejected.
    EXPECT_FALSE(TKGlobal::isValidCoor2D(0.1, 116.4));
    EXPECT_FALSE(TKGlobal::isValidCoor2D(0, 0));
    EXPECT_FALSE(TKGlobal::isValidCoor2D(-33.9, 151.2));
    EXPECT_TRUE(TKGlobal::isValidCoor2D(39.9, 116.4));

    // Email, website and phone checks take text, and a number in a Value is not an email. Of the
    // two numbers, only the one written as 400-800-8000 passes as a phone.
    EXPECT_TRUE(TKGlobal::isEmail("service@example.com"));
    EXPECT_FALSE(TKGlobal::isEmail(Value(1)));
    EXPECT_TRUE(TKGlobal::isWebSite("www.example.com"));
    EXPECT_TRUE(TKGlobal::isPhone("400-800-8000"));
    EXPECT_FALSE(TKGlobal::isPhone("010-12345678"));
}

TEST_F(TKGlobalTest, ConvertCityName) {
    // The list puts a null pointer and cities with no name or an empty name before the real ones;
    // the matcher has to skip them.
    const std::vector<std::shared_ptr<TKCityModel>> cities = {nullptr, city(std::nullopt), city(""),
                                                              city("北京市"), city("北京"), city("上海")};
    EXPECT_EQ(TKGlobal::convertCityName("北京", cities), "北京市");  // the first match wins
    // A query with an extra final character still finds the stored "上海". A query with no match
    // comes back unchanged, and empty and absent names come back as they are.
    EXPECT_EQ(TKGlobal::convertCityName("上海市", cities), "上海");
    EXPECT_EQ(TKGlobal::convertCityName("广州", cities), "广州");
    EXPECT_EQ(TKGlobal::convertCityName("", cities), "");
    EXPECT_EQ(TKGlobal::convertCityName(std::nullopt, cities), std::nullopt);
}

TEST_F(TKGlobalTest, FilterPhoneNumberKeepsDigits) {
    // Only ASCII digits survive; the plus sign, spaces, dashes and brackets are dropped.
    EXPECT_EQ(TKGlobal::filterPhoneNumber("+86 138-0013 8000"), "8613800138000");
    EXPECT_EQ(TKGlobal::filterPhoneNumber("(010) 6２"), "0106");  // full-width digits are not digits
}

TEST_F(TKGlobalTest, FilerNameStringDropsSymbolsSpacesAndListedPunctuation) {
    struct Case { std::string in, out; };
    // Each case is one input and its expected name. Whitespace is removed together with the listed
    // punctuation, including a newline and the ideographic space U+3000.
    const Case cases[] = {
        {"  张 三\n", "张三"},
        {"李@四／：；（）¥「」＂、[]{}#%-*+=_\\|~＜＞$€^•'&\"", "李四"},
        {"Wang♥☺€±˜", "Wang"},               // other, currency, math and modifier symbols
        {"王\xEF\xBF\xBF五\xCD\xB8", "王五"},  // a non-character (U+FFFF), an unassigned one (U+0378)
        {"O'Neil, Jr.", "ONeil,Jr."},          // comma and full stop are kept
        {"赵\u3000六", "赵六"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE tags a failure with its input, since all cases share one EXPECT.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TKGlobal::filerNameString(c.in), c.out);
    }
}

TEST_F(TKGlobalTest, TempleteWritesYuanOfFen) {
    // Every '#' becomes the amount divided by 100, so 1250 gives 12.5, written in both places.
    EXPECT_EQ(TKGlobal::templete("已付#元，共#元", 1250), "已付12.5元，共12.5元");
    // Yuan of fen, as a float, in the fewest digits and never with an exponent.
    struct Case {
        double fen;
        const char* text;
    } cases[] = {{0, "0元"},          {10, "0.1元"},      {300, "3元"},          {1000, "10元"},
                 {1250, "12.5元"},    {1999, "19.99元"},  {2000, "20元"},        {2350, "23.5元"},
                 {3990, "39.9元"},    {10000, "100元"},   {11640, "116.4元"},    {20000, "200元"},
                 {999999, "9999.99元"}, {1e9, "10000000元"}};
    // For example, 1999 gives 19.99 and 1e9 gives 10000000 rather than 1e+07; whole values drop
    // the decimal point.
    for (const auto& c : cases) EXPECT_EQ(TKGlobal::templete("#元", c.fen), c.text) << c.fen;
    // Without a '#' the text comes back unchanged.
    EXPECT_EQ(TKGlobal::templete("无金额", 300), "无金额");
    // A second amount fills '*' in the same way, so 300 gives 3.
    EXPECT_EQ(TKGlobal::templete("#减*", 1250, 300), "12.5减3");
}

// Counts calls to tapped, so the test sees how many events reached the target.
struct Receiver {
    int taps = 0;
    void tapped() { ++taps; }
};

TEST_F(TKGlobalTest, ButtonFactories) {
    // Registers image sizes with the platform manifest so imageNamed can resolve them; these sizes
    // fix the expected frames below.
    plat::Image::addToManifest("btn_normal", {101, 41});
    plat::Image::addToManifest("btn_pressed", {60, 40});
    auto receiver = std::make_shared<Receiver>();

    auto normal = TKGlobal::imageNamed("btn_normal");
    ASSERT_TRUE(normal);
    // A button made from a point takes the image's size as its own: origin (10, 20) plus 101 by
    // 41.
    auto point = TKGlobal::createBtnfromPoint({10, 20}, normal, receiver, &Receiver::tapped);
    EXPECT_EQ(point->frame(), plat::Rect(10, 20, 101, 41));
    EXPECT_EQ(point->backgroundImage(plat::control::Normal), normal);
    // With no image the frame has zero size at the given origin.
    EXPECT_EQ(TKGlobal::createBtnfromPoint({10, 20}, nullptr)->frame(), plat::Rect(10, 20, 0, 0));

    // TouchDown alone does not call the action; only TouchUpInside does, hence a count of one
    // after both events.
    point->sendActionsForControlEvents(plat::control::TouchDown);
    point->sendActionsForControlEvents(plat::control::TouchUpInside);
    EXPECT_EQ(receiver->taps, 1);

    auto pressed = TKGlobal::imageNamed("btn_pressed");
    auto framed = TKGlobal::createBtnfromFrame({1, 2, 3, 4}, normal, pressed);
    EXPECT_EQ(framed->frame(), plat::Rect(1, 2, 3, 4));
    EXPECT_EQ(framed->backgroundImage(plat::control::Highlighted), pressed);

    auto centred = TKGlobal::createBtnFromCenter({160, 300}, "btn_normal", "btn_pressed", "确定", receiver,
                                                 &Receiver::tapped);
    // The frame is centred on (160, 300). x is 160 minus half of 201, which is 59.5, and y is 300
    // minus half of 41, which is 279.5.
    EXPECT_EQ(centred->frame(), plat::Rect(59.5f, 279.5f, 201, 41));
    EXPECT_EQ(centred->title(plat::control::Normal), "确定");
    // The expected caps, 50 and 30, are half of the image widths 101 and 60, rounded down; the top
    // cap stays 0.
    EXPECT_EQ(centred->backgroundImage(plat::control::Normal)->leftCapWidth(), 50);
    EXPECT_EQ(centred->backgroundImage(plat::control::Highlighted)->leftCapWidth(), 30);
    EXPECT_EQ(centred->backgroundImage(plat::control::Highlighted)->topCapHeight(), 0);

    // The button does not keep its target alive.
    std::weak_ptr<Receiver> weak = receiver;
    // Dropping the test's only strong reference frees the receiver, which shows the button held it
    // weakly. The send that follows must not call into the freed object.
    receiver.reset();
    EXPECT_TRUE(weak.expired());
    centred->sendActionsForControlEvents(plat::control::TouchUpInside);
}

TEST_F(TKGlobalTest, TelePhoneCallDialsOnlyOnAPhone) {
    auto& app = plat::Application::shared();
    // On a device whose model is "iPhone", the number is opened as a telprompt URL and no alert
    // appears.
    plat::Device::current().setModel("iPhone");
    TKGlobal::telePhoneCall("4008008000");
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"telprompt://4008008000"});
    EXPECT_TRUE(plat::AlertView::visibleAlerts().empty());

    // The simulator model leaves the URL list at the one entry from the call above. It shows a
    // single-button alert with the number at the end of its message instead.
    plat::Device::current().setModel("iPhone Simulator");
    TKGlobal::telePhoneCall("4008008000");
    EXPECT_EQ(app.openedURLs().size(), 1u);  // nothing dialled
    auto alert = plat::AlertView::frontmost();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "您的设备不支持电话，请用其他电话拨打:4008008000");
    EXPECT_EQ(alert->buttonTitles(), std::vector<std::string>{"确定"});
}

TEST_F(TKGlobalTest, ShowAppStoreReviewsPrefersTheConfiguredLink) {
    auto& app = plat::Application::shared();
    // Without a configuration model, and then with an empty link, the built-in review URL is
    // opened; only a non-empty configured link replaces it.
    TKGlobal::showAppStoreReviews();  // the configuration without a link
    auto config = std::make_shared<TKConfigModel>();
    config->setIosCommentUrl("");
    TKGlobalSetting::sharedInstance()->setConfigModel(config);
    TKGlobal::showAppStoreReviews();
    config->setIosCommentUrl("http://example.com/rate");
    TKGlobal::showAppStoreReviews();
    EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{TKGlobal::appStoreReviewUrl(), TKGlobal::appStoreReviewUrl(),
                                                          "http://example.com/rate"}));
}

TEST_F(TKGlobalTest, SkipICloudMarksTheFile) {
    const std::string path = root() + "/file.dat";
    ASSERT_TRUE(plat::file::writeAtomic(path, std::string_view("x")));
    // An absent path and a missing file must both return without throwing.
    TKGlobal::skipICloud(std::nullopt);
    TKGlobal::skipICloud(root() + "/missing");  // errors are ignored
    TKGlobal::skipICloud(path);
    char value[4] = {};
    // The mark is a one-byte extended attribute whose value is 1. File systems without user
    // attributes skip the test instead of failing it.
    const ssize_t size = ::getxattr(path.c_str(), "user.com.apple.MobileBackup", value, sizeof value);
    if (size < 0 && errno == ENOTSUP) GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_EQ(size, 1);
    EXPECT_EQ(value[0], 1);
}

TEST_F(TKGlobalTest, StoreLinksFollowTheSystemVersion) {
    // The links are compared only with each other, once under 7.1 and once under 6.1, so the test
    // holds whatever the URLs are. The device is reset at the end for later tests.
    plat::Device::current().setSystemVersion("7.1");
    const std::string seven = TKGlobal::getAppUpdateUrl();
    const std::string sevenReview = TKGlobal::appStoreReviewUrl();
    plat::Device::current().setSystemVersion("6.1");
    EXPECT_NE(TKGlobal::getAppUpdateUrl(), seven);
    EXPECT_NE(TKGlobal::appStoreReviewUrl(), sevenReview);
    EXPECT_NE(seven, sevenReview);
    plat::Device::current().reset();
}

}  // namespace
