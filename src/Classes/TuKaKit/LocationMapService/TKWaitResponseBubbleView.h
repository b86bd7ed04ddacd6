#pragma once
// "已推送" N "辆车  请等待" S "秒": while a real-time order waits for drivers' responses, how
// many taxis it reached and how many seconds are left. The count never goes down within one
// bubble, except back to 0.
#include <cstdint>
#include <memory>

#include "Classes/TuKaKit/LocationMapService/TKBubbleBaseView.h"

class TKWaitResponseBubbleView : public TKBubbleBaseView {
public:
    static std::shared_ptr<TKWaitResponseBubbleView> create(const plat::Rect& frame);
    TKWaitResponseBubbleView(Passkey key, const plat::Rect& frame) : TKBubbleBaseView(key, frame) {}
    const char* className() const override { return "TKWaitResponseBubbleView"; }

    // Below 0: nothing.
    void setTaxiCount(std::int32_t count);
    void setRemainsSeconds(std::int32_t seconds);

private:
    void buildLabels();
};
