/*
 * Tests the shared log tool: how a message becomes one line, how the current level filters and
 * labels lines, where console lines go, the order of queued lines, and how the default file log
 * rolls by size and age. Each test reaches the tool only through its shared instance, captures
 * stderr around the calls it checks, and splits the capture into lines.
 */
#include "orvan-framework/Library/OVLogTool.h"

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "support/PlatformTest.h"

namespace {

class OVLogToolTest : public tuka::test::PlatformTest {
protected:
    // Splits on each newline and drops any text after the last one, so a capture that ends in a
    // newline gives exactly its lines and an empty capture gives none.
    std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        return out;
    }
};

TEST_F(OVLogToolTest, LineFormatAndLevelLetters) {
    auto tool = OVLogTool::sharedInstance();
    OVLogMessage m;
    // The .75 fraction does not appear in the expected time, which is printed with a +0000 offset.
    m.timestamp = 1765000000.75;
    m.file = "/src/Classes/TuKaKit/Api/TKApiAccess.cpp";
    m.function = "postDataWithGet";
    m.line = 42;
    m.message = "url=http://x\npairs={}";
    struct Case { std::uint32_t level; const char* letter; };
    for (const Case& c : {Case{0, "O"}, Case{1, "E"}, Case{3, "W"}, Case{7, "I"}, Case{15, "D"}, Case{5, "D"}}) {
        m.level = c.level;
        EXPECT_EQ(tool->formatLogMessage(m), std::string(c.letter) +
                                                 " | 2025-12-06 05:46:40 +0000 | TKApiAccess.cpp | "
                                                 "postDataWithGet @ 42 | url=http://x\npairs={}");
    }
}

TEST_F(OVLogToolTest, LevelDecidesWhatIsEmitted) {
    auto tool = OVLogTool::sharedInstance();
    int evaluated = 0;
    // Only the error, warning and info lines pass at level 7, so arg() runs three times; the
    // verbose line at 7 and both lines at Off never call it.
    auto arg = [&] { return ++evaluated; };

    testing::internal::CaptureStderr();
    OVLogError("e{}", arg());  // level 7 after set-up: error, warning and info pass
    OVLogWarn("w{}", arg());
    OVLogInfo("i{}", arg());
    OVLogVerbose("v{}", arg());
    tool->setLogLevel(OVLogLevelOff);
    OVLogError("off{}", arg());
    OVLogVerbose("off{}", arg());
    tool->setLogLevel(OVLogLevelWarning);
    OVLogError("e3");
    OVLogInfo("i3");
    tool->setLogLevel(OVLogLevelVerbose);
    OVLogVerbose("v15");
    auto out = lines(testing::internal::GetCapturedStderr());

    EXPECT_EQ(evaluated, 3);  // filtered statements do not format their arguments
    ASSERT_EQ(out.size(), 5u);
    // The letter follows the tool's level when the line is written, not the macro used: all three
    // lines at level 7 show I, the line at warning level shows W, and the line at verbose level
    // shows D.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"I", "e1"}, {"I", "w2"}, {"I", "i3"}, {"W", "e3"}, {"D", "v15"}};
    for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(out[i]);
        EXPECT_TRUE(out[i].starts_with(expected[i].first + " | ")) << out[i];
        EXPECT_TRUE(out[i].ends_with(" | " + expected[i].second)) << out[i];
        // Each line names the calling source file and gives the function and line joined by " @ ".
        EXPECT_NE(out[i].find(" | OVLogTool_test.cpp | "), std::string::npos);
        EXPECT_NE(out[i].find(" @ "), std::string::npos);
    }
}

TEST_F(OVLogToolTest, ConsoleLinesIgnoreTheLevel) {
    OVLogTool::sharedInstance()->setLogLevel(OVLogLevelOff);
    testing::internal::CaptureStderr();
    OVConsoleLog("Error: if_nametoindex error");
    // Console lines are written even at level Off, use the same {} placeholders, and carry a
    // prefix that ends in "] " before the text.
    OVConsoleLog("{},{},request.url={} setFailedBlock", "getReverseGeoCodingByLat", 7, "http://h/api");
    auto out = lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].ends_with("] Error: if_nametoindex error"));
    EXPECT_TRUE(out[1].ends_with("] getReverseGeoCodingByLat,7,request.url=http://h/api setFailedBlock"));
}

