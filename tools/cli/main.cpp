// tuka_cli: the passenger's order flow on the command line, against the server the TUKA_*
// settings name (TUKA_API_BASE, TUKA_PAY_BASE, TUKA_SIGN_SALT). Exit code 0 when the flow
// reached its end, 1 when it stopped on the way, 2 for bad arguments.
#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "DemoClient.h"
#include "app/TKClientProgram.h"
#include "app/installServices.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Settings.h"

namespace {

constexpr const char* kUsage =
    "usage: tuka_cli [--phone N] [--code C] [--lat X --lng Y] [--to NAME] [--to-address TEXT]\n"
    "                [--poll-interval S] [--max-polls N] [--cancel]\n"
    "  Logs in, reads the configuration, looks for taxis, orders a taxi to the destination,\n"
    "  polls until a driver takes it, then boards (or cancels with --cancel).\n";

// A wrong use names what it refuses, then gives the usage.
int usage(const std::string& why) {
    std::fprintf(stderr, "tuka_cli: %s\n%s", why.c_str(), kUsage);
    return 2;
}

bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value >= low && value <= high)) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is said like a full
    // disk; the signal's default would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        double number = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--cancel") {
            options.cancel = true;
            continue;
        }
        static const char* const kTakesValue[] = {"--phone", "--code", "--to", "--to-address", "--lat", "--lng",
                                                  "--poll-interval", "--max-polls"};
        if (std::find(std::begin(kTakesValue), std::end(kTakesValue), arg) == std::end(kTakesValue))
            return usage((arg.size() > 1 && arg[0] == '-' ? "unknown option \"" : "unexpected argument \"") + arg + "\"");
        if (!value) return usage(arg + " needs a value");
        ++i;
        if (arg == "--phone") {
            options.phone = value;
        } else if (arg == "--code") {
            options.code = value;
        } else if (arg == "--to") {
            options.toName = value;
        } else if (arg == "--to-address") {
            options.toAddress = value;
        } else if (arg == "--lat" && parseNumber(value, -90, 90, number)) {
            options.lat = number;
        } else if (arg == "--lng" && parseNumber(value, -180, 180, number)) {
            options.lng = number;
        } else if (arg == "--poll-interval" && parseNumber(value, 0.01, 600, number)) {
            options.pollInterval = number;
        } else if (arg == "--max-polls" && parseNumber(value, 1, 10000, number)) {
            options.maxPolls = static_cast<int>(number);
        } else {
            return usage("\"" + std::string(value) + "\" is no value for " + arg);
        }
    }

    plat::Settings::use(plat::Settings::fromEnvironment());
    plat::RunLoop::main().adoptCurrentThread();  // this thread is the main thread
    for (const std::string& line : TKClientProgram::unreadableSettings())
        std::fprintf(stderr, "tuka_cli: warning: %s\n", line.c_str());
    plat::Sandbox::removeStaleTemporaries();
    installServices();
    auto client = std::make_shared<DemoClient>(options, std::cout);
    const bool finished = client->run();
    // Queued housekeeping (log maintenance) ends before the process does.
    plat::RunLoop::main().runUntil(plat::allQueuesIdle, 10);
    std::cout.flush();
    return finished ? 0 : 1;
}
