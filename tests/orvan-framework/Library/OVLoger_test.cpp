/*
 * Tests the day-file logger. Records are formatted, masked for secrets and held in a list; the
 * list is written to Log_yyyymmdd.txt in the logger folder once ten records wait, on an explicit
 * flush, when the app enters background or terminates, and at normal exit. The fixture fixes the
 * time zone and a virtual clock so that file names and time stamps are known, and flushes in
 * TearDown. Other tests cover which day files are zipped or deleted, how names are cut, record
 * type names, and threads writing at once.
 */
#include "orvan-framework/Library/OVLoger.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/ui/Application.h"
#include "support/PlatformTest.h"

namespace {

using plat::Clock;
using plat::Date;

class OVLogerTest : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Clock::setTimeZone("Asia/Shanghai");
        // The 0.045 fraction shows up as ".45" in lines, because the millisecond count is printed
        // without padding.
        setNow(2013, 9, 5, 8, 3, 7, 0.045);
        logger = OVLoger::GetInstance();
    }
    void TearDown() override {
        logger->flushLogs();  // nothing left for the flush at exit, after the root is gone
        Clock::setTimeZone("");
        PlatformTest::TearDown();
    }

    // Builds a Date from local fields in the current time zone; if the conversion fails, the test
    // fails and out keeps its default.
    static Date local(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
        plat::LocalTime t;
        t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s;
        Date out;
        EXPECT_TRUE(Clock::fromLocal(t, out));
        return out;
    }
    static void setNow(int y, int mo, int d, int h, int mi, int s, double fraction = 0) {
        Clock::useVirtual(local(y, mo, d, h, mi, s).seconds + fraction);
    }
    std::string folder() const { return logger->getOVLoggerPath(); }
    std::string dayFile(const char* yyyymmdd) const {
        return folder() + "/Log_" + yyyymmdd + ".txt";
    }
    std::string read(const std::string& path) const {
        return plat::file::readText(path).value_or("<missing>");
    }
    void log(const std::string& text, bool save = true, int type = 0) {
        logger->addLog(text, "/src/Classes/TKApiAccess.cpp", "-[TKApiAccess requestFinished:]", 42,
                       type, save);
    }
    // Counts newlines, so a record whose message holds a newline counts as more than one line.
    static int lines(const std::string& text) {
        return int(std::count(text.begin(), text.end(), '\n'));
    }

    std::shared_ptr<OVLoger> logger;
};

TEST_F(OVLogerTest, LineFormat) {
    EXPECT_EQ(folder(), root() + "/Library/Caches/OVLogger");
    log("hello\nsecond line");
    // A null message and a type with no name both print (null), a path without a slash gives an
    // empty file name, and -1 is printed as it is.
    logger->addLog(std::nullopt, "no-slash.cpp", "f", -1, 7, true);
    logger->flushLogs();
    // No date or time field is zero-padded.
    EXPECT_EQ(read(dayFile("20130905")),
              "2013-9-5 8:3:7.45 File:TKApiAccess.cpp -[TKApiAccess requestFinished:] Line:42 "
              "NORMAL hello\nsecond line\n"
              "2013-9-5 8:3:7.45 File: f Line:-1 (null) (null)\n");
}

TEST_F(OVLogerTest, WritesInBatchesOfTen) {
    // An unsaved record never joins the pending list, so it does not count toward ten and never
    // reaches the file.
    log("not saved", false, 3);
    for (int i = 1; i <= 9; ++i) log("record " + std::to_string(i));
    // Nine saved records wait in memory and no day file exists yet.
    EXPECT_FALSE(plat::file::exists(dayFile("20130905")));

    // The tenth saved record writes all ten at once.
    log("record 10");
    const std::string text = read(dayFile("20130905"));
    EXPECT_EQ(lines(text), 10);
    EXPECT_NE(text.find("record 1\n"), std::string::npos);
    EXPECT_LT(text.find("record 9\n"), text.find("record 10\n"));
    EXPECT_EQ(text.find("not saved"), std::string::npos);

    // The list is empty again: nine more wait, a flush writes them.
    for (int i = 11; i <= 19; ++i) log("record " + std::to_string(i));
    EXPECT_EQ(lines(read(dayFile("20130905"))), 10);
    logger->flushLogs();
    EXPECT_EQ(lines(read(dayFile("20130905"))), 19);
}

TEST_F(OVLogerTest, FlushOfNothingTouchesNoFile) {
    log("dropped", false);
    logger->flushLogs();
    // With no saved record, the flush creates no day file.
    EXPECT_TRUE(plat::file::list(folder()).empty());
}

TEST_F(OVLogerTest, NamesAreCutToTheirBuffers) {
    const std::string func(150, 'f');
    const std::string base(60, 'b');
    logger->addLog("x", ("/deep/path/" + base).c_str(), func.c_str(), 1, 0, true);
    logger->flushLogs();
    const std::string text = read(dayFile("20130905"));
    // The 60-character base name keeps 49 characters and the 150-character function keeps 99.
    EXPECT_NE(text.find("File:" + base.substr(0, 49) + " " + func.substr(0, 99) + " Line:1 "),
              std::string::npos)
        << text;
}

