#pragma once
// The login screen: the passenger proves a mobile number with the code the server sends by SMS,
// or, when no code comes, sends the server's text by SMS from the phone and the screen polls the
// login until the server has seen it. Shown modally in a TKNavViewController (enter type 1:
// pushed); the enter type comes back unchanged to the delegate. The shared state's
// showLogining is on from the view's loading until the screen is destroyed.
#include <memory>
#include <optional>
#include <string>

#include "Classes/MoreModules/LoginModule/TKLoginViewControllerDelegate.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "platform/device/MessageComposer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class TKGetNewCodeModel;

class TKLoginViewController : public plat::ViewController,
                              public TKApiAccessDelegate,
                              public plat::TextFieldDelegate,
                              public plat::MessageComposerDelegate {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Why the screen was opened.
    static constexpr int kEnterPushed = 1;
    static constexpr int kEnterInvalidToken = 2;
    static constexpr int kEnterHomePage = 3;
    static constexpr int kEnterRealTimeConfirm = 4;
    static constexpr int kEnterReservation = 5;
    static constexpr int kEnterActivity = 6;
    // Views looked up by tag.
    static constexpr int kPhoneFieldTag = 10;
    static constexpr int kCodeFieldTag = 11;
    static constexpr int kStartButtonTag = 22;

    explicit TKLoginViewController(Passkey) {}
    ~TKLoginViewController() override;
    static std::shared_ptr<TKLoginViewController> create();
    const char* className() const override { return "TKLoginViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::weak_ptr<TKLoginViewControllerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKLoginViewControllerDelegate> d) { delegate_ = std::move(d); }
    int loginEnterType() const { return loginEnterType_; }
    void setLoginEnterType(int v) { loginEnterType_ = v; }

    // Button actions.
    void sendVerifyCode(plat::Control& sender);
    void startButtonClicked(plat::Control& sender);
    void rightButtonClicked(plat::Control& sender);
    void backButtonClicked(plat::Control& sender);

    // State the screen shows or runs.
    int timeCount() const { return timeCount_; }
    int loginTimes() const { return loginTimes_; }
    std::shared_ptr<plat::Button> getNewCodeButton() const { return getNewCodeButton_; }
    std::shared_ptr<TKGetNewCodeModel> newCodeModel() const { return newCodeModel_; }

    // TKApiAccessDelegate.
    void tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel> model) override;
    void tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel> model) override;
    void tkApiAccessNewCodeModel(TKApiAccess&, Ptr<TKGetNewCodeModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error,
                                          int type) override;
    // Text fields.
    bool textFieldShouldChangeCharacters(plat::TextField& field, plat::Range range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(plat::TextField& field) override;
    void textFieldDidBeginEditing(plat::TextField& field) override;
    // The message composer.
    void messageComposeViewController(plat::MessageComposer& composer, plat::MessageComposeResult result) override;

private:
    std::shared_ptr<TKLoginViewController> self();
    std::string phoneText() const;
    void buildViews();
    void prefill();
    void close();
    void showAlert(const std::string& message);
    void createProgressHUD(const std::string& label);
    void hideProgressHUDs();
    void startCountdown();
    void countdownTick();
    void stopCountdown();
    void scheduleNewCodeButton();
    void createNewCodeButton();
    void openComposer();
    void loginTimerTick();
    void removeLoginTimer();
    void cutCode();
    void saveLog(const std::string& text);

    std::weak_ptr<TKLoginViewControllerDelegate> delegate_;
    int loginEnterType_ = 0;

    std::shared_ptr<plat::TextField> phoneField_, codeField_;
    std::shared_ptr<plat::Button> verifyButton_, startButton_, getNewCodeButton_, backButton_;
    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<TKGetNewCodeModel> newCodeModel_;
    std::shared_ptr<plat::MessageComposer> composer_;
    std::shared_ptr<plat::ProgressHUD> progressHUD_;
    plat::TimerPtr countdownTimer_, loginTimer_;
    int timeCount_ = 0;
    int loginTimes_ = 0;
    // One login request at a time: a code works once, so a second one under way fails.
    bool loginUnderWay_ = false;
    bool loggedIn_ = false;  // later login replies have nothing to say
    bool newCodeButtonScheduled_ = false;
    plat::ObserverToken textObserver_;
    bool loaded_ = false;
};
