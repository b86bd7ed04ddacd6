#pragma once
// The first-launch guide: 13 picture rows on orange that the passenger scrolls through. Once
// the first drag has ended, a 0.1-s update starts the sprites of every row that lies wholly
// between one screen height above the screen and 90 % of its height; reaching the eleventh row
// scrolls the guide to its end, where the enter button fades in. The enter and the skip button
// post "tkmmvc"; the presenter dismisses the guide and empties its caches.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AnimationSequencer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewController.h"

inline constexpr const char* kTkmmvcNotification = "tkmmvc";

class DLLaunchViewController : public plat::TableViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // initWithStyle: (the presenters pass the plain style).
    static std::shared_ptr<DLLaunchViewController> create(plat::TableViewStyle style = plat::TableViewStyle::Plain);
    DLLaunchViewController(Passkey, plat::TableViewStyle style);
    ~DLLaunchViewController() override;
    const char* className() const override { return "DLLaunchViewController"; }

    void viewDidLoad() override;
    // The skip button comes to the front of the window, above the guide's own view.
    void viewDidAppear(bool animated) override;
    void skipGuide() { tapAction(); }
    // The bobbing scroll hint.
    void slideAnimate();
    // The 0.1-s update.
    void updateSprints();
    // Closes the guide: sound, timer off, skip button gone, "tkmmvc" posted.
    void tapAction();

    void scrollViewDidScroll(plat::ScrollView&) override;
    void scrollViewDidEndDragging(plat::ScrollView&, bool willDecelerate) override;
    int numberOfSectionsInTableView(plat::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(plat::TableView&, int) override { return static_cast<int>(arrs_.size()); }
    plat::TableViewCellPtr tableViewCellForRow(plat::TableView& table, const plat::IndexPath& indexPath) override;
    std::optional<float> tableViewHeightForRow(plat::TableView&, const plat::IndexPath& indexPath) override;
    void tableViewDidSelectRow(plat::TableView&, const plat::IndexPath&) override {}

    bool isActive() const { return isActive_; }
    const plat::TimerPtr& updateTimer() const { return updateTimer_; }
    // The rows' heights in pixels, as texts.
    const std::vector<std::string>& arrs() const { return arrs_; }
    std::shared_ptr<plat::ImageView> slideIcon() const { return slideIcon_; }
    std::shared_ptr<plat::Button> skipButton() const { return skipButton_; }
    // The strip of the guide's orange under the status bar, as high as the bar.
    std::shared_ptr<plat::View> topBand() const { return topBand_; }

    // Where the guide scrolls itself when the eleventh row comes into range.
    static float endOffset();

private:
    float rowHeight(int row) const;
    void addEnterButton(plat::TableViewCell& cell);

    bool isActive_ = false;
    plat::TimerPtr updateTimer_;
    std::vector<std::string> arrs_;
    std::shared_ptr<plat::ImageView> slideIcon_;
    std::shared_ptr<plat::Button> skipButton_;
    std::shared_ptr<plat::View> topBand_;
    plat::AnimationSequencerPtr slideSequence_;
};
