#pragma once
// The address bubble over the passenger: "我在" place "附近" and the detailed address below it,
// or a spinner with "位置获取中" while no address has arrived. It sizes itself to its texts.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKUserBubbleView : public plat::Button {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr float kMaxPlaceWidth = 200, kMaxDetailWidth = 280;

    static std::shared_ptr<TKUserBubbleView> create();
    explicit TKUserBubbleView(Passkey);
    const char* className() const override { return "TKUserBubbleView"; }

    void setLoading(bool loading);
    // Neither text known: the loading state, 130 x 50. Otherwise 62 high with a detail, 50 without.
    void loadUIWithLocation(const std::optional<std::string>& location, const std::optional<std::string>& detail);

    const std::shared_ptr<plat::Label>& meLabel() const { return meLabel_; }
    const std::shared_ptr<plat::Label>& locationLabel() const { return locationLabel_; }
    const std::shared_ptr<plat::Label>& nearbyLabel() const { return nearbyLabel_; }
    const std::shared_ptr<plat::Label>& detailLabel() const { return detailLabel_; }
    const std::shared_ptr<plat::ImageView>& arrowImageView() const { return arrowImageView_; }
    const std::shared_ptr<plat::ImageView>& leftBg() const { return leftBg_; }
    const std::shared_ptr<plat::ImageView>& rightBg() const { return rightBg_; }
    const std::shared_ptr<plat::ActivityIndicator>& loadingActivity() const { return loadingActivity_; }
    const std::shared_ptr<plat::Label>& loadingLabel() const { return loadingLabel_; }

private:
    void build();
    void setSizeAndHalves(float width, float height, const char* left, const char* right);

    std::shared_ptr<plat::Label> meLabel_, locationLabel_, nearbyLabel_, detailLabel_;
    std::shared_ptr<plat::ImageView> arrowImageView_, leftBg_, rightBg_;
    std::shared_ptr<plat::ActivityIndicator> loadingActivity_;
    std::shared_ptr<plat::Label> loadingLabel_;
};
