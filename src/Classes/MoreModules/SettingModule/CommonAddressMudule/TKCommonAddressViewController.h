#pragma once
// The editor of the home and company addresses, shown modally in a navigation controller.
#include <memory>

#include "platform/ui/ViewController.h"

class TKCommonAddressViewController : public plat::ViewController {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit TKCommonAddressViewController(Passkey) {}
    static std::shared_ptr<TKCommonAddressViewController> create();
    const char* className() const override { return "TKCommonAddressViewController"; }
    void viewDidLoad() override;
};
