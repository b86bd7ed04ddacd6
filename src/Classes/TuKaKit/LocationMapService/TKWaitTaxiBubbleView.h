#pragma once
// The taxi's distance in kilometres and the estimated minutes ("公里  ", "分钟") while the
// passenger waits for it, or a spinner with "距离获取中" while neither is known. Each value
// handed in is written to the saved log.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/LocationMapService/TKBubbleBaseView.h"
#include "platform/ui/ActivityIndicator.h"

class TKWaitTaxiBubbleView : public TKBubbleBaseView {
public:
    static std::shared_ptr<TKWaitTaxiBubbleView> create(const plat::Rect& frame);
    TKWaitTaxiBubbleView(Passkey key, const plat::Rect& frame) : TKBubbleBaseView(key, frame) {}
    const char* className() const override { return "TKWaitTaxiBubbleView"; }

    void setDistance(const std::optional<std::string>& distance);
    void setEstimatedMinite(const std::optional<std::string>& minutes);
    // Neither value has been handed in.
    bool shouldShowLoading() const { return !innerDistance_ && !innerEstimate_; }
    void showLoading(bool loading);

    // 0 below 10 km, 1 from 10 to below 99, 2 above 99; exactly 99 is 3.
    static std::int32_t getDistanceViewTypeByDistance(float distance);
    static std::string getTextForDistance(const std::optional<std::string>& distance);

    const std::shared_ptr<plat::ActivityIndicator>& activityViewDistance() const { return activityViewDistance_; }
    const std::shared_ptr<plat::Label>& loadingLabel() const { return loadingLabel_; }
    const std::optional<std::string>& innerDistance() const { return innerDistance_; }
    const std::optional<std::string>& innerEstimate() const { return innerEstimate_; }

private:
    void buildViews();

    std::shared_ptr<plat::ActivityIndicator> activityViewDistance_;
    std::shared_ptr<plat::Label> loadingLabel_;
    std::optional<std::string> innerDistance_, innerEstimate_;
};
