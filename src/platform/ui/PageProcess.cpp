#include "platform/ui/PageProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <utility>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sanitizers.h"
#include "platform/foundation/Services.h"
#include "platform/ui/CheckedProgram.h"
#include "platform/ui/ImageDecoder.h"
#include "platform/ui/PageAnswer.h"

namespace plat {

using pagewire::Kind;

namespace {

// The watchdog runs on the real clock: the page process does not follow a test's virtual one.
double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* kProgramName = "tuka-page";
// A start (fonts loaded, the process shut in) past this has failed.
constexpr double kStartSeconds = 20;
// A process that died at its start is started again after a pause that doubles, up to the most.
constexpr double kFirstStartPause = 1, kLongestStartPause = 30;
// The process is looked at this often (run loop's clock), busy or idle. Processor time it uses
// while nothing is asked of it adds up across requests (asking for drawings does not reset it)
// and drains at a twentieth of a core on the real clock: past half a second it ends.
constexpr double kWatchSeconds = 0.5;
constexpr double kIdleCpuSeconds = 0.5;
constexpr double kIdleCpuDrainPerSecond = 0.05;
// Its threads: the engine uses a few. A limit on processes would count all of the user's, and
// a filter cannot count, so the client counts them.
constexpr long kMostThreads = 32;
constexpr const char* kUnreadable = "the page process answered what does not read";
constexpr const char* kUnasked = "the page process answered what was not asked";
constexpr const char* kOtherRequest = "the page process answered another request";
constexpr const char* kStoppedFromOutside = "the page process was stopped from outside";
// A page loaded again this often, its process ending each time in its own request, is not
// loaded again; one that lived this long (real clock: the run loop's virtual clock of a test
// leaps to its next timer) in its process counts from zero. Processes that end this often in a
// row while nothing is asked, each before it lived as long, are said to keep ending: the pages
// they held are not loaded again (they stay as drawn) until a page is loaded again.
constexpr int kMostLoadsAgain = 3;
constexpr double kSettledSeconds = 10;
// Past the idle workers' lifetime, by when they have ended.
constexpr double kWorkersEndedSeconds = 1;

// The page process starts with only what its libraries read: the languages and where
// fontconfig finds its configuration and caches. Nothing else of the client's environment
// (libraries to preload, proxies, tokens) is passed on.
std::vector<std::string> pageEnvironment() {
    static const char* const kept[] = {"HOME", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES",
                                       "FONTCONFIG_FILE", "FONTCONFIG_PATH", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                       "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    static const char* const sanitizers[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
    std::vector<std::string> out;
    auto keep = [&out](const char* name) {
        if (const char* value = std::getenv(name)) out.push_back(std::string(name) + "=" + value);
    };
    for (const char* name : kept) keep(name);
    if (kSanitized)
        for (const char* name : sanitizers) keep(name);
    return out;
}

// What the process uses: processor time (seconds), threads and resident bytes.
struct Usage {
    double cpu = 0;
    long threads = 0;
    std::size_t resident = 0;
    bool stopped = false;  // by a signal, or a tracer
};

std::optional<Usage> usageOf(int pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    buf[n] = '\0';
    // The fields after the program's name, which may hold anything but ends at the last ')'.
    const char* at = std::strrchr(buf, ')');
    if (!at) return std::nullopt;
    unsigned long utime = 0, stime = 0;
    long threads = 0, rss = 0;
    char state = '?';
    if (std::sscanf(at + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %lu %lu %*s %*s %*s %*s %ld %*s %*s %*s %ld",
                    &state, &utime, &stime, &threads, &rss) != 5)
        return std::nullopt;
    static const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    Usage u;
    u.cpu = static_cast<double>(utime + stime) / ticks;
    u.threads = threads;
    u.resident = static_cast<std::size_t>(std::max(0L, rss)) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    u.stopped = state == 'T' || state == 't';
    return u;
}

// The shared memory is still as large as it was made and can change size no more.
bool sealed(int memfd) {
    const int seals = ::fcntl(memfd, F_GET_SEALS);
    struct stat st {};
    return seals >= 0 && (seals & (F_SEAL_SHRINK | F_SEAL_GROW)) == (F_SEAL_SHRINK | F_SEAL_GROW) &&
           ::fstat(memfd, &st) == 0 && st.st_size >= static_cast<off_t>(pagewire::kDrawBytes);
}

// A Load request's fields.
std::string loadRequest(std::uint64_t page, const std::string& html, const std::string& base, Size viewport) {
    pagewire::Writer w;
    w.u64(page);
    w.str(html);
    w.str(base);
    w.f32(viewport.width);
    w.f32(viewport.height);
    return std::move(w.out);
}

// Each site's serial queue (made on first use, ended with its process object).
OperationQueue& queueOf(const void* site);

// A request's bytes in pieces, sent in order without being joined: a picture's bytes go from
// where they were fetched to the socket.
struct Pieces {
    std::deque<std::string> framing;  // what goes between the pieces held elsewhere
    std::vector<std::span<const char>> parts;
    std::size_t size = 0;

    void add(std::span<const char> part) {
        parts.push_back(part);
        size += part.size();
    }
    void add(std::string own) { add(std::span<const char>(framing.emplace_back(std::move(own)))); }
};

// A picture's bytes as fetched: in memory, or in their file on disk.
struct HeldBytes {
    std::shared_ptr<const Data> memory;
    std::shared_ptr<const SpilledBody> disk;
    std::span<const char> span() const {
        if (disk) return disk->bytes();
        return {reinterpret_cast<const char*>(memory->data()), memory->size()};
    }
    std::size_t size() const { return span().size(); }
};
using PictureBytes = std::vector<std::pair<std::string, HeldBytes>>;

// A SetImage request: the page, then each picture's address and its bytes as fetched.
Pieces pictureRequest(std::uint64_t page, const PictureBytes& pictures) {
    Pieces out;
    pagewire::Writer head;
    head.u64(page);
    head.u32(static_cast<std::uint32_t>(pictures.size()));
    out.add(std::move(head.out));
    for (const auto& [url, bytes] : pictures) {
        pagewire::Writer w;
        w.str(url);
        w.u32(static_cast<std::uint32_t>(bytes.size()));
        out.add(std::move(w.out));
        out.add(bytes.span());
    }
    return out;
}

void postLayout(PageProcess::LayoutDone done, std::optional<PageLayout> layout, std::string error) {
    RunLoop::main().post([done = std::move(done), layout = std::move(layout), error = std::move(error)]() mutable {
        const bool ok = layout.has_value();
        done(std::move(layout), ok ? std::string() : error);
    });
}

}  // namespace

// An idle process is watched from the main run loop: whatever it sends then (a hang-up as it
// dies, or an answer nobody asked for) is looked at on the queue's thread at once.
struct PageProcess::Impl final : WaitSource, std::enable_shared_from_this<Impl> {
    mutable std::mutex lock;
    Limits limits;
    bool testRequests = false;
    std::map<std::uint64_t, double> dropped;  // page -> when (real clock)
    // Pictures' bytes waiting for the process, by page and in all (under lock).
    std::map<std::uint64_t, std::size_t> waitingByPage;
    std::size_t waitingInAll = 0;
    std::size_t onDisk = 0;  // pictures' bytes kept on disk (under lock)
    // The same by page, and the pages that may ask for room (made and not dropped): each keeps
    // its share of the disk's budget, which no other page's pictures take.
    std::map<std::uint64_t, std::size_t> onDiskByPage;
    std::set<std::uint64_t> roomPages;
    Impl* room = this;  // the site that keeps the pictures' room (the other hosts')
    // Who fetches again the pictures of a page loaded again without them (main thread).
    std::map<std::uint64_t, std::function<void(std::vector<std::string>)>> fetchAgain;
    std::atomic<std::uint64_t> nextPage{1};
    std::atomic<bool> stopping{false};
    std::atomic<int> pid{0};
    std::atomic<int> started{0};
    std::atomic<int> loadedAgain{0};  // pages loaded again after they went or were let go
    std::atomic<int> watchedFd{-1};      // the idle process's socket, watched by the main loop
    std::atomic<std::uint64_t> uses{0};  // requests handed over
    // Work asked of the queue, in two lanes (under lanesLock): each of the queue's operations
    // runs the next one due, other work first, then pictures of the page served longest ago.
    struct Work {
        std::uint64_t number = 0, page = 0;
        std::function<void()> run;
    };
    std::mutex lanesLock;
    std::deque<Work> firstLane, picturesLane;
    std::map<std::uint64_t, std::uint64_t> servedAt;  // page -> when its pictures last went
    std::uint64_t served = 0;
    Work nextWork() {
        std::lock_guard guard(lanesLock);
        Work out;
        if (!firstLane.empty()) {
            out = std::move(firstLane.front());
            firstLane.pop_front();
            return out;
        }
        if (picturesLane.empty()) return out;
        const auto servedLast = [this](std::uint64_t page) {
            const auto it = servedAt.find(page);
            return it == servedAt.end() ? std::uint64_t(0) : it->second;
        };
        // Pages the process holds first: pictures for a page it let go would load that page
        // again and let another go, whose own pictures would then load it again in turn. A
        // page let go is loaded again for its pictures once no page held has any waiting.
        auto pick = picturesLane.begin();
        bool pickHeld = pages.count(pick->page) > 0;
        for (auto it = picturesLane.begin(); it != picturesLane.end(); ++it) {
            const bool held = pages.count(it->page) > 0;
            if ((held && !pickHeld) || (held == pickHeld && servedLast(it->page) < servedLast(pick->page)))
                pick = it, pickHeld = held;
        }
        out = std::move(*pick);
        picturesLane.erase(pick);
        servedAt[out.page] = ++served;
        // Remembered for pages with pictures still asked, and the one that just went.
        std::erase_if(servedAt, [&](const auto& entry) {
            return entry.first != out.page && std::none_of(picturesLane.begin(), picturesLane.end(),
                                                           [&](const Work& w) { return w.page == entry.first; });
        });
        return out;
    }
    std::atomic<bool> watching{false};   // the watch is due on the main run loop
    std::atomic<bool> trimDue{false};
    // Processor time used while idle, under lock: what is owed (draining on the real clock, as
    // of owedAt), and the process's time when it last fell idle (negative while busy).
    double idleCpuOwed = 0, owedAt = 0, idleCpuFrom = -1;
    const void* owner = nullptr;  // its queue's key
    double longestWait = 0;  // main thread
    std::function<bool(const std::string&)> isOperators;  // under lock

