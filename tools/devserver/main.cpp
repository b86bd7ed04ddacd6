// devserver [--port N]: serves the operator's API on 127.0.0.1 until SIGINT or SIGTERM.
// The first line on stdout is the bound port, so that a script can read it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>

#include "DevServer.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: devserver [--port N]   (N in 0..65535, 0 picks a free port)\n");
    return 2;
}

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
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            if (!parsePort(argv[++i], port)) return usage();
        } else {
            return usage();
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tuka::dev::DevServer server;
    const int bound = server.start(port);
    if (bound < 0) {
        std::fprintf(stderr, "devserver: cannot listen on 127.0.0.1:%d\n", port);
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
