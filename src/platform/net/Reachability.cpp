/*
 * Keeps a process-wide registry of monitors keyed by numeric id, so a notification carries a
 * number and fromNotification() can find the monitor only while it lives. The status comes from
 * scanning an interface folder, unless a test override is set. One netlink thread merges each
 * burst of link and address events into a single main-thread call to interfacesChanged(), which
 * makes each live monitor check. A check announces only when the status differs from the last one
 * seen. Where the socket cannot be had, each started monitor polls on a repeating timer instead.
 * running_, last_ and the timer are touched only on the main thread.
 */
#include "platform/net/Reachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/File.h"

namespace plat {

namespace {

// Bits tested against the hexadecimal value read from each interface's "flags" file.
constexpr unsigned long kIffUp = 0x1;
constexpr unsigned long kIffLoopback = 0x8;

// mutex guards every field below it.
struct Registry {
    std::mutex mutex;
    // Ids start at 1 and only grow, so an id is never reused.
    std::uint64_t nextId = 1;
    // Weak, so the registry never keeps a monitor alive.
    std::map<std::uint64_t, std::weak_ptr<Reachability>> live;
    std::optional<NetworkStatus> override;
    std::string root = "/sys/class/net";
};

// Never destroyed: monitors held by other statics may outlive any destruction order.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

// A missing file or all-blank text gives ""; "0x1003\n" gives "0x1003".
std::string trimmed(const std::optional<std::string>& text) {
    if (!text) return {};
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text->find_last_not_of(" \t\r\n");
    return text->substr(first, last - first + 1);
}

bool startsWith(const std::string& text, const char* prefix) {
    // rfind at position 0 matches only at the start, so this is a prefix test.
    return text.rfind(prefix, 0) == 0;
}

// One thread for the process waits on the kernel's link and address events and hands each
// burst to the main thread as one check. Answers whether the events can be had.
bool watchLinkEvents() {
    // The static initialiser runs once, so a failed socket or bind stays false for the process and
    // every monitor falls back to polling.
    static const bool watching = [] {
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return false;
        sockaddr_nl addr{};
        addr.nl_family = AF_NETLINK;
        // Joins the groups for link changes and for IPv4 and IPv6 address changes.
        addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return false;
        }
        // Coalesces: only the first event of a burst posts, and later ones are skipped until the
        // posted task clears the flag.
        static std::atomic<bool> pending{false};
        // The caller goes on only once the thread is set up and about to listen: a thread still
        // starting may hold the allocator's locks, which a fork of this process would keep held.
        static std::atomic<bool> listening{false};
        // The thread owns fd for the rest of the process and is detached.
        std::thread([fd] {
            char buf[8192];
            listening = true;
            listening.notify_all();
            for (;;) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                // An interrupted recv is retried, and end of stream or any other error ends the
                // thread.
                if (n < 0 && errno == EINTR) continue;
                if (n == 0 || (n < 0 && errno != ENOBUFS)) return;  // ENOBUFS: events lost, check anyway
                if (pending.exchange(true)) continue;
                RunLoop::main().post([] {
                    // Cleared before the check, so events arriving during it post another check.
                    pending = false;
                    Reachability::interfacesChanged();
                });
            }
        }).detach();
        // Blocks until the thread has stored true.
        listening.wait(false);
        return true;
    }();
    return watching;
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string host) {
    auto monitor = std::make_shared<Reachability>(Key{}, std::move(host));
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The registry stores a weak pointer under the id the constructor took.
    r.live[monitor->id_] = monitor;
    return monitor;
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
    return reachabilityWithHostName({});
}

Reachability::Reachability(Key, std::string host)
    : host_(std::move(host)), id_([] {
          auto& r = registry();
          std::lock_guard lock(r.mutex);
          return r.nextId++;
      }()) {}

Reachability::~Reachability() {
    // The timer is stopped so it does not fire after the monitor is gone.
    if (fallbackPoll_) fallbackPoll_->invalidate();
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.erase(id_);
}

bool Reachability::startNotifier() {
    // Captured weakly, so a monitor destroyed before this runs is skipped; the return value is
    // always true.
    performOnMain([self = weak_from_this()] {
        if (auto monitor = self.lock()) monitor->startOnMain();
    });
    return true;
}

