#pragma once
// Toasts: short self-dismissing messages in one box in the upper middle of the screen, queued
// (at most three, the one on screen included; more are dropped) and shown one after another
// for 1.5 s each. Types: 0 success (tick), 1 failure (exclamation mark and the "error" sound),
// 2 text only; 3 and 4 repeat the looks of 0 and 1.
//
// Threads: an add may come from any thread; one from another thread is handed whole (queue,
// overflow check, showing state) to the main thread, where everything else runs. An add on
// the main thread puts the box up before it returns.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CommonView/AlertView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

class PromptCenter : public std::enable_shared_from_this<PromptCenter> {
public:
    struct Entry {
        int type = 2;
        std::optional<std::string> message;
        std::shared_ptr<plat::View> hostView;  // the box is centred on it
    };
    static constexpr double kShowInterval = 1.5;
    static constexpr double kFadeTime = 0.5;
    static constexpr std::size_t kQueueLimit = 3;

    // Made on first use and never destroyed.
    static std::shared_ptr<PromptCenter> sharedInstance();

    void postWithType(int type, const std::optional<std::string>& message) { addType(type, message); }
    void addType(int type, const std::optional<std::string>& message) { addType(type, message, nullptr, true); }
    void addType(int type, const std::optional<std::string>& message, bool animate) {
        addType(type, message, nullptr, animate);
    }
    void addType(int type, const std::optional<std::string>& message, std::shared_ptr<plat::View> inView,
                 bool animate);
    void addDebugType(int /*type*/, const std::optional<std::string>& /*message*/) {}
    // The box goes at once and the queue is forgotten.
    void removeAllPrompt();

    // Main thread only.
    void startTimer();
    void stopTimer();
    void timerShowInterval();
    void removeAlert();
    void showNext();
    void show();
    void keyboardWillAppear(const plat::Notification& notification);
    void keyboardWillDisappear(const plat::Notification& notification);

    plat::Rect lastKeyBoardFrame() const { return lastKeyBoardFrame_; }
    float animateTime() const { return animateTime_; }
    bool isShow() const { return isShow_; }
    const std::vector<Entry>& mutableArrayData() const { return mutableArrayData_; }
    std::shared_ptr<::AlertView> alertView() const { return alertView_; }
    const plat::TimerPtr& timer() const { return timerShowInterval_; }

private:
    PromptCenter() = default;
    void init();
    // The window the box goes into: the application's window, or the second one while an
    // alert box (a window of its own) is up, so that the toast shows above it.
    static std::shared_ptr<plat::Window> hostWindow();

    plat::Rect lastKeyBoardFrame_;
    float animateTime_ = 0;
    bool isShow_ = false;
    std::vector<Entry> mutableArrayData_;
    std::shared_ptr<::AlertView> alertView_;
    plat::TimerPtr timerShowInterval_;
    // Tells a fade-out's end from a later one, so that a fade cut short by removeAllPrompt
    // does not take down a box shown after it.
    unsigned fadeGeneration_ = 0;
    plat::ObserverToken keyboardShow_, keyboardHide_;
};
