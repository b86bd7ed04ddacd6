/*
 * Covers three parsers fed with platform JSON values: the city model with its nested tip list, the
 * company model read from a bar-separated string or from JSON, and the recall-tip model with its
 * built-in fallback texts. Input of the wrong top-level kind makes each parser return nullptr.
 */
#include "Classes/Model/NodeModel/TKCityModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKCompanyModel.h"
#include "Classes/Model/NodeModel/TKRecallTipModel.h"

namespace {

using plat::Value;
using Text = std::optional<std::string>;

TEST(TKCityModelTest, ParsesFieldsAndTips) {
    struct Case {
        const char* json;
        std::vector<std::string> tips;
        bool onlyText;
        Text name;
        double lat;
    };
    // In the last case 2.9 gives "2", and 4294967301 is 2^32 + 5, so wrapping to 32 bits leaves
    // "5"; in the second case a lone text tip is not a list and gives no tips.
    const Case cases[] = {
        {R"({"c_id":7,"c_name":"北京","tip":[0,"5",null,10,{}],"call_type":"1","c_lat":"39.9","c_lng":116.4})",
         {"0", "5", "10"}, true, "北京", 39.9},
        {R"({"c_name":null,"tip":"5","call_type":[],"c_lat":{}})", {}, false, std::nullopt, 0},
        {R"({})", {}, false, std::nullopt, 0},
        // Fractions cut toward zero, true is 1, a text by its leading number, integers wrap.
        {R"({"c_name":"上海","tip":[2.9,true,"7元","-3",4294967301]})", {"2", "1", "7", "-3", "5"}, false, "上海", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = TKCityModel::parseDataFromJson(Value::parse(c.json));
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->tipListModel(), nullptr);
        EXPECT_EQ(m->tipListModel()->list(), c.tips);
        // shouldTip is expected to follow whether the parsed tip list has entries, so it is
        // checked against the expected list and needs no column of its own.
        EXPECT_EQ(m->shouldTip(), !c.tips.empty());
        EXPECT_EQ(m->shouldOnlyText(), c.onlyText);
        EXPECT_EQ(m->name(), c.name);
        EXPECT_DOUBLE_EQ(m->c_lat(), c.lat);
    }
    auto m = TKCityModel::parseDataFromJson(Value::parse(R"({"c_id":7,"c_name":"北京","tip_title":"加价","call_msg":"m"})"));
    EXPECT_EQ(m->ID(), Text("7"));
    EXPECT_EQ(m->tipListModel()->tipTitle(), Text("加价"));
    // call_type is absent here, so callType prints as 0, and the fields are joined by commas with
    // no spaces.
    EXPECT_EQ(m->description(), "ID=7,name=北京,callType=0,callMsg=m");
    // A bare JSON text is not an object, so no city model is built.
    EXPECT_EQ(TKCityModel::parseDataFromJson(Value("北京")), nullptr);
}

TEST(TKCompanyModelTest, SortsItemsByValue) {
    // The text is split on '|', and the e-mail, phone and web pieces lose their label and colon;
    // the unlabeled first piece and the address piece are left unassigned.
    auto m = TKCompanyModel::parseDataFromString("途卡|地址:某路1号|网址:www.x.cn|电话:400-1|邮箱:a@x.cn|备注");
    EXPECT_EQ(m->eMail(), Text("a@x.cn"));
    EXPECT_EQ(m->phone(), Text("400-1"));
    EXPECT_EQ(m->webSite(), Text("www.x.cn"));
    EXPECT_EQ(m->name(), std::nullopt);
    EXPECT_EQ(m->addr(), std::nullopt);
    EXPECT_EQ(m->companyText(), Text("途卡\n地址:某路1号\n网址:www.x.cn\n电话:400-1\n邮箱:a@x.cn\n备注"));

    // A numeric phone value comes back as its decimal text.
    auto fromJson = TKCompanyModel::parseDataFromJson(Value::parse(R"({"name":"n","website":"w","phone":400})"));
    EXPECT_EQ(fromJson->webSite(), Text("w"));
    EXPECT_EQ(fromJson->phone(), Text("400"));
    EXPECT_EQ(TKCompanyModel::parseDataFromJson(Value()), nullptr);
}

TEST(TKRecallTipModelTest, OntimeKeepsValidTexts) {
    // With no ontime key the model falls back to four built-in texts and leaves preTip absent.
    auto builtIn = TKRecallTipModel::parseDataFromJson(Value::object());
    ASSERT_EQ(builtIn->realTip().size(), 4u);
    EXPECT_EQ(builtIn->realTip()[0], "手气不好，再试一把~");
    EXPECT_EQ(builtIn->preTip(), std::nullopt);
    // Only non-empty texts are kept, in order: 1, "" and null are dropped, which leaves "a" and
    // "b".
    auto sent = TKRecallTipModel::parseDataFromJson(Value::parse(R"({"ontime":["a",1,"",null,"b"],"pre":"p"})"));
    EXPECT_EQ(sent->realTip(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sent->preTip(), Text("p"));
    EXPECT_EQ(TKRecallTipModel::parseDataFromJson(Value::array()), nullptr);
}

}  // namespace
