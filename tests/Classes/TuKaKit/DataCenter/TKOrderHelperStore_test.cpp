/*
 * Tests TKOrderHelper's per-order property-list store in the order disk cache. It covers the
 * pending order file written by the three save calls, records named by server id after
 * renameLastOrderWithOid, keys added later such as strivedTime and OnBoardPushKey, the
 * order-status list, and the pruning TukDeleteVoiceFileOperation runs on the shared operation
 * queue. Tests write through the helper and read the files back as plists, where every value is
 * text. Damaged files are set aside before a write replaces them, ids that are not plain file
 * names touch nothing, and keys a full disk refused wait in memory until a timer or the end of the
 * run writes them.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/DataCenter/TukDeleteVoiceFileOperation.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "support/LocalTimeTest.h"
#include "support/StoreDamage.h"

namespace {

using plat::Value;
namespace file = plat::file;

class TKOrderHelperStoreTest : public tuka::test::LocalTimeTest {
protected:
    // Waits for queued pruning to finish before the base class tears the test down.
    void TearDown() override {
        // The pruning may still be running against this test's sandbox.
        TKGlobalSetting::sharedInstance()->operationQueue().waitUntilIdle();
        LocalTimeTest::TearDown();
    }

    // All records live in the helper's order disk cache; recordPath names a file inside it.
    static std::string cacheDir() { return TKOrderHelper::getOrderDiskCache(); }
    static std::string recordPath(const std::string& name) { return file::join(cacheDir(), name); }
    // A missing or unparsable file reads as a default Value, so comparisons against expected
    // dictionaries simply fail.
    static Value plistAt(const std::string& path) { return plat::plist::readFile(path).value_or(Value()); }

    // Saves a voice order to the pending file with a fixed token, coordinates, 3.5 seconds of
    // voice, tip 5 and an address; from has a default and may be passed as absent.
    static void writeVoiceOrder(const std::optional<std::string>& from = "西单") {
        TKOrderHelper::saveVoiceOrderByToken("tok", 39.9, 116.4, std::nullopt, 3.5f, 5, "ch", from, "西城区",
                                             std::nullopt, 0);
    }

    // The same wait as TearDown, used mid-test after calls that queue pruning.
    static void waitForPruning() { TKGlobalSetting::sharedInstance()->operationQueue().waitUntilIdle(); }

    static std::string savedLog() {
        auto logger = OVLoger::GetInstance();
        logger->flushLogs();
        const auto path = logger->getFileNameByAddingDays(0);
        return path ? file::readText(*path).value_or("") : std::string();
    }

    // Every file below the sandbox root, as paths relative to it, the persistent log aside.
    std::vector<std::string> allFiles() const {
        // A stack of directories still to list, starting with the root itself as the empty path;
        // each directory found is pushed, and each file is recorded relative to the root.
        std::vector<std::string> out;
        std::vector<std::string> dirs{""};
        while (!dirs.empty()) {
            const std::string rel = dirs.back();
            dirs.pop_back();
            for (const auto& name : file::list(file::join(root(), rel))) {
                const std::string child = rel.empty() ? name : rel + "/" + name;
                if (name == "OVLogger") continue;
                if (file::isDirectory(file::join(root(), child)))
                    dirs.push_back(child);
                else
                    out.push_back(child);
            }
        }
        // Sorted so that two snapshots compare regardless of listing order.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// ---- The three layouts ----

TEST_F(TKOrderHelperStoreTest, EachLayoutIsWrittenAsTextsAndReadBack) {
    // Each save writes every value as text, a float such as voiceTime 3.5 as "3.500000", and
    // orderInfoForOid parses them back into typed fields.
    writeVoiceOrder();
    Value voice = plistAt(TKOrderHelper::getDefaultOrderPath());
    EXPECT_EQ(voice, Value::parse(R"({"type":"0","input":"0","voiceTime":"3.500000","lat":"39.900000",
        "lng":"116.400000","tip":"5","from_name":"西单","from_address":"西城区","cancel_type":"0"})"));
    auto info = TKOrderHelper::orderInfoForOid(std::nullopt);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type(), 0);
    EXPECT_EQ(info->input(), 0);
    EXPECT_FLOAT_EQ(info->voiceTime(), 3.5f);
    EXPECT_FLOAT_EQ(info->lat(), 39.9f);
    EXPECT_EQ(info->from_name(), "西单");
    // With no cancel id saved, the read gives empty text.
    EXPECT_EQ(info->cancel_oid(), "");

    // The common-address layout adds fuid, fcotype, the destination fields and the cancel ids; the
    // nullopt argument leaves its key out of the file, as the expected dictionary shows.
    TKOrderHelper::saveCommonAddrOrderByToken("tok", 1.5, 2.5, "家", "A路1号", "u1", 3, "公司", "B路2号",
                                              std::nullopt, 4, 0, "ch", "900", 7);
    Value common = plistAt(TKOrderHelper::getDefaultOrderPath());
    EXPECT_EQ(common, Value::parse(R"({"type":"0","input":"1","lat":"1.500000","lng":"2.500000","tip":"0",
        "from_name":"家","from_address":"A路1号","fuid":"u1","fcotype":"3","to_name":"公司",
        "to_address":"B路2号","tcotype":"4","cancel_oid":"900","cancel_type":"7"})"));
    // An empty id reads the pending file, just as nullopt does.
    info = TKOrderHelper::orderInfoForOid("");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->input(), 1);
    EXPECT_EQ(info->to_address(), "B路2号");
    EXPECT_EQ(info->cancel_oid(), "900");

    // The reservation layout has type 1, the display text and the full time, and flat, flng, tlat
    // and tlng from the two coordinates.
    TKOrderHelper::saveSimplePreOrderLat(1, 2, "甲", "甲地址", "乙", "乙地址", "北京", "明天 08:30", 10,
                                         TKCoordinate{39.5, 116.25}, TKCoordinate{40.0, 117.0}, std::nullopt, 0,
                                         "2025-12-07 08:30:00");
    Value reservation = plistAt(TKOrderHelper::getDefaultOrderPath());
    EXPECT_EQ(reservation, Value::parse(R"({"type":"1","input":"1","lat":"1.000000","lng":"2.000000",
        "tip":"10","from_name":"甲","from_address":"甲地址","to_name":"乙","to_address":"乙地址",
        "timeCon":"明天 08:30","time":"2025-12-07 08:30:00","flat":"39.500000","flng":"116.250000",
        "tlat":"40.000000","tlng":"117.000000","cancel_type":"0"})"));
    info = TKOrderHelper::orderInfoForOid(std::nullopt);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type(), 1);
    EXPECT_EQ(info->time(), "2025-12-07 08:30:00");
    EXPECT_EQ(info->timeCon(), "明天 08:30");
    EXPECT_FLOAT_EQ(info->flng(), 116.25f);
    EXPECT_FLOAT_EQ(info->tlat(), 40.0f);
}

TEST_F(TKOrderHelperStoreTest, AbsentTextsLeaveTheirKeysOutAndReadAsEmpty) {
    // With from absent, the record has no from_name key and reads back as empty text; an id with
    // no record reads as nullptr.
    writeVoiceOrder(std::nullopt);
    TKOrderHelper::renameLastOrderWithOid("42");
    EXPECT_FALSE(plistAt(recordPath("42.plist")).contains("from_name"));
    auto info = TKOrderHelper::orderInfoForOid("42");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->from_name(), "");
    EXPECT_EQ(info->from_address(), "西城区");
    EXPECT_EQ(TKOrderHelper::orderInfoForOid("43"), nullptr);
}

// ---- Rename and the keys added later ----

TEST_F(TKOrderHelperStoreTest, RenameMovesThePendingOrderButNeverOverAnExistingRecord) {
    // The first rename moves the pending file to 100.plist.
    writeVoiceOrder("第一");
    TKOrderHelper::renameLastOrderWithOid("100");
    EXPECT_FALSE(file::exists(TKOrderHelper::getDefaultOrderPath()));
    EXPECT_EQ(TKOrderHelper::orderInfoForOid("100")->from_name(), "第一");

    writeVoiceOrder("第二");
    // A second rename to the same id leaves 100.plist untouched, and the new order stays pending.
    TKOrderHelper::renameLastOrderWithOid("100");
    EXPECT_EQ(TKOrderHelper::orderInfoForOid("100")->from_name(), "第一");
    EXPECT_EQ(TKOrderHelper::orderInfoForOid(std::nullopt)->from_name(), "第二");
}

TEST_F(TKOrderHelperStoreTest, LaterKeysJoinTheRecordOrMakeOne) {
    const auto path = recordPath("7.plist");
    // With no record on disk there is no strived time and no push mark.
    EXPECT_EQ(TKOrderHelper::strivedTimeForOid("7"), std::nullopt);
    EXPECT_FALSE(TKOrderHelper::hasPushOnBoardForOid("7"));

    // With no record, the mark makes one holding only strivedTime as fourteen digits, and it reads
    // back as the clock's current second.
    TKOrderHelper::updateStrivedTimeForOid("7");
    const Value record = plistAt(path);
    EXPECT_EQ(record, Value::parse(R"({"strivedTime":"20251206064640"})"));  // start of the virtual clock
    ASSERT_TRUE(TKOrderHelper::strivedTimeForOid("7"));
    EXPECT_EQ(TKOrderHelper::strivedTimeForOid("7")->seconds, plat::Date::now().seconds);

    // The push mark joins it as a second key.
    TKOrderHelper::savePushOnBoardForOid("7");
    EXPECT_TRUE(TKOrderHelper::hasPushOnBoardForOid("7"));
    EXPECT_EQ(plistAt(path).size(), 2u);

    // The marks join an existing record without touching its order.
    writeVoiceOrder();
    // Marks added to a renamed order record keep its from_name.
    TKOrderHelper::renameLastOrderWithOid("8");
    TKOrderHelper::savePushOnBoardForOid("8");
    EXPECT_TRUE(TKOrderHelper::hasPushOnBoardForOid("8"));
    EXPECT_EQ(TKOrderHelper::orderInfoForOid("8")->from_name(), "西单");
}

TEST_F(TKOrderHelperStoreTest, StrivedTimeThatIsNoDateReadsAsNone) {
    // Thirteen digits, month 13, February 30, a dashed and cut-off form, and empty text each fail
    // to read as a date.
    for (const char* text : {"2025120606532", "20251306065320", "20250230120000", "2025-12-06 06:5", ""}) {
        Value record = Value::object();
        record["strivedTime"] = text;
        ASSERT_TRUE(plat::plist::writeFile(recordPath("9.plist"), record));
        EXPECT_EQ(TKOrderHelper::strivedTimeForOid("9"), std::nullopt) << text;
    }
}

// ---- Server ids that are not plain names ----

TEST_F(TKOrderHelperStoreTest, IdsThatAreNotPlainNamesNameNoFile) {
    // Absent and empty ids fall back to the pending file; a plain id names <id>.plist in the cache
    // folder.
    EXPECT_EQ(TKOrderHelper::getOrderPathWithOid(std::nullopt), TKOrderHelper::getDefaultOrderPath());
    EXPECT_EQ(TKOrderHelper::getOrderPathWithOid(""), TKOrderHelper::getDefaultOrderPath());
    EXPECT_EQ(TKOrderHelper::getOrderPathWithOid("123"), recordPath("123.plist"));

    TKGlobalSetting::sharedInstance();
    // Relative steps, a slash, dot-only names, names starting with a dot or holding "..", the name
    // order (whose record would be order.plist, the pending file's name in the pruning listings),
    // an embedded NUL, and empty and absent ids.
    const std::optional<std::string> bad[] = {"../x", "../../Documents/x", "a/b", "..", ".", ".x", "x..",
                                              "order", std::string("a\0b", 3), "", std::nullopt};
    for (const auto& oid : bad) {
        const std::string shown = oid ? *oid : "(absent)";
        // Empty and absent ids map to the pending path, so only the others must give nullopt.
        if (TKGlobal::isValidString(oid)) {
            EXPECT_EQ(TKOrderHelper::getOrderPathWithOid(oid), std::nullopt) << shown;
        }
        // A fresh pending order each round; the rename and both marks must then leave every file
        // under the root as it was.
        writeVoiceOrder("待发");
        const auto before = allFiles();
        TKOrderHelper::renameLastOrderWithOid(oid);
        TKOrderHelper::updateStrivedTimeForOid(oid);
        TKOrderHelper::savePushOnBoardForOid(oid);
        waitForPruning();
        // Nothing was made or moved anywhere; the pending order stays for the next try.
        EXPECT_EQ(allFiles(), before) << shown;
        const auto pending = TKOrderHelper::orderInfoForOid(std::nullopt);
        ASSERT_TRUE(pending) << shown;
        EXPECT_EQ(pending->from_name(), "待发") << shown;
        EXPECT_FALSE(TKOrderHelper::hasPushOnBoardForOid(oid)) << shown;
    }
    // Rejections are logged with the id quoted.
    EXPECT_NE(savedLog().find("order id rejected, not a plain file name: \"../x\""), std::string::npos);
}

// ---- Order-status list ----

TEST_F(TKOrderHelperStoreTest, StatusListKeepsOneEntryPerOrder) {
    const std::string path = TKOrderHelper::getDefaultOrderStatusPath();
    // An id missing from the list reads as -1, and removing from a list that does not exist makes
    // no file.
    EXPECT_EQ(TKOrderHelper::statusForOid("a1"), -1);
    TKOrderHelper::removeOrderOid("a1");
    EXPECT_FALSE(file::exists(path));

    TKOrderHelper::addOrderOid("a1", 1);
    TKOrderHelper::addOrderOid("a2", 3);
    // Empty and absent ids are ignored, so only a1 and a2 are stored, each status written as text.
    TKOrderHelper::addOrderOid("", 1);
    TKOrderHelper::addOrderOid(std::nullopt, 1);
    EXPECT_EQ(plistAt(path), Value::parse(R"({"a1":"1","a2":"3"})"));
    EXPECT_EQ(TKOrderHelper::statusForOid("a1"), 1);
    EXPECT_EQ(TKOrderHelper::statusForOid(""), -1);

    // Adding a1 again replaces its status instead of adding a second entry.
    TKOrderHelper::addOrderOid("a1", 2);
    EXPECT_EQ(TKOrderHelper::statusForOid("a1"), 2);
    TKOrderHelper::removeOrderOid("a1");
    EXPECT_EQ(TKOrderHelper::statusForOid("a1"), -1);
    EXPECT_EQ(TKOrderHelper::statusForOid("a2"), 3);
}

// A damaged status list or record is set aside before a write would replace it with one
// entry; the log says so once, and the other files are left as they were.
TEST_F(TKOrderHelperStoreTest, DamagedStoreFilesAreSetAsideBeforeAWrite) {
    // Four damaged files, two status lists and two records, each paired with the write that would
    // replace it with a single entry.
    const std::string statusPath = TKOrderHelper::getDefaultOrderStatusPath();
    const std::string recordFile = recordPath("9.plist");
    const struct {
        const char* what;
        std::string path;
        std::string bytes;
        std::function<void()> write;
        Value written;
    } cases[] = {
        {"torn status list", statusPath, "<plist><dict><key>a1</key><string>1</str",
         [] { TKOrderHelper::addOrderOid("a3", 2); }, Value::parse(R"({"a3":"2"})")},
        {"status list that is no dictionary", statusPath, "bplist00\x01garbage",
         [] { TKOrderHelper::addOrderOid("a3", 2); }, Value::parse(R"({"a3":"2"})")},
        {"torn record", recordFile, "<plist><dict><key>from_name</key><string>西单",
         [] { TKOrderHelper::savePushOnBoardForOid("9"); }, Value::parse(R"({"OnBoardPushKey":"1"})")},
        {"record of another shape", recordFile, "<plist><array><string>x</string></array></plist>",
         [] { TKOrderHelper::updateStrivedTimeForOid("9"); },
         Value::parse(R"({"strivedTime":"20251206064640"})")},
    };
    // An unrelated record that must come through every case unchanged.
    const std::string other = recordPath("8.plist");
    ASSERT_TRUE(plat::plist::writeFile(other, Value{{"from_name", "东单"}}));
    for (const auto& c : cases) {
        // Clears a copy set aside by an earlier case for the same path, so .damaged here holds
        // this case's bytes.
        file::remove(c.path + ".damaged");
        ASSERT_TRUE(file::writeAtomic(c.path, std::string_view(c.bytes))) << c.what;
        const std::size_t before = savedLog().size();
        // The first write sets the bytes aside, and the file then holds only the entry written.
        c.write();
        EXPECT_EQ(file::readText(c.path + ".damaged"), c.bytes) << c.what;
        EXPECT_EQ(plistAt(c.path), c.written) << c.what;
        // One line in the log; the next write finds a sound file and says nothing.
        c.write();
        const std::string added = savedLog().substr(before);
        // Bytes that parse into another type are told from bytes that do not parse.
        const bool parses = std::string_view(c.what) == "record of another shape";
        const std::string line = c.path + (parses ? " does not read as a dictionary" : " does not parse as a property list (at byte ");
        const std::string end = "; it is kept as " + file::lastComponent(c.path) + ".damaged";
        EXPECT_NE(added.find(line), std::string::npos) << c.what << "\n" << added;
        EXPECT_NE(added.find(end), std::string::npos) << c.what;
        // Equal first and last positions, together with the checks above, mean one report across
        // both writes.
        EXPECT_EQ(added.find("; it is kept as "), added.rfind("; it is kept as ")) << c.what << "\n" << added;
        file::remove(c.path);
    }
    EXPECT_EQ(plistAt(other), (Value{{"from_name", "东单"}}));
    // A second damaged copy goes beside the first.
    ASSERT_TRUE(file::writeAtomic(statusPath, std::string_view("torn again")));
    TKOrderHelper::addOrderOid("a4", 1);
    EXPECT_EQ(file::readText(statusPath + ".damaged-2"), "torn again");
    EXPECT_EQ(TKOrderHelper::statusForOid("a4"), 1);
}

// ---- Pruning ----

class TKOrderCachePruningTest : public TKOrderHelperStoreTest {
protected:
    // Records "1".."n", "1" the oldest.
    static void makeRecords(int n, double newest) {
        // Record i gets a modification time of newest minus (n - i) minutes; with n = 18, record 1
        // is 17 minutes older than record 18.
        for (int i = 1; i <= n; ++i) {
            const auto path = recordPath(std::to_string(i) + ".plist");
            ASSERT_TRUE(plat::plist::writeFile(path, Value::object()));
            ASSERT_TRUE(file::setModificationTime(path, newest - (n - i) * 60.0));
        }
    }
    static std::vector<std::string> entries() { return file::list(cacheDir()); }
    static bool has(const std::string& name) { return file::exists(recordPath(name)); }
};

// Eighteen records plus the pending file make 19 entries, under twenty, so the run deletes
// nothing.
TEST_F(TKOrderCachePruningTest, BelowTwentyEntriesNothingGoes) {
    makeRecords(18, 1765000000);
    writeVoiceOrder();
    TukDeleteVoiceFileOperation().main();
    EXPECT_EQ(entries().size(), 19u);
}

// Records set aside as damaged are kept for recovery: they neither count towards the twenty
// nor go when the folder is pruned.
TEST_F(TKOrderCachePruningTest, SetAsideRecordsAreNeitherCountedNorPruned) {
    // The three set-aside copies are dated before every record, so they would be the first to go
    // if counted. With them the folder holds 22 entries, and still nothing goes.
    makeRecords(18, 1765000000);
    writeVoiceOrder();
    const std::vector<std::string> aside = {"4.plist.damaged", "4.plist.damaged-2", "order.plist.damaged"};
    for (const auto& name : aside) {
        ASSERT_TRUE(file::append(recordPath(name), "<plist><dict>"));
        ASSERT_TRUE(file::setModificationTime(recordPath(name), 1600000000));
    }
    TukDeleteVoiceFileOperation().main();
    EXPECT_EQ(entries().size(), 22u);

    // Thirty records push the count over twenty: the oldest record, 1, goes, the newest stays, and
    // the set-aside copies survive.
    makeRecords(30, 1765000000);
    TukDeleteVoiceFileOperation().main();
    for (const auto& name : aside) EXPECT_TRUE(has(name)) << name;
    EXPECT_FALSE(has("1.plist"));
    EXPECT_TRUE(has("30.plist"));
}

// Twenty-five records, a pending file older than all of them, the temporary file of a write in
// progress, and 3.plist passed as one to keep.
TEST_F(TKOrderCachePruningTest, KeepsNewestRecordsThePendingOrderAndTheRunningRecord) {
    makeRecords(25, 1765000000);
    writeVoiceOrder();
    ASSERT_TRUE(file::setModificationTime(TKOrderHelper::getDefaultOrderPath(), 1700000000));
    // A write in flight on the main thread: its side file is not the pruning's.
    ASSERT_TRUE(file::append(recordPath(".7.plist.tmp-abcdefgh"), "<?xml"));

    TukDeleteVoiceFileOperation({"3.plist"}).main();

    // Only the newest ten records, 16 to 25, stay, plus 3.plist, the pending file and the
    // temporary file.
    std::vector<std::string> expected = {".7.plist.tmp-abcdefgh", "3.plist", "order.plist"};
    for (int i = 16; i <= 25; ++i) expected.push_back(std::to_string(i) + ".plist");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
}

// Order 2 is the running order, and the pending file becomes 25.plist with an old date. Pruning
// must keep both 25.plist and 2.plist besides kKeepNewest of the newest records, 24 among them,
// while 1 goes.
TEST_F(TKOrderCachePruningTest, RenameKeepsTheRecordItJustMadeAndTheRunningOne) {
    makeRecords(24, 1765000000);
    TKGlobalSetting::sharedInstance()->saveOrderOid("2");
    writeVoiceOrder("刚发");
    // A rename keeps the pending file's date, which can be older than every record.
    ASSERT_TRUE(file::setModificationTime(TKOrderHelper::getDefaultOrderPath(), 1700000000));

    TKOrderHelper::renameLastOrderWithOid("25");
    waitForPruning();

    EXPECT_EQ(TKOrderHelper::orderInfoForOid("25")->from_name(), "刚发");
    EXPECT_TRUE(has("2.plist"));
    EXPECT_TRUE(has("24.plist"));
    EXPECT_FALSE(has("1.plist"));
    EXPECT_EQ(entries().size(), TukDeleteVoiceFileOperation::kKeepNewest + 2);
    // Clears the running order so later tests do not inherit it through the shared setting.
    TKGlobalSetting::sharedInstance()->saveOrderOid(std::nullopt);
}

// ---- Replacing files ----

TEST_F(TKOrderHelperStoreTest, ReplacedFilesAreSwappedWholeNotRewrittenInPlace) {
    // A descriptor opened before the write must still read the old bytes in full, as when a whole
    // new file replaces the name; rewriting in place would show new or mixed bytes.
    writeVoiceOrder("旧的");
    const std::string pending = TKOrderHelper::getDefaultOrderPath();
    const std::string oldPending = file::readText(pending).value();
    // A reader that opened the file before the write goes on reading the old version whole,
    // as a crash during the write would leave it.
    const int reader = ::open(pending.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    writeVoiceOrder("新的");
    // The buffer is 64 bytes longer than the old text, so a longer file would show as a mismatch
    // instead of being cut to fit.
    std::string seen(oldPending.size() + 64, '\0');
    const ssize_t n = ::pread(reader, seen.data(), seen.size(), 0);
    ::close(reader);
    ASSERT_GE(n, 0);
    seen.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(seen, oldPending);
    EXPECT_EQ(TKOrderHelper::orderInfoForOid(std::nullopt)->from_name(), "新的");

    // The same for a record that gets a mark; no side file is left behind.
    TKOrderHelper::renameLastOrderWithOid("5");
    // The rename queues pruning; waiting lets it finish before the directory is listed below.
    waitForPruning();
    const std::string record = recordPath("5.plist");
    const int recordReader = ::open(record.c_str(), O_RDONLY);
    ASSERT_GE(recordReader, 0);
    TKOrderHelper::updateStrivedTimeForOid("5");
    std::string oldRecord(oldPending.size() + 64, '\0');
    const ssize_t m = ::pread(recordReader, oldRecord.data(), oldRecord.size(), 0);
    ::close(recordReader);
    ASSERT_GE(m, 0);
    oldRecord.resize(static_cast<std::size_t>(m));
    // The old descriptor still sees the record without strivedTime, while the path now has it.
    EXPECT_EQ(plat::plist::parse(plat::Data(oldRecord.begin(), oldRecord.end()))->value("from_name", ""), "新的");
    EXPECT_FALSE(plat::plist::parse(plat::Data(oldRecord.begin(), oldRecord.end()))->contains("strivedTime"));
    EXPECT_TRUE(plistAt(record).contains("strivedTime"));
    // Only 5.plist is in the folder: the pending file has moved and no temporary file remains.
    EXPECT_EQ(file::list(cacheDir()), std::vector<std::string>{"5.plist"});
}

TEST_F(TKOrderHelperStoreTest, RecordDataIsTheLastRecording) {
    // With no recording yet there is nullopt; once an .amr file is in caches, its bytes come back
    // unchanged.
    EXPECT_EQ(TKOrderHelper::recordData(), std::nullopt);
    const plat::Data amr = {'#', '!', 'A', 'M', 'R', '\n', 0x3c};
    ASSERT_TRUE(file::writeAtomic(file::join(plat::Sandbox::caches(), "88.amr"), amr));
    EXPECT_EQ(TKOrderHelper::recordData(), amr);
}

}  // namespace

// Keys a full disk refused stay in memory, are answered from there, and reach the record on a
// timer once space returns, without any later key of that order.
TEST_F(TKOrderHelperStoreTest, KeptKeysReachTheRecordOnceSpaceReturnsWithoutALaterKey) {
    const auto path = recordPath("9.plist");
    testing::internal::CaptureStderr();
    // Every write now fails with ENOSPC; both marks are kept in memory, and the reads below answer
    // from there.
    file::failWrites(ENOSPC);
    TKOrderHelper::updateStrivedTimeForOid("9");
    TKOrderHelper::savePushOnBoardForOid("9");
    EXPECT_TRUE(TKOrderHelper::hasPushOnBoardForOid("9"));
    EXPECT_TRUE(TKOrderHelper::strivedTimeForOid("9"));
    advance(30);  // still full: tried again, still kept
    EXPECT_FALSE(file::exists(path));
    file::failWrites(0);
    // Ten seconds after space returns, the retry timer has written both keys, though no further
    // key for order 9 was set.
    advance(10);
    testing::internal::GetCapturedStderr();
    const Value record = plistAt(path);
    EXPECT_TRUE(record.contains("strivedTime")) << record.dump();
    EXPECT_EQ(record.value("OnBoardPushKey", ""), "1") << record.dump();
}

// Keys still kept in memory when the client ends are tried once more; those that still do not
// reach the disk are named in one line, with their records. With room back, the last try
// writes them and nothing is said.
TEST_F(TKOrderHelperStoreTest, KeysStillUnsavedAtTheEndAreNamedInOneLine) {
    // Each round runs in a forked child with stderr sent to a file, because the last try happens
    // as the process ends.
    const std::string said = root() + "/said.txt";
    for (const bool roomAtTheEnd : {false, true}) {
        SCOPED_TRACE(roomAtTheEnd ? "room at the end" : "still full at the end");
        const pid_t child = ::fork();
        // In the child, writes to the cache folder fail from here on, so the marks for 881 and 882
        // stay in memory. std::exit, unlike _exit, runs end-of-process handling; a setup failure
        // exits with 2, so the parent's status check fails.
        if (child == 0) {
            const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(2);
            file::failWrites(ENOSPC, -1, cacheDir());
            TKOrderHelper::savePushOnBoardForOid(std::string("881"));
            TKOrderHelper::updateStrivedTimeForOid(std::string("882"));
            TKOrderHelper::savePushOnBoardForOid(std::string("882"));
            if (roomAtTheEnd) file::failWrites(0);
            std::exit(0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string text = file::readText(said).value_or("");
        // When still full, one line lists each record with its unsaved keys in name order: 881
        // with one key, 882 with two.
        const std::string line = "plat: error: the order records end with keys never saved, lost with this run: " +
                                 recordPath("881.plist") + " (OnBoardPushKey); " + recordPath("882.plist") +
                                 " (OnBoardPushKey, strivedTime)\n";
        EXPECT_EQ(tuka::test::occurrences(text, "end with keys never saved"), roomAtTheEnd ? 0u : 1u) << text;
        if (!roomAtTheEnd) {
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }
        // With room at the end, both records hold the push mark and 882 holds strivedTime; still
        // full, neither file has them.
        for (const char* name : {"881.plist", "882.plist"}) {
            const Value record = plistAt(recordPath(name));
            EXPECT_EQ(record.is_object() && record.value("OnBoardPushKey", "") == "1", roomAtTheEnd) << name;
        }
        EXPECT_EQ(plistAt(recordPath("882.plist")).contains("strivedTime"), roomAtTheEnd) << text;
    }
}
