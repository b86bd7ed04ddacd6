/*
 * Covers the driver model: which JSON objects are accepted, based on the position read from them,
 * lenient conversion of text and number fields, and the signed photo link from TKApiAccess used
 * when avatar_url is missing, null or empty. It also covers the toData export, archive round trips
 * with their key names, and the description text. When both lat and lng keys are present, each
 * must clear a threshold near 0.1 once read as float. Zero, null, negative and slightly smaller
 * values are refused, and a missing key skips the check.
 */
#include "Classes/Model/NodeModel/TKDriverModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/ModelTesting.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "support/PlatformTest.h"

namespace {

using modeltest::J;
using Text = std::optional<std::string>;

class TKDriverModelTest : public tuka::test::PlatformTest {};

TEST_F(TKDriverModelTest, NonObjectsGiveNothing) {
    // A list that holds a driver object is still refused; only an object is parsed.
    for (const char* json : {"null", "[]", "[{\"did\":\"1\"}]", "\"x\"", "5", "true"})
        EXPECT_EQ(TKDriverModel::parseDataFromJson(J(json)), nullptr) << json;
}

TEST_F(TKDriverModelTest, PositionRule) {
    struct Case {
        const char* json;
        bool kept;
        float lat, lng;
    };
    const Case cases[] = {
        {R"({})", true, 0, 0},                              // no keys: kept at 0,0
        {R"({"lat":39.9})", true, 39.9f, 0},                // one key missing: as read
        {R"({"lng":0})", true, 0, 0},
        {R"({"lat":39.9,"lng":116.3})", true, 39.9f, 116.3f},
        {R"({"lat":"39.9","lng":"116.3"})", true, 39.9f, 116.3f},
        {R"({"lat":0.1,"lng":0.1})", true, 0.1f, 0.1f},     // 0.1f widened lies above 0.1
        {R"({"lat":39.9,"lng":null})", false, 0, 0},        // a JSON null counts as present
        {R"({"lat":0.05,"lng":116.3})", false, 0, 0},
        {R"({"lat":0,"lng":0})", false, 0, 0},
        {R"({"lat":39.9,"lng":-116.3})", false, 0, 0},
        {R"({"lat":[1],"lng":116.3})", false, 0, 0},        // wrong kind reads 0
        {R"({"lat":0.09999999,"lng":116.3})", false, 0, 0},
    };
    for (const auto& c : cases) {
        auto d = TKDriverModel::parseDataFromJson(J(c.json));
        ASSERT_EQ(d != nullptr, c.kept) << c.json;
        if (!d) continue;
        EXPECT_EQ(d->lat(), c.lat) << c.json;
        EXPECT_EQ(d->lng(), c.lng) << c.json;
    }
}

TEST_F(TKDriverModelTest, FieldsDefaultsAndKinds) {
    // level becomes rank, cnt_order becomes orderCount, the text "7" becomes goodCmtCount 7, and
    // phone becomes phoneNumber.
    auto full = TKDriverModel::parseDataFromJson(J(R"({
        "did":"d1","name":"王师傅","company":"金建","identity":"110","card":"京B1234",
        "lat":39.9,"lng":116.3,"level":4.5,"avatar_url":"http://a/p.jpg",
        "cnt_order":12,"cnt_good_cmt":"7","phone":"13800000000"})"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->did(), Text("d1"));
    EXPECT_EQ(full->name(), Text("王师傅"));
    EXPECT_EQ(full->company(), Text("金建"));
    EXPECT_EQ(full->identity(), Text("110"));
    EXPECT_EQ(full->card(), Text("京B1234"));
    EXPECT_EQ(full->avatar_url(), Text("http://a/p.jpg"));
    EXPECT_EQ(full->phoneNumber(), Text("13800000000"));
    EXPECT_FLOAT_EQ(full->rank(), 4.5f);
    EXPECT_EQ(full->orderCount(), 12);
    EXPECT_EQ(full->goodCmtCount(), 7);

    // Texts keep their exact form, numbers become their decimal text, other kinds are absent.
    auto odd = TKDriverModel::parseDataFromJson(J(R"({
        "avatar_url":"x","did":77,"name":" 李 ","company":"","identity":null,"card":{"a":1},
        "level":"4.5","cnt_order":"12","cnt_good_cmt":[3],"phone":false})"));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->did(), Text("77"));
    EXPECT_EQ(odd->name(), Text(" 李 "));
    EXPECT_EQ(odd->company(), Text(""));
    EXPECT_EQ(odd->identity(), std::nullopt);
    EXPECT_EQ(odd->card(), std::nullopt);
    EXPECT_FLOAT_EQ(odd->rank(), 4.5f);
    EXPECT_EQ(odd->orderCount(), 12);
    // A list in a count field reads as 0.
    EXPECT_EQ(odd->goodCmtCount(), 0);
    // A boolean phone reads as the text "0".
    EXPECT_EQ(odd->phoneNumber(), Text("0"));

    auto empty = TKDriverModel::parseDataFromJson(J(R"({"avatar_url":"x"})"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->did(), std::nullopt);
    EXPECT_EQ(empty->rank(), 0.0f);
    EXPECT_EQ(empty->orderCount(), 0);
}

TEST_F(TKDriverModelTest, MissingOrEmptyLinkBecomesSignedPhotoLink) {
    // The expected link is built the same way for id d1 and must carry the photo path, the driver
    // id and a signature.
    const std::string signedLink = TKApiAccess().getDriverPhotoURL(std::string("d1"));
    ASSERT_NE(signedLink.find("/p_getdriverphoto?"), std::string::npos) << signedLink;
    ASSERT_NE(signedLink.find("driverId=d1"), std::string::npos) << signedLink;
    ASSERT_NE(signedLink.find("sig="), std::string::npos) << signedLink;

    struct Case {
        const char* json;
        Text avatar;
    };
    // Missing, empty and null links are all replaced, but a single space is not treated as empty
    // and is kept.
    for (const Case& c : {Case{R"({"did":"d1"})", signedLink}, Case{R"({"did":"d1","avatar_url":""})", signedLink},
                          Case{R"({"did":"d1","avatar_url":null})", signedLink},
                          Case{R"({"did":"d1","avatar_url":" "})", " "},
                          Case{R"({"did":"d1","avatar_url":"http://a/p.jpg"})", "http://a/p.jpg"}}) {
        auto d = TKDriverModel::parseDataFromJson(J(c.json));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->avatar_url(), c.avatar) << c.json;
    }
    // The link is made when first read, by any reader; one set by hand stays as set.
    EXPECT_EQ(TKDriverModel::parseDataFromJson(J(R"({"did":"d1"})"))->toData()["avatar_url"], signedLink);
    auto cleared = TKDriverModel::parseDataFromJson(J(R"({"did":"d1"})"));
    // Once cleared by hand the link is not rebuilt on the next read.
    cleared->setAvatar_url(std::nullopt);
    EXPECT_EQ(cleared->avatar_url(), std::nullopt);
    // Without an id the link carries none.
    auto anonymous = TKDriverModel::parseDataFromJson(J(R"({})"));
    ASSERT_TRUE(anonymous->avatar_url().has_value());
    EXPECT_EQ(anonymous->avatar_url()->find("driverId"), std::string::npos);
}

TEST_F(TKDriverModelTest, ToDataParsesBackWithoutPosition) {
    auto d = TKDriverModel::parseDataFromJson(J(R"({
        "did":"d1","name":"王","card":"京B","lat":39.9,"lng":116.3,"level":4.5,
        "avatar_url":"http://a/p.jpg","cnt_order":12,"cnt_good_cmt":3})"));
    ASSERT_NE(d, nullptr);
    plat::Value data = d->toData();
    // toData writes counts as text and the rank as "4.500000"; lat, lng and the absent company are
    // not written.
    EXPECT_EQ(data, J(R"({"did":"d1","name":"王","card":"京B","level":"4.500000",
        "avatar_url":"http://a/p.jpg","cnt_order":"12","cnt_good_cmt":"3"})"));

    // With no lat or lng keys the position check is skipped, so the export parses back at 0,0.
    auto back = TKDriverModel::parseDataFromJson(data);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->did(), d->did());
    EXPECT_EQ(back->name(), d->name());
    EXPECT_EQ(back->company(), std::nullopt);
    EXPECT_EQ(back->rank(), d->rank());
    EXPECT_EQ(back->orderCount(), 12);
    EXPECT_EQ(back->goodCmtCount(), 3);
    EXPECT_EQ(back->lat(), 0.0f);
    EXPECT_EQ(back->lng(), 0.0f);
}

TEST_F(TKDriverModelTest, ArchiveRoundTripAndKeys) {
    auto d = TKDriverModel::parseDataFromJson(J(R"({
        "did":"d1","name":"王","company":"","card":"京B","lat":39.9,"lng":116.3,"level":4.5,
        "avatar_url":"http://a/p.jpg","cnt_order":12,"cnt_good_cmt":3,"phone":"138"})"));
    ASSERT_NE(d, nullptr);

    plat::Coder coder;
    d->encodeWithCoder(coder);
    // The archive uses accessor names such as phoneNumber, rank and orderCount rather than the
    // JSON keys, and the position is included.
    for (const char* key : {"did", "name", "company", "card", "avatar_url", "phoneNumber", "rank", "lat", "lng",
                            "orderCount", "goodCmtCount"})
        EXPECT_TRUE(coder.contains(key)) << key;
    // The absent identity writes no key.
    for (const char* key : {"identity", "level", "phone", "cnt_order"}) EXPECT_FALSE(coder.contains(key)) << key;

    auto back = modeltest::roundTrip(*d);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->did(), d->did());
    EXPECT_EQ(back->name(), d->name());
    // An empty company text is archived as empty and not dropped.
    EXPECT_EQ(back->company(), Text(""));  // empty stays empty
    EXPECT_EQ(back->identity(), std::nullopt);
    EXPECT_EQ(back->card(), d->card());
    EXPECT_EQ(back->avatar_url(), d->avatar_url());
    EXPECT_EQ(back->phoneNumber(), d->phoneNumber());
    EXPECT_EQ(back->rank(), d->rank());
    EXPECT_EQ(back->lat(), d->lat());
    EXPECT_EQ(back->lng(), d->lng());
    EXPECT_EQ(back->orderCount(), 12);
    EXPECT_EQ(back->goodCmtCount(), 3);

    EXPECT_TRUE(modeltest::everyTruncationReadsAsNothing(*d));
    EXPECT_EQ(modeltest::unarchived<TKDriverModel>(plat::dataFromString("not an archive")), nullptr);
    // Another class's archive is not a driver.
    plat::Coder other;
    EXPECT_EQ(modeltest::unarchived<TKDriverModel>(plat::archive::encode("TKCouponModel", other)), nullptr);
    // Keys of the wrong kind decode as defaults.
    auto odd = TKDriverModel::initWithCoder(plat::Coder(J(R"({"did":5,"rank":"x","orderCount":2.9})")));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->did(), std::nullopt);
    EXPECT_EQ(odd->rank(), 0.0f);
    EXPECT_EQ(odd->orderCount(), 2);
}

TEST_F(TKDriverModelTest, Description) {
    auto d = TKDriverModel::parseDataFromJson(J(R"({"did":"d1","level":4.5,"cnt_order":12,"avatar_url":"u"})"));
    ASSERT_NE(d, nullptr);
    const std::string text = d->description();
    // The description starts with the class name and address, then lists the fields; absent texts
    // print as "(null)" and rank has six decimals.
    EXPECT_EQ(text.rfind("<TKDriverModel: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">,did=d1,name=(null),company=(null),identity=(null),card=(null),avatar_url=u,"
                        "phoneNumber=(null),rank=4.500000,orderCount=12"),
              std::string::npos)
        << text;
}

}  // namespace
