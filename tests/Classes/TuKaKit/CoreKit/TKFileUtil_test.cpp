#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/WriteFailures.h"
#include "support/PlatformTest.h"
#include "support/StoreDamage.h"

namespace {

// The most the log holds: its limit less a byte, and one whole entry (its text cut, with the
// stamp around it).
constexpr std::uint64_t kMostLog = TKFileUtil::kExceptionLogLimit - 1 + TKFileUtil::kExceptionEntryLimit + 128;

class TKFileUtilTest : public tuka::test::PlatformTest {
protected:
    static std::string expLog() { return plat::file::join(plat::Sandbox::caches(), "exp_log"); }
    static std::string read(const std::string& path) { return plat::file::readText(path).value_or("<missing>"); }
    static std::string entry(const std::string& phone, const std::string& text) {
        return "\n【" + phone + "__" + TKDateUtil::currentDate() + "=======" + text + "】\n";
    }
};

TEST_F(TKFileUtilTest, ExceptionEntriesAreAppendedWithPhoneAndTime) {
    EXPECT_FALSE(TKFileUtil::crashLogPath().has_value());
    TKFileUtil::writeException("first\nsecond line");
    TKGlobalSetting::sharedInstance()->setPhoneNumber(std::string("13800138000"));
    TKFileUtil::writeException("again");

    ASSERT_EQ(TKFileUtil::crashLogPath(), expLog());
    EXPECT_EQ(read(expLog()), entry("(null)", "first\nsecond line") + entry("13800138000", "again"));

    TKFileUtil::removeCrashLog();
    EXPECT_FALSE(TKFileUtil::crashLogPath().has_value());
}

// The size is tested before the append: a log of 1 MiB or more is emptied before the entry,
// one a byte short of it takes the entry and ends past the limit, and starts over at the next.
TEST_F(TKFileUtilTest, ExceptionLogStartsOverOnceItHasReachedOneMebibyte) {
    const std::uint64_t limit = TKFileUtil::kExceptionLogLimit;
    ASSERT_EQ(limit, 1048576u);
    for (std::uint64_t size : {limit + 1, limit, limit - 1, limit - 100}) {
        SCOPED_TRACE(size);
        const std::string old(size, 'x');
        ASSERT_TRUE(plat::file::writeAtomic(expLog(), old));
        TKFileUtil::writeException("new");
        const std::string expected = size >= limit ? entry("(null)", "new") : old + entry("(null)", "new");
        EXPECT_EQ(read(expLog()), expected);
        if (size < limit) {
            TKFileUtil::writeException("next");
            EXPECT_EQ(read(expLog()), size + entry("(null)", "new").size() >= limit ? entry("(null)", "next")
                                                                                   : expected + entry("(null)", "next"));
        }
    }
}

// Ordinary entries that fill the log never push out what a crash left: those records stay
// when it starts over (the newest of them, up to half the log).
TEST_F(TKFileUtilTest, CrashRecordsOutliveTheLogStartingOver) {
    TKFileUtil::writeException("reason::::first crash\ndetail:::::(\n)");
    TKFileUtil::writeException("ordinary one");
    TKFileUtil::writeException("reason::::second crash\ndetail:::::(\n)");
    const std::string crashes =
        entry("(null)", "reason::::first crash\ndetail:::::(\n)") + entry("(null)", "reason::::second crash\ndetail:::::(\n)");
    for (int i = 0; i < 300; ++i) TKFileUtil::writeException(std::string(10000, 'o'));
    const std::string log = read(expLog());
    EXPECT_LE(log.size(), kMostLog);
    ASSERT_EQ(log.rfind(crashes, 0), 0u) << log.substr(0, 300);
    EXPECT_EQ(log.find("ordinary one"), std::string::npos);

    // Crashes alone never fill it: the newest half of the log's worth is kept.
    for (int i = 0; i < 100; ++i) TKFileUtil::writeException("reason::::" + std::to_string(i) + std::string(16000, 'r'));
    TKFileUtil::writeException(std::string(10000, 'n'));
    const std::string after = read(expLog());
    EXPECT_LE(after.size(), kMostLog);
    EXPECT_NE(after.find("reason::::99r"), std::string::npos);
    EXPECT_EQ(after.find("first crash"), std::string::npos);
}

// A full 1-MiB log holding five crash records must start over on a disk that is full or
// read-only: the start-over fails, and the log stays as it was, records and all; it is said
// once, and the next entry on a disk with room starts it over.
TEST_F(TKFileUtilTest, ALogThatCannotStartOverKeepsItsCrashRecords) {
    for (const int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(std::strerror(error));
        TKFileUtil::removeCrashLog();
        for (int i = 0; i < 5; ++i) TKFileUtil::writeException("reason::::crash " + std::to_string(i));
        // Filled to its limit exactly: the next entry makes it start over.
        const std::uint64_t limit = TKFileUtil::kExceptionLogLimit;
        while (plat::file::size(expLog()).value_or(0) + 16100 < limit) TKFileUtil::writeException(std::string(10000, 'o'));
        const std::size_t pad = limit - plat::file::size(expLog()).value_or(0) - entry("(null)", "").size();
        TKFileUtil::writeException(std::string(pad, 'p'));
        const std::string full = read(expLog());
        ASSERT_EQ(full.size(), limit);

        testing::internal::CaptureStderr();
        plat::file::failWrites(error);
        TKFileUtil::writeException(std::string(1000, 'n'));
        TKFileUtil::writeException(std::string(1000, 'n'));
        plat::file::failWrites(0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read(expLog()), full);
        EXPECT_EQ(tuka::test::unsavedLines(said).size(), 1u) << said;

        TKFileUtil::writeException("after" + std::string(1000, 'a'));
        const std::string after = read(expLog());
        for (int i = 0; i < 5; ++i) EXPECT_NE(after.find("reason::::crash " + std::to_string(i)), std::string::npos);
        EXPECT_EQ(after.find(std::string(10000, 'o')), std::string::npos);
    }
}

// Each kind of save that fails says what becomes of what it held, and that is so: the keys of
// an order's record stay in memory and go with its next write; a log's entries are lost. A
// program whose stderr goes to a file has the same line echoed where it chooses.
TEST_F(TKFileUtilTest, EachKindOfSaveSaysWhatBecomesOfItsData) {
    std::vector<std::string> echoed;
    plat::WriteFailures::setEcho([&echoed](const std::string& line) { echoed.push_back(line); });
    testing::internal::CaptureStderr();
    plat::file::failWrites(ENOSPC);
    TKFileUtil::writeException("lost");
    OVLoger::GetInstance()->addLog("a line", __FILE__, __func__, __LINE__, 0, true);
    OVLoger::GetInstance()->flushLogs();
    TKOrderHelper::savePushOnBoardForOid(std::string("881"));
    TKOrderHelper::updateStrivedTimeForOid(std::string("881"));
    TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
    EXPECT_TRUE(TKOrderHelper::hasPushOnBoardForOid(std::string("881")));
    EXPECT_TRUE(TKOrderHelper::strivedTimeForOid(std::string("881")));
    plat::file::failWrites(0);
    const std::string said = testing::internal::GetCapturedStderr();
    plat::WriteFailures::setEcho({});
    const std::string why = "(No space left on device); ";
    // Each with the file that failed and what frees it.
    const auto fileAndFix = [](const std::string& path) {
        return "; file: " + path + "; fix: its disk is full: make room on it (df -h " + plat::file::parent(path) + ")";
    };
    const std::string caches = plat::Sandbox::caches();
    const plat::LocalTime today = plat::Clock::local(plat::Date::now());
    const std::string dayLog = OVLoger::GetInstance()->getOVLoggerPath() +
                               fmt::format("/Log_{:04}{:02}{:02}.txt", today.year, today.month, today.day);
    for (const std::string& line : {
             "plat: the exception log could not be saved " + why + "this entry is lost, the next entry tries again" +
                 fileAndFix(expLog()),
             "plat: the day's log could not be saved " + why + "these lines are lost, the next line tries again" +
                 fileAndFix(dayLog),
             "plat: the order records could not be saved " + why + "kept in memory, the next save tries again" +
                 fileAndFix(*TKOrderHelper::getOrderPathWithOid(std::string("881"))),
             "plat: the unfinished orders could not be saved " + why +
                 "this change is lost, the next change writes the list again" +
                 fileAndFix(plat::file::join(caches, "wait_order.dat")),
         }) {
        EXPECT_EQ(tuka::test::occurrences(said, line + "\n"), 1u) << said;
        EXPECT_EQ(std::count(echoed.begin(), echoed.end(), line), 1) << line;
    }
    EXPECT_EQ(tuka::test::unsavedLines(said).size(), echoed.size()) << said;

    // The next write of the record carries the keys kept in memory.
    TKOrderHelper::addOrderOid(std::string("881"), 1);
    TKOrderHelper::updateStrivedTimeForOid(std::string("881"));
    const auto record = plat::plist::readFile(*TKOrderHelper::getOrderPathWithOid(std::string("881")));
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["OnBoardPushKey"], "1");
    EXPECT_TRUE(record->contains("strivedTime"));
}

