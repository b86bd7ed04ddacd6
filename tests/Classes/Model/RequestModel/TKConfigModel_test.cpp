/*
 * Checks the app configuration reply and its fixed parameter lists. Parsing needs errno 0 and
 * fills any absent or wrong-kind field with a built-in default. A value that is not a reply falls
 * back to the configuration cached in user defaults under kConfigData. Finish reasons, complaint
 * tips, cities and tip amounts are also parsed on their own. Real-time recall tips rotate through
 * a position kept in user defaults, so successive calls advance it and a new model resumes from
 * it.
 */
#include "Classes/Model/RequestModel/TKConfigModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKConfigParameterModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "platform/foundation/UserDefaults.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;
using Text = std::optional<std::string>;

class TKConfigModelTest : public tuka::test::PlatformTest {};

// Flattens ID/description models into pairs, writing (null) for a missing description.
std::vector<std::pair<int, std::string>> pairs(const std::vector<std::shared_ptr<TKIDDescriptionModel>>& list) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& m : list) out.emplace_back(m->finishID(), m->finishDesc().value_or("(null)"));
    return out;
}

// Built-in finish reasons expected whenever the reply supplies no usable list.
const std::vector<std::pair<int, std::string>> kBuiltInFinish = {
    {30, "与司机达成一致，取消订单"}, {31, "投诉司机没来接我"}, {32, "已不需要用车"}};

TEST_F(TKConfigModelTest, OnlyTheEnvelopeGivesEveryDefault) {
    // With only errno 0, every field takes its default: intervals 3 and 9, five complaint tips
    // numbered from 0, no recall tips, an empty city list and a wb share title.
    auto m = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":0})"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->poll_interval(), 3);
    EXPECT_EQ(m->coor_interval(), 9);
    EXPECT_EQ(pairs(m->complaintTipArr()),
              (std::vector<std::pair<int, std::string>>{{0, "黑车"}, {1, "多收费"}, {2, "绕路"}, {3, "态度恶劣"}, {4, "其他投诉理由"}}));
    EXPECT_EQ(pairs(m->finishReasonListModel()->list()), kBuiltInFinish);
    EXPECT_EQ(m->finishReasonListModel()->title(), Text("没有上车？告诉我们原因吧。"));
    EXPECT_EQ(m->audioTime(), Text("13"));
    EXPECT_EQ(m->recallTipModel(), nullptr);
    EXPECT_EQ(m->getPreOrderRecallTip(), std::nullopt);
    EXPECT_TRUE(m->cityListModel()->list().empty());
    EXPECT_EQ(m->commentTip(), Text("——这次服务还满意吗？"));
    EXPECT_EQ(m->waitTip(), Text("——车将到，请到路边等待"));
    EXPECT_EQ(m->version(), std::nullopt);
    EXPECT_EQ(m->is_use_um(), 0);
    EXPECT_EQ(m->iosCommentUrl(), Text(TKGlobal::appStoreReviewUrl()));
    ASSERT_NE(m->shareModel(), nullptr);
    ASSERT_NE(m->shareModel()->wbShareModel(), nullptr);
    EXPECT_EQ(m->shareModel()->wbShareModel()->title(), Text("途卡一下，马上出发，快分享给朋友们吧~"));
    ASSERT_NE(m->companyModel(), nullptr);
    EXPECT_TRUE(TKGlobal::isValidString(m->companyModel()->phone()));
    EXPECT_TRUE(TKGlobal::isValidString(m->companyModel()->eMail()));
    EXPECT_TRUE(TKGlobal::isValidString(m->companyModel()->webSite()));
}

