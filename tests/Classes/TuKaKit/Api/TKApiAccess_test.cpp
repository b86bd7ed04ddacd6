/*
 * Checks TKApiAccess against a local DevServer, covering signed GET and POST requests and the base
 * URLs. SetUp starts the server and points the API and pay bases of the shared settings at it. It
 * also records the device identifier the client should send as imei. Each test builds a request
 * with api_ and sends it through send(), which drives the HTTP client and the main run loop until
 * the reply is delivered. lastRequest() then reports what the server recorded: the verb, the query
 * and form names, and whether it could verify the signature. TearDown clears both bases and stops
 * the server.
 */
#include "Classes/TuKaKit/Api/TKApiAccess.h"

#include <cstdlib>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/TuKaKit/Api/Signature.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/CoreKit/TKIdentifier.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "DevServer.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "support/PlatformTest.h"
#include "platform/foundation/Settings.h"

namespace {

using tuka::dev::DevServer;
using tuka::dev::RecordedRequest;

// The client's own common parameters as the server must receive them.
struct Expected {
    // The values the server must see for os, appversion and channel. imei is filled in SetUp.
    std::string os = "7.1";
    std::string appversion = "2.3.1";
    std::string channel = "1001";
    std::string imei;
};

class TKApiAccessTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // A fatal assertion in SetUp skips the test body, so no test runs without the server.
        ASSERT_GT(server_.start(0), 0);
        // Every URL api_ builds is taken from these bases, so all requests in this fixture reach
        // the dev server.
        plat::Settings::update([&](plat::Settings& s) {
            s.apiBase = server_.apiBase();
            s.payBase = server_.payBase();
        });
        // A device with no identifier gives an empty imei, and the tests then expect an empty
        // value.
        expected_.imei = TKUniqueGlobalDeviceIdentifier(plat::Device::current()).value_or("");
    }
    void TearDown() override {
        // The bases are emptied before the server stops so that later code falls back to the
        // built-in bases.
        plat::Settings::update([](plat::Settings& s) {
            s.apiBase = "";
            s.payBase = "";
        });
        server_.stop();
        PlatformTest::TearDown();
    }

    // Sends the request and answers its reply body once it has been delivered.
    static std::string send(const plat::HttpRequestPtr& request) {
        // The slot is shared with both blocks. If neither block runs, it stays empty and send()
        // answers "not delivered".
        auto body = std::make_shared<std::optional<std::string>>();
        request->setCompletionBlock([body](const plat::HttpRequestPtr& r) { *body = r->responseString(); });
        request->setFailedBlock([body](const plat::HttpRequestPtr&) { *body = "failed"; });
        request->startAsynchronous();
        // The HTTP client must finish before the main run loop is drained, so that blocks queued
        // there have run before body is read.
        plat::HttpClient::shared().waitUntilIdle();
        plat::RunLoop::main().runUntilIdle();
        return body->value_or("not delivered");
    }

    // An empty record list adds a non-fatal failure and returns a default RecordedRequest, so the
    // caller's later checks fail instead of crashing.
    RecordedRequest lastRequest() {
        auto all = server_.requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? RecordedRequest{} : all.back();
    }

    // Only the keys are kept, in a set, so name lists compare regardless of order.
    static std::set<std::string> namesOf(const std::map<std::string, std::string>& map) {
        std::set<std::string> names;
        for (const auto& entry : map) names.insert(entry.first);
        return names;
    }

    DevServer server_;
    Expected expected_;
    TKApiAccess api_;
};

// The operation's own "os" is overwritten. The query holds the two given names plus os,
// appversion, channel, datatype, imei and sig, for eight in all.
TEST_F(TKApiAccessTest, ConfigGetCarriesEverythingInItsSignedQuery) {
    plat::Value params = plat::Value::object();
    params["apptype"] = "101";
    params["configversion"] = "0";
    params["os"] = "operation's own";  // a common parameter replaces it

    plat::HttpRequestPtr request = api_.postDataWithGet(params, "p_getconfig", true);
    EXPECT_EQ(request->method(), "GET");
    EXPECT_TRUE(request->shouldContinueWhenAppEntersBackground());
    EXPECT_DOUBLE_EQ(request->timeout(), 30.0);
    EXPECT_TRUE(request->url().starts_with(server_.apiBase() + "/p_getconfig?"));

    // If the body is not JSON, the parser gets nullptr and isValid() reports the failure.
    auto reply = TKRequestModel::parseDataFromJson(plat::parseJson(send(request)).value_or(nullptr));
    EXPECT_TRUE(reply->isValid()) << reply->description();

    RecordedRequest got = lastRequest();
    EXPECT_EQ(got.verb, tuka::dev::Verb::Get);
    // True only when the server recomputed the signature over the received parameters and it
    // matched sig.
    EXPECT_TRUE(got.signatureValid);
    EXPECT_EQ(namesOf(got.query), (std::set<std::string>{"apptype", "configversion", "os", "appversion",
                                                         "channel", "datatype", "imei", "sig"}));
    EXPECT_EQ(got.query["os"], expected_.os);
    EXPECT_EQ(got.query["appversion"], expected_.appversion);
    EXPECT_EQ(got.query["channel"], expected_.channel);
    EXPECT_EQ(got.query["datatype"], "101");
    EXPECT_EQ(got.query["imei"], expected_.imei);
    EXPECT_EQ(got.query["configversion"], "0");
}

