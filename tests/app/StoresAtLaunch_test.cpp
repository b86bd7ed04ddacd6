// Every store the client reads at launch, against what may stand in its place: a file over the
// store's bound (sparse, so the test writes nothing), a folder, a link to /dev/zero, a FIFO.
// Each is moved aside as "<name>.damaged" (by rename: the folder, the link itself, never read
// and never opened), said in one line, and the next write leaves a whole store.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "Classes/Model/NodeModel/TKAddrRecommendModel.h"
#include "Classes/Model/RequestModel/TKAddrRecommendListModel.h"
#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/Archive.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/SocialShare.h"
#include "platform/ui/Application.h"
#include "support/PlatformTest.h"

namespace {

namespace file = plat::file;
using plat::Value;

// Overrides nothing from plat::ApplicationDelegate, so a launch with it runs no delegate code of
// the client's own.
class NoLaunchWork : public plat::ApplicationDelegate {};

// Builds the name from the local date at each call. For example, year 987, month 3, day 9 gives
// "Log_09870309.txt" under the logger's folder.
std::string dayLogPath() {
    const plat::LocalTime t = plat::Clock::local(plat::Date::now());
    char name[32];
    // The name fills 16 characters plus the terminator, well inside 32; snprintf cuts rather than
    // overruns if a field ever widens.
    std::snprintf(name, sizeof name, "Log_%04d%02d%02d.txt", t.year, t.month, t.day);
    return OVLoger::GetInstance()->getOVLoggerPath() + "/" + name;
}

// Flushes first so lines still buffered in the logger are on disk. A missing file reads as an
// empty string.
std::string loggedText() {
    OVLoger::GetInstance()->flushLogs();
    return file::readText(dayLogPath()).value_or("");
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Counts matches that do not overlap, because each search resumes past the whole match: "aaaa"
    // holds "aa" twice.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Scripts the login prompt's answer as "allow", then turns the main loop until idle so the
// callback can run. The result says only that the callback ran, whatever the response held.
bool socialLogin() {
    plat::SdkAnswers::shared().set("microblog.login", {"allow"});
    bool done = false;
    plat::SocialShare::shared().login("sina", [&done](const plat::SocialResponse&) { done = true; });
    plat::RunLoop::main().runUntilIdle();
    return done;
}

// One stored file and how to drive it. path is computed when called, inside the test. read makes
// the client load the store, write makes it save, and whole checks that the saved result reads
// back.
struct Store {
    const char* name;
    std::function<std::string()> path;
    std::size_t bound;  // 0: never read whole (the day's log is only appended to)
    std::function<void()> read;
    std::function<void()> write;
    std::function<bool()> whole;
};

// The four things that can stand where a store's file should be.
enum class Kind { Oversized, Folder, DevZeroLink, Fifo };

class StoresAtLaunchTest : public tuka::test::PlatformTest {
protected:
    // The oid "880" seeded here is what the crash record's whole() expects back from
    // loadCrashOrder.
    void SetUp() override {
        PlatformTest::SetUp();
        auto setting = TKGlobalSetting::sharedInstance();
        setting->saveOrderOid("880");
        setting->setOrderStatus(std::make_shared<TKOrderStatusModel>());
    }

    // Creates the parent folder, then clears whatever is at the path before planting the
    // replacement.
    static void put(Kind kind, const std::string& path, std::size_t bound) {
        ASSERT_TRUE(file::makeDirectories(file::parent(path)));
        file::remove(path);  // an empty one some call made on the way
        switch (kind) {
        case Kind::Oversized: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            // ftruncate makes a sparse file one byte over the bound without writing data. For user
            // defaults that is 4u << 20 = 4194304, plus 1 = 4194305 bytes.
            ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bound) + 1), 0);
            ::close(fd);
            break;
        }
        case Kind::Folder:
            ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
            // The inner folder keeps the folder non-empty, and isWhatWasPut checks that it came
            // along with the move.
            ASSERT_EQ(::mkdir((path + "/inside").c_str(), 0700), 0);
            break;
        case Kind::DevZeroLink:
            // Anything that follows the link and reads would get endless zeros; the link itself is
            // what must be moved.
            ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
            break;
        case Kind::Fifo:
            // Opening a FIFO for reading blocks until a writer appears, so a store that opened it
            // would hang the test.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        }
    }

    // The set-aside file is what was put there, moved whole.
    static bool isWhatWasPut(Kind kind, const std::string& aside, std::size_t bound) {
        struct stat st;
        // lstat, not stat, so a link is examined as the link rather than as /dev/zero.
        if (::lstat(aside.c_str(), &st) != 0) return false;
        switch (kind) {
        case Kind::Oversized:
            // An exact size of bound + 1 shows the file was renamed, not rewritten or truncated.
            return S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bound + 1;
        case Kind::Folder:
            return S_ISDIR(st.st_mode) && file::isDirectory(aside + "/inside");
        case Kind::DevZeroLink: {
            // readlink does not add a terminator; reading at most 31 bytes into a zeroed 32-byte
            // buffer keeps one.
            char target[32] = {};
            return S_ISLNK(st.st_mode) && ::readlink(aside.c_str(), target, sizeof target - 1) > 0 &&
                   std::string(target) == "/dev/zero";
        }
        case Kind::Fifo:
            return S_ISFIFO(st.st_mode);
        }
        // Reached only for a value outside the four kinds.
        return false;
    }

    // Each call builds a fresh list. The lambdas that capture app refer to the shared application
    // object.
    static std::vector<Store> stores() {
        auto& app = plat::Application::shared();
        return {
            {"user defaults",
             [] { return file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist"); },
             4u << 20, [] { plat::UserDefaults::standard().reload(); (void)plat::UserDefaults::standard().object("a"); },
             [] { plat::UserDefaults::standard().setInteger("k", 7); plat::UserDefaults::standard().synchronize(); },
             [] {
                 // Reads the plist file directly rather than through UserDefaults, so the check is
                 // on what reached disk.
                 auto v = plat::plist::readFile(file::join(plat::Sandbox::preferences(),
                                                           plat::Bundle::main().identifier() + ".plist"));
                 return v && v->is_object() && (*v)["k"] == 7;
             }},
            {"keychain", [] { return file::join(plat::Sandbox::root(), "Library/Keychains/keychain.plist"); },
             1u << 20, [] { (void)plat::Keychain::get("s", "k"); }, [] { plat::Keychain::set("s", "k", "v"); },
             [] { return plat::Keychain::get("s", "k") == "v"; }},
            {"local notifications",
             [] { return file::join(plat::Sandbox::root(), "Library/Platform/local-notifications.json"); },
             plat::Application::kMaxScheduled * (plat::Application::kMaxPayloadBytes + 1024),
             [&app] { app.reset(); app.launch(std::make_shared<NoLaunchWork>()); },
             [&app] {
                 // The fire date is 600 s ahead, so the notification is still pending when whole()
                 // counts it.
                 auto n = std::make_shared<plat::LocalNotification>();
                 n->fireDate = plat::Date::now().addingSeconds(600);
                 n->alertBody = "预约提醒";
                 app.scheduleLocalNotification(n);
             },
             [&app] {
                 // The count is taken after reset(), the same call read() makes before launching.
                 app.reset();
                 return app.scheduledLocalNotifications().size() == 1;
             }},
            {"microblog accounts",
             [] { return file::join(plat::Sandbox::root(), "Library/Platform/social-accounts.json"); }, 64 * 1024,
             [] { plat::SocialShare::shared().reset(); (void)plat::SocialShare::shared().isAuthorized("sina"); },
             [] { EXPECT_TRUE(socialLogin()); },
             [] {
                 plat::SocialShare::shared().reset();
                 return plat::SocialShare::shared().isAuthorized("sina");
             }},
            {"vendor id", [] { return file::join(plat::Sandbox::preferences(), ".vendor-id"); }, 256,
             [] { plat::Device::current().reset(); (void)plat::Device::current().vendorId(); }, [] {},
             [] {
                 const auto text = file::readText(file::join(plat::Sandbox::preferences(), ".vendor-id"));
                 plat::Device::current().reset();
                 return text && plat::Device::current().vendorId() == *text;
             }},
            {"crash record", [] { return file::join(TKFileUtil::cachePath(), "wait_real_order.dat"); }, 1u << 20,
             [] {
                 // The crash sign is set to 1 before loadCrashOrder; with the damaged file in
                 // place no order may come back.
                 plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
                 EXPECT_FALSE(TKOrderHelper::loadCrashOrder());
             },
             [] { TKOrderHelper::toWaitRealOrder(1); },
             [] {
                 plat::UserDefaults::standard().setInteger("TK_kCrashSign", 1);
                 const auto model = TKOrderHelper::loadCrashOrder();
                 return model && model->oid() == "880";
             }},
            {"unfinished orders", [] { return file::join(TKFileUtil::cachePath(), "wait_order.dat"); }, 1u << 20,
             [] { (void)TKOrderHelper::loadWaitOrder(); },
             [] { TKOrderHelper::toWaitOrderWithType(TKOrderType::RealTimeVoice); },
             [] {
                 // Decodes the archive under the "TKWaitOrderList" class name. A single
                 // toWaitOrderWithType call must leave exactly one entry in "orders".
                 const auto coder = plat::archive::readFile(TKFileUtil::waitOrderPath(), "TKWaitOrderList");
                 const auto list = coder ? coder->decodeValue("orders") : std::nullopt;
                 return list && list->is_array() && list->size() == 1;
             }},
            {"order statuses", [] { return TKOrderHelper::getDefaultOrderStatusPath(); }, 1u << 20,
             [] { EXPECT_EQ(TKOrderHelper::statusForOid("a1"), -1); }, [] { TKOrderHelper::addOrderOid("a3", 2); },
             [] { return TKOrderHelper::statusForOid("a3") == 2; }},
            {"address history", [] { return file::join(TKFileUtil::cachePath(), "history_addr.dat"); },
             TKFileUtil::kHistoryLimit, [] { EXPECT_FALSE(TKFileUtil::loadHistoryAddr()); },
             [] {
                 // One entry, so whole() expects a saved size of 1.
                 auto list = std::make_shared<TKAddrRecommendListModel>();
                 auto entry = std::make_shared<TKAddrRecommendModel>();
                 entry->setName("西单");
                 entry->setAddress("西单北大街131号");
                 list->list().push_back(entry);
                 TKFileUtil::writeHistoryAddr(list);
             },
             [] {
                 const auto saved = TKFileUtil::loadHistoryAddr();
                 return saved && saved->size() == 1;
             }},
            {"city list", [] { return file::join(TKFileUtil::cachePath(), "city_list.dat"); }, 8u << 20,
             [] { EXPECT_FALSE(TKFileUtil::loadCityList()); },
             [] { TKFileUtil::writeCityList(Value{{"1", "北京"}}); },
             [] { return TKFileUtil::loadCityList() == Value{{"1", "北京"}}; }},
            {"exception log", [] { return file::join(TKFileUtil::cachePath(), "exp_log"); },
             TKFileUtil::kExceptionLogReadLimit, [] { EXPECT_FALSE(TKFileUtil::readCrashLog()); },
             [] { TKFileUtil::writeException("reason::::after"); },
             [] {
                 const auto log = TKFileUtil::readCrashLog();
                 // The bytes become a string so the "::::" inside the reason can be matched as
                 // written.
                 return log && std::string(log->begin(), log->end()).find("reason::::after") != std::string::npos;
             }},
            {"day's log", [] { return dayLogPath(); }, 0, [] {},
             [] { OVLoger::GetInstance()->addLog(std::string("after"), __FILE__, __func__, __LINE__, 0, true); },
             [] { return file::isRegular(dayLogPath()) && loggedText().find("after") != std::string::npos; }},
        };
    }
};

}  // namespace

