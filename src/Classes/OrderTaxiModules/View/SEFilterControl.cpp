/*
 * A horizontal stop selector: titled stops on a track, a knob that can be dragged, and taps that
 * pick the nearest stop. Taps and drags map an x position to the nearest stop, and letting go
 * snaps the knob to the chosen stop. maxDisableIndex_ blocks every stop below it: the knob can't
 * be dragged onto them, taps and releases there keep the old selection, and the track draws them
 * grey. lastSelected_ remembers the last stop whose sound played, so moving within one stop stays
 * silent. The track artwork exists only for two to four titles.
 */
#include "Classes/OrderTaxiModules/View/SEFilterControl.h"

#include <cmath>

#include <fmt/format.h>

#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

constexpr float kFirstStopX = 19;
constexpr float kStopY = 38;
constexpr float kKnobDrop = 3;
constexpr plat::Size kKnobSize{34, 35};
constexpr float kTitleHeight = 25;
constexpr float kTitleMinimumFontSize = 8;
// A selected title sits 5 points higher than the others.
constexpr float kTitleCentreYSelected = SEFilterControl::kHeight - 60;
constexpr float kTitleCentreY = SEFilterControl::kHeight - 55;

const plat::Color kTitleSelectedColour = plat::Color::rgb(0xFF, 0x7F, 0x01);
const plat::Color kTitleColour = plat::Color::rgb(0xB3, 0xB3, 0xB3);

}  // namespace

std::shared_ptr<SEFilterControl> SEFilterControl::create(const plat::Rect& frame, std::vector<std::string> titles) {
    // The height is always kHeight, whatever height the frame asks for.
    auto control = std::make_shared<SEFilterControl>(Passkey{}, plat::Rect{frame.x(), frame.y(), frame.width(), kHeight});
    control->setBackgroundColor(plat::Color::clear());
    control->titlesArr_ = std::move(titles);

    // A tap anywhere on the control goes to ItemSelected, while the knob's own touches go to the
    // three handlers below.
    control->addGestureRecognizer(plat::TapGestureRecognizer::create(control, &SEFilterControl::ItemSelected));

    auto knob = SEFilterKnob::create({0, 0, kKnobSize.width, kKnobSize.height});
    knob->addTarget(control, &SEFilterControl::TouchDown, plat::control::TouchDown);
    knob->addTarget(control, &SEFilterControl::TouchUp, plat::control::TouchUpInside | plat::control::TouchUpOutside);
    knob->addTarget(control, &SEFilterControl::TouchMove,
                    plat::control::TouchDragInside | plat::control::TouchDragOutside);
    control->handler_ = knob;
    control->addSubview(knob);

    // One title has no second stop to measure from: its label takes the width the stops would.
    const int n = control->count();
    // The label width is the frame width minus 51, split over the gaps between stops: 320 wide
    // with 4 titles gives 269 / 3 ≈ 89.7. No titles also divides by 1.
    control->oneSlotSize_ = (frame.width() - 51) / static_cast<float>(n > 1 ? n - 1 : 1);

    for (int i = 0; i < n; ++i) {
        auto label = plat::Label::create();
        // titleLabel finds the labels again by these tags, so no other subview may use tags from
        // kTitleTagBase upward.
        label->setTag(kTitleTagBase + i);
        label->setText(control->titlesArr_[static_cast<std::size_t>(i)]);
        control->setTitleProperty(*label, i, i == 0);
        control->addSubview(label);
    }
    // Only the knob and the first title show stop 0 here; selectedIndex_ is not touched.
    knob->setCenter(control->getHandleCenterPointForIndex(0));
    return control;
}

SEFilterControl::SEFilterControl(Passkey, const plat::Rect& frame) : plat::Control(Key{}, frame) {}

SEFilterControl::~SEFilterControl() {
    if (handler_) handler_->removeTarget(this);
}

std::shared_ptr<plat::Label> SEFilterControl::titleLabel(int index) {
    return std::dynamic_pointer_cast<plat::Label>(viewWithTag(kTitleTagBase + index));
}

// ---- geometry ----

plat::Point SEFilterControl::getCenterPointForIndex(int index) const {
    // A negative index maps to x = 0.
    if (index < 0) return {0, kStopY};
    const auto i = static_cast<float>(index);
    // Two to four titles use fixed spacing: with 3, the stops sit at 19, 96 and 173. Other counts
    // spread evenly from 25 to width - 25, and a single title sits at 25.
    switch (count()) {
    case 4: return {kFirstStopX + 53.33f * i, kStopY};
    case 3: return {kFirstStopX + 77 * i, kStopY};
    case 2: return {kFirstStopX + 100 * i, kStopY};
    default: break;
    }
    const int n = count();
    const float share = n > 1 ? i / static_cast<float>(n - 1) : 0;
    return {25 + share * (bounds().width() - 50), kStopY};
}

