#pragma once
// What the login screen tells whoever opened it.
class TKLoginViewController;

class TKLoginViewControllerDelegate {
public:
    virtual ~TKLoginViewControllerDelegate() = default;
    // A login succeeded (the token is stored); the enter type the screen was opened with.
    virtual void loginViewControllerSuccessed(TKLoginViewController&, int loginEnterType) = 0;
    // The modal screen has been dismissed (not sent for enter type 1, which pops).
    virtual void loginViewControllerDismiss() {}
};