TEST_F(TKConfigModelTest, ServerValuesNullsAndWrongKinds) {
    // String numbers parse (errno, poll_interval), and a null interval keeps its default 9.
    // Non-string complaint tips are skipped and the rest renumbered from 0, and an empty
    // comment_tip array keeps its default. Numeric version and audio_time become text, and true
    // reads as 1.
    auto m = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":"0","poll_interval":"5","coor_interval":null,
        "complaint_tip":["a",3,"b"],"comment_tip":[],"wait_tip":"w","version":12,"audio_time":20,
        "share":{"wb":{"detail":"d"}},"recall_tip":{"pre":"p"},"is_use_um":true,
        "city":[{"c_id":"7","c_lat":39.9,"c_lng":116.4},"x",{"c_id":"8"}],
        "orderover_title":null,"orderover_tip_id":[{"id":"1:2","title":"x:y"}]})"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->poll_interval(), 5);
    EXPECT_EQ(m->coor_interval(), 9);
    EXPECT_EQ(pairs(m->complaintTipArr()), (std::vector<std::pair<int, std::string>>{{0, "a"}, {1, "b"}}));
    EXPECT_EQ(m->commentTip(), Text("——这次服务还满意吗？"));
    EXPECT_EQ(m->waitTip(), Text("w"));
    EXPECT_EQ(m->version(), Text("12"));
    EXPECT_EQ(m->audioTime(), Text("20"));
    EXPECT_EQ(m->is_use_um(), 1);
    EXPECT_EQ(m->getPreOrderRecallTip(), Text("p"));
    // A "share" without a title keeps the server's texts only.
    EXPECT_EQ(m->shareModel()->wbShareModel()->detail(), Text("d"));
    EXPECT_EQ(m->shareModel()->wbShareModel()->title(), std::nullopt);
    // The string among the cities is skipped, leaving two.
    ASSERT_EQ(m->cityListModel()->list().size(), 2u);
    // Two sent reasons are fewer than three: the built-in ones replace them.
    EXPECT_EQ(pairs(m->finishReasonListModel()->list()), kBuiltInFinish);

    // The lookup matches the c_id text "7" against 7; an unknown id gives a zero coordinate.
    const TKCoordinate found = m->cityCoordinateWithCityId(7);
    EXPECT_DOUBLE_EQ(found.latitude, 39.9);
    EXPECT_DOUBLE_EQ(found.longitude, 116.4);
    const TKCoordinate missing = m->cityCoordinateWithCityId(9);
    EXPECT_EQ(missing.latitude, 0);
    EXPECT_EQ(missing.longitude, 0);
}

TEST_F(TKConfigModelTest, FinishReasonsFromParallelLists) {
    auto m = TKFinishReasonListModel::parseDataFromJson(Value::parse(R"({"errno":0,"orderover_title":"T",
        "orderover_tip_id":[{"id":"40:41","title":"a:b"},"bad",{"id":"42","title":"c:d"},{"id":43,"title":"e"},
                            {"id":"44:45","title":":f"}]})"));
    EXPECT_EQ(m->title(), Text("T"));
    EXPECT_EQ(pairs(m->list()), (std::vector<std::pair<int, std::string>>{{40, "a"}, {41, "b"}, {43, "e"}, {45, "f"}}));
    EXPECT_EQ(TKFinishReasonListModel::parseDataFromJson(Value::array()), nullptr);
}

TEST_F(TKConfigModelTest, ErrorsAndTheCachedConfiguration) {
    // Any errno other than 0 rejects the reply.
    EXPECT_EQ(TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":1})")), nullptr);
    EXPECT_EQ(TKConfigModel::parseDataFromJson(Value::parse(R"({"version":"3"})")), nullptr);  // no errno is -1
    EXPECT_EQ(TKConfigModel::parseDataFromJson(Value()), nullptr);  // nothing cached

    // Because the argument below is not a dictionary, the cached reply under kConfigData is parsed
    // instead.
    plat::UserDefaults::standard().set("kConfigData", Value::parse(R"({"errno":0,"version":"4"})"));
    auto cached = TKConfigModel::parseDataFromJson(Value("not a reply"));
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->version(), Text("4"));
}

TEST_F(TKConfigModelTest, SafeIntervalsNeverZero) {
    TKConfigModel unfilled;  // the shared state's model before any configuration
    EXPECT_EQ(unfilled.poll_interval(), 0);
    EXPECT_EQ(unfilled.coor_interval(), 0);
    // The safe getters replace a non-positive interval (0 or -2) with 3 and 9, but keep a positive
    // value such as 1.
    EXPECT_EQ(unfilled.safePollInterval(), 3);
    EXPECT_EQ(unfilled.safeCoorInterval(), 9);
    auto sent = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":0,"poll_interval":0,"coor_interval":-2})"));
    EXPECT_EQ(sent->poll_interval(), 0);
    EXPECT_EQ(sent->safePollInterval(), 3);
    EXPECT_EQ(sent->safeCoorInterval(), 9);
    sent->setPoll_interval(1);
    EXPECT_EQ(sent->safePollInterval(), 1);
}

