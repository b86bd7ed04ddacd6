/*
 * Exercises the development server from outside: the request signature (a SHA-1 digest over the
 * sorted names and values between two copies of the salt, with names starting "__x_" left out),
 * routing by base path and verb, the bounded request log, scripted replies and delays, the SMS
 * login flow, invitation number checks, and the devserver program's messages and exit statuses.
 * Most tests use the DevServerTest fixture with its server_ and client_. Steps inside one test
 * share that server's world and log, so their order matters. A few tests start their own servers
 * or fork the devserver binary found beside the test executable.
 */
#include "DevServer.h"
#include "SignedClient.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

namespace tuka::dev {
namespace {

using Params = std::map<std::string, std::string>;
using nlohmann::json;

// Computed apart from the code under test:
//   printf '%s' "${SALT}addr北京 站&=+code1234datatype101os7.1phone13800138000${SALT}" | sha1sum
constexpr const char* kFixedSignature = "14eaaa958aae406de0948eb577b0aa765cfa25c4";
//   printf '%s' 'abcdefghijklmnopqrstuvwxyabcdefghijklmnopqrstuvwxy' | sha1sum
constexpr const char* kEmptySetSignature = "9247561cbcabe55b7d36e955790ad63db9607afe";

// The parameter set behind kFixedSignature. addr holds a space, '&', '=' and '+' because values
// enter the digest unescaped, and the __x_voice pair must not count at all.
Params fixedParams() {
    return {{"phone", "13800138000"}, {"os", "7.1"},    {"code", "1234"},
            {"datatype", "101"},      {"addr", "北京 站&=+"}, {"__x_voice", "not signed"}};
}

// Pins the digest to values computed outside the code under test. With no parameters, only the
// salt written twice is hashed.
TEST(SigningTest, MatchesDigestComputedApart) {
    // Both salts compared against the default below are also 25 characters, so only their content
    // differs.
    EXPECT_EQ(kDefaultSignSalt.size(), 25u);
    EXPECT_EQ(signature(fixedParams(), kDefaultSignSalt), kFixedSignature);
    EXPECT_EQ(signature({}, "abcdefghijklmnopqrstuvwxy"), kEmptySetSignature);
}

// Every signed name and value counts: a changed value, an added empty value or another salt
// changes the digest, while an added "__x_" file part leaves it equal.
TEST(SigningTest, CoversEveryNameAndValueButFileParts) {
    const std::string base = signature(fixedParams(), kDefaultSignSalt);

    Params extraFile = fixedParams();
    extraFile["__x_log"] = "zip bytes";
    EXPECT_EQ(signature(extraFile, kDefaultSignSalt), base);

    Params otherValue = fixedParams();
    otherValue["code"] = "1235";
    EXPECT_NE(signature(otherValue, kDefaultSignSalt), base);

    Params emptyValue = fixedParams();
    emptyValue["tip"] = "";  // signed as its name alone
    EXPECT_NE(signature(emptyValue, kDefaultSignSalt), base);

    EXPECT_NE(signature(fixedParams(), "TukaSign-7Qm2xR9pLw4vB8nY"), base);
}

// signSalt reads the variable on each call, and an empty value falls back to the default like an
// unset one. The variable is unset at the end because the environment is shared by the whole test
// process.
TEST(SigningTest, SaltSettingComesFromEnvironment) {
    unsetenv(kSignSaltVariable);
    EXPECT_EQ(signSalt(), kDefaultSignSalt);
    setenv(kSignSaltVariable, "", 1);
    EXPECT_EQ(signSalt(), kDefaultSignSalt);
    setenv(kSignSaltVariable, "another-salt-of-25-chars!", 1);
    EXPECT_EQ(signSalt(), "another-salt-of-25-chars!");
    unsetenv(kSignSaltVariable);
}

// ---------------------------------------------------------------------------------------------

TEST_F(DevServerTest, SignedGetIsAnsweredAndLogged) {
    // Only two parameters are passed; the log below shows that the helper also adds datatype 101
    // and a signature the server accepts.
    auto res = get("p_getconfig", {{"apptype", "101"}, {"configversion", "0"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    json reply = body(res);
    EXPECT_EQ(reply["errno"], 0);
    EXPECT_EQ(reply["errmsg"], "");
    EXPECT_EQ(reply["poll_interval"], 3);

    // Exactly one entry is expected, the call above.
    auto log = server_.requests("p_getconfig");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].signatureValid);
    EXPECT_EQ(log[0].verb, Verb::Get);
    EXPECT_EQ(log[0].base, Base::Api);
    EXPECT_EQ(log[0].param("configversion"), "0");
    EXPECT_EQ(log[0].param("datatype"), "101");
}

TEST_F(DevServerTest, ParameterOrderInQueryDoesNotMatter) {
    Params params = kCommon;
    params["datatype"] = "101";
    params["phone"] = "13800138000";
    // The digest is taken over the sorted map. The query below sends the same pairs in reverse
    // order with sig first, so success shows that the server sorts before hashing.
    const std::string sig = signature(params, server_.salt());
    // Same set, names in descending order, "sig" first.
    std::string query = "sig=" + sig;
    for (auto it = params.rbegin(); it != params.rend(); ++it)
        query += "&" + it->first + "=" + escape(it->second);
    auto res = client_->Get("/api/v2/p_getsmscode?" + query);
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], 0);
}

TEST_F(DevServerTest, ValuesAreDecodedBeforeTheCheck) {
    // Mixes characters that have a meaning in a query (&, =, +, %, /, ?, space) with non-ASCII
    // text. The server must decode them before hashing, since the digest covers raw values.
    const std::string awkward = "a&b=c+d e%/?北京";
    auto res = get("p_getsmscode", {{"phone", awkward}});
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], 0);
    // The log keeps the decoded value, byte for byte.
    EXPECT_EQ(server_.requests("p_getsmscode").at(0).param("phone"), awkward);
}

