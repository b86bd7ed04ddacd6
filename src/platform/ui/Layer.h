#pragma once
// The drawing properties of a view that the screens set on its layer, and the layer
// animations added to it. Every view owns one layer (View::layer()).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/ScreenChanges.h"

namespace plat {

class Layer {
public:
    Layer() = default;
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    float cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(float r) { cornerRadius_ = r; noteScreenChange(); }
    float borderWidth() const { return borderWidth_; }
    void setBorderWidth(float w) { borderWidth_ = w; noteScreenChange(); }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color c) { borderColor_ = c; noteScreenChange(); }

    std::optional<Color> shadowColor() const { return shadowColor_; }  // black by default
    void setShadowColor(std::optional<Color> c) { shadowColor_ = c; noteScreenChange(); }
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size s) { shadowOffset_ = s; noteScreenChange(); }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float o) { shadowOpacity_ = o; noteScreenChange(); }
    float shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(float r) { shadowRadius_ = r; noteScreenChange(); }
    std::optional<Rect> shadowPath() const { return shadowPath_; }  // a rectangle path
    void setShadowPath(std::optional<Rect> r) { shadowPath_ = r; noteScreenChange(); }

    float zPosition() const { return zPosition_; }
    void setZPosition(float z) { zPosition_ = z; noteScreenChange(); }
    // The same flag as View::clipsToBounds.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; noteScreenChange(); }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; noteScreenChange(); }

    // Animations. A key that is already used replaces (and stops) the earlier animation; an
    // empty key gets a fresh one.
    void addAnimation(LayerAnimationPtr animation, const std::string& key = {});
    void removeAnimation(const std::string& key);  // its onStop(false)
    void removeAllAnimations();
    LayerAnimationPtr animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // The value the layer shows now for a key path because of its animations, if any.
    std::optional<AnimatedValue> presentationValue(const std::string& keyPath) const;
    // An animation added and not yet ended.
    bool isAnimating() const {
        for (const auto& r : animations_)
            if (!r.ended) return true;
        return false;
    }

private:
    struct Running {
        std::string key;
        LayerAnimationPtr animation;
        double start = 0;
        bool ended = false;
    };
    void finish(const std::string& key);

    float cornerRadius_ = 0, borderWidth_ = 0;
    Color borderColor_ = Color::black();
    std::optional<Color> shadowColor_ = Color::black();
    Size shadowOffset_{0, -3};
    float shadowOpacity_ = 0, shadowRadius_ = 3;
    std::optional<Rect> shadowPath_;
    float zPosition_ = 0;
    bool masksToBounds_ = false, opaque_ = false;
    std::vector<Running> animations_;
    int nextKey_ = 0;
};

}  // namespace plat
