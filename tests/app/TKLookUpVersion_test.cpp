/*
 * Checks the app's update check. The pure version comparison and the choice of update address are
 * driven by tables. The full check runs against a local dev server that answers p_appupdate.
 * LookUpVersionTest points the settings' API base at that server and fixes the app's short version
 * at 2.3.0 and the hardware model. runCheck calls lookUpNewVersion on a worker thread while the
 * main run loop keeps turning, waits for HTTP and loop work to settle, and confirms that the
 * request reached the server before the outcome is tested. TearDown empties the API base again.
 */
#include "app/TKLookUpVersion.h"

#include <atomic>
#include <thread>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "DevServer.h"
#include "platform/foundation/Bundle.h"
#include "support/UiDriver.h"
#include "platform/foundation/Settings.h"

namespace {

using tuka::test::UiDriver;

TEST(VersionCompare, NumbersPartByPartUpToTheServersLastPart) {
    struct Case {
        const char* server;
        const char* app;
        bool newer;
    };
    const Case cases[] = {
        {"2.7.3", "2.7.2", true},   {"2.8", "2.7.2", true},      {"2.7", "2.7.2", false},
        {"2.7.2.1", "2.7.2", true}, {"2.7.2", "2.7.2", false},  {"10.0", "9.9.9", true},
        {"2.10", "2.9", true},      {"2.9", "2.10", false},     {"3", "2.99.99", true},
        {"", "2.7.2", false},       {"2.7.2.0", "2.7.2", false}, {"2.x.5", "2.0.4", true},
        {"2.7.2", "", true},        {"99999999999999999999999", "1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKLookUpVersion::isNewerVersion(c.server, c.app), c.newer) << c.server << " vs " << c.app;
}

TEST(VersionCompare, UpdateAddressOnlyForWebOrStoreLinks) {
    const std::string store = TKGlobal::getAppUpdateUrl();
    struct Case {
        std::optional<std::string> url;
        std::string opens;
    };
    const Case cases[] = {
        {std::nullopt, store},
        {"", store},
        {"http://a", store},  // 9 characters or fewer: the store link
        {"http://a.", store},
        {"http://a.c", "http://a.c"},
        {"HTTPS://EXAMPLE.COM/app", "HTTPS://EXAMPLE.COM/app"},
        {"itms-apps://itunes.example/app/id1", "itms-apps://itunes.example/app/id1"},
        {"javascript:alert(1)", store},
        {"file:///etc/passwd", store},
        {"tel://13800138000", store},
    };
    for (const Case& c : cases) EXPECT_EQ(TKLookUpVersion::updateAddress(c.url), c.opens) << c.url.value_or("(none)");
}

class LookUpVersionTest : public tuka::test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Port 0 leaves the choice of port to the server, and a result above zero is required
        // before any test talks to it.
        ASSERT_GT(server.start(0), 0);
        // Every request the check makes now goes to the local server instead of a real API.
        plat::Settings::update([&](plat::Settings& s) { s.apiBase = server.apiBase(); });
        plat::Bundle::main().setInfoValue("CFBundleShortVersionString", "2.3.0");
        plat::Device::current().setHardwareModel("iPhone5,2");
    }
    void TearDown() override {
        server.stop();
        plat::Settings::update([](plat::Settings& s) { s.apiBase = ""; });
        UiTest::TearDown();
    }
    // Starts the check on a worker thread, as the launch does, lets its request finish and
    // waits for the outcome.
    void runCheck(const std::function<bool()>& until) {
        // The flag is atomic because the worker writes it while the main loop's predicate reads
        // it.
        std::atomic<bool> sent{false};
        // The loop gives the worker real time while it runs (the clock is virtual).
        plat::RunLoop::main().backgroundWorkStarted();
        std::thread worker([&sent] {
            TKLookUpVersion::lookUpNewVersion();
            sent = true;
            plat::RunLoop::main().backgroundWorkFinished();
        });
        bool returned = plat::RunLoop::main().runUntil([&] { return sent.load(); });
        // The worker is joined before any assertion can return early, because it captures the
        // local flag by reference.
        worker.join();
        ASSERT_TRUE(returned);
        // Each round lets outstanding HTTP requests finish and then drains the main-loop work
        // their replies queued. Repeating the round covers work that an earlier round itself
        // started.
        for (int round = 0; round < 3; ++round) {
            plat::HttpClient::shared().waitUntilIdle();
            plat::RunLoop::main().runUntilIdle();
        }
        // This proves the check really asked the server, so a silent outcome cannot come from a
        // request that was never sent.
        ASSERT_FALSE(server.requests("p_appupdate").empty());
        ASSERT_TRUE(until());
    }
    // Fixes the p_appupdate answer for every later check. The alert's title and button labels are
    // taken from these fields.
    void reply(const std::string& version, const std::string& url) {
        server.setReply("p_appupdate", {{"errno", 0}, {"errmsg", ""}, {"version", version}, {"update_url", url},
                                        {"update_title", "有版本更新"}, {"update_msg", "修复了一些问题"},
                                        {"ignore_btn", "下次再说"}, {"update_btn", "马上更新"}});
    }

    tuka::dev::DevServer server;
};

TEST_F(LookUpVersionTest, NewerVersionOffersTheUpdateAndAShortAddressOpensTheStore) {
    // No reply() is set here, so the server's default p_appupdate answer is used.
    runCheck([] { return UiDriver::alert() != nullptr; });
    auto request = server.requests("p_appupdate").back();
    // The query carries the app type and the hardware model set in SetUp.
    EXPECT_EQ(request.query["apptype"], "101");
    EXPECT_EQ(request.query["model"], "iPhone5,2");
    auto alert = UiDriver::alert();
    EXPECT_EQ(alert->title(), "有版本更新");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"下次再说", "马上更新"}));
    ASSERT_NE(TKLookUpVersion::pending(), nullptr);
    // Index 1 is the second button, the update one.
    ASSERT_TRUE(UiDriver::answerAlert(1));
    EXPECT_EQ(plat::Application::shared().openedURLs(), std::vector<std::string>{TKGlobal::getAppUpdateUrl()});
    EXPECT_EQ(TKLookUpVersion::pending(), nullptr);
}

