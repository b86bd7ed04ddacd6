#pragma once
// A dev server in a child forked before the bench has threads, so that what the bench measures
// in its own process holds none of the server's memory or work. `serve` runs in the child: it
// sets up and starts the server, then calls `ready` once with the text the bench needs (its
// port, or its settings); `ready` returns when the bench lets the child go (`stop`), and
// `serve` then stops the server.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace tuka::bench {

using ServerReady = std::function<void(const std::string& text)>;

struct ServerChild {
    pid_t pid = -1;
    int input = -1;
    std::string text;  // what `serve` handed to `ready`

    // Answers false when no child could be made or it said nothing within `timeoutMs`.
    bool start(const std::function<void(const ServerReady& ready)>& serve, int timeoutMs) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0) return false;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return false;
        }
        pid = ::fork();
        if (pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            serve([&](const std::string& said) {
                const std::string message = said + '\0';
                (void)!::write(fromChild[1], message.data(), message.size());
                char byte;
                while (::read(toChild[0], &byte, 1) > 0) {
                }
            });
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (pid < 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            return false;
        }
        input = toChild[1];
        char c = 0;
        pollfd p{fromChild[0], POLLIN, 0};
        bool ended = false;
        while (::poll(&p, 1, timeoutMs) == 1 && ::read(fromChild[0], &c, 1) == 1) {
            if (c == '\0') {
                ended = true;
                break;
            }
            text += c;
        }
        ::close(fromChild[0]);
        return ended;
    }

    // Lets the child go and waits for it.
    void stop() {
        if (input >= 0) ::close(input);
        input = -1;
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

}  // namespace tuka::bench
