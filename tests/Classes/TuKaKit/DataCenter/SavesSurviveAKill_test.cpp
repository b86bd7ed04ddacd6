// The saves an order's recovery rests on hold the moment they return: a client killed any time
// after one of them, or crashing at once through its own crash capture, leaves the value on
// disk for the next start. The client is this test program started again on a sandbox of the
// parent's; the next start is the parent reading that sandbox's defaults as a launch does.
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

#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/TuKaKit/CoreKit/UncaughtExceptionHelper.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/DataCenter/TKOrderHelper.h"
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
constexpr const char* kToken = "tk-5f1c9e0123456789abcdef";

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
    };
    return all;
}

std::string defaultsFile() {
    return plat::file::join(plat::Sandbox::preferences(), plat::Bundle::main().identifier() + ".plist");
}

class SavesSurviveAKill : public tuka::test::PlatformTest {};

}  // namespace

// The client: runs one step, says so, then waits to be killed or crashes at once.
TEST_F(SavesSurviveAKill, ChildRunsTheStep) {
    const char* step = std::getenv(kStepVariable);
    const char* end = std::getenv(kEndVariable);
    if (!step || !end) GTEST_SKIP() << "run by SavesSurviveAKill.ValueIsOnDiskWheneverTheClientDies";
    installCrashCapture();
    steps().at(static_cast<std::size_t>(std::atoi(step))).run();
    const std::string how = end;
    if (how == "signal") ::raise(SIGSEGV);
    if (how == "exception") std::thread([] { throw std::runtime_error("crash after the save"); }).join();
    const char ready = 1;
    if (::write(std::atoi(std::getenv(kReadyVariable)), &ready, 1) != 1) _exit(2);
    for (;;) ::pause();
}

// Each step, with the client killed 0-50 ms after it returned or crashing at once: the value is
// there every time. The delays only vary the moment; nothing here waits for the writer.
TEST_F(SavesSurviveAKill, ValueIsOnDiskWheneverTheClientDies) {
    const std::vector<std::string> ends = {"0", "1", "2", "5", "10", "20", "50", "signal", "exception"};
    const std::string parentRoot = plat::Sandbox::root();
    int runs = 0;
    for (std::size_t s = 0; s < steps().size(); ++s) {
        const Step& step = steps()[s];
        for (const std::string& end : ends) {
            SCOPED_TRACE(std::string(step.name) + ", " +
                         (end == "signal" || end == "exception" ? "crash by " + end : "killed after " + end + " ms"));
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
            defaults.reload();
            plat::Sandbox::setRoot(parentRoot);
        }
    }
    plat::UserDefaults::standard().reload();
}
