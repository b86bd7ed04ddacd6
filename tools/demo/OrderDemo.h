#pragma once
// The client's main job on a script: a whole voice order driven through the real screens with
// the UI driver (taps and holds at the controls' places, the touch path a finger takes), from
// the launch to the share after paying. Each step waits for what it needs to see (the server's
// answers included) up to the run's limit, writes a picture of the screen and prints one line a
// person can follow; the verbose run adds the details under it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContactSheet.h"
#include "DemoPace.h"

class DLLaunchViewController;
class TKAppDelegate;
class TKMainMenuViewController;
class TKNavigationBar;
class TKOrderViewController;

class OrderDemo {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    struct Options {
        std::string picturesDir;  // one PNG per step
        std::string phone;        // the passenger's phone for the login
        std::string code;         // the SMS code the server sent
        // Asks the person for the code once it was sent, when none was given ("" for none).
        std::function<std::string()> askCode;
        double stepLimit = 60;    // seconds a step waits for what it needs
        bool verbose = false;
        bool quiet = false;       // no lines on stdout (a long scripted session)
    };
    // Details that only the verbose run prints (request lines of the dev server, for one).
    using DetailSource = std::function<std::vector<std::string>()>;

    static std::shared_ptr<OrderDemo> create(Options options, std::shared_ptr<DemoPace> pace,
                                             std::shared_ptr<TKAppDelegate> app);
    explicit OrderDemo(Passkey) {}

    void setDetailSource(DetailSource source) { details_ = std::move(source); }
    // Plays the whole script; false (and the reason in failure()) when a step could not finish.
    bool run();
    // run()'s first steps alone: the launch, past the first-launch guide, the SMS login.
    bool logInFromLaunch();
    // Another order from home once run() is behind: the call to the share.
    bool orderAgain();
    // From the paid order's page to the order history, then back home through the side menu.
    bool visitHistory();
    // The activity page from the side menu's banner, then back home through the side menu.
    bool visitActivity();
    const std::string& failure() const { return failure_; }
    // Order pages the script went through that are still alive, home's root page aside (a page
    // that closed and stays is a leak); pages gone are forgotten as the script goes on.
    std::vector<std::string> alivePages();
    // The pictures with their captions, in order.
    const std::vector<ContactSheet::Entry>& pictures() const { return pictures_; }

private:
    bool launch();
    bool skipGuide();
    bool logIn();
    bool record();
    bool confirm();
    bool waitForResponses();
    bool driverTakes();
    bool approach();
    bool arrive();
    bool board();
    bool rate();
    bool pay();
    bool share();
    bool order();
    bool backHome(const std::string& step);
    // The bar's left button at home (the side menu, or the login screen while logged out).
    bool tapMenuButton(const std::string& step);

    // A step: its slug (the picture's name) and caption; answers false after recording why.
    bool fail(const std::string& step, const std::string& awaited);
    bool waitFor(const std::string& step, const std::string& awaited, const std::function<bool()>& done,
                 double limit = -1);
    void picture(const std::string& slug, const std::string& caption);
    void say(const std::string& line);
    void detail(const std::string& line);
    void flushDetails();

    std::shared_ptr<TKNavigationBar> stack() const;
    std::shared_ptr<DLLaunchViewController> guide() const;
    std::shared_ptr<TKMainMenuViewController> home() const;
    std::shared_ptr<TKOrderViewController> topPage() const;

    Options options_;
    std::shared_ptr<DemoPace> pace_;
    std::shared_ptr<TKAppDelegate> app_;
    DetailSource details_;
    std::string failure_;
    std::vector<ContactSheet::Entry> pictures_;
    std::vector<std::string> pending_;  // details not printed yet
    std::vector<std::weak_ptr<TKOrderViewController>> pages_;
    int step_ = 0;
};
