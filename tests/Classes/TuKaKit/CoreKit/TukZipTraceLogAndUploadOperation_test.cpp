/*
 * Checks TukZipTraceLogAndUploadOperation against the fake API server, with the clock fixed at
 * noon on 5 March 2014 in Berlin. main zips the trace-log archives of the last three days into
 * TraceLog.zip and starts the upload. The zipped archives are deleted only once the server accepts
 * the upload. archivesBeingSent names the archives of an upload still in flight, and a later run
 * leaves those out. Tests wait for the HTTP reply with settle and for its handling with
 * waitForBackgroundIdle.
 */
#include "Classes/TuKaKit/CoreKit/TukZipTraceLogAndUploadOperation.h"

#include <gtest/gtest.h>

#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/CoreKit/TukAnalyticsInstance.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "support/ApiServerTest.h"
#include "support/ZipEntries.h"

namespace {

using tuka::test::zipEntries;
using tuka::test::zipEntryNames;
using Names = std::vector<std::string>;

// Now is 12:00 on 5 March 2014 (Berlin): archives of the 5th, 4th and 3rd are recent.
class TraceUploadTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        plat::Clock::setTimeZone("Europe/Berlin");
        plat::LocalTime noon;
        noon.year = 2014, noon.month = 3, noon.day = 5, noon.hour = 12;
        plat::Date now;
        // fromLocal turns the Berlin wall time into the instant at which the virtual clock starts.
        ASSERT_TRUE(plat::Clock::fromLocal(noon, now));
        plat::Clock::useVirtual(now.seconds);
        TKGlobalSetting::sharedInstance();
    }
    void TearDown() override {
        ApiServerTest::TearDown();
        // The time zone is restored after the base teardown so later tests use the default.
        plat::Clock::setTimeZone("");
    }

    static std::string dir() { return TukAnalyticsInstance::sharedInstance()->getTraceLogDir(); }
    static std::string zipPath() { return dir() + "/TraceLog.zip"; }
    static void archive(const std::string& name) {
        ASSERT_TRUE(plat::file::writeAtomic(dir() + "/" + name, "events of " + name + "\n"));
    }
    // Four archives, one per day; the one from 2 March is older than three days.
    static void seedFourDays() {
        for (const char* name : {"20140305080000.txt", "20140304235959.txt", "20140303000000.txt",
                                 "20140302120000.txt"})
            archive(name);
    }
    static Names recentArchives() { return {"20140303000000.txt", "20140304235959.txt", "20140305080000.txt"}; }

    // The archive names of each upload the server received, in order.
    std::vector<Names> uploads() const {
        std::vector<Names> list;
        for (const auto& request : server_.requests("p_gettracelog")) {
            const std::string copy = dir() + "/received.zip";
            for (const auto& file : request.files) {
                // The zip is the part named __x_log. It is copied to a file so the zip helper can
                // list its entry names.
                if (file.name == "__x_log") {
                    EXPECT_TRUE(plat::file::writeAtomic(copy, file.content));
                }
            }
            list.push_back(zipEntryNames(copy));
            // The copy is removed so it does not appear in later directory listings.
            plat::file::remove(copy);
        }
        return list;
    }

    // Runs one operation to the end: main, the HTTP reply, and then the background handling of
    // that reply.
    static void runOperation() {
        auto operation = std::make_shared<TukZipTraceLogAndUploadOperation>();
        operation->main();
        settle();
        plat::waitForBackgroundIdle();
    }
};

