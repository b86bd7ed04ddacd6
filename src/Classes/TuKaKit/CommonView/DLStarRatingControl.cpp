/*
 * Builds a row of DLStarView subviews, one per unit, each tagged with its index, and lights them
 * from touch tracking or from setRating. currentIdx_ holds the highest lit index, -1 for none, and
 * rating derives from it. beginTracking and continueTracking change the lit run and play a sound
 * for each change of star; endTracking reports the rating to a delegate held weakly.
 */
#include "Classes/TuKaKit/CommonView/DLStarRatingControl.h"

#include <algorithm>
#include <cmath>

#include "Classes/TuKaKit/CommonView/Subviews.h"
#include "Classes/TuKaKit/CommonView/TKSoundHook.h"

namespace {

// Tag 2 plays "sfx_star_3"; in fractional mode with five stars the tags run up to 49.
void playStar(int tag) { TKSoundHook::play("sfx_star_" + std::to_string(tag + 1)); }

}  // namespace

std::shared_ptr<DLStarRatingControl> DLStarRatingControl::create(const plat::Rect& frame) {
    return create(frame, 5, false);
}

std::shared_ptr<DLStarRatingControl> DLStarRatingControl::create(const plat::Rect& frame, std::uint32_t stars,
                                                                 bool isFractional) {
    // Fractional mode makes ten views per star, so 5 stars give 50 views.
    auto c = std::make_shared<DLStarRatingControl>(Passkey{}, frame, isFractional ? stars * 10 : stars, isFractional);
    c->setupView();
    return c;
}

DLStarRatingControl::DLStarRatingControl(Passkey, const plat::Rect& frame, std::uint32_t numberOfStars,
                                         bool fractional)
    : plat::Control(Key{}, frame), numberOfStars_(numberOfStars), fractional_(fractional) {}

void DLStarRatingControl::setupView() {
    setClipsToBounds(true);
    currentIdx_ = -1;
    star_ = plat::Image::named("evaluate_star_unselect");
    highlightedStar_ = plat::Image::named("evaluate_star_select");
    for (std::uint32_t i = 0; i < numberOfStars_; ++i)
        addSubview(DLStarView::create(star_, highlightedStar_, static_cast<int>(i), fractional_));
}

void DLStarRatingControl::layoutSubviews() {
    // Only DLStarView subviews are placed, each by its own tag.
    for (auto& v : subviews())
        if (auto s = std::dynamic_pointer_cast<DLStarView>(v)) s->centerIn(frame(), static_cast<int>(numberOfStars_));
}

std::shared_ptr<DLStarView> DLStarRatingControl::starWithTag(int tag) const {
    return std::dynamic_pointer_cast<DLStarView>(subViewWithTag(*this, tag));
}

void DLStarRatingControl::setLit(int tag, bool lit) {
    if (auto s = starWithTag(tag)) s->setHighlighted(lit);
}

void DLStarRatingControl::setStar(plat::ImagePtr star, plat::ImagePtr highlightedStar) {
    for (std::uint32_t i = 0; i < numberOfStars_; ++i) setStar(star, highlightedStar, static_cast<int>(i));
}

void DLStarRatingControl::setStar(plat::ImagePtr star, plat::ImagePtr highlightedStar, int atIndex) {
    auto s = starWithTag(atIndex);
    if (!s) return;
    s->setStarImage(star ? star : star_, highlightedStar ? highlightedStar : highlightedStar_);
}

std::shared_ptr<DLStarView> DLStarRatingControl::starForPoint(plat::Point point) const {
    // A linear search over the views' frames in the control's coordinates, which is where the
    // touch location is taken.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(numberOfStars_); ++i) {
        auto s = starWithTag(static_cast<int>(i));
        if (s && s->frame().contains(point)) return s;
    }
    return nullptr;
}

void DLStarRatingControl::disableStarsDownToExclusive(int tag) {
    // The loop starts at numberOfStars_, a tag no view has, so that step changes nothing; it stops
    // above tag, which stays lit.
    for (std::int64_t i = numberOfStars_; i > tag; --i) setLit(static_cast<int>(i), false);
}

void DLStarRatingControl::disableStarsDownTo(int tag) {
    for (std::int64_t i = numberOfStars_; i >= tag; --i) setLit(static_cast<int>(i), false);
}

void DLStarRatingControl::enableStarsUpTo(int tag) {
    for (int i = 0; i <= tag; ++i) setLit(i, true);
}

bool DLStarRatingControl::beginTracking(const plat::Touch& touch, const plat::Event&) {
    if (auto s = starForPoint(touch.locationInView(this))) {
        int i = s->tag();
        playStar(i);
        // Touching a lit star keeps it and puts out every star above it; touching an unlit one
        // lights it and every star below. With 0 to 3 lit, a touch on 1 puts out 2 and 3, for a
        // rating of 2. A touch on no star changes nothing but still returns true, so tracking
        // starts.
        if (s->isHighlighted())
            disableStarsDownToExclusive(i);
        else
            enableStarsUpTo(i);
        currentIdx_ = i;
    }
    return true;
}

bool DLStarRatingControl::continueTracking(const plat::Touch& touch, const plat::Event&) {
    auto s = starForPoint(touch.locationInView(this));
    if (!s) return true;
    int i = s->tag();
    // Staying on the same view plays no sound again.
    if (i == currentIdx_) return true;
    playStar(i);
    if (i > currentIdx_) {
        setLit(currentIdx_, true);
        setLit(i, true);
        enableStarsUpTo(i);
    } else {
        // Moving down, say from 4 to 1, puts out 4 and every star above 1, leaving 0 and 1 lit.
        setLit(currentIdx_, false);
        disableStarsDownToExclusive(i);
    }
    currentIdx_ = i;
    return true;
}

void DLStarRatingControl::endTracking(const plat::Touch* touch, const plat::Event* event) {
    // A delegate that is already gone is skipped; the base class still ends tracking.
    if (auto d = delegate_.lock()) d->newRating(*this, rating());
    plat::Control::endTracking(touch, event);
}

float DLStarRatingControl::rating() const {
    float r = static_cast<float>(currentIdx_ + 1);
    // Index 46 in fractional mode gives 4.7.
    return fractional_ ? r / 10.0f : r;
}

void DLStarRatingControl::setRating(float rating) {
    disableStarsDownTo(0);
    // In float, as 4.7 tenths make 47 (in double the product falls just short).
    float units = fractional_ ? rating * 10.0f : rating;
    // Outside the row (or not a number) it lights nothing or every view, never past the row.
    if (!(units >= 0)) units = 0;
    units = std::min(units, static_cast<float>(numberOfStars_));
    // Fractional 4.7 gives 47 units and index 46, lighting views 0 to 46. A value of 7 on five
    // whole stars clamps to 5, index 4. A negative value gives index -1, which lights nothing.
    currentIdx_ = static_cast<std::int32_t>(std::trunc(units)) - 1;
    enableStarsUpTo(currentIdx_);
}
