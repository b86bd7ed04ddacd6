/*
 * Plays its steps one after another through ViewAnimation, with each step's completion starting
 * the next. generation_ rises on every run and cancel, so completions left over from an earlier
 * run are ignored. A repeating sequence restarts from step 0 while a round takes time and any
 * owner it was given is alive. A non-repeating one calls onFinish_ at the end, and an empty one
 * calls it at once.
 */
#include "platform/ui/AnimationSequencer.h"

namespace plat {

std::shared_ptr<AnimationSequencer> AnimationSequencer::create(std::vector<AnimationStep> steps, bool repeats) {
    return std::make_shared<AnimationSequencer>(Passkey{}, std::move(steps), repeats);
}

AnimationSequencer::AnimationSequencer(Passkey, std::vector<AnimationStep> steps, bool repeats)
    : steps_(std::move(steps)), repeats_(repeats) {}

void AnimationSequencer::run() {
    ++generation_;
    if (steps_.empty()) {
        running_ = false;
        if (onFinish_) onFinish_();
        return;
    }
    running_ = true;
    start(0);
}

void AnimationSequencer::cancel() {
    ++generation_;
    running_ = false;
}

void AnimationSequencer::start(std::size_t index) {
    index_ = index;
    const AnimationStep& step = steps_[index];
    // The curve goes into bits 16 and up of the options.
    unsigned options = static_cast<unsigned>(step.curve) << 16;
    // The pending step holds the sequence: it runs on without an owner, and goes when the run
    // loop drops the step.
    auto self = shared_from_this();
    unsigned generation = generation_;
    ViewAnimation::animate(step.duration, step.delay, options, step.animations, [self, generation](bool) {
        self->stepDone(generation);
    });
}

double AnimationSequencer::roundTime() const {
    double total = 0;
    for (auto& s : steps_) total += s.delay + s.duration;
    return total;
}

void AnimationSequencer::stepDone(unsigned generation) {
    if (generation != generation_ || !running_) return;
    if (index_ + 1 < steps_.size()) {
        start(index_ + 1);
        return;
    }
    // A round with zero total time would restart immediately without end, so it stops instead; a
    // repeating sequence that stops here does not call onFinish_.
    if (repeats_ && roundTime() > 0 && !(hasOwner_ && owner_.expired())) {
        start(0);
        return;
    }
    running_ = false;
    if (!repeats_ && onFinish_) onFinish_();
}

}  // namespace plat