TEST_F(DevServerTest, BadSignatureGetsAnErrnoReply) {
    Params good = kCommon;
    good["datatype"] = "101";
    good["phone"] = "13800138000";
    const std::string sig = signature(good, server_.salt());
    struct Case {
        const char* what;
        std::string query;
    };
    // Every case sends the good pairs and varies only the signature, or adds one unsigned pair.
    // The upper-case case shows that hex is compared exactly. The "other salt" case can only fail
    // because the fixture's server uses a salt other than the default.
    const Case cases[] = {
        {"missing sig", queryOf(good)},
        {"wrong sig", queryOf(good) + "&sig=" + std::string(40, '0')},
        {"upper-case sig", queryOf(good) + "&sig=" + [&] {
             std::string s = sig;
             for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return s;
         }()},
        {"other salt", queryOf(good) + "&sig=" + signature(good, kDefaultSignSalt)},
        {"value changed after signing", queryOf(good) + "&sig=" + sig + "&extra=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = client_->Get("/api/v2/p_getsmscode?" + c.query);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        json reply = body(res);
        EXPECT_EQ(reply["errno"], err::kBadSignature);
        EXPECT_FALSE(reply["errmsg"].get<std::string>().empty());
        // A refused request is still logged, as the latest entry, and marked invalid.
        EXPECT_FALSE(server_.requests().back().signatureValid);
    }
    // A refused request changed nothing.
    server_.withWorld([](World& world) { EXPECT_TRUE(world.sentCodes.empty()); });
}

TEST_F(DevServerTest, BrokenEscapeIsRefused) {
    // "%zz" cannot be decoded, so the request is refused as malformed (kBadRequest) rather than
    // for its signature.
    auto res = client_->Get("/api/v2/p_getsmscode?phone=%zz&sig=0");
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], err::kBadRequest);
}

