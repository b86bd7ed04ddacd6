#pragma once
// A row of stars lit by touching or dragging; each change of the lit star plays "sfx_star_<n>"
// and lifting the finger tells the delegate the rating. In fractional mode every star is ten
// views of a tenth each and the rating moves in tenths.
#include <cstdint>
#include <memory>
#include <vector>

#include "Classes/TuKaKit/CommonView/DLStarView.h"
#include "platform/ui/Control.h"

class DLStarRatingControl;

class DLStarRatingDelegate {
public:
    virtual ~DLStarRatingDelegate() = default;
    virtual void newRating(DLStarRatingControl& control, float rating) = 0;
};

class DLStarRatingControl : public plat::Control {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Five whole stars (initWithFrame:).
    static std::shared_ptr<DLStarRatingControl> create(const plat::Rect& frame);
    // initWithFrame:andStars:isFractional:
    static std::shared_ptr<DLStarRatingControl> create(const plat::Rect& frame, std::uint32_t stars, bool isFractional);
    DLStarRatingControl(Passkey, const plat::Rect& frame, std::uint32_t numberOfStars, bool fractional);
    const char* className() const override { return "DLStarRatingControl"; }

    void layoutSubviews() override;
    void setStar(plat::ImagePtr star, plat::ImagePtr highlightedStar);
    // A null image stands for the control's own.
    void setStar(plat::ImagePtr star, plat::ImagePtr highlightedStar, int atIndex);
    std::shared_ptr<DLStarView> starForPoint(plat::Point point) const;
    void disableStarsDownToExclusive(int tag);
    void disableStarsDownTo(int tag);
    void enableStarsUpTo(int tag);

    bool beginTracking(const plat::Touch& touch, const plat::Event& event) override;
    bool continueTracking(const plat::Touch& touch, const plat::Event& event) override;
    void endTracking(const plat::Touch* touch, const plat::Event* event) override;

    // currentIdx + 1, in tenths in fractional mode; 0 when nothing is lit. Setting it plays no
    // sound and tells nobody.
    float rating() const;
    void setRating(float rating);

    std::uint32_t numberOfStars() const { return numberOfStars_; }
    std::int32_t currentIdx() const { return currentIdx_; }
    plat::ImagePtr star() const { return star_; }
    void setStar(plat::ImagePtr v) { star_ = std::move(v); }
    plat::ImagePtr highlightedStar() const { return highlightedStar_; }
    void setHighlightedStar(plat::ImagePtr v) { highlightedStar_ = std::move(v); }
    std::weak_ptr<DLStarRatingDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<DLStarRatingDelegate> d) { delegate_ = std::move(d); }
    bool isFractionalRatingEnabled() const { return fractional_; }
    void setIsFractionalRatingEnabled(bool v) { fractional_ = v; }

private:
    void setupView();
    std::shared_ptr<DLStarView> starWithTag(int tag) const;
    void setLit(int tag, bool lit);

    std::uint32_t numberOfStars_;
    std::int32_t currentIdx_ = -1;
    plat::ImagePtr star_, highlightedStar_;
    std::weak_ptr<DLStarRatingDelegate> delegate_;
    bool fractional_;
};