// Bytes a server sent that are not UTF-8 are escaped; valid text of every length stays.
TEST_F(TKFileUtilTest, BytesThatAreNotUtf8AreEscaped) {
    const struct {
        std::string text, written;
    } cases[] = {
        {"中文 ok é 😀", "中文 ok é 😀"},
        {"a\xff\xfe", "a\\xff\\xfe"},
        {"cut \xe4\xb8", "cut \\xe4\\xb8"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"past U+10FFFF \xf4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) {
        TKFileUtil::removeCrashLog();
        TKFileUtil::writeException(c.text);
        EXPECT_EQ(read(expLog()), entry("(null)", c.written)) << c.written;
    }
}

TEST_F(TKFileUtilTest, OneEntryAddsAtMostItsLimitAndTheLogStaysUnderItsCap) {
    const std::size_t cap = TKFileUtil::kExceptionEntryLimit;
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {std::string(cap, 'a'), std::string(cap, 'a')},
        {std::string(cap + 1, 'a'), std::string(cap, 'a') + "…"},
        // "中" is three bytes: the cut never splits it.
        {std::string(cap - 1, 'a') + "中", std::string(cap - 1, 'a') + "…"},
        {std::string(8u << 20, 'b'), std::string(cap, 'b') + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        TKFileUtil::removeCrashLog();
        TKFileUtil::writeException(c.text);
        EXPECT_EQ(read(expLog()), entry("(null)", c.written));
    }
    for (int i = 0; i < 100; ++i) TKFileUtil::writeException(std::string(1u << 20, 'c'));
    EXPECT_LE(plat::file::size(expLog()).value_or(0), kMostLog);
}

TEST_F(TKFileUtilTest, ExceptionLogCarriesNoTokensOrCodes) {
    TKGlobalSetting::sharedInstance()->setPhoneNumber(std::string("13800138000"));
    TKFileUtil::writeException(
        "#####http://h/api/v2/p_history?token=abcdef0123456789&code=654321&tokenstr=0011223344556677"
        "&phone=13800138000----->response not json::::{\"token\":\"zyxwvu9876543210\"}");
    const std::string text = read(expLog());
    for (const char* secret : {"abcdef0123456789", "654321", "0011223344556677", "zyxwvu9876543210"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
    EXPECT_NE(text.find("phone=13800138000"), std::string::npos);
    EXPECT_NE(text.find("【13800138000__"), std::string::npos);
}

TEST_F(TKFileUtilTest, WritersFromSeveralThreadsNeverInterleave) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 25; ++i) TKFileUtil::writeException(std::string(200, char('a' + t)));
        });
    }
    for (auto& w : writers) w.join();
    const std::string text = read(expLog());
    std::size_t entries = 0;
    for (std::size_t at = text.find("=======", 0); at != std::string::npos; at = text.find("=======", at + 1)) {
        const char c = text[at + 7];
        EXPECT_EQ(text.substr(at + 7, 200), std::string(200, c));
        EXPECT_EQ(text.substr(at + 207, 4), "】\n");
        ++entries;
    }
    EXPECT_EQ(entries, 100u);
}

