/*
 * Checks TKZipLogAndUploadOperation against the fake API server. Running main zips the recent
 * daily Log_YYYYMMDD.txt files into the logger's zip and posts it to p_gettracelog. The upload
 * completes later, so tests call settle before inspecting requests. The daily files themselves
 * stay on disk.
 */
#include "Classes/TuKaKit/CoreKit/TKZipLogAndUploadOperation.h"

#include <gtest/gtest.h>

#include "Classes/TuKaKit/CoreKit/DateHelpers.h"
#include "Classes/TuKaKit/CoreKit/TKDeleteLogOperation.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "support/ApiServerTest.h"
#include "support/ZipEntries.h"

namespace {

using Names = std::vector<std::string>;

class LogUploadTest : public tuka::test::ApiServerTest {
protected:
    void SetUp() override {
        ApiServerTest::SetUp();
        TKGlobalSetting::sharedInstance();
    }

    // Writes the daily file of the day `days` from today and answers its path.
    static std::string dailyFile(int days) {
        const plat::LocalTime t = plat::Clock::local(dateByAddingDays(plat::Date::now(), days));
        char name[32];
        // The name follows the logger's daily pattern, for example Log_20140305.txt. The content
        // names the file so uploaded entries can be told apart.
        std::snprintf(name, sizeof name, "Log_%04d%02d%02d.txt", t.year, t.month, t.day);
        const std::string path = OVLoger::GetInstance()->getOVLoggerPath() + "/" + name;
        EXPECT_TRUE(plat::file::writeAtomic(path, std::string("records of ") + name));
        return path;
    }
    static std::string zipPath() { return OVLoger::GetInstance()->getZipFileName(); }
};

TEST_F(LogUploadTest, ZipsTheLastSevenDaysAndUploadsThemWithUserTypeThree) {
    const std::string today = dailyFile(0);
    const std::string threeDaysAgo = dailyFile(-3);
    const std::string eightDaysAgo = dailyFile(-8);

    TKZipLogAndUploadOperation operation;
    operation.setApiAccess(std::make_shared<TKApiAccess>(delegate_));
    operation.main();
    // The zip's bytes are read before the cleanup below removes the file, so they can be compared
    // with what was sent.
    const std::string zip = plat::file::readText(zipPath()).value_or("");
    // Only today and three days ago fall within the last seven days; the file from eight days ago
    // is left out.
    EXPECT_EQ(tuka::test::zipEntryNames(zipPath()),
              (Names{plat::file::lastComponent(today), plat::file::lastComponent(threeDaysAgo)}));
    // The log cleanup may take the zip away before the upload has gone out.
    TKDeleteLogOperation().main();
    EXPECT_FALSE(plat::file::exists(zipPath()));
    // The request is inspected only after settle, and it must still carry the bytes zipped before
    // the deletion.
    settle();

    const auto request = lastRequest("p_gettracelog");
    // This upload is marked with usertype 3 and carries a single part named Log.zip.
    EXPECT_EQ(request.param("usertype"), "3");
    ASSERT_EQ(request.files.size(), 1u);
    EXPECT_EQ(request.files[0].filename, "Log.zip");
    EXPECT_EQ(request.files[0].content, zip);
    ASSERT_EQ(delegate_->calls.size(), 1u);
    EXPECT_EQ(delegate_->calls[0].files, (Names{today, threeDaysAgo}));
    for (const std::string& path : {today, threeDaysAgo, eightDaysAgo}) EXPECT_TRUE(plat::file::exists(path));
}

TEST_F(LogUploadTest, WithoutRecentDailyFilesTheZipIsEmptyAndNothingIsSent) {
    // A file older than seven days leaves nothing to zip, which getNeedZipPaths confirms before
    // the operation runs.
    dailyFile(-8);
    ASSERT_TRUE(OVLoger::GetInstance()->getNeedZipPaths().empty());
    TKZipLogAndUploadOperation().main();
    settle();
    ASSERT_TRUE(plat::file::exists(zipPath()));
    // An empty archive is still written, but no request goes out.
    EXPECT_EQ(tuka::test::zipEntries(zipPath()), std::vector<tuka::test::ZipEntry>{});
    EXPECT_TRUE(server_.requests("p_gettracelog").empty());
}

TEST_F(LogUploadTest, QueuedOnTheSharedSerialQueue) {
    dailyFile(0);
    auto setting = TKGlobalSetting::sharedInstance();
    auto operation = std::make_shared<TKZipLogAndUploadOperation>();
    // The operation runs on the shared operation queue. Waiting for the queue to go idle and then
    // settling lets exactly one upload arrive.
    setting->addOperation([operation] { operation->main(); });
    setting->operationQueue().waitUntilIdle();
    settle();
    EXPECT_EQ(server_.requests("p_gettracelog").size(), 1u);
}

}  // namespace
