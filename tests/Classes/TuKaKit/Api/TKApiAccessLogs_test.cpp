/*
 * Drives the TKApiAccess requests that carry device data and logs (push-token collection,
 * activation, feedback, trace-log upload and crash-log upload) against the API test server. SetUp
 * puts a phone number, passenger token and position into shared singletons, and the requests read
 * these values. Each test issues calls, settles, then checks the form fields the server recorded
 * and the delegate calls made. Some tests also read the logger's file for the day or the crash log
 * kept in the caches folder.
 */
#include <gtest/gtest.h>

#include "Classes/Model/Base/TKRequestModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ApiServerTest.h"

namespace {

using Names = std::vector<std::string>;

class TKApiAccessLogsTest : public tuka::test::ApiServerTest {
protected:
    // The tests expect these exact values back in the requests, for example token
    // "passenger-token-0001" and lat "39.900000".
    void SetUp() override {
        ApiServerTest::SetUp();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->setPhoneNumber(std::string("13800138000"));
        setting->savePassengerToken(std::string("passenger-token-0001"));
        setPosition(39.9, 116.4);
    }

    static void setPosition(double lat, double lng) {
        TKCoordinate position;
        position.latitude = lat;
        position.longitude = lng;
        // Position is written through the LocationService singleton, which is where the requests
        // read it.
        LocationService::sharedInstance()->setCoor(position);
    }

    static std::string savedLog() {
        auto logger = OVLoger::GetInstance();
        // Flushes first so buffered lines reach today's file. A missing path or an unreadable file
        // yields "".
        logger->flushLogs();
        const auto path = logger->getFileNameByAddingDays(0);
        return path ? plat::file::readText(*path).value_or("") : "";
    }

    static std::string crashLog() { return plat::Sandbox::caches() + "/exp_log"; }

    // at() throws when fewer calls were recorded. The model is read as the base TKRequestModel.
    std::shared_ptr<TKRequestModel> model(std::size_t i) const { return delegate_->calls.at(i).as<TKRequestModel>(); }
};

TEST_F(TKApiAccessLogsTest, DeviceTokenIsSentInFullButSavedMasked) {
    const std::string token = "a1b2c3d4e5f6a7b8c9d0e1f2";
    plat::UserDefaults::standard().setString("tokenStr", token);
    // The first argument does not decide what is sent. The request must carry the stored tokenStr.
    api_->collectDeviceToken(std::string("ignored"), std::string("13900139000"));
    settle();

    const auto request = lastRequest("device_token_collect");
    EXPECT_EQ(request.param("device_token"), token);
    EXPECT_EQ(request.param("apptype"), "101");
    EXPECT_EQ(request.param("phone"), "13900139000");
    EXPECT_EQ(request.param("lat"), "39.900000");
    EXPECT_TRUE(delegate_->calls.empty());

    const std::string log = savedLog();
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    // A 12-character middle piece must also be missing, so the log hides more than the token's
    // first and last characters.
    EXPECT_EQ(log.find("c3d4e5f6a7b8"), std::string::npos) << log;
    EXPECT_NE(log.find("device_token"), std::string::npos) << log;
    EXPECT_NE(log.find("13900139000"), std::string::npos) << log;
    EXPECT_NE(log.find("errorCode=0"), std::string::npos) << log;
}

// Two cases: a 10-character token with latitude 0.1, which sends nothing, and an 11-character
// token with longitude 0.2, which sends everything. Activation must drop or send the position the
// same way as the token collection does.
TEST_F(TKApiAccessLogsTest, PushTokenAndPositionGoOnlyWhenTheyLookValid) {
    struct Case {
        const char* token;
        double lat, lng;
        bool sent;
    };
    for (const Case& c : {Case{"0123456789", 0.1, 116.4, false}, Case{"01234567890", 39.9, 0.2, true}}) {
        SCOPED_TRACE(c.token);
        // Clears the server's recorded requests so lastRequest sees only this case's requests.
        server_.clearRequests();
        plat::UserDefaults::standard().setString("tokenStr", c.token);
        setPosition(c.lat, c.lng);
        api_->collectDeviceToken(std::nullopt, std::nullopt);
        api_->avtiveWithMac(std::string("02:00:00:00:00:00"), std::string("idfa"), std::string("idfv"));
        settle();
        const auto device = lastRequest("device_token_collect");
        const auto activation = lastRequest("p_activate");
        EXPECT_EQ(device.param("device_token").has_value(), c.sent);
        for (const auto& request : {device, activation}) {
            EXPECT_EQ(request.param("lat").has_value(), c.sent) << request.method;
            EXPECT_EQ(request.param("lng").has_value(), c.sent) << request.method;
        }
    }
}

TEST_F(TKApiAccessLogsTest, ActivationReportsItsReply) {
    api_->avtiveWithMac(std::string("02:00:00:00:00:00"), std::string("IDFA-1"), std::string("IDFV-1"));
    settle();
    const auto request = lastRequest("p_activate");
    EXPECT_EQ(request.param("mac"), "02:00:00:00:00:00");
    EXPECT_EQ(request.param("idfa"), "IDFA-1");
    EXPECT_EQ(request.param("idfv"), "IDFV-1");
    EXPECT_EQ(request.param("apptype"), "101");
    EXPECT_EQ(request.param("token"), "passenger-token-0001");
    EXPECT_EQ(request.param("phone"), "13800138000");
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls[0].name, "tkApiAccessActiveModel");
    EXPECT_EQ(model(0)->errorCode(), 0);
}

