#include "platform/display/DesktopURLOpener.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/foundation/ChildSpawn.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/OutsidePrompt.h"

namespace plat {

namespace {

std::mutex gLauncherM;
std::function<bool(const std::vector<std::string>&)> gLauncher;

std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string s = url.substr(0, colon);
    for (char& c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(u));
    }
    return s;
}

// Where no browser starts, the address is shown in the window with a button that closes it,
// so that the tap is not lost on a terminal nobody looks at.
void showUnopened(const std::string& url) {
    auto prompt = OutsidePrompt::create("browser.unavailable", "浏览器", Color::rgb(0, 122, 255), url,
                                        {"没有可以打开这个网址的浏览器"}, {{"close", "关闭"}}, [](const std::string&) {});
    prompt->setEscapeAnswer("close");
    prompt->show();
}

// Starts the program without a shell, as the person's own (its own session, the environment
// the client started with), and reaps it on a thread of its own; an exit with a failure
// (xdg-open found no browser) runs onFailure on the main thread.
bool spawn(const std::vector<std::string>& args, std::function<void()> onFailure) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (spawnDetachedOnPath(&pid, argv[0], argv.data()) != 0) return false;
    std::thread([pid, onFailure = std::move(onFailure)] {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            RunLoop::main().post(onFailure);
    }).detach();
    return true;
}

}  // namespace

DesktopURLOpener::Action DesktopURLOpener::actionFor(const std::string& url) {
    // Control characters never reach another program or the screen.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return Action::Refused;
    const std::string scheme = schemeOf(url);
    if ((scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3 &&
        url.compare(scheme.size(), 3, "://") == 0)
        return Action::Browser;
    if (scheme == "telprompt") return numberOf(url).empty() ? Action::Refused : Action::CallPrompt;
    if (scheme == "tel" || scheme == "itms" || scheme == "itms-apps") return Action::Alert;
    return Action::Refused;
}

bool DesktopURLOpener::open(const std::string& url) {
    switch (actionFor(url)) {
    case Action::Browser: {
        std::function<bool(const std::vector<std::string>&)> launcher;
        {
            std::lock_guard lk(gLauncherM);
            launcher = gLauncher;
        }
        const std::vector<std::string> argv{"xdg-open", url};
        const bool ok = launcher ? launcher(argv) : spawn(argv, [url] { showUnopened(url); });
        if (!ok) {
            std::fprintf(stderr, "plat: error: the browser could not be started for %s\n", url.c_str());
            showUnopened(url);
        }
        return true;
    }
    case Action::CallPrompt: {
        // Answered with the words "call" or "cancel"; either only closes it.
        auto prompt = OutsidePrompt::create("tel.call", "电话", Color::rgb(52, 199, 89), numberOf(url), {},
                                            {{"call", "呼叫"}, {"cancel", "取消"}}, [](const std::string&) {});
        prompt->setEscapeAnswer("cancel");
        prompt->show();
        return true;
    }
    case Action::Alert: {
        auto alert = AlertView::create(url, {}, {}, std::string("好"));
        alert->show();
        return true;
    }
    case Action::Refused:
        break;
    }
    std::fprintf(stderr, "plat: refused to open a URL of scheme \"%s\"\n", schemeOf(url).c_str());
    return false;
}

std::string DesktopURLOpener::numberOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return {};
    std::string number = url.substr(colon + 1);
    if (number.rfind("//", 0) == 0) number.erase(0, 2);
    return number;
}

void DesktopURLOpener::install() { Application::shared().setURLOpener([](const std::string& url) { return open(url); }); }

void DesktopURLOpener::setLauncher(std::function<bool(const std::vector<std::string>&)> launcher) {
    std::lock_guard lk(gLauncherM);
    gLauncher = std::move(launcher);
}

}  // namespace plat
