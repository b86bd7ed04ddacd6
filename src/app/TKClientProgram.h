#pragma once
// The client program around the application: prepares the process, builds and launches the
// application, and either runs it on the real clock until it is closed or lets the launch
// settle and writes pictures of its first screens. A window back end plugs in between start()
// and the loop: it shows the application's windows and runs the loop its own way.
#include <memory>
#include <string>
#include <vector>

class TKAppDelegate;

class TKClientProgram {
public:
    // Written files, not pictures the client shows.
    static constexpr const char* kHomeScreenFile = "tuka-home" ".png";
    static constexpr const char* kMenuScreenFile = "tuka-menu" ".png";

    // This thread becomes the main thread; SIGINT, SIGTERM and SIGHUP close the program from
    // now on, whenever they come. Call first, before any other thread exists and any store is
    // opened; once is enough.
    // A second closing signal ends the process at once (status 128 + the signal).
    static void catchClosingSignals();
    // Blocks SIGINT, SIGTERM and SIGHUP in this thread, so that one coming before
    // catchClosingSignals() waits for it; safe before any constructor has run.
    static void blockClosingSignals();
    // As catchClosingSignals(), and the sandbox's leftovers of a killed run go. Call once the
    // sandbox is held.
    static void prepare();
    // The address settings (TUKA_API_BASE and the other servers' addresses) that are set must be
    // http(s) addresses with a host: the line that names the first one that is not ("TUKA_API_BASE
    // is not an http(s) address: \"ftp://x\""), empty when all are sound.
    static std::string checkAddressSettings();
    // The other set settings that do not read, a line each with the setting's name, the form it
    // takes and what is used instead; the programs say them at start.
    static std::vector<std::string> unreadableSettings();
    // The line a client whose page program was not found (found empty) says at start: web pages
    // will not open, and the command that builds the program in clientDir's build folder (or,
    // outside a build folder, that installs it); for one refused (refusal: what, why and the
    // fix), that refusal. One found elsewhere than beside the client (the name there is a link)
    // is named, so nobody runs another program than they think. Empty when it is the one beside.
    static std::string pageProgramLine(const std::string& found, const std::string& clientDir,
                                              const std::string& refusal = {});
    // The line a client whose artwork (the drawn pictures and sounds) was not found says at
    // start: what it shows instead, and the command that builds it in clientDir's build folder
    // (or, outside one, that installs it). setting: TUKA_ARTWORK, named when it leads nowhere.
    // Empty when found is a folder.
    static std::string artworkLine(const std::string& found, const std::string& clientDir,
                                   const std::string& setting = {});
    // The settings of what lies outside the client: TUKA_SDK_ANSWERS (the script that answers
    // the chat app, the microblogs and the address book's question) and TUKA_CONTACTS (a vCard
    // file for the address book).
    static void readOutsideSettings();
    // Reads those settings, builds the application and launches it: the key window shows
    // home, the launch's timers and requests are under way.
    static std::shared_ptr<TKAppDelegate> start();
    // Runs the loop on the real clock until the program is closed, then ends the application.
    static int runUntilClosed();
    // Terminates the application and lets its queued housekeeping finish; the exit status.
    static int shutDown();
    // Runs the loop on the real clock until the launch has settled: the version check has
    // asked the server and every request under way is answered. False after the timeout.
    static bool settleLaunch(const TKAppDelegate& app, double timeoutSeconds);
    // Writes the home screen and the open side menu as PNG files into dir (made if missing).
    static bool writeScreens(const TKAppDelegate& app, const std::string& dir);
    // Whether a close was asked for (any thread).
    static bool closeRequested();
};
