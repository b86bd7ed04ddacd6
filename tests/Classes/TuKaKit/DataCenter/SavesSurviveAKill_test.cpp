// The saves an order's recovery rests on hold the moment they return: a client killed any time
// after one of them, or crashing at once through its own crash capture, leaves the value on
// disk for the next start, also when the step's record follows others the client saved before
// it. The client is this test program started again on a sandbox of the parent's; the next
// start is the parent reading that sandbox's defaults as a launch does.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
#include "Classes/TuKaKit/LocationMapService/TKCurrentAddressService.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/View.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"

extern char** environ;

namespace {

constexpr const char* kStepVariable = "TUKA_TEST_SAVE_STEP";
constexpr const char* kEndVariable = "TUKA_TEST_SAVE_END";
constexpr const char* kReadyVariable = "TUKA_TEST_SAVE_READY_FD";
constexpr const char* kBehindVariable = "TUKA_TEST_SAVE_BEHIND";
constexpr const char* kToken = "tk-5f1c9e0123456789abcdef";
// A long address book: its record is the largest the defaults hold.
constexpr int kCommonAddresses = 3000;

// What the client saved before the step when the step's record lies behind others: a few
// small keys and one the size of a page of history, each saved on its own.
const std::vector<std::pair<std::string, plat::Value>>& earlierSaves() {
    static const std::vector<std::pair<std::string, plat::Value>> all = {
        {"earlier-phone", "13800138000"},
        {"earlier-history", std::string(40000, 'h')},
        {"earlier-count", 7},
    };
    return all;
}

std::shared_ptr<TKAddressListModel> commonAddresses() {
    auto list = std::make_shared<TKAddressListModel>();
    for (int i = 0; i < kCommonAddresses; ++i) {
        const std::string n = std::to_string(i);
        list->list().push_back(TKAddressModel::parseDataFromJson(
            plat::Value{{"name", "常用地址" + n},
                        {"addr", "北京市朝阳区建国路" + n + "号院" + n + "号楼"},
                        {"lat", 39.9 + i * 1e-5},
                        {"lng", 116.4 + i * 1e-5},
                        {"displayname", "国贸大厦" + n},
                        {"cotype", i % 3},
                        {"uid", "uid-" + n},
                        {"cityid", "1"}}));
    }
    return list;
}

// The list as the address book stores it, built apart from the save.
plat::Value storedCommonAddresses() {
    plat::Value addrs = plat::Value::array();
    const auto list = commonAddresses();
    for (const auto& entry : list->list()) addrs.push_back(entry->toDictForCommonAddress());
    return {{"errno", "0"}, {"addrlist", std::move(addrs)}};
}

struct Step {
    const char* name;
    plat::Value before;  // the child's defaults file before it starts
    std::function<void()> run;
    const char* key;
    plat::Value expected;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> all = {
        {"the last order's id after the send's reply", plat::Value::object(),
         [] { TKGlobalSetting::sharedInstance()->saveLastOrderId(std::string("R-3071"), 1); }, "lastOrderID",
         "R-3071"},
        {"the token after login", plat::Value::object(),
         [] {
             auto setting = TKGlobalSetting::sharedInstance();
             setting->savePassengerToken(std::string(kToken));
             setting->setPhoneNumber(std::string("13800138000"));
             setting->save();
         },
         "token", kToken},
        {"the order's end", plat::Value{{"TK_kCrashSign", 1}}, [] { TKOrderHelper::removeCrashOrder(); },
         "TK_kCrashSign", 0},
        {"the crash sign with the first taken status", plat::Value::object(),
         [] {
             TKGlobalSetting::sharedInstance()->saveOrderOid(std::string("R-3071"));
             auto page = TKRealTimeWaitResponseViewController::create(plat::View::create({0, 0, 320, 568}));
             page->saveOrderStatus(std::make_shared<TKOrderStatusModel>());
         },
         "TK_kCrashSign", 1},
        {"the common addresses", plat::Value::object(), [] { commonAddresses()->saveCommonAddressData(); },
         "commonAddress", storedCommonAddresses()},
        {"the current city from the address reply", plat::Value{{"current_city", "上海"}},
         [] {
             TKApiAccess api;
             auto reply = TKReverseGeoCodingModel::parseDataFromJson(
                 plat::Value{{"errno", 0}, {"city", "北京"}, {"addr", "天安门广场"}, {"result", plat::Value::array()}});
             TKCurrentAddressService::sharedInstance()->tkApiAccessReverseGeoCodingModel(api, reply);
         },
         "current_city", "北京"},
    };
    return all;
}

std::string defaultsFile() {
    return plat::file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist");
}

class SavesSurviveAKill : public tuka::test::PlatformTest {};
// One step a test, so that each ends well within a test's time on a loaded machine.
class SavesSurviveAKillAtEachStep : public SavesSurviveAKill, public testing::WithParamInterface<std::size_t> {};
constexpr std::size_t kSteps = 6;

}  // namespace

