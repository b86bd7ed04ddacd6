/*
 * Tests derive from ApiServerTest. SetUp starts the dev server, points the settings at it, then
 * builds a RecordingDelegate and a TKApiAccess that reports to it. A test issues calls on api_ and
 * runs settle() to drain the HTTP client and the main run loop. It then reads delegate_->calls in
 * arrival order and uses lastRequest() to see what the server received. Each override funnels
 * through record(), which appends an entry stamped with the callback name and the reporting
 * client, and then fills only the fields that callback carries.
 */
#pragma once
// A dev server on 127.0.0.1 with the client pointed at it, and a delegate that records every
// callback it hears, in order. For tests of the server operations.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "DevServer.h"
#include "app/installServices.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "support/PlatformTest.h"
#include "platform/foundation/Settings.h"

namespace tuka::test {

// One callback as the delegate heard it.
struct ApiCallback {
    // Set to the exact override name, so tests match entries by comparing against that literal.
    std::string name;                 // "tkApiAccessLoginModel"
    // Taken from the reference the client passed in, so it stays valid only while that client
    // lives.
    const TKApiAccess* api = nullptr; // the client that reported
    // Stored type-erased so one entry type serves every callback; as<T>() recovers the typed
    // pointer.
    std::shared_ptr<void> model;      // the model handed over (nullptr when none)
    // Only the failure callback sets failureType and error; every other entry leaves them empty.
    std::optional<int> failureType;
    std::optional<plat::HttpError> error;
    std::optional<plat::Date> date;
    std::optional<std::vector<std::string>> files;
    // Filled only by tkApiAccessSaveConfigData and left default-constructed elsewhere.
    plat::Value data;

    // static_pointer_cast does no type check, so T must be the model type the named callback hands
    // over, for example as<TKPassengerUserModel>() on a tkApiAccessLoginModel entry. An empty
    // model yields nullptr.
    template <typename T>
    std::shared_ptr<T> as() const { return std::static_pointer_cast<T>(model); }
};

class RecordingDelegate : public TKApiAccessDelegate {
public:
    // Entries are appended and never removed by this class, so one test sees every callback since
    // SetUp unless it clears the vector itself.
    std::vector<ApiCallback> calls;
    // Returned as-is from tkApiAccessGetConfigModel; it defaults to true, and a test can set
    // std::nullopt or false before the request settles.
    std::optional<bool> configAnswer = true;
    // Read back through answersSnsContentModel; a test flips it to false to give the other answer.
    bool answersSnsContent = true;

    bool answersSnsContentModel() const override { return answersSnsContent; }

