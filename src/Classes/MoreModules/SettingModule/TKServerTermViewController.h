#pragma once
// The terms of service: the bundle's "service_term.txt" in a text view that cannot be edited.
// A missing, unreadable or oversized file leaves the view empty.
#include <memory>

#include "Classes/MoreModules/TKPushedMoreBaseViewController.h"
#include "platform/ui/TextView.h"

class TKServerTermViewController : public TKPushedMoreBaseViewController {
public:
    static constexpr std::size_t kMaxTermsBytes = 512 * 1024;

    explicit TKServerTermViewController(Passkey p) : TKPushedMoreBaseViewController(p) {}
    static std::shared_ptr<TKServerTermViewController> create();
    const char* className() const override { return "TKServerTermViewController"; }

    void viewDidLoad() override;
    std::shared_ptr<plat::TextView> textView() const { return textView_; }

private:
    std::shared_ptr<plat::TextView> textView_;
};
