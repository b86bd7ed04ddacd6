/*
 * Checks the default notification center's delivery through live observer tokens. Observers hear a
 * post in the order they were added, and only while their token holds its registration. Resetting
 * or destroying a token removes the observer at once, including while a post is being delivered.
 * Observers added during a post wait for the next post. A token may be added and dropped on one
 * thread while another thread posts.
 */
#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using plat::Notification;
using plat::NotificationCenter;
using plat::ObserverToken;

TEST(NotificationCenter, DeliversInRegistrationOrderWhileTokensLive) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    ObserverToken first = nc.addObserver("kLocationSucced", [&](const Notification& n) {
        seen.push_back("first:" + n.userInfo.value("city", ""));
    });
    ObserverToken second = nc.addObserver("kLocationSucced", [&](const Notification& n) {
        seen.push_back("second:" + n.object.get<std::string>());
    });
    ObserverToken other = nc.addObserver("other", [&](const Notification&) { seen.push_back("other"); });
    // The "other" observer does not count toward "kLocationSucced"; counts are kept per name.
    EXPECT_EQ(nc.observerCount("kLocationSucced"), 2u);

    nc.post("kLocationSucced", "obj", {{"city", "北京"}});
    EXPECT_EQ(seen, (std::vector<std::string>{"first:北京", "second:obj"}));

    first.reset();
    EXPECT_EQ(nc.observerCount("kLocationSucced"), 1u);
    seen.clear();
    nc.post("kLocationSucced", "x");
    nc.post("nobody listens");
    // The post to a name nobody observes calls no one, and the "other" observer hears neither
    // post.
    EXPECT_EQ(seen, std::vector<std::string>{"second:x"});
}

TEST(NotificationCenter, ChangesDuringDeliveryAreSafe) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    ObserverToken late, victim, self;
    ObserverToken adder = nc.addObserver("n", [&](const Notification&) {
        seen.push_back("adder");
        // The guard adds "late" only on the first post. It is not heard in that same post, only
        // from the second post on.
        if (!late) late = nc.addObserver("n", [&](const Notification&) { seen.push_back("late"); });
        victim.reset();  // removed before its turn: not called
    });
    victim = nc.addObserver("n", [&](const Notification&) { seen.push_back("victim"); });
    self = nc.addObserver("n", [&](const Notification&) {
        seen.push_back("self");
        self.reset();  // drops its own callback while it runs
    });

    nc.post("n");
    EXPECT_EQ(seen, (std::vector<std::string>{"adder", "self"}));
    seen.clear();
    nc.post("n");
    // "self" reset itself during the first post, so only "adder" and "late" remain.
    EXPECT_EQ(seen, (std::vector<std::string>{"adder", "late"}));
}

TEST(NotificationCenter, ManyObserversAllHearInOrderAndRemovalsDuringDeliveryHold) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<int> heard;
    std::vector<ObserverToken> tokens(7);
    for (int i = 0; i < 7; ++i)
        tokens[static_cast<std::size_t>(i)] = nc.addObserver("many", [&, i](const Notification&) {
            heard.push_back(i);
            // Observer 1 resets token 5 before its turn comes, so 5 is skipped. Observer 6 still
            // hears the post: removing one observer does not cut the rest of the delivery short.
            if (i == 1) tokens[5].reset();  // a later one removed while the post runs
        });
    nc.post("many");
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 3, 4, 6}));
    heard.clear();
    // Destroying the tokens removes every observer, which the zero count below confirms.
    tokens.clear();
    nc.post("many");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(nc.observerCount("many"), 0u);
}

TEST(NotificationCenter, TokensComeAndGoFromOtherThreads) {
    auto& nc = NotificationCenter::defaultCenter();
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            // Each loop pass adds an observer and drops it again when `t` leaves scope, so
            // registrations keep changing while the main thread posts.
            ObserverToken t = nc.addObserver("busy", [&](const Notification&) { ++calls; });
        }
    });
    ObserverToken mine = nc.addObserver("busy", [&](const Notification&) { ++calls; });
    for (int i = 0; i < 2000; ++i) nc.post("busy");
    stop = true;
    churn.join();
    // This is at least 2000 rather than exactly 2000, because a churn observer that is live during
    // a post also counts.
    EXPECT_GE(calls.load(), 2000);
    mine.reset();
    EXPECT_EQ(nc.observerCount("busy"), 0u);
}
