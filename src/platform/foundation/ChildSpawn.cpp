/*
 * Starts child programs through posix_spawn so that each child begins with no signal blocked and
 * every signal at its default. When the caller is the process's first thread, the spawn runs right
 * there. Otherwise it is handed to a single launcher thread and the caller waits for its result.
 * Jobs pass through one mutex-guarded queue, and each waiting caller is woken when its own job is
 * finished. The detached variant builds its environment from a copy of environ taken before any
 * static initializer runs.
 */
#include "platform/foundation/ChildSpawn.h"

#include <condition_variable>
#include <csignal>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <string>
#include <vector>

#include <pthread.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

// The environment as the process was started with it, copied before main and any setenv.
std::vector<std::string>& startingEnvironment() {
    static auto* copy = new std::vector<std::string>;  // never destroyed: a spawn may come at exit
    return *copy;
}

// Priority 101 runs ahead of constructors with the default priority, so a static initializer that
// calls setenv cannot change the copy.
[[gnu::constructor(101)]] void keepStartingEnvironment() {
    for (char** e = environ; e && *e; ++e) startingEnvironment().emplace_back(*e);
}

// Each setter runs only if the ones before it succeeded, and the first error number is returned.
// Once the attributes have been initialized, they are destroyed on every path.
int spawnNow(bool onPath, pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
             char* const argv[], char* const envp[], short extraFlags) {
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

// The thread children are started from when the caller is not the process's first thread: it
// lives as long as the process (made once, never ended nor destroyed), so that a child's parent-death signal,
// which follows the thread that started it, follows the process. It takes no signal.
class Launcher {
public:
    // The instance is leaked on purpose, so the looping thread never outlives a destroyed mutex or
    // queue at exit.
    static Launcher& instance() {
        static Launcher* made = new Launcher();
        return *made;
    }
    // The Job lives on the caller's stack, and only its address is queued. That is why run waits
    // for finished before it returns.
    int run(const std::function<int()>& spawn) {
        Job job{&spawn};
        std::unique_lock lk(m_);
        jobs_.push_back(&job);
        work_.notify_one();
        done_.wait(lk, [&] { return job.finished; });
        return job.rc;
    }

private:
    struct Job {
        const std::function<int()>* spawn;
        int rc = 0;
        bool finished = false;
    };
    // Every signal is blocked while the thread is created, so the new thread inherits a full mask.
    // The caller's own mask is then put back.
    Launcher() {
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        std::thread([this] { loop(); }).detach();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    // The lock is dropped during the spawn so other callers can queue meanwhile. done_ is shared
    // by every waiter, so notify_all lets each one test its own job.
    [[noreturn]] void loop() {
        std::unique_lock lk(m_);
        for (;;) {
            work_.wait(lk, [&] { return !jobs_.empty(); });
            Job* job = jobs_.front();
            jobs_.pop_front();
            lk.unlock();
            const int rc = (*job->spawn)();
            lk.lock();
            job->rc = rc;
            job->finished = true;
            done_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable work_, done_;
    std::deque<Job*> jobs_;
};

int spawn(bool onPath, pid_t* child, const char* path, const posix_spawn_file_actions_t* actions, char* const argv[],
          char* const envp[], short extraFlags = 0) {
    // The thread id equals the process id only on the first thread.
    if (::gettid() == ::getpid()) return spawnNow(onPath, child, path, actions, argv, envp, extraFlags);
    return Launcher::instance().run([&] { return spawnNow(onPath, child, path, actions, argv, envp, extraFlags); });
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
    // The pointers lead into strings that are never destroyed, so they stay valid for the spawn.
    // The trailing nullptr ends the list as posix_spawn requires.
    for (auto& e : startingEnvironment()) envp.push_back(e.data());
    envp.push_back(nullptr);
    return spawn(true, child, file, nullptr, argv, envp.data(), POSIX_SPAWN_SETSID);
}

}  // namespace plat
