#pragma once
// Runs view animations one after another: each step is one animation with its duration, delay,
// curve and a block that sets the end state; the next step starts when the previous one has
// finished on the run loop's clock. A repeating sequence starts over after its last step.
// The step in flight keeps the sequence alive, so it runs on without an owner until it ends or
// is cancelled; a repeating one also ends at the start of a round once the owner it was given is
// gone. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewAnimation.h"

namespace plat {

struct AnimationStep {
    double duration = 0;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::function<void()> animations;
};

class AnimationSequencer : public std::enable_shared_from_this<AnimationSequencer> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static std::shared_ptr<AnimationSequencer> create(std::vector<AnimationStep> steps, bool repeats = false);
    AnimationSequencer(Passkey, std::vector<AnimationStep> steps, bool repeats);

    // Starts from the first step (a running sequence starts over).
    void run();
    void cancel();
    bool isRunning() const { return running_; }
    // Index of the step running now.
    std::size_t currentStep() const { return index_; }
    std::size_t stepCount() const { return steps_.size(); }
    bool repeats() const { return repeats_; }
    // A repeating sequence stops once this is gone.
    void setOwner(std::weak_ptr<const void> owner) {
        owner_ = std::move(owner);
        hasOwner_ = true;
    }
    // Called once when a sequence that does not repeat has run its last step.
    void setOnFinish(std::function<void()> fn) { onFinish_ = std::move(fn); }

private:
    void start(std::size_t index);
    void stepDone(unsigned generation);
    double roundTime() const;  // a round of no time does not repeat (it would never yield)

    std::vector<AnimationStep> steps_;
    bool repeats_ = false, running_ = false, hasOwner_ = false;
    std::size_t index_ = 0;
    unsigned generation_ = 0;
    std::weak_ptr<const void> owner_;
    std::function<void()> onFinish_;
};

using AnimationSequencerPtr = std::shared_ptr<AnimationSequencer>;

}  // namespace plat
