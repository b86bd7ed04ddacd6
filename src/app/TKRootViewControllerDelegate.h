#pragma once
// What the home container asks of the side menu.
class TKRootViewController;

class TKRootViewControllerDelegate {
public:
    virtual ~TKRootViewControllerDelegate() = default;
    virtual void rootViewControllerSwitchMyOrder(TKRootViewController&) {}
};