void Reachability::startOnMain() {
    // A second start is a no-op.
    if (running_) return;
    running_ = true;
    // The baseline, so a later check announces only a difference from it.
    last_ = currentReachabilityStatus();
    std::weak_ptr<Reachability> self = weak_from_this();
    if (!watchLinkEvents()) {
        // Repeats every kPollInterval seconds, holding the monitor only weakly.
        fallbackPoll_ = RunLoop::main().schedule(kPollInterval, true, [self] {
            if (auto monitor = self.lock()) monitor->check();
        });
    }
    // The first status is announced as soon as the loop turns, like every later change.
    RunLoop::main().post([self] {
        // Re-checks running_, so a stop that runs before this post drops the first announcement.
        if (auto monitor = self.lock(); monitor && monitor->running_) monitor->announce();
    });
}

void Reachability::stopNotifier() {
    performOnMain([self = weak_from_this()] {
        auto monitor = self.lock();
        // A stop on a monitor that was never started, or already stopped, does nothing.
        if (!monitor || !monitor->running_) return;
        monitor->running_ = false;
        if (monitor->fallbackPoll_) monitor->fallbackPoll_->invalidate();
        monitor->fallbackPoll_.reset();
    });
}

void Reachability::check() {
    // A check that arrives after a stop is ignored.
    if (!running_) return;
    const NetworkStatus now = currentReachabilityStatus();
    // No post when the status is unchanged.
    if (now == last_) return;
    last_ = now;
    announce();
}

void Reachability::announce() {
    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, notificationObject());
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    std::string root;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // The override is returned at once and no files are read.
        if (r.override) return *r.override;
        // The root is copied, so the folder scan runs without holding the registry lock.
        root = r.root;
    }
    return statusOfInterfaces(root);
}

std::shared_ptr<Reachability> Reachability::fromNotification(const Notification& n) {
    // A notification whose object is not an unsigned number belongs to no monitor.
    if (!n.object.is_number_unsigned()) return nullptr;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.live.find(n.object.get<std::uint64_t>());
    // An unknown id or an expired monitor gives null.
    return it == r.live.end() ? nullptr : it->second.lock();
}

void Reachability::interfacesChanged() {
    std::vector<std::weak_ptr<Reachability>> monitors;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        // The weak pointers are copied under the lock, and the checks run later without it, since
        // each check takes the same lock again.
        for (const auto& [id, monitor] : r.live) monitors.push_back(monitor);
    }
    performOnMain([monitors = std::move(monitors)] {
        for (const auto& weak : monitors) {
            if (auto monitor = weak.lock()) monitor->check();
        }
    });
}

void Reachability::setOverride(std::optional<NetworkStatus> status) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.override = status;
    }
    // Running notifiers see the override, or its removal, at once.
    interfacesChanged();
}

void Reachability::setInterfaceRoot(std::string dir) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Nothing is checked here; tests call interfacesChanged() afterwards.
    r.root = std::move(dir);
}

NetworkStatus Reachability::statusOfInterfaces(const std::string& root) {
    bool wifi = false, wwan = false;
    for (const auto& name : file::list(root)) {
        // "lo" is skipped by name, and other loopbacks by the flag bit below.
        if (name == "lo") continue;
        const std::string dir = file::join(root, name);
        // Read as base 16, and a missing file gives 0, which fails both flag tests.
        const unsigned long flags = std::strtoul(trimmed(file::readText(file::join(dir, "flags"))).c_str(), nullptr, 16);
        if (flags & kIffLoopback) continue;
        const std::string state = trimmed(file::readText(file::join(dir, "operstate")));
        // Point-to-point links often report "unknown" while they carry traffic.
        const bool up = state == "up" ||
                        (state == "unknown" && (flags & kIffUp) &&
                         trimmed(file::readText(file::join(dir, "carrier"))) == "1");
        // An interface that is down adds nothing.
        if (!up) continue;
        // A "wireless" or "phy80211" entry marks the interface as WiFi.
        if (file::exists(file::join(dir, "wireless")) || file::exists(file::join(dir, "phy80211"))) {
            wifi = true;
        } else if (startsWith(name, "ppp") || startsWith(name, "wwan") || startsWith(name, "wwp")) {
            wwan = true;
        } else {
            // Any other interface that is up, a wired one included, counts as WiFi.
            wifi = true;
        }
    }
    // WiFi wins: eth0 and ppp0 both up give ReachableViaWiFi, and ppp0 alone gives
    // ReachableViaWWAN.
    return wifi ? ReachableViaWiFi : wwan ? ReachableViaWWAN : NotReachable;
}

}  // namespace plat
