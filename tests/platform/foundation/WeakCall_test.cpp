#include "platform/foundation/WeakCall.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Listener {
    std::vector<std::string> heard;
};

}  // namespace

// The callback reaches the object with the caller's arguments while it lives, and is a no-op
// (without keeping it alive) once it is gone.
TEST(WeakCall, ReachesTheObjectOnlyWhileItLives) {
    auto listener = std::make_shared<Listener>();
    std::function<void(const std::string&, int)> callback =
        plat::weakCall(listener, [](Listener& self, const std::string& text, int n) {
            self.heard.push_back(text + std::to_string(n));
        });
    callback("a", 1);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"a1"});

    std::weak_ptr<Listener> watch = listener;
    listener.reset();
    EXPECT_TRUE(watch.expired());
    callback("b", 2);  // nothing left to call
}
