/*
 * Keeps the layer's running animations in a list of records and drives their lifetimes on the main
 * run loop. addAnimation records an animation and schedules its onStart and its finish, tagging
 * both with this layer and the key. finish marks a record ended and may drop it. removeAnimation
 * drops a record and cancels its pending calls. presentationValue reads the list to find what the
 * layer shows now.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace plat {

// Pending start and stop calls capture this, so they are all cancelled before the layer goes away.
Layer::~Layer() { RunLoop::main().cancelAll(this); }

void Layer::addAnimation(LayerAnimationPtr animation, const std::string& keyIn) {
    if (!animation) return;
    // An empty key gets "#anim" plus a per-layer counter, so unkeyed animations never replace one
    // another.
    std::string key = keyIn.empty() ? "#anim" + std::to_string(nextKey_++) : keyIn;
    // Removing first means a reused key stops the old animation, with onStop(false) if it had not
    // ended, before the new one is recorded.
    removeAnimation(key);
    double start = Clock::monotonic() + animation->beginTime;
    animations_.push_back({key, animation, start, false});
    noteScreenChange();
    if (animation->onStart) {
        auto started = animation;
        // The callback holds the animation by shared pointer, so it stays valid even if the caller
        // drops its reference.
        RunLoop::main().performAfter(animation->beginTime, [started] {
            if (started->onStart) started->onStart();
        }, this, "start:" + key);
    }
    // The repeat count is treated as at least 1. Example: beginTime 0.5 with duration 0 (read as
    // 0.25) and repeatCount 3 finishes after 0.5 + 0.75 = 1.25 s.
    double total = animation->beginTime + animation->effectiveDuration() *
                                              std::max(1.0f, animation->repeatCount);
    if (animation->repeatCount == HUGE_VALF) return;  // runs until removed
    RunLoop::main().performAfter(total, [this, key] { finish(key); }, this, "stop:" + key);
}

void Layer::finish(const std::string& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& r) { return r.key == key; });
    // The key may already have been removed or replaced, in which case finishing does nothing.
    if (it == animations_.end()) return;
    // The pointer is copied first because erasing the record would otherwise release the animation
    // before onStop runs.
    LayerAnimationPtr anim = it->animation;
    it->ended = true;
    noteScreenChange();
    if (anim->removedOnCompletion) animations_.erase(it);
    if (anim->onStop) anim->onStop(true);
}

void Layer::removeAnimation(const std::string& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& r) { return r.key == key; });
    if (it == animations_.end()) return;
    LayerAnimationPtr anim = it->animation;
    // An animation that already finished and was kept (not removed on completion) has had
    // onStop(true). It is removed silently here so onStop is not called twice.
    bool ended = it->ended;
    animations_.erase(it);
    noteScreenChange();
    RunLoop::main().cancelPerform(this, "stop:" + key);
    RunLoop::main().cancelPerform(this, "start:" + key);
    if (!ended && anim->onStop) anim->onStop(false);
}

void Layer::removeAllAnimations() {
    // A copy of the keys is iterated because each removal erases from animations_.
    for (auto& key : animationKeys()) removeAnimation(key);
}

LayerAnimationPtr Layer::animationForKey(const std::string& key) const {
    for (auto& r : animations_)
        if (r.key == key) return r.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& r : animations_) keys.push_back(r.key);
    return keys;
}

std::optional<AnimatedValue> Layer::presentationValue(const std::string& keyPath) const {
    double now = Clock::monotonic();
    std::optional<AnimatedValue> v;
    for (auto& r : animations_) {
        bool backwards = r.animation->fillMode == FillMode::Backwards || r.animation->fillMode == FillMode::Both;
        // Before an animation starts, it counts only when it fills backwards. After it ends, it
        // counts only when it fills forwards.
        if (now < r.start && !backwards) continue;
        if (r.ended && !r.animation->fillsForwards()) continue;
        // Later records override earlier ones, so the most recently added animation of a key path
        // wins.
        if (auto f = r.animation->finalValue(keyPath)) v = f;
    }
    return v;
}

}  // namespace plat
