/*
 * Checks how Reachability turns a folder laid out like /sys/class/net into a NetworkStatus, and
 * how it announces that status. The fixture writes interfaces as small files under the test root
 * and points Reachability at them with setInterfaceRoot. Both the static statusOfInterfaces and an
 * instance's currentReachabilityStatus are compared. Notifications come once on startNotifier,
 * then once per real change from interfacesChanged or setOverride, always on the main loop, and
 * never after stopNotifier.
 */
#include "platform/net/Reachability.h"

#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/PlatformTest.h"

using namespace plat;

namespace {

// One interface as written to disk: each string becomes a one-line file named after the field, in
// a folder named after the interface.
struct Interface {
    std::string name;
    std::string operstate;
    std::string flags;
    std::string carrier;  // empty: no carrier file
    bool wireless;
};

// The defaults give flags 0x1003, no carrier file and no wireless folder, so iface("eth0", "up")
// is the wired interface of the "wired up" case.
Interface iface(std::string name, std::string operstate, std::string flags = "0x1003",
                std::string carrier = {}, bool wireless = false) {
    return {std::move(name), std::move(operstate), std::move(flags), std::move(carrier), wireless};
}

class ReachabilityTest : public tuka::test::PlatformTest {
protected:
    // The override and the interface root are static on Reachability, so they are put back here or
    // they would carry into later tests.
    void TearDown() override {
        Reachability::setOverride(std::nullopt);
        Reachability::setInterfaceRoot("/sys/class/net");
        PlatformTest::TearDown();
    }

    // A stand-in of /sys/class/net under the test's root.
    std::string makeInterfaces(const std::string& folder, const std::vector<Interface>& list) {
        const std::string dir = file::join(root(), folder);
        EXPECT_TRUE(file::makeDirectories(dir));
        for (const auto& i : list) writeInterface(dir, i);
        return dir;
    }
    // Only adds or overwrites files and never removes a carrier file or wireless folder left by an
    // earlier write, which is why each case below gets a fresh folder.
    static void writeInterface(const std::string& dir, const Interface& i) {
        const std::string d = file::join(dir, i.name);
        EXPECT_TRUE(file::writeAtomic(file::join(d, "operstate"), i.operstate + "\n"));
        EXPECT_TRUE(file::writeAtomic(file::join(d, "flags"), i.flags + "\n"));
        // An empty carrier means the file is absent, which is not the same as a carrier of "0"
        // (see pppNoCarrier).
        if (!i.carrier.empty()) {
            EXPECT_TRUE(file::writeAtomic(file::join(d, "carrier"), i.carrier + "\n"));
        }
        if (i.wireless) {
            EXPECT_TRUE(file::makeDirectories(file::join(d, "wireless")));
        }
    }
};

TEST_F(ReachabilityTest, StatusFollowsTheInterfacesThatAreUp) {
    const Interface lo = iface("lo", "unknown", "0x9", "1");
    const Interface ethUp = iface("eth0", "up"), ethDown = iface("eth0", "down", "0x1002");
    const Interface wlanUp = iface("wlan0", "up", "0x1003", "1", true);
    const Interface pppUp = iface("ppp0", "unknown", "0x10d1", "1");
    const Interface pppNoCarrier = iface("ppp0", "unknown", "0x10d1", "0");
    const Interface wwanUp = iface("wwan0", "up");
    // Up and not named lo, yet the loopback-only case still expects NotReachable with it.
    const Interface loopbackByFlag = iface("lo1", "up", "0x9");
    struct Case {
        const char* label;
        std::vector<Interface> interfaces;
        NetworkStatus expected;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, NotReachable},
        {"loopback only", {lo, loopbackByFlag}, NotReachable},
        {"wired up", {lo, ethUp}, ReachableViaWiFi},
        {"wired down", {lo, ethDown}, NotReachable},
        {"wireless up", {lo, wlanUp}, ReachableViaWiFi},
        {"ppp carrying", {lo, pppUp}, ReachableViaWWAN},
        {"ppp without carrier", {lo, pppNoCarrier}, NotReachable},
        {"wwan up", {wwanUp, ethDown}, ReachableViaWWAN},
        {"wireless wins over wwan", {pppUp, wlanUp}, ReachableViaWiFi},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Folders net0, net1, ... keep the cases apart; with one shared folder, wlan0 from
        // "wireless up" would stay and turn "ppp carrying" into ReachableViaWiFi.
        const std::string dir = makeInterfaces("net" + std::to_string(n++), c.interfaces);
        EXPECT_EQ(Reachability::statusOfInterfaces(dir), c.expected);
        Reachability::setInterfaceRoot(dir);
        EXPECT_EQ(Reachability::reachabilityForInternetConnection()->currentReachabilityStatus(), c.expected);
    }
    // A root that does not exist reads as NotReachable rather than failing.
    EXPECT_EQ(Reachability::statusOfInterfaces(file::join(root(), "missing")), NotReachable);
}

TEST_F(ReachabilityTest, NotifierAnnouncesStartAndEachChangeOnMain) {
    const std::string dir = makeInterfaces("net", {iface("lo", "unknown", "0x9", "1"), iface("eth0", "down", "0x1002")});
    Reachability::setInterfaceRoot(dir);
    auto monitor = Reachability::reachabilityWithHostName("www.example.com");
    // Because quiet is never started, it must not post: foreign counts any notification not from
    // monitor, and it has to stay 0.
    auto quiet = Reachability::reachabilityForInternetConnection();  // never started
    EXPECT_EQ(monitor->hostName(), "www.example.com");

    std::vector<NetworkStatus> seen;
    int foreign = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(
        kReachabilityChangedNotification, [&](const Notification& n) {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            auto from = Reachability::fromNotification(n);
            if (from != monitor) {
                ++foreign;
                return;
            }
            seen.push_back(from->currentReachabilityStatus());
        });

    EXPECT_TRUE(monitor->startNotifier());
    runUntilIdle();
    EXPECT_EQ(seen, std::vector<NetworkStatus>{NotReachable});

    // Nothing is polled: hours pass without a timer or a read, until the interfaces change.
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
    writeInterface(dir, iface("eth0", "up"));
    // Four hours later the rewritten eth0 is still unseen, since the status is read again only
    // when interfacesChanged is called.
    advance(4 * 3600);
    EXPECT_EQ(seen.size(), 1u);
    Reachability::interfacesChanged();
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<NetworkStatus>{NotReachable, ReachableViaWiFi}));
    Reachability::interfacesChanged();  // no change, no notification
    runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);

    Reachability::setOverride(ReachableViaWWAN);
    runUntilIdle();
    // Setting the same override again posts nothing, so only one WWAN entry follows.
    Reachability::setOverride(ReachableViaWWAN);
    runUntilIdle();
    EXPECT_EQ(seen, (std::vector<NetworkStatus>{NotReachable, ReachableViaWiFi, ReachableViaWWAN}));

    monitor->stopNotifier();
    // After stopNotifier, neither an override nor an interface change reaches the observer.
    Reachability::setOverride(NotReachable);
    Reachability::interfacesChanged();
    runUntilIdle();
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(foreign, 0);

    // A notification whose object did not come from a Reachability maps to nullptr, while an
    // instance's own notificationObject maps back to it even if it never started.
    const Notification other{kReachabilityChangedNotification, Value("x"), nullptr};
    EXPECT_EQ(Reachability::fromNotification(other), nullptr);
    EXPECT_EQ(Reachability::fromNotification({kReachabilityChangedNotification, quiet->notificationObject(), nullptr}), quiet);
}

}  // namespace
