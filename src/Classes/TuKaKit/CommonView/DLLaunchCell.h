#pragma once
// One row of the first-launch guide: its background picture and its sprites, which pop in one
// after another or play their frames when the guide starts the row's animation. A row's
// sprites are kept in DLAnimElemMgr, so a rebuilt cell shows them finished.
#include <memory>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/DLAnimContainerView.h"
#include "platform/ui/AnimationSequencer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

class DLLaunchCell : public plat::TableViewCell {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithStyle:reuseIdentifier:
    static std::shared_ptr<DLLaunchCell> create(plat::TableViewCellStyle style, const std::string& reuseIdentifier);
    DLLaunchCell(Passkey, plat::TableViewCellStyle style, const std::string& reuseIdentifier);
    const char* className() const override { return "DLLaunchCell"; }

    // The steps that bring the container's sprites in, one after another.
    std::vector<plat::AnimationStep> madeAnimationFortext(const std::shared_ptr<DLAnimContainerView>& container);
    std::vector<plat::AnimationStep> madeAnimationForImageSprite(const std::shared_ptr<DLAnimContainerView>& container);
    // The row's container of still sprites centred at the points (stored, or made and stored).
    std::shared_ptr<DLAnimContainerView> createAnimationTextSpriteElem(int row, const std::vector<std::string>& imageSprites,
                                                                       const std::vector<plat::Point>& imagePos);
    // The row's container of two frame sprites; repeat 0 plays the frames without end.
    std::shared_ptr<DLAnimContainerView> createAnimationFrameSpriteElem(
        int row, const std::string& imageSpriteFirst, const std::vector<std::string>& andImageFrame,
        plat::Point andFirsPostion, double firstDuration, const std::string& imageSpriteSecond,
        const std::vector<std::string>& andImageFrameSeciond, plat::Point andSecondPostion, double secondDuration,
        int repeat);

    void animationInSection_0();
    void animationInSection_1();
    void animationInSection_2();
    void animationInSection_3();
    void animationInSection_4();
    void animationInSection_5();
    void animationInSection_6();
    void animationInSection_7();
    void animationInSection_8();
    void animationInSection_9();
    void animationInSection_10();
    void animationInSection_11();
    void animationInSection_12() {}
    void animationInSection_13() {}
    void animationInSection_14() {}
    void animationInSection_15() {}
    void animationInSection_16() {}
    void animationInSection_17() {}

    void prepareForReuse() override {}
    // The container's flag; no container counts as not animated.
    bool isAnimated() const { return animContainerView_ && animContainerView_->animated(); }
    // Background picture "s_<row + 1>.png" at the row's height; the sprites' frame follows it.
    void loadCellDataAt(int row, float height);
    // Runs animationInSection_<row>.
    void startAnimation(int row);

    std::shared_ptr<plat::ImageView> backImageView() const { return backImageView_; }
    void setBackImageView(std::shared_ptr<plat::ImageView> v) { backImageView_ = std::move(v); }
    std::shared_ptr<DLAnimContainerView> animContainerView() const { return animContainerView_; }
    void setAnimContainerView(std::shared_ptr<DLAnimContainerView> v) { animContainerView_ = std::move(v); }
    plat::Rect containerFrame() const { return containerFrame_; }
    void setContainerFrame(plat::Rect r) { containerFrame_ = r; }

private:
    void popInRow(int row, const std::vector<std::string>& names, const std::vector<plat::Point>& points);
    void frameRow(int row, const std::string& first, const std::string& framePattern, int frames, plat::Point firstPos,
                  const std::string& second, plat::Point secondPos, int repeat);
    void adopt(const std::shared_ptr<DLAnimContainerView>& container);

    std::shared_ptr<plat::ImageView> backImageView_;
    std::shared_ptr<DLAnimContainerView> animContainerView_;
    plat::Rect containerFrame_;
};
