#include "platform/foundation/ChildSpawn.h"

#include <csignal>

namespace plat {

namespace {

int spawn(bool onPath, pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
          char* const argv[], char* const envp[]) {
    posix_spawnattr_t attributes;
    if (int rc = posix_spawnattr_init(&attributes); rc != 0) return rc;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    int rc = posix_spawnattr_setsigmask(&attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attributes, &all);
    if (rc == 0) rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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

}  // namespace plat
