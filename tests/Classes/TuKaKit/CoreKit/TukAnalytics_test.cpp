/*
 * Checks the trace log kept through TukAnalytics and TukAnalyticsInstance. didEvent buffers one
 * line per named event and writes the buffer to the log at ten lines or when the app enters the
 * background. Rotation moves the log to an archive named by the current second. A second fixture
 * checks the calls startAnalytics and umengStat make on the analytics double. The trace tests
 * start a virtual clock at 09:59:58 local time on 5 March 2014, so every line's time is known.
 */
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"

#include <cstdio>
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/CoreKit/TKUmentHelper.h"
#include "Classes/TuKaKit/CoreKit/TukAnalyticsInstance.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Application.h"
#include "support/LocalTimeTest.h"
#include "platform/foundation/Settings.h"

namespace {

using plat::Analytics;

class TraceLogTest : public tuka::test::LocalTimeTest {
protected:
    void SetUp() override {
        LocalTimeTest::SetUp();
        plat::Clock::useVirtual(local(2014, 3, 5, 9, 59, 58).seconds);
    }

    static std::string logPath() { return TukAnalyticsInstance::sharedInstance()->getLogPath(); }
    static std::string dir() { return TukAnalyticsInstance::sharedInstance()->getTraceLogDir(); }
    static std::optional<std::string> read(const std::string& path) { return plat::file::readText(path); }