plat::Point SEFilterControl::getHandleCenterPointForIndex(int index) const {
    const plat::Point stop = getCenterPointForIndex(index);
    return {stop.x, stop.y + kKnobDrop};
}

int SEFilterControl::getSelectedTitleInPoint(plat::Point point) const {
    // The stops of two, three and four titles are not spaced by oneSlotSize, so the distance to
    // each stop decides: a rounded slot count would send some points to the farther stop.
    int nearest = 0;
    // Ties go to the higher stop because of <=: with stops at 19 and 96, x = 57.5 picks stop 1.
    for (int i = 1; i < count(); ++i) {
        if (std::fabs(point.x - getCenterPointForIndex(i).x) <= std::fabs(point.x - getCenterPointForIndex(nearest).x))
            nearest = i;
    }
    return nearest;
}

plat::Point SEFilterControl::fixFinalPoint(plat::Point point) const {
    // With fewer than two titles the right edge is 179. Points left of 19 snap to stop 0, which
    // for five or more titles lies at 25.
    const float lastX = count() < 2 ? 179 : getCenterPointForIndex(count() - 1).x;
    if (point.x < kFirstStopX) {
        point.x = getCenterPointForIndex(0).x;
    } else if (point.x > lastX) {
        point.x = lastX;
    }
    return point;
}

// ---- drawing ----

std::vector<SEFilterControl::TrackPiece> SEFilterControl::trackPieces() const {
    const int n = count();
    // Any other count draws no track at all.
    if (n < 2 || n > 4) return {};
    const int m = maxDisableIndex_;
    const float lastX = getCenterPointForIndex(n - 1).x;
    std::vector<TrackPiece> pieces;
    // With m < 1 the whole track is orange; otherwise it is grey up to the first allowed stop and
    // orange from there to the last stop.
    if (m < 1) {
        pieces.push_back({"price_line_orange", {kFirstStopX, 35, lastX - 9, 7}});
    } else {
        const float disabledX = getCenterPointForIndex(m).x;
        pieces.push_back({"price_line_gray", {kFirstStopX, 35, disabledX - 9, 7}});
        pieces.push_back({"price_line_orange", {disabledX, 35, lastX - disabledX, 7}});
    }
    for (int i = 0; i < n; ++i) {
        const float x = getCenterPointForIndex(i).x;
        if (i == 0) {
            // Circle images: the first uses l01 whenever m ≥ 0; a middle stop uses m02 at m and
            // m01 below it; the last uses r01 only when m lies beyond the last index.
            pieces.push_back({m < 0 ? "price_circle_l" : "price_circle_l01", {9.5f, 28.5f, 21, 20}});
        } else if (i < n - 1) {
            const char* image = "price_circle_m";
            if (m >= 0 && i == m) image = "price_circle_m02";
            else if (m > i) image = "price_circle_m01";
            pieces.push_back({image, {x - 10, 28.5f, 22, 20}});
        } else {
            pieces.push_back({m >= 0 && m > n - 1 ? "price_circle_r01" : "price_circle_r", {x - 9.5f, 28.5f, 21, 20}});
        }
    }
    return pieces;
}

void SEFilterControl::draw(plat::GraphicsContext& context, const plat::Rect&) {
    for (const auto& piece : trackPieces()) {
        if (auto image = TKGlobal::imageNamed(piece.image)) {
            context.drawImage(*image, piece.rect);
        } else {
            // A missing image still leaves a placeholder, drawn under its name.
            context.drawPlaceholder(piece.image, piece.rect);
        }
    }
}

// ---- selection ----

void SEFilterControl::setSelectedIndex(int index, bool animated) {
    auto keep = shared_from_this();
    // Nothing here checks maxDisableIndex_; the callers in this file pass only allowed indexes.
    selectedIndex_ = index;
    animateTitlesToIndex(index, animated);
    animateHandlerToIndex(index, animated);
    sendActionsForControlEvents(plat::control::ValueChanged);
}

void SEFilterControl::setDisableMaxIndex(int index) {
    maxDisableIndex_ = index;
    // Raising the limit above the current selection moves the selection to the limit without
    // animation, which also sends ValueChanged.
    if (selectedIndex_ < maxDisableIndex_) setSelectedIndex(maxDisableIndex_, false);
    setNeedsDisplay();
}

