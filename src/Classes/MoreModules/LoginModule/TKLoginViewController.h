#pragma once
// The login screen (phone number and SMS code), shown modally. While it shows, the shared
// state's showLogining is on.
#include <memory>

#include "Classes/MoreModules/LoginModule/TKLoginViewControllerDelegate.h"
#include "platform/ui/ViewController.h"

class TKLoginViewController : public plat::ViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Entry reasons the shell uses: after an invalid token, and an activity link while logged out.
    static constexpr int kEnterInvalidToken = 2;
    static constexpr int kEnterActivity = 6;

    explicit TKLoginViewController(Passkey) {}
    ~TKLoginViewController() override;
    static std::shared_ptr<TKLoginViewController> create();
    const char* className() const override { return "TKLoginViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    std::weak_ptr<TKLoginViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKLoginViewControllerDelegate> d) { delegate_ = std::move(d); }
    int loginEnterType() const { return loginEnterType_; }
    void setLoginEnterType(int v) { loginEnterType_ = v; }

private:
    std::weak_ptr<TKLoginViewControllerDelegate> delegate_;
    int loginEnterType_ = 0;
};
