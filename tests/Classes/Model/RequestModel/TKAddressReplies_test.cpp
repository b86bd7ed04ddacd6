// Reverse geocoding, address candidate lists and common addresses.
#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKEditAddrModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/Model/Base/TKModelText.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserDefaultsJournal.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;
using Text = std::optional<std::string>;

class TKAddressRepliesTest : public tuka::test::PlatformTest {};

// Collects each entry's name, writing (null) for an absent one, so a whole list can be compared in
// one check.
template <class List>
std::vector<std::string> names(const List& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m->name().value_or("(null)"));
    return out;
}

// Same as names, but reads the geocoding entries' displayname.
std::vector<std::string> geoNames(const TKReverseGeoCodingModel& m) {
    std::vector<std::string> out;
    for (const auto& e : m.list()) out.push_back(e->displayname().value_or("(null)"));
    return out;
}

TEST_F(TKAddressRepliesTest, ReverseGeocodingReply) {
    struct Case {
        const char* json;
        Text city;
        std::vector<std::string> entries;
    };
    // Each case gives the expected city and entries in order. A non-empty addr becomes the first
    // entry, ahead of the result items, while an empty or null addr adds none. Non-dictionary
    // items in result are skipped, and a missing or null city reads as empty text.
    const Case cases[] = {
        {R"({"errno":0,"city":"北京","addr":"x","result":[{"displayname":"y"}]})", "北京", {"x", "y"}},
        {R"({"errno":0,"addr":"","result":["s",{"displayname":"z"},null]})", "", {"z"}},
        {R"({"errno":0,"city":null,"addr":null,"result":{}})", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = TKReverseGeoCodingModel::parseDataFromJson(Value::parse(c.json));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->city(), c.city);
        EXPECT_EQ(geoNames(*m), c.entries);
    }
    // An array reply gives no model, while an empty dictionary still gives one, which has no
    // default place.
    EXPECT_EQ(TKReverseGeoCodingModel::parseDataFromJson(Value::array()), nullptr);
    auto empty = TKReverseGeoCodingModel::parseDataFromJson(Value::object());
    EXPECT_EQ(empty->getDefaultGeoCodingModel(), nullptr);
}

TEST_F(TKAddressRepliesTest, ChosenPlaceSurvivesSmallMoves) {
    auto m = TKReverseGeoCodingModel::parseDataFromJson(Value::parse(R"({"errno":0,"addr":"x"})"));
    m->setCoor({39.9, 116.4});
    EXPECT_TRUE(m->shouldReplaceOnCoor({39.9, 116.4}));  // nothing chosen yet
    // Once the first entry is chosen, a move of about 150 m keeps it and a move of about 250 m
    // calls for replacement, so the limit lies between those distances.
    m->saveUserSelectModel(m->list()[0]);
    // One degree of latitude is about 111329 m here.
    EXPECT_FALSE(m->shouldReplaceOnCoor({39.9 + 150.0 / 111329.0, 116.4}));
    EXPECT_TRUE(m->shouldReplaceOnCoor({39.9 + 250.0 / 111329.0, 116.4}));
}

