#pragma once
// Where the application's opened URLs go on the desktop: http and https to the desktop's
// browser (xdg-open with the address as its one argument, never through a shell), or, where
// none starts, the address shown in the window with "关闭" to close it; a number to
// dial after asking ("telprompt") is asked about as the phone asks, the number with "取消" and
// "呼叫" (there is no phone to dial here, so "呼叫" only closes the question); another phone
// number or a store link is shown in an alert, as there is no phone or store here; any other
// scheme is refused and logged.
#include <functional>
#include <string>
#include <vector>

namespace plat {

class DesktopURLOpener {
public:
    enum class Action { Browser, CallPrompt, Alert, Refused };

    static Action actionFor(const std::string& url);
    // The number a "telprompt" address dials ("telprompt://4008123456" -> "4008123456").
    static std::string numberOf(const std::string& url);
    // Does what actionFor says; answers whether the URL was opened (shown counts).
    static bool open(const std::string& url);
    // Installs open() as the application's URL opener.
    static void install();

    // Tests: runs the argument vector instead of starting the browser.
    static void setLauncher(std::function<bool(const std::vector<std::string>& argv)> launcher);

    DesktopURLOpener() = delete;
};

}  // namespace plat