// The program sends console lines into its file log; without a file log, or not asked, they
// stay on stderr.
TEST_F(OVLogToolTest, ConsoleLinesGoIntoTheFileLogWhenTheProgramAsks) {
    auto tool = OVLogTool::sharedInstance();
    testing::internal::CaptureStderr();
    tool->setConsoleLinesToFileLog(true);
    // The request is on, but there is no file log yet, so this line still reaches stderr.
    OVConsoleLog("no file log yet");
    tool->addDefaultFileLog();
    tool->setLogLevel(OVLogLevelOff);
    // With a file log and the request on, the line goes only to the file, even at level Off.
    OVConsoleLog("-----------------------{}", "实时等待接驾");
    tool->setConsoleLinesToFileLog(false);
    OVConsoleLog("asked back");
    auto out = lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].ends_with("] no file log yet"));
    EXPECT_TRUE(out[1].ends_with("] asked back"));
    const auto paths = tool->logFileManagerDefault()->sortedLogFilePaths();
    ASSERT_EQ(paths.size(), 1u);
    auto text = plat::file::readText(paths[0]);
    ASSERT_TRUE(text);
    ASSERT_EQ(lines(*text).size(), 1u);
    EXPECT_TRUE(text->ends_with("] -----------------------实时等待接驾\n")) << *text;
}

TEST_F(OVLogToolTest, AsynchronousLinesKeepTheirOrder) {
    auto tool = OVLogTool::sharedInstance();
    testing::internal::CaptureStderr();
    tool->setLogSyncEnabled(false);
    // These 200 lines are queued rather than written during the call.
    for (int i = 0; i < 200; ++i) OVLogInfo("async {}", i);
    // Back to synchronous: what was queued comes out first, the next line after it.
    tool->setLogSyncEnabled(true);
    OVLogInfo("sync");
    auto out = lines(testing::internal::GetCapturedStderr());
    // That is 201 lines: the queued ones in their order, then "sync".
    ASSERT_EQ(out.size(), 201u);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(out[i].ends_with(" | async " + std::to_string(i))) << out[i];
    EXPECT_TRUE(out[200].ends_with(" | sync"));
}

TEST_F(OVLogToolTest, FileLoggerRollsBySizeAndAge) {
    auto tool = OVLogTool::sharedInstance();
    // The test expects no file logger and no file manager before it adds one.
    EXPECT_FALSE(tool->hasFileLogger());
    EXPECT_FALSE(tool->logFileManagerDefault());
    tool->addDefaultFileLog();
    tool->addDefaultFileLog();  // one is enough
    ASSERT_TRUE(tool->logFileManagerDefault());
    const std::string dir = plat::file::join(plat::Sandbox::caches(), "Logs");
    EXPECT_EQ(tool->logFileManagerDefault()->logsDirectory(), dir);
    const OVLogFileManagerDefault& files = *tool->logFileManagerDefault();

    testing::internal::CaptureStderr();
    OVLogInfo("first");
    // The line is already in the file when the call returns.
    ASSERT_EQ(files.sortedLogFilePaths().size(), 1u);
    auto text = plat::file::readText(files.sortedLogFilePaths()[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(lines(*text).size(), 1u);
    EXPECT_TRUE(text->ends_with(" | first\n"));

    // An hour later the next line starts a new file.
    advance(3600);
    OVLogInfo("later");
    EXPECT_EQ(files.sortedLogFilePaths().size(), 2u);

    // 1 MiB a file; only the newest three are kept.
    const std::string big(100 * 1024, 'x');
    // Forty lines of 100 KiB come to about 4000 KiB, enough for several 1 MiB rolls, yet only
    // three files remain.
    for (int i = 0; i < 40; ++i) OVLogInfo("{}", big);
    auto paths = files.sortedLogFilePaths();
    EXPECT_EQ(paths.size(), 3u);
    // A file may pass 1 MiB by one line, so the bound allows one big line plus 200 bytes for its
    // prefix.
    for (const auto& p : paths) EXPECT_LE(*plat::file::size(p), 1024u * 1024 + big.size() + 200);

    tool->removeFileLog();
    EXPECT_FALSE(tool->hasFileLogger());
    // After removal, lines no longer reach the file, and the newest file keeps its size.
    const auto sizeBefore = plat::file::size(paths.back());
    OVLogInfo("after");
    // Ends the stderr capture; its text is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(plat::file::size(paths.back()), sizeBefore);
}

TEST_F(OVLogToolTest, LogsFolder) {
    const std::string def = plat::file::join(plat::Sandbox::caches(), "Logs");
    EXPECT_EQ(OVLogFileManagerDefault().logsDirectory(), def);
    // An empty string and nullopt both fall back to Caches/Logs, the same folder as the default
    // constructor.
    EXPECT_EQ(OVLogFileManagerDefault(std::string()).logsDirectory(), def);
    EXPECT_EQ(OVLogFileManagerDefault(std::nullopt).logsDirectory(), def);
    EXPECT_EQ(OVLogFileManagerDefault(root() + "/elsewhere").logsDirectory(), root() + "/elsewhere");
    EXPECT_EQ(OVLogFileManagerDefault().defaultLogsDirectory(), def);
}

}  // namespace
