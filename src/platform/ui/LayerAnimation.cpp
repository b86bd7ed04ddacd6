/*
 * Factories and final-value lookups for the three animation kinds. Each finalValue answers only
 * for its own key path: a basic animation leaves its toValue, a key-frame animation its last
 * value, and a group the value of its last child that animates the path.
 */
#include "platform/ui/LayerAnimation.h"

namespace plat {

std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(std::string keyPath) {
    auto a = std::make_shared<BasicAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimatedValue> BasicAnimation::finalValue(const std::string& path) const {
    if (path != keyPath) return std::nullopt;
    // Only toValue counts; fromValue and byValue never yield a final value here.
    if (toValue) return toValue;
    return std::nullopt;
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::withKeyPath(std::string keyPath) {
    auto a = std::make_shared<KeyframeAnimation>();
    a->keyPath = std::move(keyPath);
    return a;
}

std::optional<AnimatedValue> KeyframeAnimation::finalValue(const std::string& path) const {
    // A key-frame animation with no values leaves nothing, even for its own key path.
    if (path != keyPath || values.empty()) return std::nullopt;
    return values.back();
}

std::shared_ptr<AnimationGroup> AnimationGroup::create() { return std::make_shared<AnimationGroup>(); }

std::optional<AnimatedValue> AnimationGroup::finalValue(const std::string& path) const {
    std::optional<AnimatedValue> v;
    // Each child is asked in order and a later answer overwrites an earlier one.
    for (auto& a : animations)
        if (auto f = a->finalValue(path)) v = f;  // the last one wins, as in a group
    return v;
}

}  // namespace plat
