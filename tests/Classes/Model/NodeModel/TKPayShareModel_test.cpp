/*
 * Covers the pay-share model together with the share and microblog-share models. All three refuse
 * JSON that is not an object. The pay-share parser fills five texts with fixed defaults when a key
 * is missing, null or of the wrong kind, and leaves the thumbnail, big picture and activity id
 * absent. Its archive uses its own key names, decoding applies no defaults, and a cut-off archive
 * does not decode.
 */
#include "Classes/Model/NodeModel/TKPayShareModel.h"

#include <gtest/gtest.h>

#include "Classes/Model/NodeModel/TKShareModel.h"
#include "Classes/Model/NodeModel/TKWbShareModel.h"
#include "platform/foundation/Archive.h"

namespace {

using plat::Value;
using Text = std::optional<std::string>;

TEST(TKPayShareModelTest, NotADictionaryGivesNothing) {
    for (const Value& v : {Value(), Value::array(), Value("share"), Value(1)}) {
        EXPECT_EQ(TKPayShareModel::parseDataFromJson(v), nullptr) << v.dump();
        EXPECT_EQ(TKShareModel::parseDataFromJson(v), nullptr) << v.dump();
        EXPECT_EQ(TKWbShareModel::parseDataFromJson(v), nullptr) << v.dump();
    }
}

TEST(TKPayShareModelTest, MissingNullOrWrongKindTakesTheDefaults) {
    const Value inputs[] = {
        Value::object(),
        Value::parse(R"({"show_sharebutton":null,"weixin_share_title":null,"weixin_share_content":null,
            "weibo_share_content":null,"share_pic":null,"weixin_share_url":null,"weixin_share_pic":null,
            "activityid":null,"weixin_template":null,"weixin_share_pic_2":null})"),
        Value::parse(R"({"show_sharebutton":[],"weixin_share_title":{},"weixin_share_content":[1],
            "weibo_share_content":{},"share_pic":[],"weixin_share_url":{},"weixin_share_pic":[],
            "activityid":{},"weixin_template":[],"weixin_share_pic_2":{}})"),
    };
    // Missing keys, nulls and wrong kinds must all give the same defaults, so each input is
    // checked against one set of expectations.
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.dump());
        auto m = TKPayShareModel::parseDataFromJson(input);
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->show_sharebutton());
        EXPECT_EQ(m->weixin_share_title(), Text(kTKDefaultWeixinShareTitle));
        EXPECT_EQ(m->weixin_share_content(), Text(kTKDefaultWeixinShareContent));
        EXPECT_EQ(m->weibo_share_content(), Text(TKDefaultWbShareContent()));
        EXPECT_EQ(m->share_pic(), Text("http://share.tukataxi.cn/static/api/img/share_img.jpg"));
        EXPECT_EQ(m->weixin_share_url(), Text("http://share.tukataxi.cn/api/v1/share"));
        EXPECT_EQ(m->weixin_share_pic(), std::nullopt);
        EXPECT_EQ(m->activityid(), std::nullopt);
        EXPECT_EQ(m->weixin_share_type(), 0);
        EXPECT_EQ(m->weixin_share_big_pic(), std::nullopt);
    }
    // The default microblog text is a fixed sentence that ends with the same share link used as
    // the default URL.
    EXPECT_EQ(TKDefaultWbShareContent(),
              "最近一直在用@途卡打车 ，不用在路边日晒雨淋跟人抢车咯，每次很快就叫到车，你也体验一下吧>> "
              "http://share.tukataxi.cn/api/v1/share");
}

TEST(TKPayShareModelTest, ReadsEveryKeyAndConvertsNumbersAndTexts) {
    // "1" turns the button on and weixin_template "1" becomes share type 1; activityid 12 becomes
    // "12"; weixin_share_pic_2 is read into the big picture.
    auto m = TKPayShareModel::parseDataFromJson(Value::parse(R"({"show_sharebutton":"1","weixin_share_title":"t",
        "weixin_share_content":"","weibo_share_content":"w","share_pic":"p","weixin_share_url":"u",
        "weixin_share_pic":"thumb","activityid":12,"weixin_template":"1","weixin_share_pic_2":"big"})"));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->show_sharebutton());
    EXPECT_EQ(m->weixin_share_title(), Text("t"));
    EXPECT_EQ(m->weixin_share_content(), Text(""));  // an empty text is kept, not defaulted
    EXPECT_EQ(m->weibo_share_content(), Text("w"));
    EXPECT_EQ(m->share_pic(), Text("p"));
    EXPECT_EQ(m->weixin_share_url(), Text("u"));
    EXPECT_EQ(m->weixin_share_pic(), Text("thumb"));
    EXPECT_EQ(m->activityid(), Text("12"));
    EXPECT_EQ(m->weixin_share_type(), 1);
    EXPECT_EQ(m->weixin_share_big_pic(), Text("big"));
}