TEST_F(TKConfigModelTest, RecallTipsComeInTurn) {
    // An empty recall_tip dictionary still gives four built-in on-time tips. Each call returns the
    // next tip and stores the next position, wrapping from the fourth back to the first, so five
    // calls leave 1 stored.
    auto m = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":0,"recall_tip":{}})"));
    const auto& tips = m->recallTipModel()->realTip();
    ASSERT_EQ(tips.size(), 4u);
    for (int i : {0, 1, 2, 3, 0}) EXPECT_EQ(m->getRealTimeRecallTip(), tips[static_cast<std::size_t>(i)]);
    EXPECT_EQ(plat::UserDefaults::standard().string("ontimeRecallTipIndex"), Text("1"));

    // A stored position past a shorter list starts again at the first text.
    plat::UserDefaults::standard().setString("ontimeRecallTipIndex", "9");
    auto shorter = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":0,"recall_tip":{"ontime":["x","y"]}})"));
    EXPECT_EQ(shorter->getRealTimeRecallTip(), "x");
    EXPECT_EQ(shorter->getRealTimeRecallTip(), "y");
    EXPECT_EQ(shorter->getRealTimeRecallTip(), "x");

    // Without any recall_tip the fixed fallback text is returned.
    auto none = TKConfigModel::parseDataFromJson(Value::parse(R"({"errno":0})"));
    EXPECT_EQ(none->getRealTimeRecallTip(), "手气不好，再试一把~");
}

TEST_F(TKConfigModelTest, ParameterModelFixedLists) {
    // sharedInstance hands back the same object each time, and requestFakeData fills the fixed
    // lists without appending them again on a second call.
    auto p = TKConfigParameterModel::sharedInstance();
    EXPECT_EQ(p, TKConfigParameterModel::sharedInstance());
    EXPECT_TRUE(p->requestFakeData());
    EXPECT_TRUE(p->requestFakeData());  // never doubled
    EXPECT_EQ(pairs(p->finishResonListModel()->list()),
              (std::vector<std::pair<int, std::string>>{{30, "经过和司机协商结束订单"}, {31, "司机爽约"}, {32, "司机迟到"}, {3, "司机电话打不通"}}));
    EXPECT_EQ(pairs(p->complainsListModel()->list()),
              (std::vector<std::pair<int, std::string>>{{0, "司机态度不好"}, {1, "司机绕路"}, {2, "司机多收钱"}, {3, "司机骂人"}}));
    EXPECT_EQ(p->tipListModel()->list(), (std::vector<std::string>{"0", "5", "10"}));
    EXPECT_EQ(p->errorCode(), 0);

    // Parsing a dictionary updates the shared instance and returns it, so its city list now holds
    // the one parsed city.
    EXPECT_EQ(TKConfigParameterModel::parseDataFromJson(Value::array()), nullptr);
    auto parsed = TKConfigParameterModel::parseDataFromJson(Value::parse(R"({"errno":0,"city":[{"c_id":"1"}]})"));
    EXPECT_EQ(parsed, p);
    EXPECT_EQ(p->cityListModel()->list().size(), 1u);
}

TEST_F(TKConfigModelTest, TipListLookups) {
    TKTipListModel tips;
    tips.setList({"0", "5", "10"});
    // getIndexForTip gives -1 for an amount not in the list, and getTipForIndex gives 0 for an
    // index out of range on either side.
    const std::pair<int, int> indexForTip[] = {{0, 0}, {5, 1}, {10, 2}, {7, -1}};
    for (auto [tip, index] : indexForTip) EXPECT_EQ(tips.getIndexForTip(tip), index) << tip;
    const std::pair<int, int> tipForIndex[] = {{0, 0}, {1, 5}, {2, 10}, {3, 0}, {-1, 0}};
    for (auto [index, tip] : tipForIndex) EXPECT_EQ(tips.getTipForIndex(index), tip) << index;
}

TEST_F(TKConfigModelTest, CityListSkipsNonDictionaries) {
    // Only dictionaries become cities; the string and null are skipped.
    auto list = TKCityListModel::parseDataFromJson(Value::parse(R"({"errno":0,"city":[{"c_id":"1"},"x",null,{"c_id":"2"}]})"));
    ASSERT_EQ(list->list().size(), 2u);
    EXPECT_EQ(list->list()[0]->ID(), Text("1"));
    EXPECT_EQ(list->list()[1]->ID(), Text("2"));
    // parseDataFromDic reads the citylist key, not city. The dictionary has no errno, so errorCode
    // stays -1.
    auto byDic = TKCityListModel::parseDataFromDic(Value::parse(R"({"citylist":[{"c_id":"3"}],"city":[{}]})"));
    ASSERT_EQ(byDic->list().size(), 1u);
    EXPECT_EQ(byDic->errorCode(), -1);
    EXPECT_EQ(TKCityListModel::parseDataFromJson(Value("city")), nullptr);
}

}  // namespace