TEST_F(TraceUploadTest, ZipsTheLastThreeDaysAndDeletesThemOnceAccepted) {
    seedFourDays();
    archive("abc.txt");  // too short a name to judge: neither zipped nor deleted
    // A stale zip must be replaced, not added to; the entries below are exactly the three recent
    // archives.
    ASSERT_TRUE(plat::file::writeAtomic(zipPath(), std::string_view("stale")));

    auto operation = std::make_shared<TukZipTraceLogAndUploadOperation>();
    operation->main();

    const auto entries = zipEntries(zipPath());
    ASSERT_TRUE(entries.has_value());
    Names names;
    for (const auto& [name, content] : *entries) {
        names.push_back(name);
        EXPECT_EQ(content, "events of " + name + "\n");
    }
    EXPECT_EQ(names, recentArchives());
    // Right after main the recent archives are still there and the 2 March archive is gone.
    // TraceLog.txt is present next to the new zip.
    EXPECT_EQ(plat::file::list(dir()), (Names{"20140303000000.txt", "20140304235959.txt", "20140305080000.txt",
                                              "TraceLog.txt", "TraceLog.zip", "abc.txt"}));

    settle();
    plat::waitForBackgroundIdle();
    const auto request = lastRequest("p_gettracelog");
    // Trace uploads use usertype 2 and ostype 1 and send the zip under its own file name.
    EXPECT_EQ(request.param("usertype"), "2");
    EXPECT_EQ(request.param("ostype"), "1");
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].filename, "TraceLog.zip");
    EXPECT_EQ(request.files[0].content, plat::file::readText(zipPath()));
    // Once the accepted reply is handled, the three archives are deleted and nothing is left
    // marked as being sent.
    EXPECT_EQ(plat::file::list(dir()), (Names{"TraceLog.txt", "TraceLog.zip", "abc.txt"}));
    EXPECT_TRUE(TukZipTraceLogAndUploadOperation::archivesBeingSent().empty());
}

TEST_F(TraceUploadTest, RefusedUploadKeepsTheArchivesForTheNextOne) {
    struct Case {
        const char* name;
        std::function<void(tuka::dev::DevServer&)> script;
    };
    // An error number in the reply and an HTTP 500 both count as a refusal.
    const Case cases[] = {
        {"errno", [](tuka::dev::DevServer& s) { s.setErrno("p_gettracelog", 5, "系统忙碌中"); }},
        {"status 500", [](tuka::dev::DevServer& s) { s.setStatus("p_gettracelog", 500, "down"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seedFourDays();
        // Requests from earlier cases are cleared, so uploads() sees only this case's two.
        server_.clearRequests();
        c.script(server_);
        runOperation();
        for (const std::string& name : recentArchives()) EXPECT_TRUE(plat::file::exists(dir() + "/" + name)) << name;
        EXPECT_TRUE(TukZipTraceLogAndUploadOperation::archivesBeingSent().empty());

        // With the script cleared the server accepts the upload. The second run sends the same
        // three archives and deletes them, leaving only the log and the zip.
        server_.clearScript("p_gettracelog");
        runOperation();
        EXPECT_EQ(uploads(), (std::vector<Names>{recentArchives(), recentArchives()}));
        EXPECT_EQ(plat::file::list(dir()), (Names{"TraceLog.txt", "TraceLog.zip"}));
    }
}

TEST_F(TraceUploadTest, LateReplyStillDeletesItsArchivesWhichGoUpOnlyOnce) {
    seedFourDays();
    auto setting = TKGlobalSetting::sharedInstance();
    // The first upload is started from the shared queue and left with its reply undelivered.
    TukAnalytics::startSend();
    setting->operationQueue().waitUntilIdle();
    // The server has answered, but the reply has not been delivered yet.
    plat::HttpClient::shared().waitUntilIdle();

    // The next background entry replaces the first upload while its reply is on the way.
    TukAnalytics::didEvent(std::string("tk_main"));
    // The new event and a second startSend rotate the log into 20140305120000.txt. The second
    // upload carries only that archive, because the first three are still being sent.
    TukAnalytics::startSend();
    setting->operationQueue().waitUntilIdle();
    settle();
    plat::waitForBackgroundIdle();

    // After both replies are handled, every archive and the log are gone and only the zip remains.
    EXPECT_EQ(uploads(), (std::vector<Names>{recentArchives(), Names{"20140305120000.txt"}}));
    EXPECT_EQ(plat::file::list(dir()), Names{"TraceLog.zip"});
}

TEST_F(TraceUploadTest, WithoutArchivesAnEmptyZipIsMadeAndNothingSent) {
    TukAnalyticsInstance::sharedInstance()->didSynchronizeFile();  // an empty log is not rotated
    // With no archive to zip, an empty zip is still written and no request is made.
    runOperation();
    ASSERT_TRUE(plat::file::exists(zipPath()));
    EXPECT_EQ(zipEntries(zipPath()), std::vector<tuka::test::ZipEntry>{});
    EXPECT_TRUE(server_.requests("p_gettracelog").empty());
}

}  // namespace
