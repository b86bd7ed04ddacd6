#pragma once
// The spinning wait indicator. Stopped, it hides itself unless told otherwise. Its spokes turn
// with the clock (twelve steps a second); a display that shows it redraws it through
// markSpinnersForRedraw, so a hidden or headless spinner costs nothing.
#include "platform/ui/View.h"

namespace plat {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
public:
    static std::shared_ptr<ActivityIndicator> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    explicit ActivityIndicator(Key, ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    const char* className() const override { return "ActivityIndicator"; }

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle s);
    std::optional<Color> color() const { return color_; }
    void setColor(std::optional<Color> c) { color_ = c; }
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool h);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    // The spoke drawn brightest now (0 to 11), from the monotonic clock.
    static int phase();
    // Marks every animating spinner in a window for redrawing; false when none shows.
    static bool markSpinnersForRedraw();

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    ActivityIndicatorStyle style_;
    std::optional<Color> color_;
    bool hidesWhenStopped_ = true, animating_ = false;
};

}  // namespace plat