void SEFilterControl::setTitleProperty(plat::Label& label, int index, bool selected) {
    const float x = getCenterPointForIndex(index).x;
    label.setFrame({0, 0, oneSlotSize_, kTitleHeight});
    label.setCenter({x, selected ? kTitleCentreYSelected : kTitleCentreY});
    label.setFont(plat::Font::system(14));
    label.setTextColor(selected ? kTitleSelectedColour : kTitleColour);
    label.setTextAlignment(plat::TextAlignment::Center);
    label.setBackgroundColor(plat::Color::clear());
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumFontSize(kTitleMinimumFontSize);
    label.setLineBreakMode(plat::LineBreakMode::TruncateMiddle);
}

void SEFilterControl::animateTitlesToIndex(int index, bool animated) {
    // The sound name is 1-based, so index 2 plays "tip_3".
    if (index != lastSelected_) {
        AudioManager::sharedInstance()->startPlayAudioFile(fmt::format("tip_{}", index + 1));
        lastSelected_ = index;
    }
    std::weak_ptr<SEFilterControl> weak = std::static_pointer_cast<SEFilterControl>(shared_from_this());
    for (int i = 0; i < count(); ++i) {
        auto label = titleLabel(i);
        if (!label) continue;
        const bool selected = i == index;
        if (!animated) {
            setTitleProperty(*label, i, selected);
            continue;
        }
        plat::ViewAnimation::animate(
            kAnimationDuration, 0, plat::animation::BeginFromCurrentState,
            plat::weakCall(weak, [label, i, selected](auto& self) { self.setTitleProperty(*label, i, selected); }));
    }
}

void SEFilterControl::animateHandlerToIndex(int index, bool animated) {
    const plat::Point centre = getHandleCenterPointForIndex(index);
    auto knob = handler_;
    if (!animated) {
        knob->setCenter(centre);
        return;
    }
    plat::ViewAnimation::animate(kAnimationDuration, [knob, centre] { knob->setCenter(centre); });
}

// ---- touches ----

void SEFilterControl::TouchDown(plat::Control& knob, const plat::Event* event) {
    const auto touch = event ? event->anyTouch() : nullptr;
    // The finger's offset from the knob's top-left corner, in this control's coordinates, used by
    // TouchMove.
    if (touch) diffPoint_ = touch->locationInView(this) - knob.frame().origin;
    sendActionsForControlEvents(plat::control::TouchDown, event);
}

void SEFilterControl::TouchMove(plat::Control& knob, const plat::Event* event) {
    auto keep = shared_from_this();
    const auto touch = event ? event->anyTouch() : nullptr;
    if (touch) {
        const int before = getSelectedTitleInPoint(knob.center());
        // diffPoint is the finger's offset from the knob's corner; the knob's centre keeps the
        // same offset from the finger, so the knob doesn't jump by half its width.
        const float x = touch->locationInView(this).x - diffPoint_.x + knob.bounds().width() / 2;
        const plat::Point to = fixFinalPoint({x, knob.center().y});
        // The knob moves only if it started on an allowed stop and the new x isn't left of the
        // first allowed stop; either way the drag event is still sent.
        if (before >= maxDisableIndex_ && to.x >= getCenterPointForIndex(maxDisableIndex_).x) {
            knob.setCenter(to);
            // The title of the stop the knob now lies at: the one it snaps to when let go.
            animateTitlesToIndex(getSelectedTitleInPoint(to), true);
        }
    }
    sendActionsForControlEvents(plat::control::TouchDragInside, event);
}

void SEFilterControl::TouchUp(plat::Control& knob) {
    auto keep = shared_from_this();
    const int index = getSelectedTitleInPoint(knob.center());
    // A release over a blocked stop keeps the previous selection, and the knob animates back to
    // it.
    if (index >= maxDisableIndex_) selectedIndex_ = index;
    animateHandlerToIndex(selectedIndex_, true);
    // TouchUpInside is sent even when the finger was lifted outside the knob.
    sendActionsForControlEvents(plat::control::TouchUpInside);
    sendActionsForControlEvents(plat::control::ValueChanged);
}

void SEFilterControl::ItemSelected(plat::GestureRecognizer& tap) {
    auto keep = shared_from_this();
    const int index = getSelectedTitleInPoint(tap.locationInView(this));
    if (index >= maxDisableIndex_) selectedIndex_ = index;
    // setSelectedIndex already sends ValueChanged, so each tap sends it twice: once there and once
    // below.
    setSelectedIndex(selectedIndex_, true);
    sendActionsForControlEvents(plat::control::TouchUpInside);
    sendActionsForControlEvents(plat::control::ValueChanged);
}
