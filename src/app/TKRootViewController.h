#pragma once
// The home container: the first content screen of the side menu. Here only what the side
// menu relies on: its delegate, the screenshot slide back from a side-menu screen, and the
// login screen presented over home.
#include <functional>
#include <memory>
#include <string>

#include "app/TKRootViewControllerDelegate.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class GHRevealViewController;

class TKRootViewController : public plat::ViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using RevealBlock = std::function<void()>;

    TKRootViewController(Passkey, RevealBlock revealBlock, std::weak_ptr<GHRevealViewController> reveal)
        : revealBlock_(std::move(revealBlock)), revealViewController_(std::move(reveal)) {}
    static std::shared_ptr<TKRootViewController> create(std::string title, RevealBlock revealBlock,
                                                        std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKRootViewController"; }
    void viewDidLoad() override;

    // Slides the screenshot a side-menu screen left in the shared state away to the right.
    void popCurrentScreen();
    // Presents the login screen (enter type 2) in its own navigation controller.
    void presentLoginViewController();
    void orderViewControllerSwitchToMyOrder();

    bool shouldProcessOffline() const { return shouldProcessOffline_; }
    void setShouldProcessOffline(bool v) { shouldProcessOffline_ = v; }
    std::weak_ptr<TKRootViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKRootViewControllerDelegate> d) { delegate_ = std::move(d); }
    const RevealBlock& revealBlock() const { return revealBlock_; }

private:
    void removeMaskImageView();

    RevealBlock revealBlock_;
    std::weak_ptr<GHRevealViewController> revealViewController_;
    std::weak_ptr<TKRootViewControllerDelegate> delegate_;
    bool shouldProcessOffline_ = false;
    std::shared_ptr<plat::ImageView> maskImageView_;
};