    // Both the optional error and the integer type are kept, so tests can tell failures with and
    // without an HttpError apart.
    void tkApiAccessFailWithErrorWithType(TKApiAccess& api, const std::optional<plat::HttpError>& error, int type) override {
        ApiCallback& call = record(api, "tkApiAccessFailWithErrorWithType");
        call.error = error;
        call.failureType = type;
    }
    void tkApiAccessGetSmsCodeModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessGetSmsCodeModel").model = model; }
    void tkApiAccessRegisterModel(TKApiAccess& api, Ptr<TKPassengerUserModel> model) override { record(api, "tkApiAccessRegisterModel").model = model; }
    void tkApiAccessLoginModel(TKApiAccess& api, Ptr<TKPassengerUserModel> model) override { record(api, "tkApiAccessLoginModel").model = model; }
    void tkApiAccessNewOrderModel(TKApiAccess& api, Ptr<TKOrderModel> model) override { record(api, "tkApiAccessNewOrderModel").model = model; }
    void tkApiAccessPreOrderModel(TKApiAccess& api, Ptr<TKOrderModel> model) override { record(api, "tkApiAccessPreOrderModel").model = model; }
    void tkApiAccessReCallModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessReCallModel").model = model; }
    void tkApiAccessGetOrderStatusModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override { record(api, "tkApiAccessGetOrderStatusModel").model = model; }
    void tkApiAccessEditAddrModel(TKApiAccess& api, Ptr<TKEditAddrModel> model) override { record(api, "tkApiAccessEditAddrModel").model = model; }
    void tkApiAccessGetAddrListModel(TKApiAccess& api, Ptr<TKAddressListModel> model) override { record(api, "tkApiAccessGetAddrListModel").model = model; }
    void tkApiAccessRemoveAddrModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessRemoveAddrModel").model = model; }
    void tkApiAccessHistoryModel(TKApiAccess& api, Ptr<TKHistoryListModel> model) override { record(api, "tkApiAccessHistoryModel").model = model; }
    void tkApiAccessCommentModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessCommentModel").model = model; }
    void tkApiAccessTerminateOrderModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessTerminateOrderModel").model = model; }
    void tkApiAccessComplaintModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessComplaintModel").model = model; }
    void tkApiAccessRecommendModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessRecommendModel").model = model; }
    // The entry is recorded before answering, so it appears in calls whatever configAnswer holds.
    std::optional<bool> tkApiAccessGetConfigModel(TKApiAccess& api, Ptr<TKConfigModel> model) override {
        record(api, "tkApiAccessGetConfigModel").model = model;
        return configAnswer;
    }
    void tkApiAccessSaveConfigData(TKApiAccess& api, const plat::Value& data) override {
        record(api, "tkApiAccessSaveConfigData").data = data;
    }
    void tkApiAccessAppUpdateModel(TKApiAccess& api, Ptr<TKAppUpdateModel> model) override { record(api, "tkApiAccessAppUpdateModel").model = model; }
    void tkApiAccessGetNearByDriversModel(TKApiAccess& api, Ptr<TKNearByDriversModel> model) override { record(api, "tkApiAccessGetNearByDriversModel").model = model; }
    void tkApiAccessGetDriversModel(TKApiAccess& api, Ptr<TKNearByDriversModel> model) override { record(api, "tkApiAccessGetDriversModel").model = model; }
    void tkApiAccessCancelOrderModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override { record(api, "tkApiAccessCancelOrderModel").model = model; }
    void tkApiAccessSnsConfigModel(TKApiAccess& api, Ptr<TKAppUpdateModel> model) override { record(api, "tkApiAccessSnsConfigModel").model = model; }
    void tkApiAccessPreOrderWaitModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessPreOrderWaitModel").model = model; }
    void tkApiAccessAddrRecommend(TKApiAccess& api, Ptr<TKAddrRecommendListModel> model) override { record(api, "tkApiAccessAddrRecommend").model = model; }
    void tkApiAccessCityList(TKApiAccess& api, Ptr<TKCityListModel> model) override { record(api, "tkApiAccessCityList").model = model; }
    void tkApiAccessFeekBack(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessFeekBack").model = model; }
    void tkApiAccessSnsContentModel(TKApiAccess& api, Ptr<TKSnsContentModel> model) override { record(api, "tkApiAccessSnsContentModel").model = model; }
    void tkApiAccessReverseGeoCodingModel(TKApiAccess& api, Ptr<TKReverseGeoCodingModel> model) override { record(api, "tkApiAccessReverseGeoCodingModel").model = model; }
    void tkApiAccessSmsRecommendModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessSmsRecommendModel").model = model; }
    void tkApiAccessSetOnCarModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessSetOnCarModel").model = model; }
    void tkApiAccessUnFinishOrder(TKApiAccess& api, Ptr<TKUnFinishOrderModel> model) override { record(api, "tkApiAccessUnFinishOrder").model = model; }
    void tkApiAccessOrderStatusPosModel(TKApiAccess& api, Ptr<TKOrderStatusPosModel> model) override { record(api, "tkApiAccessOrderStatusPosModel").model = model; }
    void tkApiAccessTecentLocationListModel(TKApiAccess& api, Ptr<TKTecentLocationListModel> model) override { record(api, "tkApiAccessTecentLocationListModel").model = model; }
    void tkApiAccessGuideTipsArray(TKApiAccess& api, Ptr<TKGuideTipsModel> model) override { record(api, "tkApiAccessGuideTipsArray").model = model; }
    // Alongside the model, the optional date is copied into the entry so tests can check it.
    void tkApiAccessPlaceSuggestionModelDate(TKApiAccess& api, Ptr<TKAddrRecommendListModel> model,
                                             const std::optional<plat::Date>& date) override {
        ApiCallback& call = record(api, "tkApiAccessPlaceSuggestionModelDate");
        call.model = model;
        call.date = date;
    }
    void tkApiAccessPlaceSearchModel(TKApiAccess& api, Ptr<TKAddrRecommendListModel> model) override { record(api, "tkApiAccessPlaceSearchModel").model = model; }
    void tkApiAccessDeviceTokenModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessDeviceTokenModel").model = model; }
    void tkApiAccessChangeTipModel(TKApiAccess& api, Ptr<TKOrderStatusModel> model) override { record(api, "tkApiAccessChangeTipModel").model = model; }
    void tkApiAccessDriverDetailModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessDriverDetailModel").model = model; }
    void tkApiAccessActiveModel(TKApiAccess& api, Ptr<TKRequestModel> model) override { record(api, "tkApiAccessActiveModel").model = model; }
    void tkApiAccessNewCodeModel(TKApiAccess& api, Ptr<TKGetNewCodeModel> model) override { record(api, "tkApiAccessNewCodeModel").model = model; }
    // The optional list of paths is copied into the entry next to the model.
    void tkApiAccessGetTraceLogModelFilesAtPaths(TKApiAccess& api, Ptr<TKRequestModel> model,
                                                 const std::optional<std::vector<std::string>>& files) override {
        ApiCallback& call = record(api, "tkApiAccessGetTraceLogModelFilesAtPaths");
        call.model = model;
        call.files = files;
    }
    void tkApiAccessPayModel(TKApiAccess& api, Ptr<TKPayModel> model) override { record(api, "tkApiAccessPayModel").model = model; }
    void tkApiAccessPayResult(TKApiAccess& api, Ptr<TKPayResultModel> model) override { record(api, "tkApiAccessPayResult").model = model; }
    void tkApiAccessActivityInfoModel(TKApiAccess& api, Ptr<TKActivityInfoModel> model) override { record(api, "tkApiAccessActivityInfoModel").model = model; }
    void tkApiAccessLotteryShareModel(TKApiAccess& api, Ptr<TKLotteryShareModel> model) override { record(api, "tkApiAccessLotteryShareModel").model = model; }

private:
    // emplace_back returns a reference into calls that any later append may invalidate by
    // reallocating. Each override therefore fills its fields at once, before another callback can
    // push.
    ApiCallback& record(TKApiAccess& api, const char* name) {
        ApiCallback& call = calls.emplace_back();
        call.name = name;
        call.api = &api;
        return call;
    }
};

class ApiServerTest : public PlatformTest {
protected:
    // If start does not return a positive value, ASSERT_GT ends SetUp early, and gtest then skips
    // the test body, so no request runs without a server.
    void SetUp() override {
        PlatformTest::SetUp();
        installServices();
        ASSERT_GT(server_.start(0), 0);
        // The API, pay and notice URLs all go to the dev server, so traffic the client sends
        // through these settings lands where tests can inspect it.
        plat::Settings::update([this](plat::Settings& s) {
            s.apiBase = server_.apiBase();
            s.payBase = server_.payBase();
            s.chatAppNoticeUrl = server_.chatAppNoticeUrl();
        });
        // The fixture keeps its own shared_ptr to the delegate, so tests can read calls directly
        // while the client holds the same object.
        delegate_ = std::make_shared<RecordingDelegate>();
        api_ = std::make_shared<TKApiAccess>(delegate_);
    }
    // The server stops before the platform is torn down. api_ and delegate_ are released later,
    // when the fixture is destroyed.
    void TearDown() override {
        server_.stop();
        PlatformTest::TearDown();
    }

    // Lets every request under way finish and its callbacks run.
    static void settle() {
        // Three rounds are needed because a callback run on the main loop may start another
        // request, whose reply needs another wait and another loop pass. A chain deeper than three
        // rounds is left unfinished.
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
    }

    // The last request the server received for the method (fails the test when there is none).
    tuka::dev::RecordedRequest lastRequest(const std::string& method) const {
        // The recordings for this method come back in arrival order, so back() is the newest.
        auto all = server_.requests(method);
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function that yields a
        // value. The test is marked failed but keeps running.
        EXPECT_FALSE(all.empty()) << method << " never reached the server";
        // A default RecordedRequest is returned so the caller's later checks fail on content
        // instead of crashing.
        return all.empty() ? tuka::dev::RecordedRequest{} : all.back();
    }

    // Declared before the delegate and the client, so it is destroyed after both.
    tuka::dev::DevServer server_;
    std::shared_ptr<RecordingDelegate> delegate_;
    std::shared_ptr<TKApiAccess> api_;
};

}  // namespace tuka::test