// post sends sig in the query and the fields in the form. The test shows that datatype is in the
// signed set while neither part carries it, so the server adds it for the check itself.
TEST_F(DevServerTest, PostSignatureCoversDatatypeThatIsNotSent) {
    // A code must be sent before a login can use it.
    ASSERT_EQ(body(get("p_getsmscode", {{"phone", "13800138000"}}))["errno"], 0);
    auto res = post("p_login", {{"phone", "13800138000"}, {"code", "1234"}, {"platform", "2"}});
    ASSERT_TRUE(res);
    json reply = body(res);
    ASSERT_EQ(reply["errno"], 0);
    const std::string token = reply["token"];
    // Tokens come back 32 characters long.
    EXPECT_EQ(token.size(), 32u);

    auto log = server_.requests("p_login");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].verb, Verb::Post);
    EXPECT_EQ(log[0].form.count("phone"), 1u);
    EXPECT_EQ(log[0].query.count("sig"), 1u);
    EXPECT_EQ(log[0].query.count("datatype") + log[0].form.count("datatype"), 0u);
    // The world maps each token to the phone that logged in with it.
    server_.withWorld([&](World& world) { EXPECT_EQ(world.tokens[token], "13800138000"); });

    // The code was used up; and a POST signed without "datatype" is refused.
    ASSERT_EQ(body(get("p_getsmscode", {{"phone", "13800138000"}}))["errno"], 0);
    // Signed over kCommon and the form fields only. The server's own datatype then makes the
    // digests differ, which gives kBadSignature below.
    Params withoutDatatype = {{"phone", "13800138000"}, {"code", "1234"}};
    withoutDatatype.insert(kCommon.begin(), kCommon.end());
    Params query = kCommon;
    query["sig"] = signature(withoutDatatype, server_.salt());
    res = client_->Post("/api/v2/p_login?" + queryOf(query),
                        httplib::Params{{"phone", "13800138000"}, {"code", "1234"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], err::kBadSignature);
}