TEST_F(TKAddressRepliesTest, ListWithoutTheChosenPlace) {
    auto m = TKReverseGeoCodingModel::parseDataFromJson(Value::parse(
        R"({"errno":0,"city":"北京","result":[{"displayname":"a"},{"displayname":"b","address":"B"},{"displayname":"c"}]})"));
    m->setCoor({39.9, 116.4});
    // The chosen place matches entry b by name and address even though its uid differs, so
    // filtering drops b. The filtered copy keeps the city but neither the choice nor the
    // coordinate.
    m->saveUserSelectModel(TKGeoCodingModel::parseDataFromJson(Value::parse(R"({"displayname":"b","address":"B","uid":"other"})")));
    auto filtered = TKReverseGeoCodingModel::fileterUserSelect(m);
    EXPECT_EQ(geoNames(*filtered), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(filtered->city(), Text("北京"));
    EXPECT_EQ(filtered->currentGeoModel(), nullptr);
    EXPECT_EQ(filtered->coor().latitude, 0);

    m->setCurrentGeoModel(nullptr);  // without a choice the first place is left out
    EXPECT_EQ(geoNames(*TKReverseGeoCodingModel::fileterUserSelect(m)), (std::vector<std::string>{"b", "c"}));

    // A reply with no places filters to an empty list and still carries its city.
    auto none = TKReverseGeoCodingModel::parseDataFromJson(Value::parse(R"({"errno":0,"city":"天津"})"));
    auto filteredNone = TKReverseGeoCodingModel::fileterUserSelect(none);
    EXPECT_TRUE(filteredNone->list().empty());
    EXPECT_EQ(filteredNone->city(), Text("天津"));
}

TEST_F(TKAddressRepliesTest, CandidateListBuilders) {
    // Of four items only two become entries, the second without a name; the bare number is skipped
    // along with one of the dictionaries.
    auto recommend = TKAddrRecommendListModel::parseDataFromJson(
        Value::parse(R"({"errno":0,"addrlist":[{"displayname":"A"},{"tag":"t"},5,{"address":"B"}]})"));
    EXPECT_EQ(names(recommend->list()), (std::vector<std::string>{"A", "(null)"}));

    // Saved arrays drop an entry missing its address and any non-dictionary, and report errorCode
    // 0. A dictionary in place of the array gives no list.
    auto saved = TKAddrRecommendListModel::parseDataFromSavedArray(
        Value::parse(R"([{"name":"A","address":"B"},{"name":"N"},3])"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(names(saved->list()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(saved->errorCode(), 0);
    EXPECT_EQ(TKAddrRecommendListModel::parseDataFromSavedArray(Value::object()), nullptr);

    // Suggestions keep only entries whose city passes the given filter, so "天津" and a missing city
    // are dropped along with the bare string.
    auto suggestion = TKAddrRecommendListModel::parseDataFromPlaceSuggestionResult(
        Value::parse(R"({"errno":0,"result":[{"displayname":"a","city":"北京"},{"displayname":"b","city":"天津"},
                                             {"displayname":"c"},"x"]})"),
        "北京市");
    EXPECT_EQ(names(suggestion->list()), (std::vector<std::string>{"a"}));
    // An error reply without a result still gives an empty list carrying the errno, but a null
    // value gives no list.
    auto noResult = TKAddrRecommendListModel::parseDataFromPlaceSuggestionResult(Value::parse(R"({"errno":3})"), std::nullopt);
    ASSERT_NE(noResult, nullptr);
    EXPECT_TRUE(noResult->list().empty());
    EXPECT_EQ(noResult->errorCode(), 3);
    EXPECT_EQ(TKAddrRecommendListModel::parseDataFromPlaceSuggestionResult(Value(), std::nullopt), nullptr);

    // Search parsing gives no list when result is missing or is not an array.
    EXPECT_EQ(TKAddrRecommendListModel::parseDataFromPlaceSearchResultList(Value::parse(R"({"errno":0})"), std::nullopt), nullptr);
    EXPECT_EQ(TKAddrRecommendListModel::parseDataFromPlaceSearchResultList(Value::parse(R"({"result":{}})"), std::nullopt), nullptr);
    auto search = TKAddrRecommendListModel::parseDataFromPlaceSearchResultList(
        Value::parse(R"({"errno":0,"result":[{"displayname":"p","lat":39.9,"lng":116.4,"city":"上海"}]})"), std::nullopt);
    ASSERT_EQ(search->list().size(), 1u);
    // Coordinates pass through float, so 39.9 prints as 39.900002, and entries built from search
    // results carry source 2.
    EXPECT_EQ(search->list()[0]->lat(), Text("39.900002"));
    EXPECT_EQ(search->list()[0]->addrRecommendSource(), 2);
}

TEST_F(TKAddressRepliesTest, CityFilterAndTags) {
    // An empty or absent filter passes everything. Otherwise the city must be present and
    // non-empty, and match as the cases show: with the filter 北京市, both 北京 and 北京市朝阳区 pass and 天津
    // fails.
    const struct {
        Text filter, city;
        bool passes;
    } cases[] = {
        {"北京市", "北京", true},     {"北京市", "北京市朝阳区", true}, {"北京市", "天津", false},
        {"北京市", std::nullopt, false}, {"北京市", "", false},          {"", "天津", true},
        {std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKAddrRecommendListModel::passesCityFilter(c.filter, c.city), c.passes)
            << c.filter.value_or("(null)") << " / " << c.city.value_or("(null)");

    auto list = TKAddrRecommendListModel::parseDataFromSavedArray(Value::parse(R"([
        {"name":"a","address":"1","city":"北京","tag":"t"},{"name":"b","address":"2","city":"天津","tag":"t"},
        {"name":"c","address":"3"}])"));
    // getNameByTag returns the first entry with the tag, so a rather than b. filterCity then
    // removes both the other city and the entry with no city.
    EXPECT_EQ(list->getNameByTag("t")->name(), Text("a"));
    EXPECT_EQ(list->getNameByTag("none"), nullptr);
    list->filterCity("北京市");
    EXPECT_EQ(names(list->list()), (std::vector<std::string>{"a"}));
}

TEST_F(TKAddressRepliesTest, CommonAddressesReplaceByTagAndPersist) {
    // The entry's name is what comes back as its tag, as the addrs helper below reads it.
    auto entry = [](const char* tag, const char* addr) {
        return TKAddressModel::parseDataFromJson(Value{{"name", tag}, {"addr", addr}, {"lat", 39.9}, {"cotype", 2}});
    };
    auto list = TKAddressListModel::parseDataFromJson(Value::parse(R"({"errno":0,"addrlist":["x",null]})"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->list().empty());
    // Adding an entry whose tag is already present replaces the old one, and the new entry goes to
    // the end, giving 公司 then 家.
    list->addAddrRecommendModel(entry("家", "A"));
    list->addAddrRecommendModel(entry("公司", "B"));
    list->addAddrRecommendModel(entry("家", "H"));
    auto addrs = [](const TKAddressListModel& l) {
        std::vector<std::string> out;
        for (const auto& e : l.list()) out.push_back(*e->tag() + ":" + *e->addr());
        return out;
    };
    EXPECT_EQ(addrs(*list), (std::vector<std::string>{"公司:B", "家:H"}));
    EXPECT_EQ(list->getNameByTag("家")->addr(), Text("H"));

    // Nothing has been saved yet, so reading the defaults gives no list.
    EXPECT_EQ(TKAddressListModel::readDataFromUserDefault(), nullptr);
    list->saveCommonAddressData();
    plat::UserDefaults::standard().reload();
    auto back = TKAddressListModel::readDataFromUserDefault();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isValid());
    EXPECT_EQ(addrs(*back), addrs(*list));
    // Latitude (39.9 back as a float), cotype and hash all survive the save.
    EXPECT_FLOAT_EQ(back->list()[1]->lat(), 39.9f);
    EXPECT_EQ(back->list()[1]->cotype(), 2);
    EXPECT_EQ(back->list()[1]->hash(), list->list()[1]->hash());

    auto onlyHome = TKAddressListModel::parseDataFromJson(Value::parse(R"({"errno":0,"addrlist":[{"name":"家"}]})"));
    EXPECT_EQ(onlyHome->getNameByTag("公司"), nullptr);

    // A stored value that is not a dictionary reads as no list.
    plat::UserDefaults::standard().set("commonAddress", Value("junk"));
    EXPECT_EQ(TKAddressListModel::readDataFromUserDefault(), nullptr);
}

// The book's save writes its places through the store's encoder: what it stores is, types and
// bytes alike, the Value it made of them before (each place's saved dictionary, and errno).
TEST_F(TKAddressRepliesTest, CommonAddressesAreStoredAsTheirSavedDictionaries) {
    // Encodes a value exactly as the defaults journal would store the commonAddress entry, so two
    // values can be compared byte for byte.
    auto entryOf = [](const Value& v) {
        plat::journal::EntryBytes made;
        EXPECT_TRUE(plat::journal::entryOf("commonAddress", &v, &made));
        return plat::Data(made.bytes.get(), made.bytes.get() + made.size);
    };
    // Covers an empty reply and one with a nonzero errno, a character outside the basic plane,
    // mixed number and string coordinates, and incomplete entries, so the comparison checks value
    // kinds as well as text.
    const Value replies[] = {
        Value::parse(R"({"errno":0,"addrlist":[]})"),
        Value::parse(R"({"errno":3,"addrlist":[{"name":"家","addr":"北京市 \ud83d\ude00","lat":39.9,"lng":"116.4",
                        "displayname":"望京","cotype":2,"uid":"u1","cityid":"131"},{"name":"公司"},{}]})"),
    };
    for (const auto& reply : replies) {
        auto list = TKAddressListModel::parseDataFromJson(reply);
        ASSERT_NE(list, nullptr);
        Value addrs = Value::array();
        for (const auto& e : list->list()) addrs.push_back(e->toDictForCommonAddress());
        // errno is stored as formatted text through fmtD, not as a number, and each place as its
        // toDictForCommonAddress dictionary.
        const Value before{{"errno", tkmodel::fmtD(list->errorCode())}, {"addrlist", addrs}};
        list->saveCommonAddressData();
        const auto stored = plat::UserDefaults::standard().object("commonAddress");
        ASSERT_TRUE(stored);
        EXPECT_EQ(entryOf(*stored), entryOf(before)) << stored->dump();
    }
}

TEST_F(TKAddressRepliesTest, EditReply) {
    auto m = TKEditAddrModel::parseDataFromJson(Value::parse(R"({"errno":0,"address":"y"})"));
    ASSERT_NE(m, nullptr);
    // The tag is never parsed from the reply; the caller sets it.
    m->setTag("家");
    EXPECT_EQ(m->address(), Text("y"));
    EXPECT_EQ(m->tag(), Text("家"));
    EXPECT_EQ(TKEditAddrModel::parseDataFromJson(Value::parse(R"({"errno":0})"))->address(), std::nullopt);
    // A reply that is not a dictionary gives no model.
    EXPECT_EQ(TKEditAddrModel::parseDataFromJson(Value("y")), nullptr);
}

}  // namespace