TEST_F(OVLogerTest, BatchAfterMidnightGoesToTheNewDay) {
    setNow(2013, 9, 5, 23, 59, 59);
    log("made before midnight");
    // The record is made at 23:59:59 but written two seconds later. The file is chosen at write
    // time, so the record lands in the next day's file while its own time stamp stays at
    // 23:59:59.0.
    advance(2);
    logger->flushLogs();
    EXPECT_FALSE(plat::file::exists(dayFile("20130905")));
    EXPECT_NE(read(dayFile("20130906")).find("2013-9-5 23:59:59.0 "), std::string::npos);
}

TEST_F(OVLogerTest, ConcurrentWritersNeverInterleave) {
    auto writer = [this](const std::string& who) {
        for (int i = 0; i < 500; ++i) log(who + std::to_string(i));
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    logger->flushLogs();
    const std::string text = read(dayFile("20130905"));
    EXPECT_EQ(lines(text), 1000);
    // A line cut into by the other thread would not start with the date prefix, so every one of
    // the 1000 lines must.
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        ASSERT_EQ(text.compare(start, 9, "2013-9-5 "), 0) << text.substr(start, end - start);
    }
}

TEST_F(OVLogerTest, FilesToZip) {
    // There are no day files yet, so nothing is listed for zipping.
    EXPECT_TRUE(logger->getNeedZipPaths().empty());
    for (const char* day : {"20130905", "20130904", "20130831", "20130829"})
        ASSERT_TRUE(plat::file::append(dayFile(day), "x\n"));
    // The list runs newest first; the files one and five days old are included, and the one seven
    // days old is not.
    EXPECT_EQ(logger->getNeedZipPaths(),
              (std::vector<std::string>{dayFile("20130905"), dayFile("20130904"),
                                        dayFile("20130831")}));
    // Yesterday's path is returned only because that file exists; there is no file for two days
    // back, so that gives nullopt.
    EXPECT_EQ(logger->getFileNameByAddingDays(-1), dayFile("20130904"));
    EXPECT_EQ(logger->getFileNameByAddingDays(-2), std::nullopt);
    EXPECT_EQ(logger->getZipFileName(), folder() + "/Log.zip");
}

TEST_F(OVLogerTest, FilesToDeleteKeepExactlyThirtyDays) {
    // Thirty calendar days back from just after midnight cross the spring-forward change, where
    // 30 * 86400 seconds would land on the wrong day.
    Clock::setTimeZone("Europe/Berlin");
    // At 00:30 on the day of Log_20240415.txt, thirty calendar days back is the day of
    // Log_20240316.txt, which is kept. Subtracting 30 × 86400 s would lose the skipped hour and
    // land at 23:30 a day earlier, so Log_20240315.txt would be kept as well.
    setNow(2024, 4, 15, 0, 30, 0);
    for (const char* name : {"Log_20240315.txt", "Log_20240316.txt", "Log_20240317.txt",
                             "Log_20240415.txt", "Log.zip", "notes.txt"})
        ASSERT_TRUE(plat::file::append(folder() + "/" + name, "x"));
    // Only the older day file and the zip are listed, with the zip first; notes.txt is not a log
    // file and is left alone.
    EXPECT_EQ(logger->getNeedDeletePaths(),
              (std::vector<std::string>{folder() + "/Log.zip", folder() + "/Log_20240315.txt"}));
}

TEST_F(OVLogerTest, TypeNamesAndFileNames) {
    const char* names[] = {"NORMAL", "DEBUG", "WARNING", "ERROR", "DEV_0", "DEV_1", "DEV_2"};
    // Types 0 to 6 have names, and any type outside that range gives nullopt.
    for (int type = 0; type < 7; ++type) EXPECT_EQ(OVLoger::getLogTypeString(type), names[type]);
    EXPECT_EQ(OVLoger::getLogTypeString(7), std::nullopt);
    EXPECT_EQ(OVLoger::getLogTypeString(-1), std::nullopt);

    // Only the text after the last slash counts; a path with no slash, nothing after the slash, or
    // null gives nullopt.
    EXPECT_EQ(OVLoger::getFileName("/a/b/TKGlobal.cpp"), "TKGlobal.cpp");
    EXPECT_EQ(OVLoger::getFileName("TKGlobal.cpp"), std::nullopt);
    EXPECT_EQ(OVLoger::getFileName("/a/b/"), std::nullopt);
    EXPECT_EQ(OVLoger::getFileName(nullptr), std::nullopt);
}

