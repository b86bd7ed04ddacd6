#pragma once
// The what's-new page: one full-screen picture and one button that closes it.
#include <memory>

#include "platform/ui/ViewController.h"

class TKUpdateViewController : public plat::ViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit TKUpdateViewController(Passkey) {}
    static std::shared_ptr<TKUpdateViewController> create();
    const char* className() const override { return "TKUpdateViewController"; }
    void viewDidLoad() override;
    void buttonClicked();
};