TEST_F(DevServerTest, LoginWithWrongCodeIsRefused) {
    ASSERT_EQ(body(get("p_getsmscode", {{"phone", "13800138000"}}))["errno"], 0);
    // No code 9999 was sent, so the login fails and the reply has no token field.
    auto res = post("p_login", {{"phone", "13800138000"}, {"code", "9999"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], err::kWrongSmsCode);
    EXPECT_TRUE(body(res).count("token") == 0);
}

// A code logs in only the phone it belongs to: the one it was sent to, or the one the login
// SMS came from. Steps run in order on one server.
TEST_F(DevServerTest, LoginCodesBelongToOnePhone) {
    const std::string a = "13800138000", b = "17900000001";
    // The world's fixed SMS-up prefix followed by 5678, the code this run expects p_getnewcode to
    // hand out after 1234.
    const std::string smsUp = std::string(World::kSmsUpText) + "5678";
    // /sms takes an unsigned form with from, to and body.
    auto sms = [this](const std::string& from, const std::string& to, const std::string& text) {
        return client_->Post("/sms", httplib::Params{{"from", from}, {"to", to}, {"body", text}});
    };
    auto login = [this](const std::string& phone, const std::string& code) {
        return post("p_login", {{"phone", phone}, {"code", code}});
    };
    struct Step {
        const char* what;
        std::function<httplib::Result()> run;
        int code;
    };
    // The steps depend on one another: a successful login uses up its code, and the SMS-up text
    // can be claimed by one sender only. An SMS is refused if it goes to a number other than
    // kSmsUpNumber, carries other text, or comes from an empty or non-numeric sender.
    const Step steps[] = {
        {"code sent to A", [&] { return get("p_getsmscode", {{"phone", a}}); }, 0},
        {"A's code for B", [&] { return login(b, "1234"); }, err::kWrongSmsCode},
        {"A's code for A", [&] { return login(a, "1234"); }, 0},
        {"used up", [&] { return login(a, "1234"); }, err::kWrongSmsCode},
        {"SMS-up text handed out", [&] { return get("p_getnewcode"); }, 0},
        {"SMS-up code before the SMS", [&] { return login(b, "5678"); }, err::kWrongSmsCode},
        {"SMS to another number", [&] { return sms(b, "10086", smsUp); }, err::kBadRequest},
        {"SMS with another text", [&] { return sms(b, World::kSmsUpNumber, "hello"); }, err::kBadRequest},
        {"SMS from no number", [&] { return sms("", World::kSmsUpNumber, smsUp); }, err::kBadRequest},
        {"SMS from a name", [&] { return sms("bob", World::kSmsUpNumber, smsUp); }, err::kBadRequest},
        {"SMS from B", [&] { return sms(b, World::kSmsUpNumber, smsUp); }, 0},
        {"text taken once", [&] { return sms(a, World::kSmsUpNumber, smsUp); }, err::kBadRequest},
        {"B's code for A", [&] { return login(a, "5678"); }, err::kWrongSmsCode},
        {"B's code for B", [&] { return login(b, "5678"); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto res = step.run();
        ASSERT_TRUE(res);
        EXPECT_EQ(body(res)["errno"], step.code);
    }
    const auto handedOut = server_.requests("p_getnewcode");
    ASSERT_EQ(handedOut.size(), 1u);
    // All six SMS posts are logged, the refused ones included.
    EXPECT_EQ(server_.requests("sms").size(), 6u);
    // Once B has claimed the text and logged in, no SMS-up login is left waiting.
    server_.withWorld([](World& world) { EXPECT_TRUE(world.smsUpWaiting.empty()); });
}

// Invitations take mobile numbers as the client sends them, digits only, with or without the
// country code; one number that is no mobile number refuses the list and names its contact.
TEST_F(DevServerTest, InvitationsTakeMobileNumbersWithTheCountryCode) {
    std::string token;
    // issueToken gives a logged-in token without going through the SMS steps.
    server_.withWorld([&](World& world) { token = world.issueToken("13800138000"); });
    // phonestr and namestr are colon-separated and paired by position, and errmsg names the
    // contact whose number fails. Accepted: 11 digits starting 13 or 19, with or without 86 or
    // 0086 in front. Refused: 01062345678, 86 followed by 12900001111, 86 followed by only 10
    // digits, and 12345.
    struct Case {
        const char* phones;
        const char* names;
        int code;
        const char* errmsg;
    } cases[] = {
        {"13900001111", "张三", 0, ""},
        {"8613900001111:008613900002222:19900003333", "张三:李四:王五", 0, ""},
        {"13900001111:01062345678", "张三:前台", err::kBadRequest, "手机号码错误：前台"},
        {"8612900001111", "李四", err::kBadRequest, "手机号码错误：李四"},
        {"861390000111", "李四", err::kBadRequest, "手机号码错误：李四"},
        {"12345", "赵六", err::kBadRequest, "手机号码错误：赵六"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phones);
        auto res = post("p_smsrecommend", {{"token", token}, {"phonestr", c.phones}, {"namestr", c.names}});
        ASSERT_TRUE(res);
        EXPECT_EQ(body(res)["errno"], c.code);
        if (c.code) {
            EXPECT_EQ(body(res)["errmsg"], c.errmsg);
        }
    }
    // p_recommend takes a single number, and the 86 prefix is accepted there too.
    auto one = post("p_recommend", {{"token", token}, {"phone", "8613900001111"}});
    ASSERT_TRUE(one);
    EXPECT_EQ(body(one)["errno"], 0);
}

TEST_F(DevServerTest, MultipartFormFieldsAreSignedAndFilesAreNot) {
    // As the crash-log upload sends it: a form field and a file part both named "log".
    server_.setReply("uploadlog", {{"errno", 0}, {"errmsg", ""}});
    // Eight bytes with a NUL inside, so the content must be kept by length and not as a C string.
    const std::string bytes("#!AMR\n\0\1", 8);
    // The form field and the file part share the name "log". The signature check passes with the
    // file included, and the log keeps the two apart.
    auto res = post("uploadlog", {{"tel", "138"}, {"phone", "138"}, {"log", "138"}},
                    {{"log", bytes, "file", "application/octet-stream"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], 0);
    auto log = server_.requests("uploadlog");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].signatureValid);
    EXPECT_EQ(log[0].form.at("log"), "138");
    ASSERT_EQ(log[0].files.size(), 1u);
    EXPECT_TRUE(log[0].hasFile("log"));
    EXPECT_EQ(log[0].files[0].filename, "file");
    EXPECT_EQ(log[0].files[0].contentType, "application/octet-stream");
    EXPECT_EQ(log[0].files[0].content, bytes);
}

// The log keeps the latest requests only, by count and by the bytes they carry.
TEST_F(DevServerTest, RequestLogIsBounded) {
    // kLogLimit + 3 requests are sent, so the oldest three are dropped: the log starts at n=3 and
    // ends at n=kLogLimit+2.
    for (std::size_t i = 0; i < DevServer::kLogLimit + 3; ++i) ASSERT_TRUE(get("p_getconfig", {{"n", std::to_string(i)}}));
    auto log = server_.requests();
    ASSERT_EQ(log.size(), DevServer::kLogLimit);
    EXPECT_EQ(log.front().param("n"), "3");
    EXPECT_EQ(log.back().param("n"), std::to_string(DevServer::kLogLimit + 2));

    // Cleared so that the byte bound is tested apart from the count bound.
    server_.clearRequests();
    server_.setReply("uploadlog", {{"errno", 0}, {"errmsg", ""}});
    // Each file is a third of kLogBytes. Three such uploads plus their other bytes exceed the
    // bound, so the first is dropped and "2" and "3" remain.
    const std::string big(DevServer::kLogBytes / 3, 'x');
    for (const char* tel : {"1", "2", "3"})
        ASSERT_TRUE(post("uploadlog", {{"tel", tel}}, {{"log", big, "file", "application/octet-stream"}}));
    log = server_.requests("uploadlog");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].form.at("tel"), "2");
    // Kept entries keep their file content whole.
    EXPECT_EQ(log[1].files.at(0).content.size(), big.size());
}

