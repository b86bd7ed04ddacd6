#pragma once
// Whether the network can be reached, and over what. On Linux it is read from the interfaces
// that are up (/sys/class/net, loopback ignored): a wireless or wired interface counts as
// WiFi, a ppp or wwan interface alone as WWAN. The status is read when asked. A started
// notifier posts kReachabilityChangedNotification on the main thread: once when it starts,
// then on every change. Changes are watched for on the kernel's link events (one thread for
// every monitor), so nothing is read while the network stays as it is; only where those
// events cannot be had does a notifier read the interfaces again every kPollInterval seconds.
// The notification's object is notificationObject() of the monitor.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace plat {

enum NetworkStatus : unsigned {
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

inline constexpr const char* kReachabilityChangedNotification = "kReachabilityChangedNotification";

class Reachability : public std::enable_shared_from_this<Reachability> {
    struct Key {};

public:
    static constexpr double kPollInterval = 2.0;

    // The host is kept for callers; no traffic is sent to it.
    static std::shared_ptr<Reachability> reachabilityWithHostName(std::string host);
    static std::shared_ptr<Reachability> reachabilityForInternetConnection();
    Reachability(Key, std::string host);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Any thread; the notifier runs on the main thread.
    bool startNotifier();
    void stopNotifier();

    NetworkStatus currentReachabilityStatus() const;
    const std::string& hostName() const { return host_; }

    // The object this monitor's notifications carry; and the live monitor a notification
    // came from (null when none).
    Value notificationObject() const { return Value(id_); }
    static std::shared_ptr<Reachability> fromNotification(const Notification& n);

    // The interfaces may have changed: running notifiers check now (on the main thread). The
    // link watcher calls it; so do tests that change their own interface folder.
    static void interfacesChanged();

    // Tests: a fixed status for every monitor (nullopt reads the interfaces again); running
    // notifiers check at once. And the folder the interfaces are read from.
    static void setOverride(std::optional<NetworkStatus> status);
    static void setInterfaceRoot(std::string dir);  // default /sys/class/net
    // The status the interfaces under root give.
    static NetworkStatus statusOfInterfaces(const std::string& root);

private:
    void startOnMain();
    void check();
    void announce();

    const std::string host_;
    const std::uint64_t id_;
    // Main thread only.
    bool running_ = false;
    TimerPtr fallbackPoll_;  // only without link events
    NetworkStatus last_ = NotReachable;
};

}  // namespace plat
