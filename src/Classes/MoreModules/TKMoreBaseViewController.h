#pragma once
// Base of the side menu's content screens (my orders, tell friends, settings, the activity
// page). Its menu button goes back one screen, or to home through the delegate; on an invalid
// token the current one (shouldProcessOffline) returns home and asks for the login there.
#include <functional>
#include <memory>
#include <string>

#include "Classes/MoreModules/TKMoreBaseViewControllerDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class GHRevealViewController;

class TKMoreBaseViewController : public plat::ViewController {
protected:
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using RevealBlock = std::function<void()>;
    static constexpr const char* kInvalidTokenNotification = "InvalidTokenNotification";

    TKMoreBaseViewController(Passkey, std::string title, RevealBlock revealBlock,
                             std::weak_ptr<GHRevealViewController> revealViewController);
    static std::shared_ptr<TKMoreBaseViewController> create(std::string title, RevealBlock revealBlock,
                                                            std::weak_ptr<GHRevealViewController> revealViewController);
    const char* className() const override { return "TKMoreBaseViewController"; }

    void viewDidLoad() override;
    // The menu button.
    void revealSidebar();

    bool shouldProcessOffline() const { return shouldProcessOffline_; }
    void setShouldProcessOffline(bool v) { shouldProcessOffline_ = v; }
    std::weak_ptr<TKMoreBaseViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKMoreBaseViewControllerDelegate> d) { delegate_ = std::move(d); }
    const RevealBlock& revealBlock() const { return revealBlock_; }
    std::shared_ptr<GHRevealViewController> revealViewController() const { return reveal_.lock(); }

protected:
    // Finishes set-up after make_shared: observers.
    static void setUp(const std::shared_ptr<TKMoreBaseViewController>& c);
    // The title the bar shows when the screen was made with an empty one.
    virtual std::string defaultTitle() const { return {}; }
    void invalidToken();

private:
    RevealBlock revealBlock_;
    std::weak_ptr<GHRevealViewController> reveal_;
    bool shouldProcessOffline_ = false;
    std::weak_ptr<TKMoreBaseViewControllerDelegate> delegate_;
    plat::ObserverToken invalidTokenObserver_;
};
