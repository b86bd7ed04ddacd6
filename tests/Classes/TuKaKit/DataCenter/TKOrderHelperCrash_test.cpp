/*
 * Tests TKOrderHelper's crash record and its list of unfinished orders. The fixture seeds the
 * shared TKGlobalSetting with order id 880, an empty status and an empty pre-order, and a virtual
 * clock moves with advance. Each test writes a record through toWaitRealOrder,
 * toWaitReservationOrder or toWaitOrderWithType, or lays bytes in the file directly. It then sets
 * the TK_kCrashSign user default to 1 and calls loadCrashOrder or loadWaitOrder to see what a
 * restart would get back. The sign is the shared state: a load clears it to 0 when a record falls
 * outside its window or does not decode, and leaves it at 1 when the file cannot be read at all.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/DatePrinters.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/File.h"
#include "platform/foundation/UserDefaults.h"
#include "support/LocalTimeTest.h"
#include "support/StoreDamage.h"

namespace {

namespace file = plat::file;

class TKOrderHelperCrashTest : public tuka::test::LocalTimeTest {
protected:
    // Every test starts from order 880 with fresh status and pre-order models, so records written
    // by the helper carry oid 880 and empty fields unless a test fills them.
    void SetUp() override {
        LocalTimeTest::SetUp();
        setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid("880");
        setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
        setting->setPreOrder(std::make_shared<TKPreOrderModel>());
    }

    // The crash sign lives in standard user defaults; tests set it to 1 to pose as a start after a
    // crash, and read it back to see whether loadCrashOrder cleared it.
    static long long sign() { return plat::UserDefaults::standard().integer("TK_kCrashSign"); }
    static void setSign(long long v) { plat::UserDefaults::standard().setInteger("TK_kCrashSign", v); }
    // Formats the virtual now plus the given seconds as the record's date-time text, so
    // timeIn(-60) is a minute ago and matches what the helper itself writes at that moment.
    static std::string timeIn(double seconds) {
        return dateTimeStringYYYY_MM_DD_HH_MM_SS(plat::Date::now().addingSeconds(seconds));
    }
    // Archives a bare record of the given type and time straight to the crash-record path, without
    // the helper's writers, so window edges and unreadable times can be posed directly; an ASSERT
    // failing here ends only this helper, not the calling test.
    static void writeRecord(std::int32_t type, const std::optional<std::string>& time) {
        TKWaitOrderModel model;
        model.setOid("880");
        model.setType(type);
        model.setTime(time);
        plat::Coder coder;
        model.encodeWithCoder(coder);
        ASSERT_TRUE(plat::archive::writeFile(TKFileUtil::waitRealOrderPath(), "TKWaitOrderModel", coder));
    }
    // Builds an unfinished-order entry of type 22 with the given id and time, the field
    // loadWaitOrder filters on.
    static std::shared_ptr<TKWaitOrderModel> waitOrder(const std::string& oid, const std::string& time) {
        auto m = std::make_shared<TKWaitOrderModel>();
        m->setOid(oid);
        m->setTime(time);
        m->setType(22);
        return m;
    }
    // Flattens a list to its ids for comparison; an entry without an id shows as "?".
    static std::vector<std::string> oids(const std::vector<std::shared_ptr<TKWaitOrderModel>>& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m->oid().value_or("?"));
        return out;
    }
    // Flushes the logger and reads today's log file, or gives empty text when the logger names no
    // file; tests search it for the helper's lines.
    static std::string savedLog() {
        auto logger = OVLoger::GetInstance();
        logger->flushLogs();
        const auto path = logger->getFileNameByAddingDays(0);
        return path ? file::readText(*path).value_or("") : std::string();
    }

    std::shared_ptr<TKGlobalSetting> setting;
};

// ---- Restore windows on the running clock ----

TEST_F(TKOrderHelperCrashTest, RealTimeRecordRestoresForThreeHoursAfterTheDriverTookIt) {
    // A real-time record taken at status 1 carries the current time, and its restore window runs
    // 10800 seconds from it.
    TKOrderHelper::toWaitRealOrder(1);
    setSign(1);
    ASSERT_TRUE(TKOrderHelper::loadCrashOrder());

    // Exactly 10800 seconds on is still inside the window, so the order restores and the sign
    // stays at 1.
    advance(10800);
    auto restored = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->oid(), "880");
    EXPECT_EQ(sign(), 1);

    // One second past the window, the load returns nothing and clears the sign to 0.
    advance(1);
    EXPECT_EQ(TKOrderHelper::loadCrashOrder(), nullptr);
    EXPECT_EQ(sign(), 0);
    // The sign alone voids the record; the file stays.
    EXPECT_GT(file::size(TKFileUtil::waitRealOrderPath()).value_or(0), 0u);
    // With the sign cleared, a second load finds nothing even though the file is still there.
    EXPECT_EQ(TKOrderHelper::loadCrashOrder(), nullptr);
}

TEST_F(TKOrderHelperCrashTest, ReservationRestoresFromAnHourBeforeDepartureToThreeHoursAfter) {
    // Departure 3601 seconds away is one second earlier than the one-hour lead allows, so this
    // first load voids the record and clears the sign.
    setting->preOrder()->setTime(timeIn(3601));
    TKOrderHelper::toWaitReservationOrder(1);
    setSign(1);
    EXPECT_EQ(TKOrderHelper::loadCrashOrder(), nullptr);
    EXPECT_EQ(sign(), 0);

    setSign(1);
    // One second later departure is 3600 seconds off, the opening edge, and the record restores as
    // type 22.
    advance(1);
    auto restored = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->type(), 22);

    // This lands exactly 10800 seconds after departure, the last second inside; one more second
    // closes the window.
    advance(3600 + 10800);
    EXPECT_TRUE(TKOrderHelper::loadCrashOrder());
    advance(1);
    EXPECT_EQ(TKOrderHelper::loadCrashOrder(), nullptr);
    EXPECT_EQ(sign(), 0);
}

// Each case writes a record and loads it with the sign set; a restore must leave the sign at 1 and
// a refusal must clear it. Type 20 opens at its time and closes 10800 seconds later, so a time 5
// seconds ahead fails; type 22 opens 3600 seconds early; a missing, empty, date-only, unparsable
// or out-of-range time never restores.
TEST_F(TKOrderHelperCrashTest, WindowEdgesAndTimesThatDoNotRead) {
    struct Case {
        std::int32_t type;
        std::optional<std::string> time;
        bool restored;
    } cases[] = {
        {20, timeIn(0), true},         {20, timeIn(-10800), true},   {20, timeIn(-10801), false},
        {20, timeIn(5), false},        {21, timeIn(-60), true},      {22, timeIn(3600), true},
        {22, timeIn(3601), false},     {22, timeIn(-10800), true},   {22, timeIn(-10801), false},
        {20, std::nullopt, false},     {20, "", false},              {20, "2025-12-06", false},
        {20, "not a date-time", false}, {22, "2025-13-40 25:00:00", false},
    };
    for (const auto& c : cases) {
        writeRecord(c.type, c.time);
        setSign(1);
        const auto restored = TKOrderHelper::loadCrashOrder();
        EXPECT_EQ(restored != nullptr, c.restored) << c.type << " " << c.time.value_or("(absent)");
        EXPECT_EQ(sign(), c.restored ? 1 : 0) << c.type << " " << c.time.value_or("(absent)");
    }

    // No sign, or no readable record: nothing.
    writeRecord(20, timeIn(0));
    // With the sign at 0, even a fresh record inside its window is not restored.
    setSign(0);
    EXPECT_EQ(TKOrderHelper::loadCrashOrder(), nullptr);
    // Bytes that are no archive count as no record: nothing returns and the sign is cleared,
    // unlike the unreadable file of the next test.
    ASSERT_TRUE(file::writeAtomic(TKFileUtil::waitRealOrderPath(), std::string_view("garbage")));
    setSign(1);
    EXPECT_EQ(TKOrderHelper::loadCrashOrder(), nullptr);
    EXPECT_EQ(sign(), 0);
}

// A record the system will not let be read is not gone: the sign stays, the refusal is said
// on the terminal with the file and the fix, and the order comes back once the record reads.
TEST_F(TKOrderHelperCrashTest, ARecordThatCannotBeReadKeepsTheSignUntilItReads) {
    // Each case makes the crash record unreadable in its own way, loads twice while it stays so,
    // then makes it readable again and loads once more.
    const std::string path = TKFileUtil::waitRealOrderPath();
    const std::string caches = TKFileUtil::cachePath();
    const std::string away = caches + ".away";
    // The caches folder moved away and a link put in its place, then put back.
    const auto linkInstead = [&](const std::string& target, const std::string& loop) {
        return [=] {
            ASSERT_EQ(::rename(caches.c_str(), away.c_str()), 0);
            ASSERT_EQ(::symlink(target.c_str(), caches.c_str()), 0);
            if (!loop.empty()) {
                ASSERT_EQ(::symlink(caches.c_str(), loop.c_str()), 0);
            }
        };
    };
    // Undoes linkInstead: removes the link, and the loop link if there is one, then renames the
    // real folder back.
    const auto putBack = [&](const std::string& loop) {
        return [=] {
            ::unlink(caches.c_str());
            if (!loop.empty()) ::unlink(loop.c_str());
            ASSERT_EQ(::rename(away.c_str(), caches.c_str()), 0);
        };
    };
    // file::failReads makes reads under the caches folder fail with the given errno; the allow
    // action passes 0 to let reads through again.
    const auto seam = [&](int error) { return [=] { file::failReads(error, -1, caches); }; };
    const auto noSeam = [] { file::failReads(0); };
    const std::string loop = caches + ".loop";
    // Each case pairs an errno with a hint the stderr report must contain, such as a chmod or mv
    // command naming the record path, or what the link points to.
    const struct {
        const char* what;
        int error;
        std::function<void()> refuse, allow;
        std::string fix;
    } cases[] = {
        {"no permission", EACCES, seam(EACCES), noSeam, "(chmod u+rw " + path + ")"},
        {"not permitted", EPERM, seam(EPERM), noSeam, "(mv " + path + " " + path + ".refused)"},
        {"a disk error", EIO, seam(EIO), noSeam, "check the disk"},
        {"the caches folder a link leading nowhere", ENOENT, linkInstead(caches + ".gone", ""), putBack(""),
         "the folder " + caches + " is a link to " + caches + ".gone, which is not there"},
        {"the caches folder links in a circle", ELOOP, linkInstead(loop, loop), putBack(loop),
         "the folder " + caches + " is a link that leads in a circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeRecord(20, timeIn(-60));
        setSign(1);
        // Stderr is captured across both failed loads, so the counts below show the refusal is
        // reported once per run, not once per load.
        testing::internal::CaptureStderr();
        c.refuse();
        EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
        EXPECT_FALSE(TKOrderHelper::loadCrashOrder());  // a later start while it still cannot be read
        c.allow();
        const std::string said = testing::internal::GetCapturedStderr();
        // An unreadable record keeps the sign at 1, so the same order can still come back once the
        // file reads.
        EXPECT_EQ(sign(), 1);
        const std::string line = "plat: error: the crash record " + path + " cannot be read (" +
                                 std::strerror(c.error) + "); it is left as it is";
        EXPECT_EQ(tuka::test::occurrences(said, line), 1u) << said;
        EXPECT_NE(said.find(c.fix), std::string::npos) << said;
        EXPECT_EQ(tuka::test::occurrences(said, "the order in progress waits for its crash record " + path), 1u) << said;
        // Once readable, the same record restores order 880, the file still exists, and nothing in
        // caches was renamed to .damaged.
        const auto restored = TKOrderHelper::loadCrashOrder();
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->oid(), "880");
        EXPECT_TRUE(file::exists(path));
        for (const std::string& name : file::list(caches)) EXPECT_EQ(name.find(".damaged"), std::string::npos) << name;
    }
}

// ---- Writing the record ----

TEST_F(TKOrderHelperCrashTest, RealTimeRecordCarriesTheOrderAndKeepsItsFirstTimeOnBoarding) {
    // The pickup coordinate comes from LocationService, and the driver, position and score come
    // from the order status; the record below must carry each of them.
    LocationService::sharedInstance()->setCoor(TKCoordinate{39.91, 116.37});
    auto driver = std::make_shared<TKDriverModel>();
    driver->setName("王师傅");
    auto pos = std::make_shared<TKOrderStatusPosModel>();
    pos->setLat(39.5f);
    pos->setLng(116.25f);
    setting->orderStatus()->setDriver(driver);
    setting->orderStatus()->setPos(pos);
    setting->orderStatus()->setScore(4);

    // Remember the time at status 1; the status 3 update ten minutes later must keep it.
    const std::string taken = timeIn(0);
    TKOrderHelper::toWaitRealOrder(1);
    advance(600);
    TKOrderHelper::toWaitRealOrder(3);
    setSign(1);
    auto record = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->time(), taken);
    EXPECT_EQ(record->waitstatus(), 3);
    EXPECT_EQ(record->type(), 20);
    // Coordinates are stored as text with six decimals, so 39.91 reads as "39.910000", and the
    // float position 39.5 as "39.500000".
    EXPECT_EQ(record->latf(), "39.910000");
    EXPECT_EQ(record->lngf(), "116.370000");
    EXPECT_EQ(record->latt(), "39.500000");
    EXPECT_EQ(record->lngt(), "116.250000");
    EXPECT_EQ(record->score(), 4);
    ASSERT_TRUE(record->driver());
    EXPECT_EQ(record->driver()->name(), "王师傅");

    // Status 1 starts the window again.
    TKOrderHelper::toWaitRealOrder(1);
    // Writing status 1 again, 600 seconds after the first, stamps the record with the current time
    // instead of keeping the first one.
    EXPECT_EQ(TKOrderHelper::loadCrashOrder()->time(), timeIn(0));

    // The log must show the status 3 write for oid 880, a write that succeeded, and inv=600, the
    // same as the seconds advanced between the two writes.
    const std::string log = savedLog();
    EXPECT_NE(log.find("toWaitRealOrder=3, oid=880"), std::string::npos);
    EXPECT_NE(log.find("isOK=1,wait=oid=880,"), std::string::npos);
    EXPECT_NE(log.find("inv=600"), std::string::npos);
}

// A reservation record copies from, to, tip, city index and destination latitude out of the
// pre-order, with waitstatus taken from the status passed.
TEST_F(TKOrderHelperCrashTest, ReservationRecordCarriesTheReservation) {
    auto pre = setting->preOrder();
    pre->setFrom("甲");
    pre->setTo("乙");
    pre->setTime(timeIn(1800));
    pre->setTip(5);
    pre->setCityIdx(2);
    pre->setLatt("40.000000");
    TKOrderHelper::toWaitReservationOrder(1);
    setSign(1);
    auto record = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->from(), "甲");
    EXPECT_EQ(record->to(), "乙");
    EXPECT_EQ(record->tip(), 5);
    EXPECT_EQ(record->cityIdx(), 2);
    EXPECT_EQ(record->latt(), "40.000000");
    EXPECT_EQ(record->waitstatus(), 1);
}

// ---- Unfinished-order archive ----

TEST_F(TKOrderHelperCrashTest, UnfinishedOrdersKeepTheirLengthAndOnlyLaterOnesLoad) {
    // A list file with nothing in it loads as nullopt, not as an empty vector.
    EXPECT_EQ(TKOrderHelper::loadWaitOrder(), std::nullopt);  // a fresh, empty file

    std::vector<std::shared_ptr<TKWaitOrderModel>> stored;
    // Six entries, one to six hours ahead, fill the list; adding w7 keeps the length at six, so w6
    // drops out and w7 takes the last place.
    for (int i = 1; i <= 6; ++i) stored.push_back(waitOrder("w" + std::to_string(i), timeIn(3600 * i)));
    TKOrderHelper::saveHistoryWaitOrder(stored);
    auto orderModel = std::make_shared<TKOrderModel>();
    orderModel->setOid("w7");
    setting->setOrderModel(orderModel);
    setting->preOrder()->setTime(timeIn(60));
    TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
    auto loaded = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(oids(*loaded), (std::vector<std::string>{"w1", "w2", "w3", "w4", "w5", "w7"}));

    // Entries in the past or without a time are left out.
    TKOrderHelper::saveHistoryWaitOrder({waitOrder("old", timeIn(-1)), waitOrder("new", timeIn(1)),
                                         std::make_shared<TKWaitOrderModel>()});
    // Of old (one second past), new (one second ahead) and an entry with no time, only new loads.
    loaded = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(oids(*loaded), std::vector<std::string>{"new"});
    // After one second, new's time equals now, and an entry no later than now is left out; the
    // list is still present but empty.
    advance(1);
    loaded = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());

    // Removing the file brings back the nullopt of the fresh state.
    TKOrderHelper::removeWaitOrders();
    EXPECT_EQ(TKOrderHelper::loadWaitOrder(), std::nullopt);
}

// Every status reply with a driver archives the reservation again: one entry per order, brought
// up to date in its place, and a full list loses nothing for it.
TEST_F(TKOrderHelperCrashTest, ArchivingTheSameReservationAgainUpdatesItsEntry) {
    // The order being archived is w3, already third in a full list of six.
    std::vector<std::shared_ptr<TKWaitOrderModel>> stored;
    for (int i = 1; i <= 6; ++i) stored.push_back(waitOrder("w" + std::to_string(i), timeIn(3600 * i)));
    TKOrderHelper::saveHistoryWaitOrder(stored);
    auto orderModel = std::make_shared<TKOrderModel>();
    orderModel->setOid("w3");
    setting->setOrderModel(orderModel);
    setting->preOrder()->setTime(timeIn(600));
    // Archiving it three times with different drivers must update index 2 in place each time: no
    // duplicate, and in the full list no entry is pushed out.
    for (const char* name : {"王师傅", "李师傅", "李师傅"}) {
        auto driver = std::make_shared<TKDriverModel>();
        driver->setName(std::string(name));
        setting->orderStatus()->setDriver(driver);
        TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
    }
    auto loaded = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(oids(*loaded), (std::vector<std::string>{"w1", "w2", "w3", "w4", "w5", "w6"}));
    // The entry takes the pre-order time, 600 seconds ahead, and the driver set last.
    EXPECT_EQ((*loaded)[2]->time(), timeIn(600));
    ASSERT_TRUE((*loaded)[2]->driver());
    EXPECT_EQ((*loaded)[2]->driver()->name(), "李师傅");

    // A new order still joins the list as before.
    orderModel->setOid("w8");
    // A new id, w8, still replaces the last entry w6, and the list stays at six.
    TKOrderHelper::toWaitOrderWithType(TKOrderType::Reservation);
    loaded = TKOrderHelper::loadWaitOrder();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(oids(*loaded), (std::vector<std::string>{"w1", "w2", "w3", "w4", "w5", "w8"}));
}

// A damaged list of unfinished orders is kept aside, not replaced by the one order added.
TEST_F(TKOrderHelperCrashTest, DamagedUnfinishedOrdersAreSetAsideBeforeAWrite) {
    // Two kinds of damage: bytes cut off mid-archive, and an orders array whose second element is
    // the number 7 rather than an order.
    const std::string path = TKFileUtil::waitOrderPath();
    plat::Coder mixed;
    mixed.encode("orders", plat::Value::array({plat::Value{{"oid", "w1"}, {"time", timeIn(60)}}, 7}));
    ASSERT_TRUE(plat::archive::writeFile(path, "TKWaitOrderList", mixed));
    const auto mixedBytes = file::read(path);
    const struct {
        const char* what;
        plat::Data bytes;
        std::vector<std::string> kept;
    } cases[] = {
        {"torn archive", plat::dataFromString("<plist><dict><key>orders</key><array>"), {}},
        {"one entry that is no order", *mixedBytes, {"w1"}},
    };
    // Each case writes the damaged bytes and adds one real-time voice order. The old bytes must be
    // copied whole to .damaged, and the new list must hold the entries that still decode plus the
    // new one: 0+1 for the torn archive, 1+1 for the mixed list with w1 first.
    for (const auto& c : cases) {
        file::remove(path + ".damaged");
        ASSERT_TRUE(file::writeAtomic(path, c.bytes)) << c.what;
        TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice);
        EXPECT_EQ(file::read(path + ".damaged"), c.bytes) << c.what;
        const auto coder = plat::archive::readFile(path, "TKWaitOrderList");
        ASSERT_TRUE(coder) << c.what;
        const auto list = coder->decodeValue("orders");
        ASSERT_TRUE(list && list->is_array()) << c.what;
        EXPECT_EQ(list->size(), c.kept.size() + 1) << c.what;  // the readable ones and the new one
        if (!c.kept.empty()) {
            EXPECT_EQ((*list)[0]["oid"], c.kept[0]) << c.what;
        }
        file::remove(path);
    }
    // The log names the path and the name of the copy set aside.
    EXPECT_NE(savedLog().find(path + " holds orders that do not read; it is kept as wait_order.dat.damaged"),
              std::string::npos);
    // The empty file made when none is there is not damaged.
    TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice);
    // The .damaged copy from the last case is still there, so any new set-aside would be named
    // .damaged-2; a write over a file the helper itself made from nothing must not produce one.
    TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice);
    EXPECT_FALSE(file::exists(path + ".damaged-2"));
}

// A crash record that does not read counts as none and is kept aside, said once, before the
// next record is written there; the empty file made when none is there is no damage.
TEST_F(TKOrderHelperCrashTest, DamagedCrashRecordIsSetAsideBeforeAWrite) {
    // Each case lays bytes that do not decode at the crash-record path, then writes a record by
    // one route: a load followed by status 1, a status 3 update, or a reservation.
    const std::string path = TKFileUtil::waitRealOrderPath();
    const struct {
        const char* what;
        std::string bytes;
        std::function<void()> next;
    } cases[] = {
        {"torn record loaded", "<plist><dict><key>$objects</key><array>",
         [] {
             setSign(1);
             EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
             TKOrderHelper::toWaitRealOrder(1);
         }},
        {"record of another class written over", "bplist00\x01\x02garbage", [] { TKOrderHelper::toWaitRealOrder(3); }},
        {"reservation record written over", "{not an archive",
         [] {
             TKGlobalSetting::sharedInstance()->preOrder()->setTime(timeIn(600));
             TKOrderHelper::toWaitReservationOrder(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file::writeAtomic(path, std::string_view(c.bytes)));
        // Log size before the write, so only the lines this case added are searched.
        const std::size_t before = savedLog().size();
        c.next();
        // The undecodable bytes are copied aside unchanged, and the record written after them
        // restores order 880.
        EXPECT_EQ(file::readText(path + ".damaged"), c.bytes);
        setSign(1);
        const auto written = TKOrderHelper::loadCrashOrder();
        ASSERT_TRUE(written);
        EXPECT_EQ(written->oid(), "880");
        const std::string added = savedLog().substr(before);
        const std::string line = path + " does not read as a crash record; it is kept as wait_real_order.dat.damaged";
        EXPECT_NE(added.find(line), std::string::npos) << added;
        // The first and last positions of the phrase match only when it occurs at most once; with
        // the check above, the damage is reported exactly once.
        EXPECT_EQ(added.find("; it is kept as "), added.rfind("; it is kept as ")) << added;
        ASSERT_TRUE(file::remove(path + ".damaged"));
    }
    // An empty record, as made when none is there, is no record and nothing is set aside.
    ASSERT_TRUE(file::writeAtomic(path, std::string_view()));
    // An empty file loads as nothing, and the write that follows sets nothing aside.
    setSign(1);
    EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
    TKOrderHelper::toWaitRealOrder(1);
    EXPECT_FALSE(file::exists(path + ".damaged"));
}

// A real-time voice order added to the unfinished list keeps only the driver: type 0 and no from,
// even though the pre-order has one.
TEST_F(TKOrderHelperCrashTest, AnotherOrderTypeAppendsOnlyTheDriver) {
    auto driver = std::make_shared<TKDriverModel>();
    driver->setName("李师傅");
    setting->orderStatus()->setDriver(driver);
    setting->preOrder()->setFrom("甲");
    TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice);
    const auto coder = plat::archive::readFile(TKFileUtil::waitOrderPath(), "TKWaitOrderList");
    ASSERT_TRUE(coder);
    const auto list = coder->decodeValue("orders");
    ASSERT_TRUE(list && list->is_array());
    ASSERT_EQ(list->size(), 1u);
    auto model = TKWaitOrderModel::initWithCoder(plat::Coder((*list)[0]));
    EXPECT_EQ(model->type(), 0);
    EXPECT_EQ(model->from(), std::nullopt);
    EXPECT_EQ(model->driver()->name(), "李师傅");
}

}  // namespace

// A crash record past what its file may hold can never be written: it is said once, kept in
// memory for the run (a restore reads it), and not tried again every few seconds.
TEST_F(TKOrderHelperCrashTest, ARecordThatCanNeverFitIsSaidOnceAndNotRetried) {
    // A pre-order from of 2 << 20 = 2097152 bytes makes the archived record about 2.1 MB, over the
    // 1.0 MB the file is read up to.
    setting->preOrder()->setTime(timeIn(600));
    setting->preOrder()->setFrom(std::string(2u << 20, 'f'));
    testing::internal::CaptureStderr();
    // The write reports failure. The minute advanced gives any retry timer time to run, yet the
    // log must show a single failed write.
    EXPECT_FALSE(TKOrderHelper::toWaitReservationOrder(1));
    advance(60);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("plat: the crash record could not be saved (its file would take 2.1 MB, more than the 1.0 MB "
                        "it is read up to); it is past what its file may hold, kept in memory for this run and not "
                        "tried again"),
              std::string::npos)
        << said;
    const std::string log = savedLog();
    std::size_t failedWrites = 0;
    for (auto at = log.find("isOK=0"); at != std::string::npos; at = log.find("isOK=0", at + 1)) ++failedWrites;
    EXPECT_EQ(failedWrites, 1u);
    // crashRecordSaved shows the record never reached disk, yet a load with the sign set returns
    // the in-memory record with its full from.
    EXPECT_FALSE(TKOrderHelper::crashRecordSaved());
    setSign(1);
    const auto kept = TKOrderHelper::loadCrashOrder();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->from().value_or("").size(), 2u << 20);
}
