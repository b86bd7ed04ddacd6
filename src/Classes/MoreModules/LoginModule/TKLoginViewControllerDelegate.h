#pragma once
// What the login screen tells whoever presented it.
class TKLoginViewController;

class TKLoginViewControllerDelegate {
public:
    virtual ~TKLoginViewControllerDelegate() = default;
    virtual void loginViewControllerSuccessed(TKLoginViewController&, int loginEnterType) = 0;
    // Once the screen has been dismissed, after a login or when the passenger went back.
    virtual void loginViewControllerDismiss() {}
};
