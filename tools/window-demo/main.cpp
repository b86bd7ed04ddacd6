// Opens the window demo's screen in a desktop window, with the client's kind of idle load: a
// one-second tick and a location duty cycle (updates on for a moment every 3 s), unless
// --no-timers. Prints the field's text after each change, and the frames drawn when it ends
// (closed window, or SIGTERM, which closes it as its close button does). With --pay it also asks the
// chat app to pay (the stand-in's pay screen shows over the scene, see payDemoRequest) and
// prints the response code the answer brings back.
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoScene.h"
#include "platform/device/LocationManager.h"
#include "platform/display/DesktopWindow.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/Application.h"

namespace {

// A client as far as the chat app reaches it: its opened URLs go to the SDK.
class PayDemo : public plat::ApplicationDelegate,
                public plat::ChatAppResponseReceiver,
                public std::enable_shared_from_this<PayDemo> {
public:
    bool openURL(plat::Application&, const std::string& url, const std::string&, const plat::Value&) override {
        return plat::ChatApp::shared().handleOpenURL(url, weak_from_this());
    }
    void onResp(const plat::ChatAppResponse& r) override {
        std::printf("pay response: %d\n", r.errCode);
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    for (const std::string& line : plat::Settings::current()->unreadable())
        std::fprintf(stderr, "window_demo: warning: %s\n", line.c_str());
    auto options = plat::DesktopOptions::fromEnvironment();
    bool timers = true, pay = false;
    options.title = "Tuka window demo";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            options.scale = std::string(argv[++i]) == "1" ? 1.0f : 2.0f;
        } else if (std::strcmp(argv[i], "--no-timers") == 0) {
            timers = false;
        } else if (std::strcmp(argv[i], "--pay") == 0) {
            pay = true;
        } else {
            const bool asked = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
            if (!asked) std::fprintf(stderr, "window_demo: unknown option \"%s\"\n", argv[i]);
            std::fprintf(asked ? stdout : stderr, "usage: %s [--scale 1|2] [--no-timers] [--pay]\n", argv[0]);
            if (asked)
                std::fputs("Opens a small screen (a bar, a menu button, a field) in a desktop window and prints the\n"
                           "field's text as it changes. --no-timers leaves out the client's kind of idle load (a\n"
                           "tick each second, a location cycle every 3 s); --pay also asks the chat app to pay.\n",
                           stdout);
            return asked ? 0 : 2;
        }
    }
    plat::RunLoop::main().adoptCurrentThread();
    plat::Clock::useReal();
    auto gWindow = plat::DesktopWindow::create(options);
    if (!gWindow) return 1;
    plat::DesktopWindow::installServices(options);

    auto scene = window_demo::build([](const std::string& text) {
        std::printf("text: %s\n", text.c_str());
        std::fflush(stdout);
    });
    auto payDemo = std::make_shared<PayDemo>();
    plat::Application::shared().launch(pay ? std::shared_ptr<plat::ApplicationDelegate>(payDemo)
                                           : std::make_shared<plat::ApplicationDelegate>());
    if (pay) {
        plat::ChatApp::shared().registerApp(window_demo::kPayAppId);
        if (plat::ChatApp::shared().sendPay(window_demo::payRequest())) std::printf("pay shown\n");
    }

    int ticks = 0;
    plat::TimerPtr tick, cycle;
    auto location = plat::LocationManager::create();
    if (timers) {
        tick = plat::RunLoop::main().schedule(1.0, true, [&ticks] { ++ticks; });
        cycle = plat::RunLoop::main().schedule(3.0, true, [location] {
            location->startUpdatingLocation();
            plat::RunLoop::main().performAfter(0.5, [location] { location->stopUpdatingLocation(); });
        });
    }

    std::printf("ready\n");
    std::fflush(stdout);
    gWindow->run();
    std::printf("frames: %llu\n", static_cast<unsigned long long>(gWindow->framesDrawn()));
    std::fflush(stdout);
    if (tick) tick->invalidate();
    if (cycle) cycle->invalidate();
    gWindow.reset();
    return 0;
}
