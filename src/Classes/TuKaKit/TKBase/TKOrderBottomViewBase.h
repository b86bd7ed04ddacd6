#pragma once
// Base of the order-flow bottom panels: the panel background, and factories of the panels'
// grey titles and orange rolling numbers (counts of taxis, seconds, minutes). The page stack
// places a panel at the bottom of its super view when shown and just below it when hidden.
#include <memory>
#include <optional>
#include <string>

#include "Classes/TuKaKit/CommonView/ZCWScrollNumView.h"
#include "Classes/TuKaKit/TKBase/TKViewBase.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class TKOrderBottomViewBase : public TKViewBase {
public:
    static std::shared_ptr<TKOrderBottomViewBase> create(const plat::Rect& frame = {});
    TKOrderBottomViewBase(Passkey key, const plat::Rect& frame);
    const char* className() const override { return "TKOrderBottomViewBase"; }

    // Clears the background picture; its image view stays.
    void removeBackgroundImage();
    // Neither factory adds what it makes to the panel.
    static std::shared_ptr<plat::Label> createBottomMiddleGrayTitle(const std::optional<std::string>& text,
                                                                    const plat::Rect& frame);
    // The text is not shown: the view shows numbers only.
    static std::shared_ptr<ZCWScrollNumView> createBottomOringeTitle(const std::optional<std::string>& text,
                                                                     const plat::Rect& frame, int numberSize,
                                                                     float splitSpaceWidth);
    // Adds a 1-point vertical divider of that height at the point.
    void addVerticalDevideLine(plat::Point origin, float height);

    std::shared_ptr<plat::ImageView> bottomTabBgImageView() const { return bottomTabBgImageView_; }
    void setBottomTabBgImageView(std::shared_ptr<plat::ImageView> v) { bottomTabBgImageView_ = std::move(v); }

protected:
    // Adds the background; a subclass's create calls it once the panel is owned.
    void addBottomTabBackground();

private:
    std::shared_ptr<plat::ImageView> bottomTabBgImageView_;
};
