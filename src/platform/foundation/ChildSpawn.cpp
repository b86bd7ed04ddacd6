#include "platform/foundation/ChildSpawn.h"

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace plat {

namespace {

// The environment as the process was started with it, copied before main and any setenv.
std::vector<std::string>& startingEnvironment() {
    static auto* copy = new std::vector<std::string>;  // never destroyed: a spawn may come at exit
    return *copy;
}

[[gnu::constructor(101)]] void keepStartingEnvironment() {
    for (char** e = environ; e && *e; ++e) startingEnvironment().emplace_back(*e);
}

int spawn(bool onPath, pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
          char* const argv[], char* const envp[], short extraFlags = 0) {
    posix_spawnattr_t attributes;
    if (int rc = posix_spawnattr_init(&attributes); rc != 0) return rc;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &all);
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attributes,
                                      static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));
    if (rc == 0)
        rc = onPath ? ::posix_spawnp(child, path, actions, &attributes, argv, envp)
                    : ::posix_spawn(child, path, actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    return rc;
}

}  // namespace

int spawnChild(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions, char* const argv[],
               char* const envp[]) {
    return spawn(false, child, path, actions, argv, envp);
}

int spawnChildOnPath(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions, char* const argv[],
                     char* const envp[]) {
    return spawn(true, child, file, actions, argv, envp);
}

int spawnDetachedOnPath(pid_t* child, const char* file, char* const argv[]) {
    std::vector<char*> envp;
    for (auto& e : startingEnvironment()) envp.push_back(e.data());
    envp.push_back(nullptr);
    return spawn(true, child, file, nullptr, argv, envp.data(), POSIX_SPAWN_SETSID);
}

}  // namespace plat
