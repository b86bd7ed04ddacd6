#pragma once
// Starting another program as a shell would: the child has no signal blocked and every signal
// at its default, whatever this process blocks (the client takes its closing signals on one
// thread) or ignores. Both answer posix_spawn's error number, 0 when started. A child is started
// from a thread that lives as long as the process (the first one, or one kept for starting
// children), never from a worker that may end when idle: a parent-death signal the child asks
// for follows the thread that started it.
#include <spawn.h>
#include <sys/types.h>

namespace plat {

// The program at path.
int spawnChild(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions, char* const argv[],
               char* const envp[]);
// The program named file, looked up on PATH as execvp does.
int spawnChildOnPath(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions, char* const argv[],
                     char* const envp[]);
// A program that is the person's, not this process's (a browser): named file on PATH, in a
// session of its own, so that it outlives this process and a Ctrl-C in its terminal does not
// reach it, and with the environment this process was started with, not what it set since.
int spawnDetachedOnPath(pid_t* child, const char* file, char* const argv[]);

}  // namespace plat