TEST_F(StoresAtLaunchTest, WhatCannotBeAStoreIsSetAsideInOneLineAndTheNextWriteIsWhole) {
    const struct {
        const char* what;
        Kind kind;
    } kinds[] = {
        {"over its bound", Kind::Oversized},
        {"a folder", Kind::Folder},
        {"a link to /dev/zero", Kind::DevZeroLink},
        {"a FIFO", Kind::Fifo},
    };
    for (const Store& store : stores()) {
        for (const auto& k : kinds) {
            // The day's log has bound 0, so it skips Oversized. Twelve stores times four kinds,
            // minus one, gives 47 cases.
            if (k.kind == Kind::Oversized && store.bound == 0) continue;
            SCOPED_TRACE(std::string(store.name) + ", " + k.what);
            const std::string path = store.path();
            const std::string aside = path + ".damaged";
            put(k.kind, path, store.bound);
            // The log's length before the store is touched marks where this case's lines begin.
            const std::size_t logged = loggedText().size();
            // Capture starts before read, so lines sent straight to stderr count too.
            testing::internal::CaptureStderr();
            store.read();
            store.write();
            // The min guards substr: a log now shorter than before yields its whole text instead
            // of throwing out_of_range.
            const std::string said = testing::internal::GetCapturedStderr() + loggedText().substr(
                                         std::min(logged, loggedText().size()));
            EXPECT_TRUE(isWhatWasPut(k.kind, aside, store.bound)) << said;
            // Exactly once, for example "city_list.dat.damaged": zero means nothing was said, two
            // means both steps said it.
            EXPECT_EQ(count(said, file::lastComponent(aside)), 1u) << said;
            EXPECT_TRUE(file::isRegular(path));
            EXPECT_TRUE(store.whole()) << said;
            // Gone again for the next kind, whatever it is.
            EXPECT_TRUE(::unlink(aside.c_str()) == 0 || file::removeAll(aside));
            // Clears the fresh store so the next kind starts from nothing.
            file::remove(path);
        }
    }
}

