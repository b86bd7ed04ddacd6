#pragma once
// Told when the compose screen's post went out: the platform 11 (Sina Weibo), 12 (Tencent
// Weibo) or -1 (another).
class TKSendWbViewController;

class TKSendWbViewControllerDelegate {
public:
    virtual ~TKSendWbViewControllerDelegate() = default;
    virtual void sendWbViewControllerSendWbSuccess(TKSendWbViewController&, int /*type*/) {}
};