    // The queue's thread alone.
    int sock = -1, shm = -1;
    void* memory = nullptr;
    std::set<std::uint64_t> pages;  // held by the running process
    // Pages that went with a process, why, and whether their own request was under way.
    struct Lost {
        std::string why;
        bool blamed = false;
    };
    std::map<std::uint64_t, Lost> lost;
    // The page whose request is under way: a process that ends meanwhile ends for its sake
    // (0: none, or no page to blame).
    std::uint64_t culprit = 0;
    bool killedFromOutside = false;  // the last process was ended by another than the client
    std::uint64_t current = 0;       // the number of the request under way (of uses)
    std::uint64_t failedAtUse = 0;   // the requests asked of the last start that failed
    double startedAt = 0;            // the running process's start (real clock)
    // Processes in a row that ended while idle before they settled; past the most, the pages
    // they held stay as drawn until a page is loaded again (keptIdle).
    int idleDeaths = 0;
    bool keptIdle = false;
    int keptIdleRounds = 0;    // the pause doubles each time, until a page is loaded again
    // Pages whose pictures were kept meanwhile: their views are owed the layout with them,
    // answered once a page is loaded again (or the reason the page cannot be shown).
    std::map<std::uint64_t, LayoutDone> owed;
    // Pages let go whose pictures that came wait for their next load: their views are owed the
    // layout with them, laid out once nothing else is asked and room is held for their pictures.
    std::map<std::uint64_t, LayoutDone> picturesWait;
    // Requests asked since, waiting for the pause after it to end (with their numbers).
    std::vector<std::pair<std::uint64_t, std::function<void()>>> deferred;
    // What a web view's page was made of, to load it again in a fresh process when the one
    // holding it ended for another page's sake (or with no page to blame).
    struct Kept {
        std::shared_ptr<const std::string> html;
        std::string base;
        Size viewport;
        PictureBytes pictures;
        std::size_t pictureBytes = 0;
        int loadedAgain = 0;
        double heldSince = 0;  // real clock
        // Taken by the page past the bound of those kept: fetched again once it is loaded again.
        std::vector<std::string> leftOut;
        // Asked again and not handed over yet: a page let go again before they come is not made
        // to ask for them once more when they load it again (each would let another go).
        std::set<std::string> askedAgain;
        // Pictures that come for the page while it is let go load it again once for each time
        // it was loaded or asked for by its view; past that they wait for its next such load
        // (fetched again then), so that pictures alone never keep pages taking turns.
        bool mayLoadForPictures = true;
    };
    std::map<std::uint64_t, Kept> kept;
    std::size_t keptBound() const {
        std::lock_guard guard(lock);
        return limits.pictureBytesKept;
    }
    // When each page held was last asked for (of lastRequest): the one asked for longest ago is
    // let go first when the process holds as many pages as it may.
    std::map<std::uint64_t, std::uint64_t> lastAsked;
    std::uint64_t lastRequest = 0;
    std::uint64_t lastPage = 0;  // the page of the last request (0: none)
    int failedStarts = 0;  // in a row
    double nextStart = 0;  // run loop's clock
    std::string startFailure;

    struct Result {
        bool ok = false;
        Kind kind = Kind::Failed;
        std::string payload;  // the answer, or the reason
        bool keep = false;    // not done, and the page is kept all the same
        bool waits = false;   // pictures for a page let go: not sent, they wait for its next load
    };

    Limits currentLimits() const {
        std::lock_guard guard(lock);
        return limits;
    }
    bool isDropped(std::uint64_t page, double* since = nullptr) const {
        std::lock_guard guard(lock);
        auto it = dropped.find(page);
        if (it == dropped.end()) return false;
        if (since) *since = it->second;
        return true;
    }

    void endProcess(const std::string& reason) {
        watchedFd = -1;
        const int child = pid.load();
        if (child > 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (!reason.empty()) std::fprintf(stderr, "plat: page process %d ended: %s\n", child, reason.c_str());
        }
        pid = 0;
        if (sock >= 0) ::close(sock);
        if (shm >= 0) ::close(shm);
        if (memory) ::munmap(memory, pagewire::kDrawBytes);
        sock = shm = -1;
        memory = nullptr;
        loseAll(reason.empty() ? "the page process ended" : reason);
    }

    // The pages the process held go with it: only a page whose own request was under way is
    // to blame (and not when another ended it).
    void loseAll(const std::string& why) {
        for (std::uint64_t page : pages) lost.emplace(page, Lost{why, culprit == page && !killedFromOutside});
        pages.clear();
    }

    // The process ended while nothing was asked of it: no page is to blame. One after another
    // that end so before settling are said to keep ending.
    void diedIdle(const std::string& why) {
        idleDeaths = realNow() - startedAt < kSettledSeconds ? idleDeaths + 1 : 1;
        if (idleDeaths < kMostLoadsAgain || keptIdle) return;
        keptIdle = true;
        const double pause = currentLimits().keptAsDrawnSeconds * std::ldexp(1.0, std::min(keptIdleRounds++, 5));
        std::weak_ptr<Impl> weak = weak_from_this();
        RunLoop::main().post([weak, pause, round = keptIdleRounds] {
            auto self = weak.lock();
            if (!self || self->stopping) return;
            RunLoop::main().performAfter(pause, [weak, round] {
                auto impl = weak.lock();
                if (!impl || impl->stopping) return;
                queueOf(impl->owner).add([impl, round] { impl->pauseOver(round); });
            }, self.get(), "kept");
        });
        std::fprintf(stderr,
                     "plat: the page process keeps ending while idle (%s); its pages stay as drawn until a page is "
                     "loaded again, or for %g s\n",
                     why.c_str(), pause);
    }

    // The pause of pages kept as drawn is over: they are loaded again as they are asked for
    // (those owed a layout at once), so that nothing stays undrawn for good.
    void pauseOver(int round) {
        if (!keptIdle || round != keptIdleRounds) return;
        keptIdle = false;
        idleDeaths = 0;
        layOutOwed();
    }

