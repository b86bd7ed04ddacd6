/*
 * Checks TKAddrRecommendModel's builders, saved dictionary and equality, together with
 * TKGeoCodingModel and TKAddressModel. Each builder stamps its own addrRecommendSource: 0 for
 * plain JSON, 1 for suggestions, 2 for place search and 6 from a geocoding model. Saved data
 * restores whatever source it stored. Results are compared as optional texts throughout, so a
 * missing text and an empty text are different outcomes.
 */
#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKGeoCodingModel.h"

namespace {

using plat::Value;
using Text = std::optional<std::string>;

// A fresh candidate starts with empty texts, but lat, uid and cityID start absent.
TEST(TKAddrRecommendModelTest, NewCandidateValues) {
    TKAddrRecommendModel m;
    EXPECT_EQ(m.name(), Text(""));
    EXPECT_EQ(m.address(), Text(""));
    EXPECT_EQ(m.tag(), Text(""));
    EXPECT_EQ(m.picUrl(), Text(""));
    EXPECT_EQ(m.bmkCity(), Text(""));
    EXPECT_EQ(m.bmkDistrict(), Text(""));
    EXPECT_EQ(m.lat(), std::nullopt);
    EXPECT_EQ(m.uid(), std::nullopt);
    EXPECT_EQ(m.cityID(), std::nullopt);
    EXPECT_EQ(m.addrRecommendSource(), 0);
}

TEST(TKAddrRecommendModelTest, BuildersBySource) {
    using Builder = std::shared_ptr<TKAddrRecommendModel> (*)(const Value&);
    // When made is false the builder must return nullptr, and the remaining fields go unchecked.
    struct Case {
        const char* what;
        Builder build;
        const char* json;
        bool made;
        int source;
        Text name, address, lat, city;
    };
    // Worked rules: plain JSON keeps lat "39.9" as given and ignores any source in the input. A
    // suggestion drops lat 0.005 because it is below 0.01, and passes 39.9 through a float to get
    // "39.900002". Place search formats a null lat as "0.000000". Plain JSON with neither name nor
    // address gives nullptr.
    const Case cases[] = {
        {"recommendation ignores its own source", TKAddrRecommendModel::parseDataFromJson,
         R"({"displayname":"A","addrRecommendSource":3,"lat":39.9})", true, 0, "A", std::nullopt, "39.9", ""},
        {"recommendation without name and address", TKAddrRecommendModel::parseDataFromJson,
         R"({"tag":"x","lat":"1"})", false, 0, {}, {}, {}, {}},
        {"recommendation with only an address", TKAddrRecommendModel::parseDataFromJson,
         R"({"address":"B","displayname":null})", true, 0, std::nullopt, "B", std::nullopt, ""},
        {"saved without a source", TKAddrRecommendModel::parseDataFromSavedData,
         R"({"name":"A","address":"B","city":"北京"})", true, 0, "A", "B", std::nullopt, "北京"},
        {"saved with source 5", TKAddrRecommendModel::parseDataFromSavedData,
         R"({"name":"A","addrRecommendSource":"5"})", true, 5, "A", std::nullopt, std::nullopt, std::nullopt},
        {"suggestion below 0.01 has no coordinate", TKAddrRecommendModel::parseDataFromSuggestionJson,
         R"({"displayname":"S","lat":0.005,"city":"天津"})", true, 1, "S", std::nullopt, std::nullopt, "天津"},
        {"suggestion coordinate passes a float", TKAddrRecommendModel::parseDataFromSuggestionJson,
         R"({"lat":39.9})", true, 1, std::nullopt, std::nullopt, "39.900002", std::nullopt},
        {"place search always formats", TKAddrRecommendModel::parseDataFromPlaceSearchInfo,
         R"({"displayname":"P","lat":null})", true, 2, "P", std::nullopt, "0.000000", std::nullopt},
        {"not a dictionary", TKAddrRecommendModel::parseDataFromSuggestionJson, R"([1])", false, 0, {}, {}, {}, {}},
        {"not a dictionary", TKAddrRecommendModel::parseDataFromPlaceSearchInfo, R"("x")", false, 0, {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = c.build(Value::parse(c.json));
        // ASSERT ends only this case's checks, and continue skips the field checks when no model
        // was made.
        ASSERT_EQ(m != nullptr, c.made);
        if (!m) continue;
        EXPECT_EQ(m->addrRecommendSource(), c.source);
        EXPECT_EQ(m->name(), c.name);
        EXPECT_EQ(m->address(), c.address);
        EXPECT_EQ(m->lat(), c.lat);
        EXPECT_EQ(m->bmkCity(), c.city);
    }
}

TEST(TKAddrRecommendModelTest, SavedFormRestoresEveryField) {
    auto m = TKAddrRecommendModel::parseDataFromJson(
        Value::parse(R"({"displayname":"A","address":"","tag":"t","pic_url":"p","lat":"39.9","lng":"116.4",
                         "cotype":3,"uid":"u"})"));
    m->setAddrRecommendSource(5);
    m->setBmkCity("北京");
    m->setBmkDistrict("朝阳区");
    m->setCityID("1");
    // The saved form holds numbers as texts, so source 5 becomes "5" and cotype 3 becomes "3".
    const Value saved = m->toDict();
    EXPECT_EQ(saved["addrRecommendSource"], "5");
    EXPECT_EQ(saved["cotype"], "3");
    auto back = TKAddrRecommendModel::parseDataFromSavedData(saved);
    ASSERT_NE(back, nullptr);
    // Restoring and saving again must give the same dictionary, so no field is lost on the round
    // trip.
    EXPECT_EQ(back->toDict(), saved);
    EXPECT_EQ(back->description(), m->description());
    EXPECT_EQ(back->cityID(), Text("1"));

    // Absent texts are not written and come back absent.
    auto geo = TKGeoCodingModel::parseDataFromJson(Value::parse(R"({"displayname":"G","uid":"g1","cotype":2})"));
    // The geocoding model has no address or lat, so these stay absent and are left out of the
    // saved form.
    auto fromGeo = TKAddrRecommendModel::parseDataFromGeoCodingModel(geo);
    EXPECT_EQ(fromGeo->addrRecommendSource(), 6);
    EXPECT_EQ(fromGeo->address(), std::nullopt);
    EXPECT_FALSE(fromGeo->toDict().contains("address"));
    EXPECT_FALSE(fromGeo->toDict().contains("lat"));
    EXPECT_EQ(TKAddrRecommendModel::parseDataFromSavedData(fromGeo->toDict())->address(), std::nullopt);
    EXPECT_EQ(TKAddrRecommendModel::parseDataFromGeoCodingModel(nullptr), nullptr);
}

TEST(TKAddrRecommendModelTest, EqualityByNameAndAddress) {
    auto a = TKAddrRecommendModel::parseDataFromJson(Value::parse(R"({"displayname":"A","address":"B","lat":"1"})"));
    auto b = TKAddrRecommendModel::parseDataFromSuggestionJson(Value::parse(R"({"displayname":"A","address":"B","lat":2})"));
    // Lat and source differ between a and b, yet they are equal, because equality looks only at
    // name and address.
    EXPECT_TRUE(a->isEqual(b));
    auto absentAddress = TKAddrRecommendModel::parseDataFromJson(Value::parse(R"({"displayname":"A"})"));
    auto emptyAddress = TKAddrRecommendModel::parseDataFromJson(Value::parse(R"({"displayname":"A","address":""})"));
    // A missing address and an empty one make the two models unequal.
    EXPECT_FALSE(absentAddress->isEqual(emptyAddress));
    EXPECT_FALSE(a->isEqual(nullptr));
}

TEST(TKGeoCodingModelTest, EqualityAndDescription) {
    auto parse = [](const char* json) { return TKGeoCodingModel::parseDataFromJson(Value::parse(json)); };
    // The two uids differ, yet the models are equal on name and address.
    EXPECT_TRUE(parse(R"({"displayname":"x","address":"y","uid":"1"})")->isEqual(parse(R"({"displayname":"x","address":"y","uid":"2"})")));
    EXPECT_FALSE(parse(R"({"displayname":"x","address":"y"})")->isEqual(parse(R"({"displayname":"x"})")));
    auto bare = parse(R"({"uid":"1"})");
    EXPECT_TRUE(bare->isEqual(bare));
    // With no name or address, the test expects a model to equal only itself, not another model
    // with the same uid.
    EXPECT_FALSE(bare->isEqual(parse(R"({"uid":"1"})")));
    EXPECT_EQ(parse("[]"), nullptr);
    // The number 5 becomes the text "5", the text "2" becomes cotype 2, and missing texts print as
    // "(null)".
    EXPECT_EQ(parse(R"({"displayname":5,"cotype":"2"})")->description(),
              "displayname=5,address=(null),cotype=2,uid=(null)");
}

TEST(TKAddressModelTest, TagFromNameAndStoredForm) {
    // The name "家" overrides tag "x". cityid 1 becomes "1", and a null uid stays absent.
    auto m = TKAddressModel::parseDataFromJson(Value::parse(
        R"({"name":"家","tag":"x","addr":"A","lat":39.9,"lng":"116.4","displayname":"D","cotype":"3","uid":null,"cityid":1})"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->tag(), Text("家"));
    EXPECT_EQ(m->cityid(), Text("1"));
    EXPECT_EQ(m->uid(), std::nullopt);
    const Value d = m->toDictForCommonAddress();
    // lat and lng are stored as floats, so 39.9 and "116.4" come back as "39.900002" and
    // "116.400002".
    EXPECT_EQ(d, Value::parse(R"({"name":"家","addr":"A","tag":"家","lat":"39.900002","lng":"116.400002",
                                 "displayname":"D","cotype":"3","cityid":"1"})"));
    EXPECT_EQ(m->description(), "name=家,addr=A,tag=家,lat=39.900002,lng=116.400002,displayName=D");
    EXPECT_EQ(TKAddressModel::parseDataFromJson(Value("家")), nullptr);

    auto candidate = TKAddrRecommendModel::parseDataFromJson(
        Value::parse(R"({"displayname":"N","address":"A","lat":"39.9","uid":"u","cotype":2})"));
    candidate->setCityID("7");
    // The second argument sets both name and tag, and the candidate's name becomes displayName.
    // lng is 0 because the candidate had none, while lat "39.9" is read into a float.
    auto fromCandidate = TKAddressModel::parseDataFromAddrRecommendModel(candidate, "公司");
    EXPECT_EQ(fromCandidate->name(), Text("公司"));
    EXPECT_EQ(fromCandidate->tag(), Text("公司"));
    EXPECT_EQ(fromCandidate->displayName(), Text("N"));
    EXPECT_EQ(fromCandidate->addr(), Text("A"));
    EXPECT_FLOAT_EQ(fromCandidate->lat(), 39.9f);
    EXPECT_EQ(fromCandidate->lng(), 0.0f);
    EXPECT_EQ(fromCandidate->cityid(), Text("7"));
    EXPECT_EQ(fromCandidate->cotype(), 2);
    EXPECT_EQ(TKAddressModel::parseDataFromAddrRecommendModel(nullptr, "家"), nullptr);
}

}  // namespace