TEST_F(LookUpVersionTest, AnswersAndRepliesThatEndTheCheck) {
    struct Case {
        const char* name;
        std::string version, url;
        int answer;  // -1: no offer expected
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"equal versions: no offer", "2.3.0", "http://www.tukadache.com/dl", -1, {}},
        {"ignore button: nothing opened", "2.4", "http://www.tukadache.com/dl", 0, {}},
        {"web address opened", "2.4", "http://www.tukadache.com/dl", 1, {"http://www.tukadache.com/dl"}},
        {"foreign scheme refused: the store instead", "2.4", "javascript:alert(1)", 1, {TKGlobal::getAppUpdateUrl()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened URLs and server requests are cleared per case, so each check sees only its own
        // effects.
        plat::Application::shared().reset();
        server.clearRequests();
        reply(c.version, c.url);
        if (c.answer < 0) {
            runCheck([] { return true; });
            EXPECT_EQ(TKLookUpVersion::pending(), nullptr);
            EXPECT_EQ(UiDriver::alert(), nullptr);
            continue;
        }
        runCheck([] { return UiDriver::alert() != nullptr; });
        ASSERT_TRUE(UiDriver::answerAlert(c.answer));
        EXPECT_EQ(plat::Application::shared().openedURLs(), c.opened);
        EXPECT_EQ(TKLookUpVersion::pending(), nullptr);
    }
}

TEST_F(LookUpVersionTest, FailedRequestEndsSilently) {
    // With the server stopped the request fails, and the check must end without an alert.
    server.stop();
    std::atomic<bool> sent{false};
    plat::RunLoop::main().backgroundWorkStarted();
    std::thread worker([&] {
        TKLookUpVersion::lookUpNewVersion();
        sent = true;
        plat::RunLoop::main().backgroundWorkFinished();
    });
    // The worker reads the phone number on the main thread: keep the loop running.
    bool ended = plat::RunLoop::main().runUntil([&] { return sent && TKLookUpVersion::pending() == nullptr; }, 40);
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(UiDriver::alert(), nullptr);
}

}  // namespace
