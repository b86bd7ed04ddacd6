#pragma once
// Layer animations by key path ("position", "transform", "opacity"): basic, key-frame and
// groups. They run on the run loop's clock; while running, or afterwards when they fill
// forwards and are not removed on completion, the layer shows their final value.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Geometry.h"

namespace plat {

enum class TimingFunction { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
enum class FillMode { Removed, Forwards, Backwards, Both };

using AnimatedValue = std::variant<float, Point, AffineTransform>;

class LayerAnimation {
public:
    virtual ~LayerAnimation() = default;

    double duration = 0.25;  // 0 means the default 0.25 s
    double beginTime = 0;    // delay after adding
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;
    TimingFunction timingFunction = TimingFunction::Default;
    float repeatCount = 0;

    std::function<void()> onStart;
    std::function<void(bool finished)> onStop;

    double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
    bool fillsForwards() const { return fillMode == FillMode::Forwards || fillMode == FillMode::Both; }

    // The value this animation leaves for a key path, if it animates it.
    virtual std::optional<AnimatedValue> finalValue(const std::string& keyPath) const = 0;
};

class PropertyAnimation : public LayerAnimation {
public:
    std::string keyPath;
};

class BasicAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<BasicAnimation> withKeyPath(std::string keyPath);
    std::optional<AnimatedValue> fromValue, toValue, byValue;
    std::optional<AnimatedValue> finalValue(const std::string& keyPath) const override;
};

class KeyframeAnimation : public PropertyAnimation {
public:
    static std::shared_ptr<KeyframeAnimation> withKeyPath(std::string keyPath);
    std::vector<AnimatedValue> values;
    std::vector<float> keyTimes;
    std::optional<AnimatedValue> finalValue(const std::string& keyPath) const override;
};

class AnimationGroup : public LayerAnimation {
public:
    static std::shared_ptr<AnimationGroup> create();
    std::vector<std::shared_ptr<LayerAnimation>> animations;
    std::optional<AnimatedValue> finalValue(const std::string& keyPath) const override;
};

using LayerAnimationPtr = std::shared_ptr<LayerAnimation>;

}  // namespace plat