TEST_F(TKApiAccessTest, GetValuesAreEscapedSoTypedTextCannotAddParameters) {
    // The text holds a space, &, =, +, /, ? and %, each of which would change the query if left
    // unescaped.
    const std::string typed = "北京 站&sig=0&x=1+2/?%";
    plat::Value params = plat::Value::object();
    params["phone"] = typed;

    const std::string url = api_.urlWithParameters(params, "p_getsmscode");
    EXPECT_EQ(url.find(' '), std::string::npos);
    EXPECT_NE(url.find("phone=%E5%8C%97%E4%BA%AC%20%E7%AB%99%26sig%3D0%26x%3D1%2B2%2F%3F%25"), std::string::npos)
        << url;

    send(plat::HttpRequest::create(url));
    RecordedRequest got = lastRequest();
    EXPECT_TRUE(got.signatureValid);
    EXPECT_EQ(got.query["phone"], typed);
    // No "x" key shows that "&x=1+2" stayed inside the phone value.
    EXPECT_EQ(got.query.count("x"), 0u);
}

// A number given as a number travels in its plain shortest form, in a GET's URL and a POST's
// form alike, and the server checks the signature over the same text.
TEST_F(TKApiAccessTest, NumbersTravelPlainAndSigned) {
    // Each value must travel in its shortest plain form. For example, 1e7 must appear as
    // "10000000" and 0.1 as "0.1", never in exponent or padded form.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{0, "0"},       {0.1, "0.1"},   {3, "3"},     {10, "10"},         {12.5, "12.5"},
                 {20, "20"},     {100, "100"},   {1e7, "10000000"}, {39.9, "39.9"}, {116.4, "116.4"},
                 {2350, "2350"}, {19.99, "19.99"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        plat::Value params = plat::Value::object();
        params["fee"] = c.value;
        const std::string url = api_.urlWithParameters(params, "p_getconfig");
        // The trailing "&" also requires more parameters after fee in the URL.
        EXPECT_NE(url.find(std::string("fee=") + c.text + "&"), std::string::npos) << url;
        send(plat::HttpRequest::create(url));
        RecordedRequest got = lastRequest();
        EXPECT_TRUE(got.signatureValid);
        EXPECT_EQ(got.query["fee"], c.text);

        // The same value is then sent as a POST form, which must be signed over identical text.
        plat::Value form = plat::Value::object();
        form["fee"] = c.value;
        send(api_.postDataWithPost(form, "p_getconfig"));
        got = lastRequest();
        EXPECT_TRUE(got.signatureValid);
        EXPECT_EQ(got.form["fee"], c.text);
    }
}

// With no operation parameters, the query still holds the five common names plus sig.
TEST_F(TKApiAccessTest, EmptyGetStillCarriesTheCommonParameters) {
    send(api_.postDataWithGet(plat::Value::object(), "p_getconfig", false));
    RecordedRequest got = lastRequest();
    EXPECT_TRUE(got.signatureValid);
    EXPECT_EQ(namesOf(got.query),
              (std::set<std::string>{"os", "appversion", "channel", "datatype", "imei", "sig"}));
}