std::shared_ptr<TKAddrRecommendModel> candidate(const char* name, const char* address) {
    auto model = std::make_shared<TKAddrRecommendModel>();
    model->setName(std::string(name));
    model->setAddress(std::string(address));
    return model;
}

TEST_F(TKFileUtilTest, AddressHistoryRoundTrips) {
    using List = TKAddrRecommendListModel;
    EXPECT_FALSE(TKFileUtil::loadHistoryAddr().has_value());

    TKFileUtil::writeHistoryAddr(nullptr);
    EXPECT_FALSE(TKFileUtil::loadHistoryAddr().has_value());

    TKFileUtil::writeHistoryAddr(std::make_shared<List>());
    EXPECT_EQ(TKFileUtil::loadHistoryAddr(), plat::Value::array());

    auto list = std::make_shared<List>();
    list->setList({candidate("公司", "中关村大街1号"), candidate("家", "望京西路2号")});
    TKFileUtil::writeHistoryAddr(list);
    const plat::Value expected = {list->list()[0]->toDict(), list->list()[1]->toDict()};
    EXPECT_EQ(TKFileUtil::loadHistoryAddr(), expected);

    // An absent model leaves what was written.
    TKFileUtil::writeHistoryAddr(nullptr);
    EXPECT_EQ(TKFileUtil::loadHistoryAddr(), expected);

    TKFileUtil::delHistoryAddr();
    EXPECT_FALSE(TKFileUtil::loadHistoryAddr().has_value());
}