TEST(TKPayShareModelTest, ArchiveRoundTripUsesTheArchiveKeys) {
    auto m = TKPayShareModel::parseDataFromJson(Value::parse(
        R"({"show_sharebutton":1,"weixin_share_pic":"thumb","activityid":"a7","weixin_template":1,"weixin_share_pic_2":"big"})"));
    plat::Coder coder;
    m->encodeWithCoder(coder);
    // The big picture and share type are archived under their accessor names, not under
    // weixin_share_pic_2 or weixin_template.
    EXPECT_EQ(coder.dict()["weixin_share_big_pic"], "big");
    EXPECT_EQ(coder.dict()["weixin_share_type"], 1);
    EXPECT_FALSE(coder.contains("weixin_share_pic_2"));
    EXPECT_FALSE(coder.contains("weixin_template"));

    // Encoding and decoding must use the same class name for the bytes to decode.
    const plat::Data bytes = plat::archive::encode(TKPayShareModel::kArchiveClassName, coder);
    auto decoded = plat::archive::decode(TKPayShareModel::kArchiveClassName, bytes);
    ASSERT_TRUE(decoded);
    auto back = TKPayShareModel::initWithCoder(*decoded);
    EXPECT_TRUE(back->show_sharebutton());
    EXPECT_EQ(back->weixin_share_title(), m->weixin_share_title());
    EXPECT_EQ(back->weixin_share_content(), m->weixin_share_content());
    EXPECT_EQ(back->weibo_share_content(), m->weibo_share_content());
    EXPECT_EQ(back->share_pic(), m->share_pic());
    EXPECT_EQ(back->weixin_share_url(), m->weixin_share_url());
    EXPECT_EQ(back->weixin_share_pic(), Text("thumb"));
    EXPECT_EQ(back->activityid(), Text("a7"));
    EXPECT_EQ(back->weixin_share_type(), 1);
    EXPECT_EQ(back->weixin_share_big_pic(), Text("big"));

    // Absent texts stay absent; nothing is defaulted on decoding.
    auto empty = TKPayShareModel::initWithCoder(plat::Coder());
    EXPECT_EQ(empty->weixin_share_title(), std::nullopt);
    EXPECT_FALSE(empty->show_sharebutton());

    // A cut-off archive reads as nothing.
    for (std::size_t keep : {std::size_t(0), bytes.size() / 2, bytes.size() - 1}) {
        // Keeps 0 bytes, half of them, or all but the last, and none of these decode.
        EXPECT_FALSE(plat::archive::decode(TKPayShareModel::kArchiveClassName,
                                           plat::Data(bytes.begin(), bytes.begin() + static_cast<long>(keep))))
            << keep;
    }
}

TEST(TKShareModelTest, MicroblogTexts) {
    auto none = TKShareModel::parseDataFromJson(Value::object());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->wbShareModel(), nullptr);
    // Only an object under wb yields a microblog model; a text does not.
    EXPECT_EQ(TKShareModel::parseDataFromJson(Value::parse(R"({"wb":"x"})"))->wbShareModel(), nullptr);

    // A microblog object holding only a detail still builds the model, and a null title stays
    // absent.
    auto detailOnly = TKShareModel::parseDataFromJson(Value::parse(R"({"wb":{"detail":"d","title":null}})"));
    ASSERT_NE(detailOnly->wbShareModel(), nullptr);
    EXPECT_EQ(detailOnly->wbShareModel()->detail(), Text("d"));
    EXPECT_EQ(detailOnly->wbShareModel()->title(), std::nullopt);
    EXPECT_EQ(detailOnly->wbShareModel()->pic_url(), std::nullopt);

    detailOnly->addDefaultValue();
    auto wb = detailOnly->wbShareModel();
    EXPECT_EQ(wb->title(), Text("途卡一下，马上出发，快分享给朋友们吧~"));
    // addDefaultValue fills the title and picture link, and also replaces the existing detail "d"
    // with the default microblog text.
    EXPECT_EQ(wb->detail(), Text(TKDefaultWbShareContent()));
    EXPECT_EQ(wb->pic_url(), Text(TKDefaultSharePicUrl()));
}

}  // namespace