TEST_F(TKApiAccessTest, LoginPostHasTheCommonPartsInItsQueryAndTheTokenInItsForm) {
    // Seeds the server with a sent code for this phone, so the login is expected to answer errno
    // 0.
    server_.withWorld([](tuka::dev::World& world) { world.sentCodes["13800138000"] = "1234"; });
    // The token held in the shared setting, which the request must use in place of the one given.
    TKGlobalSetting::sharedInstance()->savePassengerToken(std::string("held-token-1234567"));

    plat::Value params = plat::Value::object();
    params["phone"] = "13800138000";
    params["code"] = "1234";
    params["platform"] = "2";
    params["token"] = "operation's own";
    plat::HttpRequestPtr request = api_.postDataWithPost(params, "p_login");

    // postDataWithPost writes back into params, so the caller's map now holds the stored token.
    EXPECT_EQ(params["token"], "held-token-1234567");  // the shared state's token wins
    EXPECT_EQ(request->method(), "POST");
    EXPECT_TRUE(request->shouldContinueWhenAppEntersBackground());
    // The dots in the base are escaped for the regex. The URL must carry exactly sig (40 lowercase
    // hex digits), os, appversion, imei and channel, in that order.
    const std::regex layout(std::regex_replace(server_.apiBase(), std::regex(R"([.])"), R"(\.)") +
                            "/p_login\\?sig=[0-9a-f]{40}&os=7\\.1&appversion=2\\.3\\.1&imei=" + expected_.imei +
                            "&channel=1001");
    EXPECT_TRUE(std::regex_match(request->url(), layout)) << request->url();

    const std::string body = send(request);
    RecordedRequest got = lastRequest();
    EXPECT_TRUE(got.signatureValid);
    EXPECT_EQ(got.verb, tuka::dev::Verb::Post);
    EXPECT_EQ(namesOf(got.query), (std::set<std::string>{"sig", "os", "appversion", "imei", "channel"}));
    EXPECT_EQ(namesOf(got.form), (std::set<std::string>{"phone", "code", "platform", "token"}));
    EXPECT_EQ(got.form["token"], "held-token-1234567");
    // "datatype" is signed but sent nowhere.
    EXPECT_FALSE(got.param("datatype").has_value());
    EXPECT_EQ(plat::parseJson(body).value_or(nullptr).value("errno", -1), 0) << body;
}

TEST_F(TKApiAccessTest, PostWithoutTokenOrChannelStaysVerifiable) {
    auto setting = TKGlobalSetting::sharedInstance();
    // The token is cleared in both the shared setting and the "token" user default, and the
    // channel is cleared too. With nothing left to send, the query omits channel and the form
    // omits token.
    setting->savePassengerToken(std::nullopt);
    plat::UserDefaults::standard().remove("token");
    setting->setChannel(std::nullopt);

    plat::Value params = plat::Value::object();
    params["phone"] = "13800138000";
    // This overload takes an empty base, and the request still reaches the dev server's API base.
    plat::HttpRequestPtr request = api_.postDataWithPost(params, std::string(), "p_getsmscode");
    EXPECT_EQ(request->url().find("channel"), std::string::npos);
    EXPECT_FALSE(params.contains("token"));

    send(request);
    RecordedRequest got = lastRequest();
    EXPECT_TRUE(got.signatureValid);
    EXPECT_EQ(namesOf(got.form), (std::set<std::string>{"phone"}));
    EXPECT_EQ(namesOf(got.query), (std::set<std::string>{"sig", "os", "appversion", "imei"}));
}

TEST_F(TKApiAccessTest, PostGoesToTheGivenBase) {
    plat::Value params = plat::Value::object();
    // An explicit base: the path is appended to the pay base, and the server records the request
    // under Base::Pay.
    plat::HttpRequestPtr request = api_.postDataWithPost(params, server_.payBase(), "wxPay/getpayresult");
    EXPECT_TRUE(request->url().starts_with(server_.payBase() + "/wxPay/getpayresult?sig=")) << request->url();
    send(request);
    EXPECT_TRUE(lastRequest().signatureValid);
    EXPECT_EQ(lastRequest().base, tuka::dev::Base::Pay);
}

TEST_F(TKApiAccessTest, DriverPhotoLinkIsASignedGet) {
    // The id contains a space. It must arrive as "D 42" under driverId, and the signature must
    // verify.
    const std::string url = api_.getDriverPhotoURL(std::string("D 42"));
    EXPECT_TRUE(url.starts_with(server_.apiBase() + "/p_getdriverphoto?")) << url;
    send(plat::HttpRequest::create(url));
    RecordedRequest got = lastRequest();
    EXPECT_EQ(got.method, "p_getdriverphoto");
    EXPECT_TRUE(got.signatureValid);
    EXPECT_EQ(got.query["driverId"], "D 42");
}

TEST(TKApiAccessBaseTest, BuiltInBasesArePlainHttpEndingInApiV2) {
    // Empty settings: the built-in bases stay.
    plat::Settings::update([](plat::Settings& s) { s.apiBase = s.payBase = ""; });
    for (const std::string& base : {TKApiAccess::rootURL(), TKApiSettings::payBase()}) {
        EXPECT_TRUE(base.starts_with("http://")) << base;
        EXPECT_TRUE(base.ends_with("/api/v2")) << base;
    }
    EXPECT_NE(TKApiAccess::rootURL(), TKApiSettings::payBase());
}

TEST(TKApiAccessListTest, SetListJoinsWithColons) {
    plat::Value params = plat::Value::object();
    // Three entries joined with ':' into one string value under the given key.
    TKApiAccess::setList({"138", "139", "150"}, params, "phones");
    EXPECT_EQ(params["phones"], "138:139:150");
}

}  // namespace