// The client: runs one step, says so, then waits to be killed or crashes at once.
TEST_F(SavesSurviveAKill, ChildRunsTheStep) {
    const char* step = std::getenv(kStepVariable);
    const char* end = std::getenv(kEndVariable);
    if (!step || !end) GTEST_SKIP() << "run by SavesSurviveAKill.ValueIsOnDiskWheneverTheClientDies";
    installCrashCapture();
    if (std::getenv(kBehindVariable)) {
        auto& defaults = plat::UserDefaults::standard();
        for (const auto& [key, value] : earlierSaves()) {
            defaults.set(key, value);
            if (!defaults.synchronize()) _exit(3);
        }
    }
    steps().at(static_cast<std::size_t>(std::atoi(step))).run();
    const std::string how = end;
    if (how == "signal") ::raise(SIGSEGV);
    if (how == "exception") std::thread([] { throw std::runtime_error("crash after the save"); }).join();
    const char ready = 1;
    if (::write(std::atoi(std::getenv(kReadyVariable)), &ready, 1) != 1) _exit(2);
    for (;;) ::pause();
}

// Each step, with the client killed 0-50 ms after it returned or crashing at once: the value is
// there every time. Every other run the client first saved other keys, so that the step's record
// follows theirs in the journal; those are there too. A second run of the test (--gtest_repeat)
// takes the other half, so that two runs try every step and end both ways. The delays only vary
// the moment; nothing here waits for the writer.
TEST_P(SavesSurviveAKillAtEachStep, ValueIsOnDiskWheneverTheClientDies) {
    ASSERT_EQ(steps().size(), kSteps);
    static int rounds[kSteps] = {};
    const std::size_t s = GetParam();
    const int round = ++rounds[s];
    const std::vector<std::string> ends = {"0", "1", "2", "5", "10", "20", "50", "signal", "exception"};
    const std::string parentRoot = plat::Sandbox::root();
    int runs = 0;
    {
        const Step& step = steps()[s];
        for (const std::string& end : ends) {
            const bool behindOthers = (runs + round) % 2 == 0;
            SCOPED_TRACE(std::string(step.name) + ", " +
                         (end == "signal" || end == "exception" ? "crash by " + end : "killed after " + end + " ms") +
                         (behindOthers ? ", behind other records" : ""));
            const std::string childRoot = root() + "/child-" + std::to_string(++runs);
            plat::Sandbox::setRoot(childRoot);
            if (!step.before.empty()) {
                ASSERT_TRUE(plat::plist::writeFile(defaultsFile(), step.before, plat::plist::Format::Binary));
            }
            plat::Sandbox::setRoot(parentRoot);

            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            std::vector<std::string> env;
            for (char** e = environ; *e; ++e) env.emplace_back(*e);
            env.push_back(std::string(kStepVariable) + "=" + std::to_string(s));
            env.push_back(std::string(kEndVariable) + "=" + end);
            env.push_back(std::string(kReadyVariable) + "=" + std::to_string(ready[1]));
            env.push_back(std::string(tuka::test::kSandboxFromParent) + "=" + childRoot);
            if (behindOthers) env.push_back(std::string(kBehindVariable) + "=1");
            const pid_t child = tuka::test::startProgram(
                {"/proc/self/exe", "--gtest_filter=SavesSurviveAKill.ChildRunsTheStep"}, env, nullptr);
            ::close(ready[1]);
            ASSERT_GT(child, 0);
            struct Reaped {
                pid_t pid;
                ~Reaped() {
                    if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
                }
            } reaped{child};
            int status = 0;
            if (end == "signal" || end == "exception") {
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                reaped.pid = -1;
                EXPECT_TRUE(WIFSIGNALED(status)) << status;
            } else {
                pollfd p{ready[0], POLLIN, 0};
                ASSERT_EQ(::poll(&p, 1, 120000), 1);
                char byte = 0;
                ASSERT_EQ(::read(ready[0], &byte, 1), 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(end)));
                ::kill(child, SIGKILL);
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                reaped.pid = -1;
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            }
            ::close(ready[0]);

            // The next start.
            plat::Sandbox::setRoot(childRoot);
            auto& defaults = plat::UserDefaults::standard();
            defaults.reload();
            EXPECT_EQ(defaults.object(step.key), step.expected);
            if (behindOthers) {
                for (const auto& [key, value] : earlierSaves()) EXPECT_EQ(defaults.object(key), value) << key;
            }
            defaults.reload();
            plat::Sandbox::setRoot(parentRoot);
        }
    }
    plat::UserDefaults::standard().reload();
}

INSTANTIATE_TEST_SUITE_P(Steps, SavesSurviveAKillAtEachStep, testing::Range<std::size_t>(0, kSteps));