// An empty feedback is still sent. The server answers it with kBadRequest, which arrives through
// the feedback callback with that code rather than as a failure.
TEST_F(TKApiAccessLogsTest, FeedbackReportsItsReply) {
    api_->feedBackWithContent(std::string("司机很好"), std::string("北京"));
    settle();
    api_->feedBackWithContent(std::string(), std::string("北京"));
    settle();
    const auto requests = server_.requests("p_feedback");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].form.at("feedback"), "司机很好");
    EXPECT_EQ(requests[0].form.at("area"), "北京");
    EXPECT_EQ(requests[0].form.at("token"), "passenger-token-0001");
    ASSERT_EQ(delegate_->calls.size(), 2u);
    for (const auto& call : delegate_->calls) EXPECT_EQ(call.name, "tkApiAccessFeekBack");
    EXPECT_EQ(model(0)->errorCode(), 0);
    EXPECT_EQ(model(1)->errorCode(), tuka::dev::err::kBadRequest);
}

TEST_F(TKApiAccessLogsTest, TransportFailuresReportTheirTypesOrNothing) {
    ASSERT_TRUE(plat::file::writeAtomic(crashLog(), std::string(40, 'c')));
    server_.stop();
    // With the server stopped, only three of these five calls report, and each reports as a
    // failure. Their types are sorted because the test does not fix the order in which they
    // arrive.
    api_->avtiveWithMac(std::nullopt, std::nullopt, std::nullopt);
    api_->uploadTraceLog(std::nullopt, {}, 2);
    api_->feedBackWithContent(std::string("x"), std::nullopt);
    api_->collectDeviceToken(std::nullopt, std::nullopt);
    api_->sendCrashLog();
    settle();

    std::vector<int> types;
    for (const auto& call : delegate_->calls) {
        EXPECT_EQ(call.name, "tkApiAccessFailWithErrorWithType");
        types.push_back(call.failureType.value_or(-1));
    }
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{26, 39, 40}));
    // The 40-byte crash log stays after a failed upload.
    EXPECT_TRUE(plat::file::exists(crashLog()));
}

