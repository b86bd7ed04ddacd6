#pragma once
// The countdown panel of a taken reservation while departure is more than an hour away:
// "距离出发还有" and the hours and minutes left in an orange box.
#include <memory>

#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKReservationWaitTaxiBottomView : public TKOrderBottomViewBase {
public:
    // initWithFrame:
    static std::shared_ptr<TKReservationWaitTaxiBottomView> create(const plat::Rect& frame);
    TKReservationWaitTaxiBottomView(Passkey key, const plat::Rect& frame) : TKOrderBottomViewBase(key, frame) {}
    const char* className() const override { return "TKReservationWaitTaxiBottomView"; }

    // "HH:mm" of the seconds left (whole hours, then the minutes of the hour).
    void setDifferenceSeconds(int seconds);
    const std::shared_ptr<plat::Label>& differenceTimeLabel() const { return differenceTimeLabel_; }

private:
    void initStyle();

    std::shared_ptr<plat::Label> differenceTimeLabel_;
};
