// devserver [--port N] [--scenario FILE | --plain]: serves the operator's API on 127.0.0.1 until
// SIGINT or SIGTERM, playing the scenario of FILE, the built-in demonstration (taxis that take
// an order within seconds and come for about a minute), or with --plain the world's bare
// settings. The first line on stdout is the bound port, so that a script can read it; stderr
// gets one line per request.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <pthread.h>

#include "DevServer.h"

namespace {

// On stdout with status 0 when asked for (--help), else on stderr with status 2.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: devserver [--port N] [--scenario FILE | --plain]\n"
                 "  N in 0..65535, 0 picks a free port; FILE a scenario in JSON (its keys: docs/features.md,\n"
                 "  \"The development server\"; ready ones in tools/devserver/scenarios)\n");
    return asked ? 0 : 2;
}

// Enough for a long session; the rest is left out so that a log file stays bounded.
constexpr long kMaxRequestLines = 200000;

bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is said like a full
    // disk; the signal's default would end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    int port = 0;
    const char* scenarioFile = nullptr;
    bool plain = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            if (!parsePort(argv[++i], port)) return usage();
        } else if (std::strcmp(argv[i], "--scenario") == 0 && i + 1 < argc) {
            scenarioFile = argv[++i];
        } else if (std::strcmp(argv[i], "--plain") == 0) {
            plain = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return usage(true);
        } else {
            std::fprintf(stderr, "devserver: %s \"%s\"\n", argv[i][0] == '-' ? "unknown option" : "unexpected argument",
                         argv[i]);
            return usage();
        }
    }
    if (plain && scenarioFile) return usage();
    std::optional<tuka::dev::Scenario> scenario;
    if (scenarioFile) {
        std::string error;
        scenario = tuka::dev::Scenario::load(scenarioFile, error);
        if (!scenario) {
            std::fprintf(stderr, "devserver: %s\n", error.c_str());
            return 2;
        }
    } else if (!plain) {
        scenario = tuka::dev::Scenario::demo();
    }

    // Block the stop signals before any thread starts, so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tuka::dev::DevServer server;
    if (scenario) {
        // A misspelt method would be delayed in no answer without a word.
        const auto names = server.operationNames();
        for (const auto& [method, seconds] : scenario->replyDelays) {
            if (std::find(names.begin(), names.end(), method) == names.end()) {
                std::fprintf(stderr, "devserver: reply_delays names \"%s\", which the server does not answer\n",
                             method.c_str());
                return 2;
            }
        }
        server.setScenario(*scenario);
    }
    auto lines = std::make_shared<std::atomic<long>>(0);
    server.setRequestLine([lines](const std::string& line) {
        const long n = ++*lines;
        if (n < kMaxRequestLines) {
            std::fprintf(stderr, "%s\n", line.c_str());
        } else if (n == kMaxRequestLines) {
            std::fprintf(stderr, "devserver: request lines stop here\n");
        }
    });
    const int bound = server.start(port);
    if (bound < 0) {
        std::fprintf(stderr, "devserver: %s\n", server.startError().c_str());
        return 1;
    }
    std::printf("%d\n", bound);
    std::fflush(stdout);
    std::string smsCode;
    server.withWorld([&smsCode](tuka::dev::World& world) { smsCode = world.smsCode; });
    std::fprintf(stderr, "devserver: API %s, payment %s, SMS code %s\n", server.apiBase().c_str(),
                 server.payBase().c_str(), smsCode.c_str());

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