// The address history and the city list take one path for a file that does not read and for
// one of the other's shape: set aside as "<name>.damaged", never read as nothing and then
// written over.
TEST_F(TKFileUtilTest, AStoreThatDoesNotReadIsSetAsideAsOneOfTheWrongShape) {
    const std::string history = plat::file::join(plat::Sandbox::caches(), "history_addr.dat");
    const std::string cities = plat::file::join(plat::Sandbox::caches(), "city_list.dat");
    const std::string xmlArray = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>北京</string></array></plist>";
    const std::string xmlDict = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>1</key><string>北京</string></dict></plist>";
    const struct {
        const char* what;
        const std::string& path;
        std::string bytes;
        std::function<bool()> load;
    } cases[] = {
        {"history cut short", history, xmlArray.substr(0, 60), [] { return TKFileUtil::loadHistoryAddr().has_value(); }},
        {"history as a dictionary", history, xmlDict, [] { return TKFileUtil::loadHistoryAddr().has_value(); }},
        {"city list cut short", cities, xmlDict.substr(0, 60), [] { return TKFileUtil::loadCityList().has_value(); }},
        {"city list as an array", cities, xmlArray, [] { return TKFileUtil::loadCityList().has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::file::writeAtomic(c.path, c.bytes));
        EXPECT_FALSE(c.load());
        EXPECT_EQ(read(c.path + ".damaged"), c.bytes);
        EXPECT_FALSE(plat::file::exists(c.path));
        plat::file::remove(c.path + ".damaged");
    }
    // A write finds the damaged file first and keeps it too.
    ASSERT_TRUE(plat::file::writeAtomic(cities, xmlArray));
    TKFileUtil::writeCityList(plat::Value{{"1", "北京"}});
    EXPECT_EQ(read(cities + ".damaged"), xmlArray);
    EXPECT_EQ(TKFileUtil::loadCityList(), (plat::Value{{"1", "北京"}}));
}

// The writer keeps the file within what the reader takes: a history of exactly kHistoryLimit
// bytes is written and read back whole; one byte more and the oldest place leaves the list
// and the file, and nothing is set aside.
TEST_F(TKFileUtilTest, AddressHistoryKeepsWithinItsReadersBound) {
    using List = TKAddrRecommendListModel;
    const std::string history = plat::file::join(plat::Sandbox::caches(), "history_addr.dat");
    auto places = [](const List& list) {
        plat::Value entries = plat::Value::array();
        for (const auto& item : list.list()) entries.push_back(item->toDict());
        return entries;
    };
    auto list = std::make_shared<List>();
    for (int i = 0; i < 900; ++i) {
        auto place = candidate(("地点" + std::to_string(i)).c_str(), std::string(4000, 'x').c_str());
        place->setCityID(std::string("1"));
        list->list().push_back(place);
    }
    const std::size_t size = plat::plist::serialize(places(*list)).size();
    ASSERT_LT(size, TKFileUtil::kHistoryLimit);
    // Padding the oldest place's address brings the file to the bound exactly.
    auto oldest = list->list().front();
    oldest->setAddress(*oldest->address() + std::string(TKFileUtil::kHistoryLimit - size, 'x'));
    const plat::Value whole = places(*list);
    ASSERT_EQ(plat::plist::serialize(whole).size(), TKFileUtil::kHistoryLimit);

    TKFileUtil::writeHistoryAddr(list);
    EXPECT_EQ(list->list().size(), 900u);
    EXPECT_EQ(plat::file::size(history), TKFileUtil::kHistoryLimit);
    EXPECT_EQ(TKFileUtil::loadHistoryAddr(), whole);

    oldest->setAddress(*oldest->address() + "x");
    TKFileUtil::writeHistoryAddr(list);
    ASSERT_EQ(list->list().size(), 899u);
    EXPECT_EQ(list->list().front()->name(), "地点1");
    EXPECT_LE(plat::file::size(history).value_or(0), TKFileUtil::kHistoryLimit);
    const auto read = TKFileUtil::loadHistoryAddr();
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, places(*list));
    EXPECT_FALSE(plat::file::exists(history + ".damaged"));

    // Texts whose characters the file writes as entities take several times their own bytes.
    auto marks = std::make_shared<List>();
    for (int i = 0; i < 1000; ++i) marks->list().push_back(candidate(("标记" + std::to_string(i)).c_str(), std::string(1000, '&').c_str()));
    TKFileUtil::writeHistoryAddr(marks);
    EXPECT_LT(marks->list().size(), 1000u);
    EXPECT_EQ(marks->list().back()->name(), "标记999");
    EXPECT_LE(plat::file::size(history).value_or(0), TKFileUtil::kHistoryLimit);
    EXPECT_EQ(TKFileUtil::loadHistoryAddr(), places(*marks));
}