// A kill during a store's write leaves its side file behind; the next launch removes it, fresh
// as it is, while one a writer still holds stays.
TEST_F(StoresAtLaunchTest, SideFilesAKillLeftGoAtTheNextLaunch) {
    const std::string platform = file::join(plat::Sandbox::root(), "Library/Platform");
    // Each name copies a store's side-file form, a dot, the store's name and ".tmp-" with eight
    // characters, placed beside that store.
    const std::string left[] = {
        platform + "/.local-notifications.json.tmp-k1ll3d00",
        platform + "/.social-accounts.json.tmp-abcdefgh",
        file::join(TKFileUtil::cachePath(), ".wait_order.dat.tmp-0123abcd"),
    };
    // A cut-off JSON fragment, as a write stopped part way would leave.
    for (const auto& path : left) ASSERT_TRUE(file::writeAtomic(path, std::string_view("[{\"alertBody\":")));
    const std::string held = platform + "/.local-notifications.json.tmp-h3ld0000";
    ASSERT_TRUE(file::writeAtomic(held, std::string_view("[")));
    // flock works on a read-only descriptor; the exclusive lock stands for a writer still at work.
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    plat::Application::shared().launch(std::make_shared<NoLaunchWork>());
    for (const auto& path : left) EXPECT_FALSE(file::exists(path)) << path;
    // The held file must survive the launch. Closing the descriptor afterwards releases its lock.
    EXPECT_TRUE(file::exists(held));
    ::close(fd);
}