// A form of any size the client sends arrives whole (the HTTP library alone stops URL-encoded
// forms at 8 KiB); a body past the bound is refused.
TEST_F(DevServerTest, LongFormsArriveAndTooLargeBodiesAreRefused) {
    server_.setReply("p_terminateorder", {{"errno", 0}, {"errmsg", ""}});
    // "没" is three bytes in UTF-8, so the loop stops at 4098 bytes (1366 characters).
    // Percent-encoded, that is 12294 bytes, past the 8 KiB cut named above.
    std::string remark;
    while (remark.size() < 4096) remark += "没";
    auto res = post("p_terminateorder", {{"pcomplaint", remark}, {"pcomplainttype", "31"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto log = server_.requests("p_terminateorder");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].signatureValid);
    EXPECT_EQ(log[0].form.at("pcomplaint"), remark);

    // A field of kMaxRequestBytes alone puts the body past the bound. The server answers 413 and
    // does not log it, so the count stays at 1.
    res = post("p_terminateorder", {{"pcomplaint", std::string(DevServer::kMaxRequestBytes, 'x')}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(server_.requests("p_terminateorder").size(), 1u);
}

TEST_F(DevServerTest, RoutesByBaseAndVerb) {
    struct Case {
        const char* what;
        httplib::Result res;
        int status;
        int code;
    };
    // Each request is sent while the array is built, in order. The third argument of get and the
    // fourth of post select the base. A wrong verb gives 405 with kBadRequest, and a name unknown
    // on that base gives 404 with kUnknownMethod. chatapp/paid works only at the root path and
    // unsigned; an unknown prepayid gives 200 with kNoSuchOrder.
    Case cases[] = {
        {"unknown method", get("p_nosuchthing"), 404, err::kUnknownMethod},
        {"API method on payment base", get("p_getconfig", {}, "/pay/api/v2"), 404, err::kUnknownMethod},
        {"GET operation posted", post("p_getconfig", {}), 405, err::kBadRequest},
        {"POST operation fetched", get("p_login", {{"phone", "1"}, {"code", "1"}}), 405, err::kBadRequest},
        {"chat app's notice on the API base", post("chatapp/paid", {{"prepayid", "x"}, {"result", "paid"}}), 404,
         err::kUnknownMethod},
        {"chat app's notice, unsigned", client_->Post("/chatapp/paid", httplib::Params{{"prepayid", "x"}, {"result", "paid"}}),
         200, err::kNoSuchOrder},
        {"notice page posted", post("p_getnotice", {{"notice", "notice1"}}), 405, err::kBadRequest},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.res);
        EXPECT_EQ(c.res->status, c.status);
        EXPECT_EQ(body(c.res)["errno"], c.code);
    }
    // Pages for a browser: unsigned, by their path; nothing else lives under "/web/".
    struct Page {
        const char* path;
        int status;
        const char* type;
    };
    // A numeric activity id is served, with or without banner.png, and so are share.png, rate and
    // the driver image. A ".." path, an id followed by letters and an API name under /web/ get
    // plain-text 404s. Each one is still logged with the Web base.
    for (const Page& p : {Page{"/web/activity/1001", 200, "text/html"}, Page{"/web/activity/1001/banner.png", 200, "image/png"},
                          Page{"/web/share.png", 200, "image/png"}, Page{"/web/rate", 200, "text/html"},
                          Page{"/web/driver/D1001.png", 200, "image/png"}, Page{"/web/activity/../../etc", 404, "text/plain"},
                          Page{"/web/activity/1001x", 404, "text/plain"}, Page{"/web/p_getconfig", 404, "text/plain"}}) {
        SCOPED_TRACE(p.path);
        auto res = client_->Get(p.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, p.status);
        // rfind at position 0 is a prefix test, so a charset suffix on the type still matches.
        EXPECT_EQ(res->get_header_value("Content-Type").rfind(p.type, 0), 0u);
        EXPECT_EQ(server_.requests().back().base, Base::Web);
    }
    // A scripted payment operation answers under the payment base, and the log tells the base.
    server_.setReply("wxPay/getpayresult", {{"errno", 0}, {"errmsg", ""}, {"paid", 1}});
    // Empty file list; the fourth argument picks the payment base.
    auto res = post("wxPay/getpayresult", {{"orderid", "42"}, {"is_payed", "1"}}, {}, "/pay/api/v2");
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["paid"], 1);
    EXPECT_EQ(server_.requests("wxPay/getpayresult").at(0).base, Base::Pay);
}

// A path no route knows (a client pointed at a wrong base) is answered 404 and said in the
// request lines, its control bytes shown as '?'.
TEST(DevServerLines, UnknownPathsAreAnsweredNotFoundAndSaid) {
    DevServer server;
    std::mutex mutex;
    std::vector<std::string> lines;
    // Request lines may arrive on server threads, so the vector is guarded by the mutex.
    server.setRequestLine([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    // start(0) lets the system choose a free port and returns the one bound.
    const int port = server.start(0);
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    auto got = client.Get("/wrong/v2/p_getconfig?apptype=101");
    auto posted = client.Post("/wrong/v2/p_login", httplib::Params{{"phone", "1"}});
    // The escaped control byte must appear as '?' in the request line, as expected below.
    auto control = client.Get("/a%1b%5b2J");
    server.stop();
    for (auto* res : {&got, &posted, &control}) {
        ASSERT_TRUE(*res);
        EXPECT_EQ((*res)->status, 404);
    }
    const std::vector<std::string> expected = {
        "GET /wrong/v2/p_getconfig 404 (no such path)",
        "POST /wrong/v2/p_login 404 (no such path)",
        "GET /a?[2J 404 (no such path)",
    };
    std::lock_guard lock(mutex);
    EXPECT_EQ(lines, expected);
}

TEST_F(DevServerTest, ScriptedAnswers) {
    struct Case {
        const char* what;
        std::function<void()> script;
        int status;
        std::string body;
    };
    // Each script replaces the one before it for the same operation. setErrno's body comes out
    // with keys sorted, so errmsg comes before errno.
    const Case cases[] = {
        {"canned reply, sent as given", [&] { server_.setReply("p_getconfig", {{"errmsg", "x"}}); },
         200, R"({"errmsg":"x"})"},
        {"errno", [&] { server_.setErrno("p_getconfig", 104, "稍后再试"); }, 200,
         R"({"errmsg":"稍后再试","errno":104})"},
        {"not JSON", [&] { server_.setRawBody("p_getconfig", "<html>busy</html>"); }, 200,
         "<html>busy</html>"},
        {"HTTP status", [&] { server_.setStatus("p_getconfig", 502, "bad gateway"); }, 502,
         "bad gateway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.script();
        auto res = get("p_getconfig");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->body, c.body);
    }
    // Cleared, the operation answers for itself again; a bad signature beats any script.
    server_.clearScript("p_getconfig");
    EXPECT_EQ(body(get("p_getconfig"))["poll_interval"], 3);
    server_.setRawBody("p_getconfig", "<html/>");
    // sig=0 fails the check, so kBadSignature is returned instead of the scripted raw body.
    auto res = client_->Get("/api/v2/p_getconfig?sig=0");
    ASSERT_TRUE(res);
    EXPECT_EQ(body(res)["errno"], err::kBadSignature);
}

TEST_F(DevServerTest, DelayOutlastsClientTimeOutAndStopEndsIt) {
    // The delay is in seconds (the 60 s noted at stop).
    server_.setDelay("p_getconfig", 60);
    // A 200 ms read timeout, far below the delay, so the client gives up with a read error.
    client_->set_read_timeout(0, 200 * 1000);
    auto res = get("p_getconfig");
    EXPECT_FALSE(res);
    EXPECT_EQ(res.error(), httplib::Error::Read);
    // Logged on arrival, before the answer; on a loaded machine the server's thread may take it
    // only after the client has given up.
    for (int i = 0; i < 3000 && server_.requests("p_getconfig").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above waits at most 3000 × 10 ms, about 30 s, for the entry to appear.
    EXPECT_EQ(server_.requests("p_getconfig").size(), 1u);

    // Other operations are not held back.
    client_->set_read_timeout(10, 0);
    // While the delayed request is still held, this one is answered right away.
    EXPECT_EQ(body(get("p_getsmscode", {{"phone", "1"}}))["errno"], 0);

    server_.stop();  // must not wait out the 60 s
}

// A server owns its port: a second one on it fails with the reason, in the program too (exit
// status 1), and the port is free again once the first one has stopped.
TEST(DevServerPort, SecondServerOnATakenPortFailsWithTheReason) {
    DevServer first;
    const int port = first.start(0);
    ASSERT_GT(port, 0);
    const std::string reason = "port " + std::to_string(port) + " is already in use";

    DevServer second;
    // On failure start returns -1 and keeps the reason in startError.
    EXPECT_EQ(second.start(port), -1);
    EXPECT_EQ(second.startError(), reason);

    // Finds the devserver binary in the directory of the test executable, through /proc/self/exe.
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "devserver";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Child: stdout and stderr share one pipe so the whole output can be compared. Status 127
        // marks a failed exec.
        dup2(pipeFds[1], STDERR_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        const std::string portText = std::to_string(port);
        execl(program.c_str(), "devserver", "--port", portText.c_str(), "--plain", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end, or read would never reach end of file.
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(output, "devserver: " + reason + "\n");

    first.stop();
    DevServer third;
    // Once the first server has stopped, a new one binds the same port. On failure the reason is
    // printed.
    EXPECT_EQ(third.start(port), port) << third.startError();
}

// Help asked for is the usage on stdout and a success; a wrong argument is the usage on stderr
// and status 2.
TEST(DevServerProgram, HelpAskedForIsAnAnswerAndAWrongArgumentAFault) {
    const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "devserver";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    // Runs the program with one argument, with stdout and stderr on separate pipes. Returns the
    // exit status, or -1 if a pipe, the wait or a normal exit fails.
    const auto run = [&program](const char* arg, std::string& out, std::string& err) {
        int outFds[2], errFds[2];
        if (pipe(outFds) != 0 || pipe(errFds) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(outFds[1], STDOUT_FILENO);
            dup2(errFds[1], STDERR_FILENO);
            execl(program.c_str(), "devserver", arg, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(outFds[1]);
        close(errFds[1]);
        char buffer[256];
        for (ssize_t n; (n = read(outFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
        for (ssize_t n; (n = read(errFds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, std::size_t(n));
        close(outFds[0]);
        close(errFds[0]);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    };
    std::string out, err;
    EXPECT_EQ(run("--help", out, err), 0);
    EXPECT_TRUE(out.starts_with("usage: devserver [--port N] [--scenario FILE | --plain]\n")) << out;
    EXPECT_NE(out.find("docs/features.md"), std::string::npos) << out;
    EXPECT_EQ(err, "");
    // Only out is cleared; err was checked to be empty.
    out.clear();
    // A wrong option gives status 2 and the usage on stderr.
    EXPECT_EQ(run("--bogus", out, err), 2);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(err.starts_with("devserver: unknown option \"--bogus\"\nusage: devserver ")) << err;
}

}  // namespace
}  // namespace tuka::dev