TEST_F(TKFileUtilTest, ArchivePathsAreCreatedEmpty) {
    for (const std::string& path : {TKFileUtil::waitOrderPath(), TKFileUtil::waitRealOrderPath(),
                                    TKFileUtil::cityListPath()}) {
        EXPECT_EQ(plat::file::parent(path), plat::Sandbox::caches());
        EXPECT_EQ(plat::file::size(path), 0u) << path;
    }
    EXPECT_EQ(plat::file::lastComponent(TKFileUtil::waitOrderPath()), "wait_order.dat");
    EXPECT_EQ(plat::file::lastComponent(TKFileUtil::waitRealOrderPath()), "wait_real_order.dat");

    EXPECT_FALSE(TKFileUtil::loadCityList().has_value());
    TKFileUtil::writeCityList({{"北京", "1"}});
    EXPECT_EQ(TKFileUtil::loadCityList(), (plat::Value{{"北京", "1"}}));
}

}  // namespace

// A place that alone would take the history past its bound (an 840-KB reply's name, written
// as entities) goes alone, with a line naming it: the places before it stay, in the file and in
// the list the picker is handed.
TEST_F(TKFileUtilTest, AnOversizePlaceIsRefusedAloneAndTheHistoryKeepsItsPlaces) {
    std::vector<TKFileUtil::HistoryEntry> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(std::make_shared<const plat::Value>(candidate(("地点" + std::to_string(i)).c_str(), "西单")->toDict()));
    const std::string marks(420000, '&');
    entries.push_back(std::make_shared<const plat::Value>(candidate(marks.c_str(), marks.c_str())->toDict()));
    TKFileUtil::onHistoryWorker([entries]() mutable { TKFileUtil::writeHistoryOnWorker(entries); });
    testing::internal::CaptureStderr();
    TKFileUtil::waitForHistoryWrites();
    const std::string said = testing::internal::GetCapturedStderr();
    const auto saved = TKFileUtil::loadHistoryAddr();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 10u);
    EXPECT_EQ((*saved)[0]["name"], "地点0");
    EXPECT_EQ((*saved)[9]["name"], "地点9");
    EXPECT_EQ(TKFileUtil::historyEntries()->size(), 10u);
    OVLoger::GetInstance()->flushLogs();
    const auto path = OVLoger::GetInstance()->getFileNameByAddingDays(0);
    const std::string log = path ? plat::file::readText(*path).value_or("") : std::string();
    const std::string line = "the address history " + plat::file::join(plat::Sandbox::caches(), "history_addr.dat") +
                             ": the place \"&&&&&&&&&&&&&&&&&&&&&&&&…\" would take ";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(tuka::test::occurrences(said, "plat: error: " + line), 1u) << said;
}