TEST_F(TKApiAccessLogsTest, TraceLogUploadSendsTheZipAsItWasWhenCalled) {
    struct Case {
        Names files;
        std::optional<Names> reported;
    };
    const std::string zip = plat::Sandbox::caches() + "/upload.zip";
    for (const Case& c : {Case{{"/a/1.txt", "/a/2.txt"}, Names{"/a/1.txt", "/a/2.txt"}}, Case{{}, std::nullopt}}) {
        SCOPED_TRACE(c.files.size());
        delegate_->calls.clear();
        ASSERT_TRUE(plat::file::writeAtomic(zip, std::string_view("PK\x05\x06 as built")));
        api_->uploadTraceLog(zip, c.files, 3);
        // Replaced and then deleted before the request has run.
        ASSERT_TRUE(plat::file::writeAtomic(zip, std::string_view("PK\x05\x06 later")));
        plat::file::remove(zip);
        settle();

        const auto request = lastRequest("p_gettracelog");
        EXPECT_EQ(request.form.at("usertype"), "3");
        EXPECT_EQ(request.form.at("ostype"), "1");
        EXPECT_EQ(request.form.at("phone"), "13800138000");
        EXPECT_EQ(request.form.at("lat"), "39.900000");
        ASSERT_EQ(request.files.size(), 1u);
        EXPECT_EQ(request.files[0].name, "__x_log");
        EXPECT_EQ(request.files[0].content, std::string("PK\x05\x06 as built"));
        ASSERT_EQ(delegate_->calls.size(), 1u);
        EXPECT_EQ(delegate_->calls[0].name, "tkApiAccessGetTraceLogModelFilesAtPaths");
        EXPECT_EQ(model(0)->errorCode(), 0);
        // Reported files equal the list passed in, or nullopt when that list was empty.
        EXPECT_EQ(delegate_->calls[0].files, c.reported);
    }
}

TEST_F(TKApiAccessLogsTest, CrashLogOf21BytesOrMoreGoesUpAndIsRemovedOnlyWhenAccepted) {
    struct Case {
        std::size_t size;
        int serverErrno;
        bool sent;
        bool removed;
    };
    // A 20-byte log is neither sent nor removed. A 21-byte log is sent, and it is removed only
    // when the reply's errno is 0; errno 5 leaves it in place.
    for (const Case& c : {Case{20, 0, false, false}, Case{21, 0, true, true}, Case{21, 5, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.size << " errno " << c.serverErrno);
        server_.clearRequests();
        if (c.serverErrno) {
            server_.setErrno("uploadlog", c.serverErrno, "系统忙碌中");
        } else {
            // Resets the script for each case, since the errno set for an earlier case would
            // otherwise still answer.
            server_.clearScript("uploadlog");
        }
        const std::string content(c.size, 'e');
        ASSERT_TRUE(plat::file::writeAtomic(crashLog(), content));
        api_->sendCrashLog();
        settle();

        const auto requests = server_.requests("uploadlog");
        ASSERT_EQ(requests.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(requests[0].form.at("tel"), "13800138000");
            EXPECT_EQ(requests[0].form.at("phone"), "13800138000");
            // tel, phone and log all carry the stored phone number.
            EXPECT_EQ(requests[0].form.at("log"), "13800138000");
            ASSERT_EQ(requests[0].files.size(), 1u);
            EXPECT_EQ(requests[0].files[0].name, "log");
            EXPECT_EQ(requests[0].files[0].filename, "file");
            EXPECT_EQ(requests[0].files[0].contentType, "application/octet-stream");
            EXPECT_EQ(requests[0].files[0].content, content);
        }
        EXPECT_EQ(plat::file::exists(crashLog()), !c.removed);
        // The crash-log upload makes no delegate call, whether it succeeds, is refused or is never
        // sent.
        EXPECT_TRUE(delegate_->calls.empty());
    }
}

TEST_F(TKApiAccessLogsTest, CrashLogWrittenDuringItsUploadIsKept) {
    ASSERT_TRUE(plat::file::writeAtomic(crashLog(), std::string(30, 'e')));
    api_->sendCrashLog();
    // Answered, not yet delivered.
    plat::HttpClient::shared().waitUntilIdle();
    TKFileUtil::writeException("while uploading");
    settle();
    ASSERT_EQ(server_.requests("uploadlog").size(), 1u);
    // After the upload is accepted, the file must still hold the text written during it.
    EXPECT_NE(plat::file::readText(crashLog()).value_or("").find("while uploading"), std::string::npos);
}

}  // namespace