    // The line of an event at a local time of 5 March 2014.
    static std::string line(const std::string& name, int h, int m, int s) {
        char time[32];
        std::snprintf(time, sizeof time, "20140305%02d%02d%02d", h, m, s);
        // A line is "name:yyyyMMddHHmmss"; for example, line("tk_main", 9, 59, 58) is
        // "tk_main:20140305095958\n".
        return name + ":" + time + "\n";
    }
};

TEST_F(TraceLogTest, LinesWaitUntilTenAndAreWrittenInArrivalOrder) {
    // The existing content shows that flushed lines are appended rather than written over.
    ASSERT_TRUE(plat::file::writeAtomic(logPath(), std::string_view("earlier\n")));
    std::string expected = "earlier\n";
    for (int i = 0; i < 9; ++i) {
        TukAnalytics::didEvent("e" + std::to_string(i));
        const int t = 9 * 3600 + 59 * 60 + 58 + i;  // one a second from 09:59:58, across the hour
        expected += line("e" + std::to_string(i), t / 3600, t / 60 % 60, t % 60);
        plat::Clock::advance(1);
    }
    // The nine buffered lines are not yet on disk.
    EXPECT_EQ(read(logPath()), "earlier\n");

    TukAnalytics::didEvent(std::string("e9"));
    // The tenth event comes nine seconds after the first: 09:59:58 plus 9 s is 10:00:07. It
    // flushes all ten lines at once.
    expected += line("e9", 10, 0, 7);
    EXPECT_EQ(read(logPath()), expected);
    EXPECT_TRUE(TukAnalyticsInstance::sharedInstance()->waitWriteList().empty());
}

TEST_F(TraceLogTest, OnlyNamedEventsReachTheServiceAndTheFile) {
    TukAnalytics::didEvent(std::nullopt);
    TukAnalytics::didEvent(std::string());
    // Events sent with event rather than didEvent reach neither the file nor reportedEvents, and
    // neither do absent or empty names.
    for (int i = 0; i < 12; ++i) TukAnalytics::event(std::string("tc_search"));
    TukAnalytics::didEvent(std::string("tk_main"));
    EXPECT_FALSE(read(logPath()).has_value());

    // Going to the background writes what is pending.
    plat::NotificationCenter::defaultCenter().post(plat::ApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(read(logPath()), line("tk_main", 9, 59, 58));
    EXPECT_EQ(TukAnalytics::reportedEvents(), std::vector<std::string>{"tk_main"});
}

TEST_F(TraceLogTest, AWriteStartsTheFileOverOnlyAbove2MiB) {
    struct Case {
        std::uint64_t size;
        bool reset;
    };
    // 2097152 bytes is exactly 2 MiB. A log of that size keeps its content and gets the lines
    // appended, while one byte more makes the write replace the content with the new lines.
    for (const Case c : {Case{2097153, true}, Case{2097152, false}}) {
        SCOPED_TRACE(c.size);
        ASSERT_TRUE(plat::file::writeAtomic(logPath(), std::string(c.size, 'x')));
        std::string lines;
        // Ten events fill the buffer, so the write happens inside the loop.
        for (int i = 0; i < 10; ++i) {
            TukAnalytics::didEvent(std::string("pay_click"));
            lines += line("pay_click", 9, 59, 58);
        }
        const std::string text = read(logPath()).value_or("");
        if (c.reset) {
            EXPECT_EQ(text, lines);
        } else {
            EXPECT_EQ(text, std::string(c.size, 'x') + lines);
        }
    }
}

TEST_F(TraceLogTest, RotationMovesANonEmptyLogToAnArchiveNamedByTheSecond) {
    auto traceLog = TukAnalyticsInstance::sharedInstance();
    const std::string archive = dir() + "/20140305095958.txt";

    // An empty log stays where it is.
    traceLog->didSynchronizeFile();
    // After didSynchronizeFile the log exists but is empty, and rotation leaves it in place.
    traceLog->renameOldAndCreateNewLog();
    EXPECT_EQ(read(logPath()), "");
    EXPECT_EQ(plat::file::list(dir()), std::vector<std::string>{"TraceLog.txt"});

    // Pending lines are written first and go with the archive.
    TukAnalytics::didEvent(std::string("rc_click"));
    // The buffered line is flushed before the move, so it ends up in the archive and no
    // TraceLog.txt is left behind.
    traceLog->renameOldAndCreateNewLog();
    EXPECT_EQ(read(archive), line("rc_click", 9, 59, 58));
    EXPECT_FALSE(plat::file::exists(logPath()));

    // In the same second the archive's name is taken: the log stays in place.
    TukAnalytics::didEvent(std::string("tc_cancel"));
    // The clock has not moved, so an archive named 095958 already exists. The move is skipped and
    // the new line stays in the log.
    traceLog->renameOldAndCreateNewLog();
    EXPECT_EQ(read(archive), line("rc_click", 9, 59, 58));
    EXPECT_EQ(read(logPath()), line("tc_cancel", 9, 59, 58));

    plat::Clock::advance(1);
    // One second later the name 095959 is free, and the log moves.
    traceLog->renameOldAndCreateNewLog();
    EXPECT_EQ(read(dir() + "/20140305095959.txt"), line("tc_cancel", 9, 59, 58));
}

TEST_F(TraceLogTest, RotationArchivesALogItsOwnWriteTookPast2MiB) {
    // Two bytes under kMaxLogSize plus one line takes the log past the limit during the flush.
    // Rotation still archives all of it, bulk first.
    const std::string bulk(TukAnalyticsInstance::kMaxLogSize - 2, 'x');
    ASSERT_TRUE(plat::file::writeAtomic(logPath(), bulk));
    TukAnalytics::didEvent(std::string("tk_main"));
    TukAnalyticsInstance::sharedInstance()->renameOldAndCreateNewLog();
    EXPECT_EQ(read(dir() + "/20140305095958.txt"), bulk + line("tk_main", 9, 59, 58));
}

class AnalyticsStartTest : public tuka::test::PlatformTest {
protected:
    void TearDown() override {
        // The analytics key lives in shared settings, so it is cleared after each test.
        plat::Settings::update([](plat::Settings& s) { s.analyticsKey = ""; });
        PlatformTest::TearDown();
    }

    // Lists the kinds of calls the analytics double recorded, in order.
    static std::vector<Analytics::CallKind> kinds() {
        std::vector<Analytics::CallKind> list;
        for (const auto& call : Analytics::shared().calls()) list.push_back(call.kind);
        return list;
    }
};

TEST_F(AnalyticsStartTest, StartsWithTheKeyAndChannelBetweenCrashReportingOnAndDebugLogOff) {
    TKGlobalSetting::sharedInstance()->setChannel(std::string("1001"));
    TukAnalytics::startAnalytics();

    using K = Analytics::CallKind;
    // Crash reporting is switched on before Start and debug logging is switched off after it. The
    // channel from the global setting goes with Start.
    EXPECT_EQ(kinds(), (std::vector<K>{K::CrashReport, K::Start, K::Log}));
    EXPECT_TRUE(Analytics::shared().crashReportEnabled());
    EXPECT_FALSE(Analytics::shared().logEnabled());
    EXPECT_EQ(Analytics::shared().calls()[1].channel, "1001");
    const std::string key = Analytics::shared().appKey().value_or("");
    // Without a configured key a built-in one is used; the test checks only its shape, 32
    // upper-case hex digits.
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9A-F]{32}"))) << key;

    // A key in settings replaces the built-in one on the next start.
    plat::Settings::update([](plat::Settings& s) { s.analyticsKey = "00112233445566778899AABBCCDDEEFF"; });
    TukAnalytics::startAnalytics();
    EXPECT_EQ(Analytics::shared().appKey(), "00112233445566778899AABBCCDDEEFF");
}

TEST_F(AnalyticsStartTest, LaunchPageIsTimedOnlyWhenTheConfigurationSwitchesAnalyticsOn) {
    using K = Analytics::CallKind;
    struct Case {
        int isUseUm;
        std::vector<K> expected;
    };
    // With is_use_um set, a PageBegin for the launch page comes before the usual three calls; with
    // 0 it does not.
    for (const Case& c : {Case{0, {K::CrashReport, K::Start, K::Log}},
                          Case{1, {K::PageBegin, K::CrashReport, K::Start, K::Log}}}) {
        SCOPED_TRACE(c.isUseUm);
        // The double is reset each round, so each case sees only its own calls.
        Analytics::shared().reset();
        auto config = std::make_shared<TKConfigModel>();
        config->setIs_use_um(c.isUseUm);
        TKGlobalSetting::sharedInstance()->setConfigModel(config);

        TKUmentHelper::sharedInstance()->umengStat();
        EXPECT_EQ(kinds(), c.expected);
        if (c.isUseUm) {
            EXPECT_EQ(Analytics::shared().calls()[0].name, "launch_and_load_drivers");
        }
    }
    // Ending the same name records a PageEnd.
    TukAnalytics::endEvent(std::string("launch_and_load_drivers"));
    EXPECT_EQ(Analytics::shared().calls().back().kind, K::PageEnd);
}

}  // namespace
