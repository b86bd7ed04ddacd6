#pragma once
// A segmented slider: a row of stops with a title above each, a line with a circle at each
// stop, and a knob that the passenger drags or that jumps to a tapped stop. Stops below
// maxDisableIndex can't be chosen, so an amount already offered can only be raised. Each time
// the highlighted title changes, the tick "tip_<stop number>" plays.
//
// It reports through the control events: touch-down and drag-inside while the knob is held,
// touch-up-inside and value-changed when it is let go; a tap sends value-changed, touch-up-
// inside and value-changed again. The control is always 70 high. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Classes/OrderTaxiModules/View/SEFilterKnob.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

class SEFilterControl : public plat::Control {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr float kHeight = 70;
    static constexpr int kTitleTagBase = 50;  // the title of stop i has the tag 50 + i
    static constexpr double kAnimationDuration = 0.2;

    // initWithFrame:Titles: the frame's height is replaced by 70.
    static std::shared_ptr<SEFilterControl> create(const plat::Rect& frame, std::vector<std::string> titles);
    SEFilterControl(Passkey, const plat::Rect& frame);
    ~SEFilterControl() override;
    const char* className() const override { return "SEFilterControl"; }

    // Selects the stop without looking at the disabled ones, then sends value-changed.
    void setSelectedIndex(int index, bool animated);
    // A selection below the index is raised to it (value-changed is sent); redraws.
    void setDisableMaxIndex(int index);

    int SelectedIndex() const { return selectedIndex_; }
    int maxDisableIndex() const { return maxDisableIndex_; }
    int lastSelected() const { return lastSelected_; }
    float oneSlotSize() const { return oneSlotSize_; }
    plat::Point diffPoint() const { return diffPoint_; }
    const std::vector<std::string>& titlesArr() const { return titlesArr_; }
    const std::shared_ptr<SEFilterKnob>& handler() const { return handler_; }
    std::shared_ptr<plat::Label> titleLabel(int index);

    // ---- geometry, in the control's coordinates ----
    // Stop i's centre; (0, 38) for a negative index. With one title its stop is at x 25.
    plat::Point getCenterPointForIndex(int index) const;
    // The knob's centre at stop i: 3 points below the stop.
    plat::Point getHandleCenterPointForIndex(int index) const;
    // The stop nearest to the point's x (halfway between two: the higher one), always one of
    // the stops.
    int getSelectedTitleInPoint(plat::Point point) const;
    // Keeps an x between the first and the last stop.
    plat::Point fixFinalPoint(plat::Point point) const;

    // One picture of the line and circles as drawn, in drawing order.
    struct TrackPiece {
        std::string image;
        plat::Rect rect;
    };
    // Nothing unless there are 2, 3 or 4 titles.
    std::vector<TrackPiece> trackPieces() const;
    void draw(plat::GraphicsContext& context, const plat::Rect& rect) override;

    // ---- what the knob and the tap report ----
    void TouchDown(plat::Control& knob, const plat::Event* event);
    void TouchMove(plat::Control& knob, const plat::Event* event);
    void TouchUp(plat::Control& knob);
    void ItemSelected(plat::GestureRecognizer& tap);

    // Highlights title i (playing its tick when it changes) and dims the others.
    void animateTitlesToIndex(int index, bool animated);
    void animateHandlerToIndex(int index, bool animated);
    void setTitleProperty(plat::Label& label, int index, bool selected);

private:
    int count() const { return static_cast<int>(titlesArr_.size()); }

    std::vector<std::string> titlesArr_;
    int selectedIndex_ = 0;
    int maxDisableIndex_ = -1;
    int lastSelected_ = 0;
    float oneSlotSize_ = 0;
    plat::Point diffPoint_;
    std::shared_ptr<SEFilterKnob> handler_;
};
