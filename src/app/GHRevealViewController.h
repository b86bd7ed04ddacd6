#pragma once
// The window's root: the side menu (sidebar) at the left and the content screen in front of
// it. Opening slides the content 273 pt to the right; drags forwarded by other screens move
// it, a tap on the open content closes it. Main thread only.
#include <functional>
#include <memory>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

class GHRevealViewController : public plat::ViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr float kSidebarWidth = 273.0f;
    static constexpr double kDefaultDuration = 0.25;
    static constexpr float kFlickVelocity = 1000.0f;
    static constexpr float kHalfWidth = kSidebarWidth / 2;  // 136.5
    static constexpr float kOffscreenX = 320.0f;
    // Posted when an open or close starts; object: the requested state.
    static constexpr const char* kShowChanged = "RevealViewControllerShowChanged";

    explicit GHRevealViewController(Passkey) {}
    static std::shared_ptr<GHRevealViewController> create();
    const char* className() const override { return "GHRevealViewController"; }

    void setSidebarViewController(const std::shared_ptr<plat::ViewController>& controller);
    void setContentViewController(const std::shared_ptr<plat::ViewController>& controller);

    void dragContentView(plat::GestureRecognizer& gesture);
    void toggleSidebar(bool show, double duration);
    void toggleSidebar(bool show, double duration, std::function<void(bool)> completion);
    void toggleSidebar320(bool show, double duration, std::function<void(bool)> completion);
    void hideSidebar();
    int preferredStatusBarStyle() const override { return 1; }

    bool isSidebarShowing() const { return sidebarShowing_; }
    void setSidebarShowing(bool v) { sidebarShowing_ = v; }
    std::shared_ptr<plat::ViewController> sidebarViewController() const { return sidebar_; }
    std::shared_ptr<plat::ViewController> contentViewController() const { return content_; }
    plat::ViewPtr contentView() const { return contentView_; }
    plat::ViewPtr sidebarView() const { return sidebarView_; }
    const std::shared_ptr<plat::TapGestureRecognizer>& tapRecognizer() const { return tapRecog_; }

    void loadView() override;

private:
    // What a holder shows, and whether a switch away from it is under way.
    struct Shown {
        std::shared_ptr<plat::ViewController> child;
        bool switching = false;
    };

    void install(bool isContent, const std::shared_ptr<plat::ViewController>& controller);
    void startSwitch(bool isContent);
    void setContentOffset(float d);

    plat::ViewPtr sidebarView_, contentView_;
    std::shared_ptr<plat::TapGestureRecognizer> tapRecog_;
    bool sidebarShowing_ = false;
    // The children last asked for (the accessors); what the holders show follows them.
    std::shared_ptr<plat::ViewController> sidebar_, content_;
    Shown sidebarShown_, contentShown_;
};