    // Why the process ended by itself (it closed its socket or stopped answering).
    std::string reap() {
        const int child = pid.load();
        int status = 0;
        pid_t got = 0;
        // It closed its end: it is ending; give it a moment before it is ended.
        for (int i = 0; i < 50 && (got = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(2000);
        std::string why = "the page process ended";
        if (got == child) {
            if (WIFSIGNALED(status)) {
                int sig = WTERMSIG(status);
                // The client ends it only through endProcess: a signal only others send is none
                // of the page's doing.
                killedFromOutside = sig == SIGKILL || sig == SIGTERM || sig == SIGINT || sig == SIGHUP;
                // The filter ends a process that stops itself so (it refuses the rest).
                why = sig == SIGXCPU           ? std::string(kTooMuchCpu)
                      : sig == SIGSYS         ? std::string(kStopsItself)
                      : killedFromOutside ? "the page process was ended from outside (signal " + std::to_string(sig) + ")"
                                          : "the page process ended (signal " + std::to_string(sig) + ")";
            } else if (WIFEXITED(status)) {
                why = WEXITSTATUS(status) == pagewire::kExitMemory    ? std::string(kTooMuchMemory)
                      : WEXITSTATUS(status) == pagewire::kExitNotShutIn ? std::string(kNotShutIn)
                      : "the page process ended (exit " + std::to_string(WEXITSTATUS(status)) + ")";
            }
            pid = 0;
        }
        loseAll(why);
        endProcess("");
        std::fprintf(stderr, "plat: page process %d ended: %s\n", child, why.c_str());
        return why;
    }

    bool start(std::string* error) {
        if (pid.load() > 0) return true;
        // The requests asked of a start that failed fail with it (those asked since waited).
        if (failedStarts && current <= failedAtUse) {
            *error = startFailure;
            return false;
        }
        if (launch(error)) {
            failedStarts = 0;
            startedAt = realNow();
            std::lock_guard guard(lock);
            idleCpuOwed = 0;
            idleCpuFrom = -1;
            return true;
        }
        // Ended from outside while starting: none of the program's doing, asked again as after
        // a start (pageRequest), not held back.
        if (killedFromOutside) return false;
        // One that dies at every start is not started again at once, over and over.
        ++failedStarts;
        nextStart = Clock::monotonic() +
                    std::min(kLongestStartPause, kFirstStartPause * std::ldexp(1.0, std::min(failedStarts - 1, 16)));
        startFailure = *error;
        failedAtUse = uses.load();
        return false;
    }

    // A request asked after a start failed waits for the pause (the run loop's clock) without
    // holding the queue; those asked after it wait behind it, in order. True when it waits.
    bool defer(std::uint64_t number, std::function<void()>& work) {
        const double now = Clock::monotonic();
        if (deferred.empty() && !(failedStarts && pid.load() <= 0 && number > failedAtUse && now < nextStart))
            return false;
        deferred.emplace_back(number, std::move(work));
        if (deferred.size() > 1) return true;
        std::weak_ptr<Impl> weak = weak_from_this();
        RunLoop::main().post([weak, after = std::max(0.0, nextStart - now)] {
            auto self = weak.lock();
            if (!self || self->stopping) return;
            RunLoop::main().performAfter(after, [weak] {
                auto impl = weak.lock();
                if (!impl || impl->stopping) return;
                queueOf(impl->owner).add([impl] {
                    auto waiting = std::move(impl->deferred);
                    impl->deferred.clear();
                    for (auto& [number, work] : waiting) {
                        impl->current = number;
                        work();
                    }
                    impl->settle(true);
                });
            }, self.get(), "pause");
        });
        return true;
    }

    // The processor time the process used while idle, added up across requests: cpu is its
    // time now; requestStarts: its time from here on is the request's.
    double idleCpu(double cpu, bool requestStarts) {
        std::lock_guard guard(lock);
        const double now = realNow();
        if (owedAt > 0) idleCpuOwed = std::max(0.0, idleCpuOwed - kIdleCpuDrainPerSecond * (now - owedAt));
        owedAt = now;
        if (idleCpuFrom >= 0 && cpu > idleCpuFrom) {
            idleCpuOwed += cpu - idleCpuFrom;
            idleCpuFrom = cpu;
        }
        if (requestStarts) idleCpuFrom = -1;
        return idleCpuOwed;
    }
    void fellIdle(double cpu) {
        std::lock_guard guard(lock);
        if (idleCpuFrom < 0) idleCpuFrom = cpu;
    }

    // Before a page's request: processor time used while idle past its bound ends the process
    // (which page spun is not known). True when it ended.
    bool spunWhileIdle() {
        const int child = pid.load();
        if (child <= 0) return false;
        const auto u = usageOf(child);
        if (!u || idleCpu(u->cpu, false) <= kIdleCpuSeconds) return false;
        endProcess(kTooMuchCpu);
        diedIdle(kTooMuchCpu);
        return true;
    }

    // A request starts: its time is its own, within its own budget of processor time, whatever
    // the process made of its limit since.
    void budgetRequest() {
        const int child = pid.load();
        const auto u = usageOf(child);
        if (!u) return;
        idleCpu(u->cpu, true);
        rlimit limit{};
        if (::prlimit(child, RLIMIT_CPU, nullptr, &limit) != 0) return;
        limit.rlim_cur = static_cast<rlim_t>(u->cpu + pagewire::kCpuSecondsPerRequest);
        // Below the hard limit, so that its end is a SIGXCPU the client names.
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur >= limit.rlim_max) limit.rlim_cur = limit.rlim_max - 1;
        ::prlimit(child, RLIMIT_CPU, &limit, nullptr);
    }

    bool launch(std::string* error) {
        // The very file checked is the one started.
        std::string refusal;
        const std::optional<CheckedProgram> checked = checkedProgramBeside(file::executableDir(), &refusal);
        if (!checked) {
            *error = refusal.empty() ? "the page program is missing" : "the page program is refused: " + refusal;
            return false;
        }
        const std::string& path = checked->path();
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            *error = std::string("no socket for the page process: ") + std::strerror(errno);
            return false;
        }
        // Sealed at its size before the process has it: it can neither shrink the memory
        // under the client's copy nor lift the seals.
        int memfd = ::memfd_create("tuka-page-draw", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        void* mapped = MAP_FAILED;
        if (memfd >= 0 && ::ftruncate(memfd, pagewire::kDrawBytes) == 0 &&
            ::fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0 && sealed(memfd))
            mapped = ::mmap(nullptr, pagewire::kDrawBytes, PROT_READ, MAP_SHARED, memfd, 0);
        if (mapped == MAP_FAILED) {
            *error = std::string("no shared memory for the page process: ") + std::strerror(errno);
            ::close(pair[0]);
            ::close(pair[1]);
            if (memfd >= 0) ::close(memfd);
            return false;
        }
        // Out of the way of 3 and 4, where the child finds them.
        int childSock = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10), childShm = ::fcntl(memfd, F_DUPFD_CLOEXEC, 10);
        ::close(pair[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childSock, 3);
        posix_spawn_file_actions_adddup2(&actions, childShm, 4);
        // Its standard streams cannot end it (a write past a file-size limit) nor reach the
        // client's files; under the sanitizers their reports still come through.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!kSanitized) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{path, "--fd", "3", "--shm", "4", "--parent", std::to_string(::getpid())};
        {
            std::lock_guard guard(lock);
            if (testRequests) args.push_back("--test-requests");
        }
        pid_t child = 0;
        const int rc = checked->spawn(&child, &actions, args, pageEnvironment());
        posix_spawn_file_actions_destroy(&actions);
        ::close(childSock);
        ::close(childShm);
        if (rc != 0) {
            *error = std::string("the page process does not start: ") + std::strerror(rc);
            ::close(pair[0]);
            ::close(memfd);
            ::munmap(mapped, pagewire::kDrawBytes);
            return false;
        }
        ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
        sock = pair[0];
        shm = memfd;
        memory = mapped;
        pid = child;
        ++started;
        // It loads its fonts and shuts itself in, then says it is ready; that start is not
        // counted against the first page's time.
        const double deadline = realNow() + kStartSeconds;
        char ready[pagewire::kHeaderBytes];
        std::size_t got = 0;
        while (got < sizeof ready) {
            if (stopping || realNow() > deadline) {
                endProcess(stopping ? std::string() : "the page process does not start");
                *error = "the page process does not start";
                return false;
            }
            pollfd p{sock, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            ssize_t n = ::read(sock, ready + got, sizeof ready - got);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                *error = reap();
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        const std::string readyBytes(ready, sizeof ready);
        pagewire::Reader r(readyBytes);
        if (static_cast<Kind>(r.u32()) != Kind::Answer || r.u32() != 0) {
            endProcess("the page process answered what does not read");
            *error = "the page process does not start";
            return false;
        }
        return true;
    }

    // Why the process must end whatever it is doing, or empty.
    static std::string overBounds(const Usage& u, const Limits& l) {
        if (u.resident > l.memoryBytes) return kTooMuchMemory;
        if (u.threads > kMostThreads) return kTooManyThreads;
        return {};
    }

    // A page a web view still holds in the running process.
    bool holdsLivePage() const {
        std::lock_guard guard(lock);
        for (std::uint64_t page : pages)
            if (!dropped.count(page)) return true;
        return false;
    }

    // Why the request under way must end now, or empty. A process stopped from outside (a
    // signal, a debugger) is none of the page's doing: the request's time stands still while it
    // is stopped, and one stopped for as long as the request may take is ended as if killed
    // from outside (the request is asked again of a fresh one).
    std::string watch(std::uint64_t page, double& deadline, double& stoppedSince, double seconds, const char* late,
                      const Limits& l) {
        if (stopping) return "the client is ending";
        const double now = realNow();
        double since = 0;
        // The work of a closed page is cut short: the other pages are loaded again when next needed.
        if (page && isDropped(page, &since) && now > since + l.dropGrace) return pagewire::kStopped;
        const auto u = usageOf(pid.load());
        if (u && u->stopped) {
            if (stoppedSince <= 0) stoppedSince = now;
            if (now - stoppedSince <= seconds) return {};
            killedFromOutside = true;
            return kStoppedFromOutside;
        }
        if (stoppedSince > 0) deadline += now - std::exchange(stoppedSince, 0.0);
        if (now > deadline) return late;
        if (u) return overBounds(*u, l);
        return {};
    }

    // Bytes of the socket while no request is under way: an answer nobody asked for (the
    // process is out of step with its requests and ends), or its end. True when it ended.
    bool endedWhileIdle() {
        if (sock < 0) return false;
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char byte;
        const ssize_t n = ::recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            // More than was asked, after the last answer: that page's request is to blame.
            kept.erase(lastPage);
            culprit = lastPage;
            endProcess(kUnasked);
            culprit = 0;
        } else if (n == 0 || (p.revents & (POLLHUP | POLLERR))) {
            diedIdle(reap());
        } else {
            return false;
        }
        return true;
    }

    // One request and its answer, within seconds.
    Result exchange(Kind kind, const std::string& payload, std::uint64_t page, double seconds, const char* late) {
        Pieces pieces;
        pieces.add(std::span<const char>(payload));
        return exchange(kind, pieces, page, seconds, late);
    }
    // The same from pieces; sent() runs once the process has all of them.
    Result exchange(Kind kind, const Pieces& payload, std::uint64_t page, double seconds, const char* late,
                    const std::function<void()>& sent = {}) {
        Result r;
        endedWhileIdle();
        lastPage = page;
        killedFromOutside = false;
        if (!start(&r.payload)) return r;
        budgetRequest();
        // Should the process end before this request is answered, it ends for this page's sake.
        culprit = page;
        struct Culprit {
            std::uint64_t& held;
            ~Culprit() { held = 0; }
        } underWay{culprit};
        const Limits l = currentLimits();
        double deadline = realNow() + seconds, stoppedSince = 0;
        const std::uint64_t request = ++lastRequest;
        if (page) lastAsked[page] = request;
        const std::string header = pagewire::header(kind, payload.size, request);
        std::vector<std::span<const char>> out{std::span<const char>(header)};
        out.insert(out.end(), payload.parts.begin(), payload.parts.end());
        std::size_t part = 0, partSent = 0;  // where the sending is
        const auto allSent = [&] { return part == out.size(); };
        char head[pagewire::kHeaderBytes];
        std::size_t gotHead = 0, gotBody = 0;
        std::string body;
        bool haveHead = false;
        const auto fail = [&](const std::string& why) {
            endProcess(why);
            r.ok = false;
            r.kind = Kind::Failed;
            r.payload = why;
            return r;
        };
        bool stopAsked = false;
        for (;;) {
            // A closed page's work is asked to stop, so that the process and the other pages it
            // holds stay; it is ended only if the work goes on past the grace.
            if (!stopAsked && page && isDropped(page)) {
                stopAsked = true;
                sigval number{};
                number.sival_ptr = reinterpret_cast<void*>(static_cast<std::uintptr_t>(request));
                if (const int child = pid.load(); child > 0) ::sigqueue(child, pagewire::kStopSignal, number);
            }
            if (std::string why = watch(page, deadline, stoppedSince, seconds, late, l); !why.empty()) {
                endProcess(stopping ? std::string() : why);
                r.payload = why;
                return r;
            }
            pollfd p{sock, static_cast<short>(!allSent() ? POLLOUT : POLLIN), 0};
            int n = ::poll(&p, 1, 10);
            if (n < 0 && errno != EINTR) {
                r.payload = reap();
                return r;
            }
            if (n <= 0) continue;
            if (!allSent()) {
                if (p.revents & (POLLERR | POLLHUP)) {
                    r.payload = reap();
                    return r;
                }
                iovec vec[64];
                std::size_t n = 0;
                for (std::size_t i = part; i < out.size() && n < std::size(vec); ++i) {
                    const std::size_t skip = i == part ? partSent : 0;
                    vec[n++] = iovec{const_cast<char*>(out[i].data() + skip), out[i].size() - skip};
                }
                msghdr m{};
                m.msg_iov = vec;
                m.msg_iovlen = n;
                ssize_t put = ::sendmsg(sock, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (put <= 0) {
                    r.payload = reap();
                    return r;
                }
                for (auto left = static_cast<std::size_t>(put); left && part < out.size();) {
                    const std::size_t take = std::min(left, out[part].size() - partSent);
                    left -= take;
                    partSent += take;
                    if (partSent == out[part].size()) ++part, partSent = 0;
                }
                while (part < out.size() && out[part].empty()) ++part;
                if (allSent() && sent) sent();
                continue;
            }
            ssize_t got = 0;
            if (!haveHead) {
                got = ::read(sock, head + gotHead, sizeof head - gotHead);
                if (got > 0 && (gotHead += static_cast<std::size_t>(got)) == sizeof head) {
                    const pagewire::Header h = pagewire::readHeader(head);
                    if ((h.kind != Kind::Answer && h.kind != Kind::Failed) || h.length > pagewire::kMaxMessage)
                        return fail(kUnreadable);
                    if (h.request != request) return fail(kOtherRequest);
                    r.kind = h.kind;
                    body.resize(h.length);
                    haveHead = true;
                }
            } else if (gotBody < body.size()) {
                got = ::read(sock, body.data() + gotBody, body.size() - gotBody);
                if (got > 0) gotBody += static_cast<std::size_t>(got);
            }
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (got == 0 && !(haveHead && gotBody == body.size())) {
                r.kind = Kind::Failed;
                r.payload = reap();
                return r;
            }
            if (haveHead && gotBody == body.size()) {
                r.ok = r.kind == Kind::Answer;
                r.payload = std::move(body);
                if (r.kind == Kind::Failed) {
                    auto why = PageAnswer::reason(r.payload);
                    if (!why) return fail(kUnreadable);
                    r.payload = std::move(*why);
                }
                return r;
            }
        }
    }

    // A request about a page the process holds.
    Result pageRequest(Kind kind, const std::string& payload, std::uint64_t page, double seconds, const char* late) {
        Pieces pieces;
        pieces.add(std::span<const char>(payload));
        return pageRequest(kind, pieces, page, seconds, late);
    }
    Result pageRequest(Kind kind, const Pieces& payload, std::uint64_t page, double seconds, const char* late,
                       const std::function<void()>& sent = {}) {
        if (isDropped(page)) return {false, Kind::Failed, pagewire::kStopped};
        if (!endedWhileIdle()) spunWhileIdle();
        Result r = pageExchange(kind, payload, page, seconds, late, sent);
        // Ended from outside (while starting too): no page is to blame, and the request is asked
        // again once (in a fresh process, its page loaded again first), pictures handed over
        // included.
        if (!r.ok && !r.waits && killedFromOutside && pid.load() <= 0 && !isDropped(page))
            r = pageExchange(kind, payload, page, seconds, late, sent);
        // A page's bytes or a picture went through this thread's heap: what it freed goes back
        // to the system rather than staying with the client.
        if (payload.size + r.payload.size() > (1u << 20)) malloc_trim(0);
        if (kind == Kind::Load && r.ok) pages.insert(page);
        if (!r.ok && kind == Kind::Load) pages.erase(page);
        // The page whose work ended the process is the one that fails; the others are kept.
        if (!r.ok && pid.load() <= 0 && !r.keep && !r.waits) kept.erase(page);
        // Asked again: the pages are loaded again for what is asked of them, those whose
        // pictures were kept first of all.
        if (kind == Kind::Load) keptIdleRounds = 0;
        if (kind == Kind::Load && std::exchange(keptIdle, false)) layOutOwed();
        return r;
    }

    Result pageExchange(Kind kind, const Pieces& payload, std::uint64_t page, double seconds, const char* late,
                        const std::function<void()>& sent) {
        if (kind != Kind::Load && !pages.count(page) && kept.count(page)) {
            // Processes that keep ending while idle are not started again for a page they held:
            // it stays as drawn (and laid out) until a page is loaded again, or for a pause.
            if (keptIdle) return {false, Kind::Failed, {}, true};
            // Pictures alone load a page let go again only once for each time its view asked for it.
            Kept& k = kept.at(page);
            if (kind == Kind::SetImage && !std::exchange(k.mayLoadForPictures, false))
                return {false, Kind::Failed, {}, false, true};
            if (kind != Kind::SetImage) k.mayLoadForPictures = true;
            // Its process ended for another page's sake: the page is loaded again first.
            if (Result again = restore(page); !again.ok) {
                // Ended from outside, it is asked again.
                if (!killedFromOutside) kept.erase(page);
                return again;
            }
        }
        if (kind == Kind::Load) roomForPage(page);
        if (kind != Kind::Load && !pages.count(page)) {
            auto it = lost.find(page);
            return {false, Kind::Failed, it == lost.end() ? "the page process ended" : it->second.why};
        }
        return exchange(kind, payload, page, seconds, late, sent);
    }

    // Loads a kept page in the running (or a fresh) process, with the pictures it had taken.
    // A page lost for another page's own work does not count; one that lived long in its
    // process counts from zero.
    Result restore(std::uint64_t page) {
        Kept& k = kept.at(page);
        const auto it = lost.find(page);
        if (realNow() - k.heldSince >= kSettledSeconds) k.loadedAgain = 0;
        if (it != lost.end() && it->second.blamed && ++k.loadedAgain > kMostLoadsAgain)
            return {false, Kind::Failed, it == lost.end() ? "the page process ended" : it->second.why};
        const Limits l = currentLimits();
        roomForPage(page);
        Result r = exchange(Kind::Load, loadRequest(page, *k.html, k.base, k.viewport), page, l.loadSeconds, kTooLongToLoad);
        if (r.ok && !PageAnswer::layout(r.payload)) {
            endProcess(kUnreadable);
            r = {false, Kind::Failed, kUnreadable};
        }
        if (!r.ok) return r;
        pages.insert(page);
        lost.erase(page);
        k.heldSince = realNow();
        if (!k.pictures.empty()) {
            Result taken = exchange(Kind::SetImage, pictureRequest(page, k.pictures), page, l.loadSeconds, kTooLongForPicture);
            // A picture refused now stays out; a process that ended takes the page with it.
            if (!taken.ok && pid.load() <= 0) {
                pages.erase(page);
                return taken;
            }
        }
        std::vector<std::string> again;
        for (std::string& url : std::exchange(k.leftOut, {}))
            if (k.askedAgain.insert(url).second) again.push_back(std::move(url));
        if (!again.empty()) askAgain(page, std::move(again));
        ++loadedAgain;
        std::fprintf(stderr, "plat: page %llu loaded again in a fresh page process\n", static_cast<unsigned long long>(page));
        return r;
    }

    // The pictures of a page loaded again without them are fetched again by its view.
    void askAgain(std::uint64_t page, std::vector<std::string> urls) {
        std::weak_ptr<Impl> weak = weak_from_this();
        RunLoop::main().post([weak, page, urls = std::move(urls)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            std::function<void(std::vector<std::string>)> fetch;
            {
                std::lock_guard guard(self->lock);
                if (auto it = self->fetchAgain.find(page); it != self->fetchAgain.end()) fetch = it->second;
            }
            if (fetch) fetch(std::move(urls));
        });
    }

    // Pictures for a page that stays as drawn while processes keep ending: kept with it for the
    // process that loads it again, which answers done with the page's layout. True when they
    // were taken so.
    bool keepForLater(std::uint64_t page, PictureBytes& pictures, const std::vector<std::string>& names,
                      LayoutDone& done) {
        const auto it = kept.find(page);
        if (!keptIdle || pages.count(page) || it == kept.end() || isDropped(page)) return false;
        // One answer brings every picture kept so far.
        if (auto earlier = owed.find(page); earlier != owed.end()) postLayout(std::move(earlier->second), std::nullopt, {});
        owed[page] = std::move(done);
        std::size_t keptInAll = 0;
        for (const auto& [p, k] : kept) keptInAll += k.pictureBytes;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const std::size_t size = pictures[i].second.size();
            it->second.askedAgain.erase(pictures[i].first);
            if (keptInAll + size > keptBound()) {
                std::fprintf(stderr,
                             "plat: the picture of %s is fetched again once its page is loaded again: its page process "
                             "keeps ending, and no more pictures are kept for it meanwhile\n",
                             names[i].c_str());
                it->second.leftOut.push_back(pictures[i].first);
                continue;
            }
            keptInAll += size;
            it->second.pictureBytes += size;
            it->second.pictures.push_back(std::move(pictures[i]));
        }
        pictures.clear();
        return true;
    }

    // The pages owed a layout are laid out again, each in its turn among pages' pictures.
    void layOutOwed() {
        for (const auto& [page, done] : owed) {
            std::weak_ptr<Impl> weak = weak_from_this();
            PageProcess::submit(shared_from_this(), [weak, page = page] {
                auto self = weak.lock();
                if (!self) return;
                const auto it = self->owed.find(page);
                const auto k = self->kept.find(page);
                if (it == self->owed.end() || k == self->kept.end()) return;
                LayoutDone done = std::move(it->second);
                self->owed.erase(it);
                self->layOut(page, k->second.viewport, std::move(done), true);
            }, page);
        }
    }

    // A new layout of the page for viewport, answered to done. owing: a page that stays as
    // drawn meanwhile stays owed it.
    void layOut(std::uint64_t page, Size viewport, LayoutDone done, bool owing = false) {
        pagewire::Writer w;
        w.u64(page);
        w.f32(viewport.width);
        w.f32(viewport.height);
        const Limits l = currentLimits();
        Result r = pageRequest(Kind::Layout, w.out, page, l.loadSeconds, kTooLongToLoad);
        // Kept as drawn for now: owed, for the viewport asked last, once the page is loaded again.
        if (r.keep && kept.count(page) && !isDropped(page)) {
            if (!owing) kept.at(page).viewport = viewport;
            if (auto earlier = owed.find(page); earlier != owed.end() && !owing) {
                postLayout(std::move(earlier->second), std::nullopt, {});
                owed.erase(earlier);
            }
            owed.emplace(page, std::move(done));
            return;
        }
        auto layout = layoutOf(r);
        if (auto it = kept.find(page); layout && it != kept.end()) it->second.viewport = viewport;
        postLayout(std::move(done), std::move(layout), r.payload);
    }

    // Before a page is loaded into a process that holds as many pages as it may: the page asked
    // for longest ago (a closed one first) is let go there, and kept here to be loaded again when
    // next needed, as after a process that ended for another page's sake.
    void roomForPage(std::uint64_t page) {
        while (pid.load() > 0 && pages.size() >= pagewire::kMostPages && !pages.count(page)) {
            const auto askedAt = [this](std::uint64_t held) {
                const auto it = lastAsked.find(held);
                return it == lastAsked.end() ? std::uint64_t(0) : it->second;
            };
            // A closed page first, then one that waits for no picture: one let go while its
            // pictures are on their way would be loaded again for them.
            const auto rank = [this](std::uint64_t held) {
                if (isDropped(held) || !kept.count(held)) return 0;
                return awaitsPictures(held) ? 2 : 1;
            };
            std::uint64_t victim = 0;
            int victimRank = 0;
            for (std::uint64_t held : pages) {
                const int r = rank(held);
                if (!victim || r < victimRank || (r == victimRank && askedAt(held) < askedAt(victim)))
                    victim = held, victimRank = r;
            }
            const bool victimClosed = victimRank == 0;
            pagewire::Writer w;
            w.u64(victim);
            const Limits l = currentLimits();
            Result r = exchange(Kind::Drop, w.out, 0, l.loadSeconds, "the page process does not drop a page");
            if (!r.ok && pid.load() <= 0) return;  // it ended, and every page with it
            pages.erase(victim);
            lastAsked.erase(victim);
            if (victimClosed) continue;
            lost[victim] = Lost{"the page process let it go for another", false};
            if (const Kept& k = kept.at(victim); !k.leftOut.empty())
                std::fprintf(stderr,
                             "plat: page %llu is let go in the page process for another; loaded again when next needed, "
                             "and %zu of its pictures (more than are kept) fetched again then\n",
                             static_cast<unsigned long long>(victim), k.leftOut.size());
        }
    }

    // Once nothing else is asked, pages whose pictures wait are loaded again and laid out for
    // their views (which fetch those pictures again), while fewer pages than the process holds
    // wait for pictures: one let go before its pictures came would only wait again.
    void servePicturesWaiting() {
        while (!picturesWait.empty() && !stopping) {
            {
                std::lock_guard guard(lanesLock);
                if (!firstLane.empty() || !picturesLane.empty()) return;
            }
            std::size_t awaiting = 0;
            for (std::uint64_t held : pages) awaiting += awaitsPictures(held);
            if (awaiting >= pagewire::kMostPages) return;
            const auto it = picturesWait.begin();
            const std::uint64_t page = it->first;
            LayoutDone done = std::move(it->second);
            picturesWait.erase(it);
            const auto k = kept.find(page);
            if (k != kept.end() && !isDropped(page)) layOut(page, k->second.viewport, std::move(done));
        }
    }

    // Whether pictures are on their way to the page: asked again, arriving in memory, or handed
    // over and not yet sent.
    bool awaitsPictures(std::uint64_t page) {
        if (const auto it = kept.find(page); it != kept.end() && !it->second.askedAgain.empty()) return true;
        {
            std::lock_guard guard(room->lock);
            if (room->waitingByPage.count(page)) return true;
        }
        std::lock_guard guard(lanesLock);
        return std::any_of(picturesLane.begin(), picturesLane.end(), [page](const Work& w) { return w.page == page; });
    }

    // The layout of an answer; one that does not read ends the process.
    std::optional<PageLayout> layoutOf(Result& r) {
        if (!r.ok) return std::nullopt;
        auto layout = PageAnswer::layout(r.payload);
        if (!layout) {
            endProcess(kUnreadable);
            r.ok = false;
            r.payload = kUnreadable;
        }
        return layout;
    }

    void finishDrop(std::uint64_t page) {
        if (pages.count(page) && pid.load() > 0) {
            pagewire::Writer w;
            w.u64(page);
            // In the process's own time: ending it here would take the other pages with it.
            const Limits l = currentLimits();
            Result r = exchange(Kind::Drop, w.out, 0, l.loadSeconds, "the page process does not drop a page");
            (void)r;
        }
        pages.erase(page);
        lost.erase(page);
        kept.erase(page);
        owed.erase(page);
        picturesWait.erase(page);
        lastAsked.erase(page);
        // The last page gone: the drawings' memory is given back (for both processes) until the
        // next drawing touches it again.
        if (pages.empty() && shm >= 0)
            (void)::fallocate(shm, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, pagewire::kDrawBytes);
        if (pages.empty() && kept.empty()) trimSoon();
        std::lock_guard guard(lock);
        dropped.erase(page);
        fetchAgain.erase(page);
    }

    // No page left: what pages, layouts and pictures left free in the client's heaps goes back
    // to the system, the kept buffers the pages were drawn into with it. After the main loop's
    // turn that closed the views (which frees theirs), and on this queue, not the main thread:
    // trimming a large heap takes a while.
    void trimSoon() {
        if (trimDue.exchange(true)) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        RunLoop::main().post([weak] {
            auto self = weak.lock();
            if (!self || self->stopping) return;
            queueOf(self->owner).add([self] {
                self->trimDue = false;
                if (!self->pages.empty() || !self->kept.empty()) return;
                releaseKeptPixels();
                malloc_trim(0);
                self->trimAfterWorkers();
            });
        });
    }

    // The threads that fetched and handed over the pictures end once idle, and their caches of
    // freed blocks go back to their heaps then, past the trim above: those pages go back to the
    // system once they have ended, if still no page is held.
    void trimAfterWorkers() {
        std::weak_ptr<Impl> weak = weak_from_this();
        RunLoop::main().post([weak] {
            auto self = weak.lock();
            if (!self || self->stopping) return;
            RunLoop::main().cancelPerform(self.get(), "trim");
            RunLoop::main().performAfter(OperationQueue::idleWorkerLifetime() + kWorkersEndedSeconds, [weak] {
                auto impl = weak.lock();
                if (!impl || impl->stopping) return;
                queueOf(impl->owner).add([impl] {
                    if (impl->pages.empty() && impl->kept.empty()) malloc_trim(0);
                });
            }, self.get(), "trim");
        });
    }

    // Main thread: the idle process's socket.
    std::optional<double> prepareWait(std::vector<pollfd>& fds) override {
        const int fd = watchedFd.load();
        if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
        return std::nullopt;
    }
    void afterWait(std::span<const pollfd> fds) override;
    bool busy() const override { return watchedFd.load() >= 0; }

    // The queue's thread, after each piece of work: an idle process is watched, and one no page
    // needs is ended after a while.
    void settle(bool used) {
        if (pid.load() <= 0 || sock < 0) return;
        if (auto u = usageOf(pid.load())) fellIdle(u->cpu);
        watchedFd = sock;
        keepWatching();
        RunLoop::main().wakeUp();
        if (!used || holdsLivePage()) return;
        const std::uint64_t at = uses.load();
        std::weak_ptr<Impl> weak = weak_from_this();
        const double after = currentLimits().unneededSeconds;
        RunLoop::main().post([weak, at, after] {
            auto self = weak.lock();
            if (!self) return;
            RunLoop::main().cancelPerform(self.get(), "unneeded");
            RunLoop::main().performAfter(after, [weak, at] {
                if (auto impl = weak.lock()) impl->endIfUnneeded(at);
            }, self.get(), "unneeded");
        });
    }
    void endIfUnneeded(std::uint64_t at);

    // The watch on the main run loop: memory and threads past their bounds, and processor time
    // used while nothing is asked, end the process whether or not a request is under way.
    void keepWatching() {
        if (watching.exchange(true)) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        RunLoop::main().post([weak] {
            if (auto self = weak.lock())
                RunLoop::main().performAfter(kWatchSeconds, [weak] {
                    if (auto impl = weak.lock()) impl->look();
                }, self.get(), "watch");
        });
    }
    void look();

    // Room for bytes more of a page's pictures, to wait for the process in memory.
    bool reserve(std::uint64_t page, std::size_t bytes) {
        std::lock_guard guard(lock);
        std::size_t& mine = waitingByPage[page];
        if (mine + bytes > limits.pictureBytesPerPage || waitingInAll + bytes > limits.pictureBytesInAll) {
            if (!mine) waitingByPage.erase(page);
            return false;
        }
        mine += bytes;
        waitingInAll += bytes;
        return true;
    }
    // Within the budget, and past the page's share (the budget over the pages that may ask)
    // only where every other page still finds what is left of its own.
    bool reserveOnDisk(std::uint64_t page, std::size_t bytes) {
        std::lock_guard guard(lock);
        const std::size_t budget = limits.pictureBytesOnDisk;
        if (onDisk + bytes > budget) return false;
        const std::size_t share = budget / std::max<std::size_t>(1, roomPages.size() + !roomPages.count(page));
        const auto usedBy = [&](std::uint64_t p) {
            const auto it = onDiskByPage.find(p);
            return it == onDiskByPage.end() ? std::size_t(0) : it->second;
        };
        if (usedBy(page) + bytes > share) {
            std::size_t owed = 0;
            for (std::uint64_t other : roomPages)
                if (other != page) owed += share - std::min(share, usedBy(other));
            if (onDisk + bytes + owed > budget) return false;
        }
        onDiskByPage[page] += bytes;
        onDisk += bytes;
        return true;
    }
    void releaseOnDisk(std::uint64_t page, std::size_t bytes) {
        std::lock_guard guard(lock);
        onDisk -= std::min(onDisk, bytes);
        if (auto it = onDiskByPage.find(page); it != onDiskByPage.end() && (it->second -= std::min(it->second, bytes)) == 0)
            onDiskByPage.erase(it);
    }
    void release(std::uint64_t page, std::size_t bytes) {
        if (!bytes) return;
        std::lock_guard guard(lock);
        auto it = waitingByPage.find(page);
        if (it == waitingByPage.end()) return;
        const std::size_t n = std::min(bytes, it->second);
        it->second -= n;
        waitingInAll -= n;
        if (!it->second) waitingByPage.erase(it);
    }
};

std::shared_ptr<PageProcess> PageProcess::shared() {
    return Singleton<PageProcess>::instance([] { return std::make_shared<PageProcess>(Key{}); });
}

std::shared_ptr<PageProcess> PageProcess::existing() { return Singleton<PageProcess>::existing(); }

namespace {
// The queue outlives no site: one per site, ended with its process object.
std::map<const void*, std::unique_ptr<OperationQueue>>& queues() {
    static auto* made = new std::map<const void*, std::unique_ptr<OperationQueue>>();
    return *made;
}
std::mutex& queuesLock() {
    static auto* made = new std::mutex();
    return *made;
}
OperationQueue& queueOf(const void* p) {
    std::lock_guard guard(queuesLock());
    auto& q = queues()[p];
    if (!q) q = std::make_unique<OperationQueue>("page_process");
    return *q;
}
}  // namespace

void PageProcess::Impl::afterWait(std::span<const pollfd> fds) {
    if (stopping) return;
    for (const pollfd& p : fds) {
        if (!p.revents || p.fd != watchedFd.load()) continue;
        watchedFd = -1;  // until the queue has looked
        auto self = shared_from_this();
        queueOf(owner).add([self] {
            self->endedWhileIdle();
            self->settle(false);
        });
    }
}

void PageProcess::Impl::look() {
    watching = false;
    const int child = pid.load();
    if (stopping || child <= 0) {
        // A process started meanwhile is watched from its start.
        if (!stopping && pid.load() > 0) keepWatching();
        return;
    }
    // A request under way watches the process itself and ends it at once.
    if (watchedFd.load() < 0) return keepWatching();
    std::string why;
    if (auto u = usageOf(child)) {
        why = overBounds(*u, currentLimits());
        if (why.empty() && idleCpu(u->cpu, false) > kIdleCpuSeconds) why = kTooMuchCpu;
    }
    if (!why.empty()) {
        auto self = shared_from_this();
        queueOf(owner).add([self, child, why] {
            if (self->pid.load() != child) return;
            self->endProcess(why);
            self->diedIdle(why);
        });
        return;
    }
    keepWatching();
}

void PageProcess::Impl::endIfUnneeded(std::uint64_t at) {
    if (stopping) return;
    auto self = shared_from_this();
    queueOf(owner).add([self, at] {
        if (self->uses.load() == at && !self->holdsLivePage()) self->endProcess("");
    });
}

// Work of the site's queue: the idle watch stops while it runs and starts again after it.
void PageProcess::submit(const std::shared_ptr<Impl>& site, std::function<void()> work, std::uint64_t picturesOf) {
    {
        std::lock_guard guard(site->lanesLock);
        Impl::Work w{++site->uses, picturesOf, std::move(work)};
        (picturesOf ? site->picturesLane : site->firstLane).push_back(std::move(w));
    }
    // One operation for each work asked: it runs whichever is due when its turn comes.
    queueOf(site->owner).add([weak = std::weak_ptr<Impl>(site)] {
        auto impl = weak.lock();
        if (!impl) return;
        Impl::Work w = impl->nextWork();
        if (!w.run) return;
        impl->watchedFd = -1;
        if (impl->defer(w.number, w.run)) return;
        impl->current = w.number;
        w.run();
        impl->servePicturesWaiting();
        impl->settle(true);
    });
}

// A page's id carries its site in its lowest bit.
const std::shared_ptr<PageProcess::Impl>& PageProcess::of(std::uint64_t page) const {
    return (page & 1) == static_cast<std::uint64_t>(Site::Operator) ? operator_ : impl_;
}

PageProcess::PageProcess(Key) : impl_(std::make_shared<Impl>()), operator_(std::make_shared<Impl>()) {
    // Pictures' bytes (up to 4 MiB each) are mapped apart, not carved from a heap that keeps
    // what it freed: their memory goes back as soon as the page process has them.
    static const bool mappedApart = (::mallopt(M_MMAP_THRESHOLD, 1 << 20), true);
    (void)mappedApart;
    for (const auto& site : {impl_, operator_}) {
        site->owner = site.get();
        site->room = impl_.get();
        RunLoop::main().addWaitSource(site.get());
    }
}

PageProcess::~PageProcess() {
    for (const auto& site : {impl_, operator_}) site->stopping = true;
    for (const auto& site : {impl_, operator_}) {
        RunLoop::main().removeWaitSource(site.get());
        RunLoop::main().cancelPerform(site.get(), "unneeded");
        RunLoop::main().cancelPerform(site.get(), "watch");
        RunLoop::main().cancelPerform(site.get(), "pause");
        RunLoop::main().cancelPerform(site.get(), "kept");
        RunLoop::main().cancelPerform(site.get(), "trim");
        std::unique_ptr<OperationQueue> queue;
        {
            std::lock_guard guard(queuesLock());
            auto it = queues().find(site->owner);
            if (it != queues().end()) {
                queue = std::move(it->second);
                queues().erase(it);
            }
        }
        queue.reset();  // waits for the request under way, which ends at once
        {
            // Work not started holds the site: it goes with the queue's operations.
            std::lock_guard guard(site->lanesLock);
            site->firstLane.clear();
            site->picturesLane.clear();
        }
        site->endProcess("");
    }
}

PageProcess::Limits PageProcess::limits() const { return impl_->currentLimits(); }

void PageProcess::setLimits(const Limits& limits) {
    for (const auto& site : {impl_, operator_}) {
        std::lock_guard guard(site->lock);
        site->limits = limits;
    }
}

void PageProcess::setTestRequests(bool allowed) {
    for (const auto& site : {impl_, operator_}) {
        std::lock_guard guard(site->lock);
        site->testRequests = allowed;
    }
}

void PageProcess::setOperatorHosts(std::function<bool(const std::string& address)> isOperators) {
    std::lock_guard guard(impl_->lock);
    impl_->isOperators = std::move(isOperators);
}

PageProcess::Site PageProcess::siteOf(const std::string& address) const {
    std::function<bool(const std::string&)> isOperators;
    {
        std::lock_guard guard(impl_->lock);
        isOperators = impl_->isOperators;
    }
    return isOperators && isOperators(address) ? Site::Operator : Site::Other;
}

std::uint64_t PageProcess::newPage(Site site) {
    const std::uint64_t page = impl_->nextPage++ << 1 | static_cast<std::uint64_t>(site);
    std::lock_guard guard(impl_->lock);
    impl_->roomPages.insert(page);
    return page;
}

void PageProcess::load(std::uint64_t page, std::string html, std::string baseUrl, Size viewport, LayoutDone done) {
    load(page, std::make_shared<const std::string>(std::move(html)), std::move(baseUrl), viewport, std::move(done));
}

void PageProcess::load(std::uint64_t page, std::shared_ptr<const std::string> kept, std::string baseUrl, Size viewport,
                       LayoutDone done) {
    auto impl = of(page);
    // The buffers given back when the last page went are made again while this one loads.
    restoreKeptPixelsSoon();
    if (!kept) kept = std::make_shared<const std::string>();
    submit(impl, [impl, page, kept, baseUrl = std::move(baseUrl), viewport, done = std::move(done)]() mutable {
        const Limits l = impl->currentLimits();
        Impl::Result r =
            impl->pageRequest(Kind::Load, loadRequest(page, *kept, baseUrl, viewport), page, l.loadSeconds, kTooLongToLoad);
        auto layout = impl->layoutOf(r);
        if (!layout) impl->pages.erase(page);
        else impl->kept[page] = Impl::Kept{std::move(kept), std::move(baseUrl), viewport, {}, 0, 0, realNow(), {}, {}, true};
        postLayout(std::move(done), std::move(layout), r.payload);
    });
}

void PageProcess::layout(std::uint64_t page, Size viewport, LayoutDone done) {
    auto impl = of(page);
    submit(impl, [impl, page, viewport, done = std::move(done)]() mutable { impl->layOut(page, viewport, std::move(done)); });
}

bool PageProcess::reservePicture(std::uint64_t page, std::size_t bytes) { return impl_->reserve(page, bytes); }

void PageProcess::releasePicture(std::uint64_t page, std::size_t bytes) { impl_->release(page, bytes); }

bool PageProcess::reservePictureOnDisk(std::uint64_t page, std::size_t bytes) { return impl_->reserveOnDisk(page, bytes); }

void PageProcess::releasePictureOnDisk(std::uint64_t page, std::size_t bytes) { impl_->releaseOnDisk(page, bytes); }

void PageProcess::setFetchAgain(std::uint64_t page, std::function<void(std::vector<std::string> urls)> fetch) {
    auto impl = of(page);
    std::lock_guard guard(impl->lock);
    impl->fetchAgain[page] = std::move(fetch);
}

void PageProcess::pictureNotComing(std::uint64_t page, std::string url) {
    auto impl = of(page);
    // Asked again and never to come: a page that waited for it would be let go last for good,
    // and pages let go would wait behind it for their pictures.
    submit(impl, [impl, page, url = std::move(url)] {
        if (auto it = impl->kept.find(page); it != impl->kept.end()) it->second.askedAgain.erase(url);
    });
}

bool PageProcess::hasPictureRoom(std::uint64_t page, std::size_t bytes) const {
    std::lock_guard guard(impl_->lock);
    const auto it = impl_->waitingByPage.find(page);
    const std::size_t mine = it == impl_->waitingByPage.end() ? 0 : it->second;
    return mine + bytes <= impl_->limits.pictureBytesPerPage && impl_->waitingInAll + bytes <= impl_->limits.pictureBytesInAll;
}

bool PageProcess::hasRoomForAPicture(std::uint64_t page) const {
    std::lock_guard guard(impl_->lock);
    const Limits& l = impl_->limits;
    const auto it = impl_->waitingByPage.find(page);
    const std::size_t mine = it == impl_->waitingByPage.end() ? 0 : it->second;
    const std::size_t inMemory = std::min({ImageDecoder::kMaxBytes, l.pictureBytesPerPage, l.pictureBytesInAll});
    if (mine + inMemory <= l.pictureBytesPerPage && impl_->waitingInAll + inMemory <= l.pictureBytesInAll) return true;
    const auto& pages = impl_->roomPages;
    const std::size_t share = l.pictureBytesOnDisk / std::max<std::size_t>(1, pages.size() + !pages.count(page));
    const auto used = impl_->onDiskByPage.find(page);
    const std::size_t onDisk = std::min(ImageDecoder::kMaxBytes, share);
    return (used == impl_->onDiskByPage.end() ? 0 : used->second) + onDisk <= share &&
           impl_->onDisk + onDisk <= l.pictureBytesOnDisk;
}

std::size_t PageProcess::pictureBytesOnDisk() const {
    std::lock_guard guard(impl_->lock);
    return impl_->onDisk;
}

std::size_t PageProcess::pictureBytesWaiting() const {
    std::lock_guard guard(impl_->lock);
    return impl_->waitingInAll;
}

void PageProcess::setImages(std::uint64_t page, std::vector<Picture> pictures, std::size_t reservedEach, LayoutDone done) {
    // The caller freed what was reserved past the bytes that came; the rest is free once sent.
    std::size_t waiting = 0;
    for (const Picture& p : pictures) waiting += std::min(reservedEach, p.bytes.size());
    auto impl = of(page);
    submit(impl, [impl, room = impl_, page, waiting, pictures = std::move(pictures), done = std::move(done)]() mutable {
        Impl::Result r;
        std::optional<PageLayout> layout;
        // One too large is refused here; the others go (the answer's places are of those sent).
        std::vector<std::string> sent;
        PictureBytes sentBytes;
        for (Picture& p : pictures) {
            HeldBytes held{p.onDisk ? nullptr : std::make_shared<const Data>(std::move(p.bytes)), std::move(p.onDisk)};
            if (held.size() > ImageDecoder::kMaxBytes) {
                std::fprintf(stderr, "plat: a picture of the page is not shown: it is larger than %zu bytes\n",
                             ImageDecoder::kMaxBytes);
            } else if (sentBytes.size() < WebPage::kMaxImages) {
                sent.push_back(p.url.substr(0, p.url.find('?')));  // a query may carry a signature
                // Moved, not copied: these are the bytes as fetched.
                sentBytes.emplace_back(std::move(p.url), std::move(held));
            }
            Data().swap(p.bytes);
        }
        pictures.clear();
        if (sentBytes.empty()) {
            room->release(page, waiting);
            // Nothing went: the page stays as it was.
            return RunLoop::main().post([done = std::move(done)] { done(std::nullopt, {}); });
        }
        // Once the process has them, their room is free; the bytes stay until it answered (a
        // process killed meanwhile is asked again for them), and then only those a fresh process
        // would need to show the page again, within a bound in all pages.
        bool released = false;
        const auto handedOver = [&] {
            if (!std::exchange(released, true)) room->release(page, waiting);
        };
        // Processes that keep ending while idle are not started again for pictures: they are
        // kept with their page (within the bound of those kept) for the process that loads it
        // again, and what is not kept is said.
        if (impl->keepForLater(page, sentBytes, sent, done)) return handedOver();
        const Limits l = impl->currentLimits();
        const Pieces request = pictureRequest(page, sentBytes);
        r = impl->pageRequest(Kind::SetImage, request, page, l.loadSeconds, kTooLongForPicture, handedOver);
        handedOver();
        // Its page is let go: they are fetched again once it is loaded again, and the page stays
        // as it was meanwhile.
        if (r.waits) {
            if (auto it = impl->kept.find(page); it != impl->kept.end())
                for (auto& picture : sentBytes) {
                    it->second.askedAgain.erase(picture.first);
                    if (std::find(it->second.leftOut.begin(), it->second.leftOut.end(), picture.first) ==
                        it->second.leftOut.end())
                        it->second.leftOut.push_back(std::move(picture.first));
                }
            // Their bytes go first (on disk too): the view hears that their room is free, and the
            // layout with them is owed.
            sentBytes.clear();
            impl->picturesWait[page] = done;
            return RunLoop::main().post([done = std::move(done)] { done(std::nullopt, {}); });
        }
        // The process was found to have ended while idle once more on their way: they are kept
        // the same.
        if (!r.ok && r.keep && impl->keepForLater(page, sentBytes, sent, done)) return;
        layout = impl->layoutOf(r);
        // The pictures the page took go with it into a fresh process.
        std::size_t refusedPlace = 0;
        if (layout && !layout->refusal.empty()) refusedPlace = std::strtoul(layout->refusal.c_str(), nullptr, 10);
        if (auto it = impl->kept.find(page); it != impl->kept.end())
            for (const auto& picture : sentBytes) it->second.askedAgain.erase(picture.first);
        if (auto it = impl->kept.find(page); layout && it != impl->kept.end()) {
            std::size_t keptInAll = 0;
            for (const auto& [p, k] : impl->kept) keptInAll += k.pictureBytes;
            for (std::size_t i = 0; i < sentBytes.size(); ++i) {
                const std::size_t size = sentBytes[i].second.size();
                if (i + 1 == refusedPlace) continue;
                if (keptInAll + size > impl->keptBound()) {
                    it->second.leftOut.push_back(sentBytes[i].first);
                    continue;
                }
                keptInAll += size;
                it->second.pictureBytes += size;
                it->second.pictures.push_back(std::move(sentBytes[i]));
            }
        }
        sentBytes.clear();
        if (layout && !layout->refusal.empty()) {
            // "2: why" names the second picture sent.
            const std::string& said = layout->refusal;
            const std::size_t colon = said.find(": ");
            const unsigned long place = std::strtoul(said.c_str(), nullptr, 10);
            layout->refusal = colon != std::string::npos && place >= 1 && place <= sent.size() &&
                                      said.find_first_not_of("0123456789") == colon
                                  ? "the picture of " + sent[place - 1] + " is not shown: " + said.substr(colon + 2)
                                  : "a picture of the page is not shown: " + said;
        }
        postLayout(std::move(done), std::move(layout), r.payload);
    }, page);
}

std::optional<PagePixels> PageProcess::draw(std::uint64_t page, Rect rect, float scale, DrawDone later) {
    struct Wait {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false, late = false;
        std::optional<PagePixels> pixels;
        std::string error;
    };
    auto wait = std::make_shared<Wait>();
    auto impl = of(page);
    // The largest rectangle the shared memory holds: a larger one is drawn at a lower scale.
    const double pixels = double(rect.width()) * rect.height() * scale * scale * 4;
    if (pixels > pagewire::kDrawBytes) scale = static_cast<float>(scale * std::sqrt(pagewire::kDrawBytes / pixels) * 0.99);
    while (std::ceil(rect.width() * scale) > pagewire::kMaxDrawSide || std::ceil(rect.height() * scale) > pagewire::kMaxDrawSide)
        scale *= 0.9f;
    submit(impl, [impl, wait, page, rect, scale, later = std::move(later)]() mutable {
        pagewire::Writer w;
        w.u64(page);
        for (float v : {rect.x(), rect.y(), rect.width(), rect.height(), scale}) w.f32(v);
        const Limits l = impl->currentLimits();
        Impl::Result r = impl->pageRequest(Kind::Draw, w.out, page, l.drawSeconds, kTooLongToDraw);
        std::optional<PagePixels> out;
        if (r.ok) {
            const auto size = PageAnswer::drawn(r.payload);
            if (!size || size->first != static_cast<int>(std::ceil(rect.width() * scale)) ||
                size->second != static_cast<int>(std::ceil(rect.height() * scale))) {
                r.payload = kUnreadable;
                impl->endProcess(kUnreadable);
            } else if (!impl->memory || !sealed(impl->shm)) {
                // Never read what may no longer be there.
                r.payload = "the page process's shared memory is not sealed";
                impl->endProcess(r.payload);
            } else {
                const auto [pw, ph] = *size;
                PagePixels p;
                p.rect = rect;
                p.scale = scale;
                p.pixels = keptPixels(pw, ph);
                std::memcpy(p.pixels->argb.data(), impl->memory, std::size_t(pw) * std::size_t(ph) * 4);
                out = std::move(p);
            }
        }
        std::unique_lock guard(wait->lock);
        if (!wait->late && out) {
            wait->pixels = std::move(out);
            wait->done = true;
            wait->changed.notify_all();
            return;
        }
        wait->done = true;
        wait->changed.notify_all();
        guard.unlock();
        RunLoop::main().post([later = std::move(later), out = std::move(out), error = r.payload]() mutable {
            if (later) later(std::move(out), out ? std::string() : error);
        });
    });
    const double budget = impl_->currentLimits().frameBudget;
    const double began = realNow();
    std::unique_lock guard(wait->lock);
    wait->changed.wait_for(guard, std::chrono::duration<double>(budget), [&] { return wait->done; });
    impl_->longestWait = std::max(impl_->longestWait, realNow() - began);
    if (wait->pixels) return std::move(wait->pixels);
    wait->late = true;
    return std::nullopt;
}

void PageProcess::drop(std::uint64_t page) {
    auto impl = of(page);
    {
        std::lock_guard guard(impl->lock);
        impl->dropped[page] = realNow();
    }
    {
        std::lock_guard guard(impl_->lock);
        impl_->roomPages.erase(page);
    }
    submit(impl, [impl, page] { impl->finishDrop(page); });
}

std::string PageProcess::test(pagewire::TestRequest what, const std::string& arg, Site site) {
    auto impl = site == Site::Operator ? operator_ : impl_;
    std::string answer;
    submit(impl, [impl, what, arg, &answer] {
        pagewire::Writer w;
        w.u32(static_cast<std::uint32_t>(what));
        w.str(arg);
        const Limits l = impl->currentLimits();
        Impl::Result r = impl->exchange(Kind::Test, w.out, 0, l.loadSeconds, kTooLongToLoad);
        answer = r.ok ? r.payload : "failed: " + r.payload;
    });
    queueOf(impl->owner).waitUntilIdle();
    return answer;
}

double PageProcess::takeLongestWait() {
    double longest = impl_->longestWait;
    impl_->longestWait = 0;
    return longest;
}

int PageProcess::pid(Site site) const { return (site == Site::Operator ? operator_ : impl_)->pid.load(); }

int PageProcess::processesStarted() const { return impl_->started.load() + operator_->started.load(); }

int PageProcess::pagesLoadedAgain() const { return impl_->loadedAgain.load() + operator_->loadedAgain.load(); }

std::size_t PageProcess::workers(Site site) const {
    return queueOf((site == Site::Operator ? operator_ : impl_)->owner).workerCount();
}

void PageProcess::waitUntilIdle() {
    for (const auto& site : {impl_, operator_}) queueOf(site->owner).waitUntilIdle();
}

bool PageProcess::idle() const {
    return queueOf(impl_->owner).operationCount() == 0 && queueOf(operator_->owner).operationCount() == 0;
}

namespace {

// The build's own page program, for the programs the build wrote into its folder (the client of
// `make run`, the tests, the benches). A client anywhere else, an install into a folder below the
// build's included, takes only the one beside it.
std::optional<CheckedProgram> builtProgramFor([[maybe_unused]] const std::string& dir) {
#ifdef TUKA_BUILT_PAGE_PROGRAM
    const std::string built = TUKA_BUILT_PAGE_PROGRAM;
    const std::string buildDir = file::parent(built);
    if (dir.empty() || buildDir.empty()) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> realDir(::realpath(dir.c_str(), nullptr), &std::free),
        realBuild(::realpath(buildDir.c_str(), nullptr), &std::free);
    if (!realDir || !realBuild) return std::nullopt;
    const std::string from = realDir.get(), build = realBuild.get();
    if (from != build) return std::nullopt;
    return CheckedProgram::open(built);
#else
    return std::nullopt;
#endif
}

}  // namespace

std::optional<CheckedProgram> PageProcess::checkedProgramBeside(const std::string& dir, std::string* refusal) {
    std::string why;
    auto beside = dir.empty() ? std::nullopt : CheckedProgram::open(file::join(dir, kProgramName), &why);
    if (refusal) *refusal = why;
    if (beside) return beside;
    // One refused beside the client is said, not passed over for another.
    if (!why.empty()) return std::nullopt;
    return builtProgramFor(dir);
}

std::string PageProcess::program(std::string* refusal) { return programBeside(file::executableDir(), refusal); }

std::string PageProcess::programBeside(const std::string& dir, std::string* refusal) {
    auto p = checkedProgramBeside(dir, refusal);
    return p ? p->path() : std::string();
}

}  // namespace plat