TEST_F(OVLogerTest, SecretsAreMasked) {
    // A value that is masked in full becomes four stars whatever its length; a 16-character value
    // keeps two characters at each end.
    EXPECT_EQ(OVLoger::maskSecret("1234"), "****");
    EXPECT_EQ(OVLoger::maskSecret("0123456789abcdef"), "01****ef");
    EXPECT_EQ(OVLoger::maskSecret(""), "");

    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"passengerUserModel.token=0123456789abcdef", "passengerUserModel.token=01****ef"},
        {"http://h/api/v2/p_todoorder?sig=ab12&token=0123456789abcdef&os=7.1",
         "http://h/api/v2/p_todoorder?sig=ab12&token=01****ef&os=7.1"},
        {"{\n    code = 1234;\n    phone = 13800138000;\n    tokenstr = \"0123456789abcdef\";\n}",
         "{\n    code = ****;\n    phone = 13800138000;\n    tokenstr = \"01****ef\";\n}"},
        {"{\"token\":\"0123456789abcdef\",\"appkey\": \"k\"}",
         "{\"token\":\"01****ef\",\"appkey\": \"****\"}"},
        {"TKOrderStatusModel,errorCode=101", "TKOrderStatusModel,errorCode=101"},
        {"token is nil", "token is nil"},
        {"code=", "code="},
    };
    // The names token, tokenstr, code and appkey are masked after =, a spaced =, or a JSON colon,
    // and the value ends at &, ; or a quote. errorCode, a name with no separator and an empty
    // value stay as they are.
    for (const auto& c : cases) EXPECT_EQ(OVLoger::maskSecrets(c.in), c.out) << c.in;

    // addLog masks before saving: the code value is gone from the file, while phone, which is not
    // a secret name, stays.
    log("p_login phone=13800138000&code=5678");
    logger->flushLogs();
    const std::string text = read(dayFile("20130905"));
    EXPECT_EQ(text.find("5678"), std::string::npos) << text;
    EXPECT_NE(text.find("phone=13800138000&code=****"), std::string::npos) << text;
}

// Secrets are found however the name is written and whatever form the value takes.
TEST_F(OVLogerTest, SecretsAreMaskedInEveryForm) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"TOKEN=0123456789abcdef", "TOKEN=01****ef"},
        {"Token =\t0123456789abcdef", "Token =\t01****ef"},
        {"token\t= 0123456789abcdef;", "token\t= 01****ef;"},
        {"p_login?phone=138&token%3D0123456789abcdef%26os%3D7", "p_login?phone=138&token%3D01****ef%26os%3D7"},
        {"q=a%26code%3d5678%26x%3D1", "q=a%26code%3d****%26x%3D1"},
        {"%22token%22%3A%220123456789abcdef%22", "%22token%22%3A%2201****ef%22"},
        {"token+%3D+0123456789abcdef", "token+%3D+01****ef"},
        {"Authorization: Bearer 0123456789abcdef\nHost: h", "Authorization: Bearer 01****ef\nHost: h"},
        {"authorization:\tBasic dXNlcjpwYXNzd29yZA==", "authorization:\tBasic dX****=="},
        {"Proxy-Authorization: 5678", "Proxy-Authorization: ****"},
        {"password=hunter2&user=a", "password=****&user=a"},
        {"newPassword = \"s3cr3t\"", "newPassword = \"****\""},
        {"pushToken = <0a1b2c3d 4e5f6071 8293a4b5>;", "pushToken = <0a****b5>;"},
        {"deviceToken: <0a1b>", "deviceToken: <****>"},
        {"errorCode=101&barcode=5", "errorCode=101&barcode=5"},
        {"tokens are fine, so is code", "tokens are fine, so is code"},
        {"100%25 token", "100%25 token"},
        {"token%3", "token%3"},
    };
    // Names match in any case. The separator may be padded with blanks or tabs, URL-encoded as
    // %3D, %3d or %3A, or use + for a space, and the value stops at %26, %22, a quote, ; or a
    // newline. Authorization keeps its scheme word and masks what follows; a value in angle
    // brackets is masked inside them, spaces included. Only whole names count, so tokens,
    // errorCode and barcode stay, as does text with no separator or a cut escape such as %3.
    for (const auto& c : cases) EXPECT_EQ(OVLoger::maskSecrets(c.in), c.out) << c.in;
}

TEST_F(OVLogerTest, PendingRecordsAreWrittenOnBackgroundAndTermination) {
    log("before background");
    // Entering background writes the pending record with no flush call.
    plat::Application::shared().enterBackground();
    EXPECT_EQ(lines(read(dayFile("20130905"))), 1);
    log("before termination");
    // Termination writes the second pending record the same way.
    plat::Application::shared().terminate();
    EXPECT_EQ(lines(read(dayFile("20130905"))), 2);
}

TEST_F(OVLogerTest, PendingRecordsAreWrittenAtNormalExit) {
    // The child process exits with two records pending. Exit writes them into the folder on disk,
    // and the parent reads them from there.
    EXPECT_EXIT(
        {
            log("one");
            log("two");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = read(dayFile("20130905"));
    EXPECT_EQ(lines(text), 2) << text;
}

}  // namespace
