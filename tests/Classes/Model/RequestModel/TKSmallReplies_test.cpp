// Login, SMS login, activity, sharing, update, outside location and guide-tip replies.
#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKActivityInfoModel.h"
#include "Classes/Model/RequestModel/TKAppUpdateModel.h"
#include "Classes/Model/RequestModel/TKGetNewCodeModel.h"
#include "Classes/Model/RequestModel/TKGuideTipsModel.h"
#include "Classes/Model/RequestModel/TKLotteryShareModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKSnsContentModel.h"
#include "Classes/Model/RequestModel/TKTecentLocationListModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "support/PlatformTest.h"

namespace {

using plat::Value;
using Text = std::optional<std::string>;

class TKSmallRepliesTest : public tuka::test::PlatformTest {};

TEST_F(TKSmallRepliesTest, NotADictionaryGivesNothing) {
    // The four non-object kinds are null, array, string and number, and each of the eight parsers
    // must return null for every one of them.
    for (const Value& v : {Value(), Value::array(), Value("x"), Value(0)}) {
        EXPECT_EQ(TKPassengerUserModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKGetNewCodeModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKActivityInfoModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKLotteryShareModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKSnsContentModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKAppUpdateModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKTecentLocationListModel::parseDataFromJson(v), nullptr);
        EXPECT_EQ(TKGuideTipsModel::parseDataFromJson(v), nullptr);
    }
}

TEST_F(TKSmallRepliesTest, UpdateOfferDefaults) {
    // These three replies lack update_url, give an empty one, or give null or wrong-typed text
    // fields. In every case they fall back to the built-in title, button texts and
    // TKGlobal::getAppUpdateUrl(), so an empty URL counts as missing.
    for (const char* json : {R"({"errno":0,"version":"2.8"})", R"({"errno":0,"version":"2.8","update_url":""})",
                             R"({"errno":0,"version":"2.8","update_url":null,"update_title":[],"ignore_btn":{}})"}) {
        SCOPED_TRACE(json);
        auto m = TKAppUpdateModel::parseDataFromJson(Value::parse(json));
        EXPECT_EQ(m->version(), Text("2.8"));
        EXPECT_EQ(m->updateTitle(), Text("有版本更新"));
        EXPECT_EQ(m->ignoreBtnText(), Text("下次再说"));
        EXPECT_EQ(m->updateBtnText(), Text("马上更新"));
        EXPECT_EQ(m->updateUrl(), Text(TKGlobal::getAppUpdateUrl()));
        EXPECT_EQ(m->updateMsg(), std::nullopt);
        EXPECT_EQ(m->isForce(), 0);
    }
    // is_force as the string "1" reads as 1, and a non-empty update_url replaces the default.
    auto sent = TKAppUpdateModel::parseDataFromJson(Value::parse(R"({"errno":0,"is_force":"1","update_url":"u"})"));
    EXPECT_EQ(sent->isForce(), 1);
    EXPECT_EQ(sent->updateUrl(), Text("u"));
}

TEST_F(TKSmallRepliesTest, ActivityAndShareTitles) {
    // code "2" becomes 2 and a numeric pic_url 7 becomes "7". A missing title falls back to this
    // model's default activity title, and a missing list is empty.
    auto banner = TKActivityInfoModel::parseDataFromJson(Value::parse(R"({"errno":0,"code":"2","pic_url":7})"));
    EXPECT_EQ(banner->activity_title(), Text("途卡活动"));
    EXPECT_EQ(banner->code(), 2);
    EXPECT_EQ(banner->pic_url(), Text("7"));
    EXPECT_TRUE(banner->list().empty());

    // A null icon_type reads as 0, and the absent texts take this model's own defaults, which
    // differ from the activity model's title.
    auto sns = TKSnsContentModel::parseDataFromJson(Value::parse(R"({"errno":0,"icon_type":null})"));
    EXPECT_EQ(sns->icon_name(), Text("告诉朋友"));
    EXPECT_EQ(sns->activity_title(), Text("途迦活动"));
    EXPECT_EQ(sns->icon_type(), 0);
    EXPECT_EQ(sns->detail(), std::nullopt);
    // A model that is default-constructed and never parsed has no icon_name, so the defaults come
    // from parsing, not from construction.
    TKSnsContentModel unfilled;
    EXPECT_EQ(unfilled.icon_name(), std::nullopt);

    // A numeric activityid becomes "12" and a null url stays empty. Parsing alone leaves
    // weixin_img null.
    auto lottery = TKLotteryShareModel::parseDataFromJson(Value::parse(R"({"errno":0,"title":"t","activityid":12,"url":null})"));
    EXPECT_EQ(lottery->title(), Text("t"));
    EXPECT_EQ(lottery->activityid(), Text("12"));
    EXPECT_EQ(lottery->url(), std::nullopt);
    EXPECT_EQ(lottery->weixin_img(), nullptr);

    // A numeric phone_number becomes "1069", and an empty code is kept as "".
    auto code = TKGetNewCodeModel::parseDataFromJson(Value::parse(R"({"errno":0,"content":"c","phone_number":1069,"code":""})"));
    EXPECT_EQ(code->content(), Text("c"));
    EXPECT_EQ(code->phone_number(), Text("1069"));
    EXPECT_EQ(code->code(), Text(""));
}

TEST_F(TKSmallRepliesTest, LoginReplyKeepsTheTokenOn101) {
    auto setting = TKGlobalSetting::sharedInstance();
    setting->savePassengerToken("held");
    // Here errno 101 is reported but the held token survives, unlike the order-status reply, which
    // clears it.
    auto m = TKPassengerUserModel::parseDataFromJson(Value::parse(R"({"errno":101})"));
    EXPECT_EQ(m->errorCode(), 101);
    EXPECT_EQ(m->token(), std::nullopt);
    EXPECT_EQ(setting->getPassengerToken(), Text("held"));

    auto ok = TKPassengerUserModel::parseDataFromJson(Value::parse(R"({"errno":0,"token":"abcdef123456"})"));
    EXPECT_EQ(ok->token(), Text("abcdef123456"));
    EXPECT_EQ(ok->description().find("abcdef123456"), std::string::npos);  // never in clear in a trace
}

TEST_F(TKSmallRepliesTest, OutsideLocationReply) {
    struct Case {
        const char* json;
        Text name, city;
    };
    // An empty poilist, a non-object first entry, or a null name gives the default name. A
    // subnation object without city gives "", while an absent subnation gives nullopt.
    const Case cases[] = {
        {R"({"details":{"poilist":[]}})", "未知", std::nullopt},
        {R"({"details":{"poilist":[{"name":"x"}],"subnation":{}}})", "x", ""},
        {R"({"details":{"poilist":[{"name":null}],"subnation":{"city":"北京"}}})", "未知", "北京"},
        {R"({"details":{"poilist":["x"]}})", "未知", std::nullopt},
        {R"({"details":"x"})", "未知", std::nullopt},
        {R"({})", "未知", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto m = TKTecentLocationListModel::parseDataFromJson(Value::parse(c.json));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->errorCode(), 0);  // no envelope
        EXPECT_EQ(m->name(), c.name);
        EXPECT_EQ(m->city(), c.city);
    }
    // The description is the literal "tecent=" followed by name and city, with an empty city
    // printed as nothing.
    EXPECT_EQ(TKTecentLocationListModel::parseDataFromJson(Value::parse(R"({"details":{"poilist":[{"name":"x"}],"subnation":{}}})"))
                  ->description(),
              "tecent=name=x,city=");
}

TEST_F(TKSmallRepliesTest, GuideTips) {
    // tips is accepted only as an array, which is kept as it is. An object yields nullopt.
    EXPECT_EQ(TKGuideTipsModel::parseDataFromJson(Value::parse(R"({"errno":0,"tips":{"a":1}})"))->tips(), std::nullopt);
    EXPECT_EQ(TKGuideTipsModel::parseDataFromJson(Value::parse(R"({"errno":0,"tips":["a",1]})"))->tips(),
              Value::parse(R"(["a",1])"));
}

}  // namespace
