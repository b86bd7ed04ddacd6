/*
 * Queues toast entries and shows them one at a time in a single reused AlertView box. addType
 * appends on the main thread, and show fades the box in and starts a one-shot 1.5 s timer. When
 * the timer fires, timerShowInterval drops the front entry and either puts the next entry into the
 * same box or fades the box out, after which removeAlert takes it down and restarts show if
 * entries arrived meanwhile. fadeGeneration_ is bumped by every show and removeAlert so that a
 * stale fade completion does nothing. Keyboard notifications keep lastKeyBoardFrame_ current so
 * the box is placed clear of the keyboard.
 */
#include "Classes/TuKaKit/CommonView/PromptCenter.h"

#include "Classes/TuKaKit/CommonView/TKSoundHook.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimation.h"

std::shared_ptr<PromptCenter> PromptCenter::sharedInstance() {
    // init runs in the after-make step rather than the constructor because weak_from_this is empty
    // until a shared_ptr owns the object.
    return plat::Singleton<PromptCenter>::instance([] { return std::shared_ptr<PromptCenter>(new PromptCenter()); },
                                                   [](const std::shared_ptr<PromptCenter>& made) { made->init(); });
}

void PromptCenter::init() {
    // The queue never holds more than kQueueLimit (3) entries, so it never reallocates.
    mutableArrayData_.reserve(kQueueLimit);
    // The observers capture only a weak reference, so the notification center does not keep the
    // center alive through them.
    std::weak_ptr<PromptCenter> weak = weak_from_this();
    // Keyboard notifications are posted on the main thread.
    keyboardShow_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::KeyboardWillShowNotification,
        plat::weakCall(weak, [](auto& self, const plat::Notification& n) { self.keyboardWillAppear(n); }));
    keyboardHide_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::KeyboardDidHideNotification,
        plat::weakCall(weak, [](auto& self, const plat::Notification& n) { self.keyboardWillDisappear(n); }));
}

void PromptCenter::addType(int type, const std::optional<std::string>& message, std::shared_ptr<plat::View> inView,
                           bool animate) {
    if (!plat::RunLoop::main().isMainThread()) {
        // The whole call is reposted, with self keeping the object alive, so the limit check and
        // the push both happen on the main thread.
        plat::RunLoop::main().post([self = shared_from_this(), type, message, inView = std::move(inView), animate] {
            self->addType(type, message, inView, animate);
        });
        return;
    }
    // This is set before the limit check, so even an add that is dropped changes the fade-in time
    // of the next show.
    animateTime_ = animate ? 0.5f : 0.0f;
    // The entry on screen stays at the front until its timer fires, so it counts: with one showing
    // and two waiting, a fourth add is dropped.
    if (mutableArrayData_.size() >= kQueueLimit) return;
    Entry entry{type, message, nullptr};
    // An entry without a message carries its type alone.
    if (message) entry.hostView = std::move(inView);
    mutableArrayData_.push_back(std::move(entry));
    // While the box is up, the new entry waits for the timer to reach it.
    if (!isShow_) show();
}

void PromptCenter::startTimer() {
    // Cancels any pending timer so that only one is ever scheduled.
    stopTimer();
    std::weak_ptr<PromptCenter> weak = weak_from_this();
    // The false makes it fire once; a new timer is scheduled for each entry shown.
    timerShowInterval_ = plat::RunLoop::main().schedule(
        kShowInterval, false, plat::weakCall(weak, [](auto& self) { self.timerShowInterval(); }),
        plat::RunLoopMode::Default);
}

void PromptCenter::stopTimer() {
    if (timerShowInterval_) timerShowInterval_->invalidate();
    timerShowInterval_.reset();
}

void PromptCenter::timerShowInterval() {
    // The timer has fired, so its handle is dropped without invalidating it.
    timerShowInterval_.reset();
    // The front entry is the one that was on screen.
    if (!mutableArrayData_.empty()) mutableArrayData_.erase(mutableArrayData_.begin());
    if (!mutableArrayData_.empty()) {
        // Queued entries follow each other in the same box with no fade in between.
        showNext();
        return;
    }
    if (!alertView_) return;
    // Any show or removeAlert during the 0.5 s fade bumps the generation. For example, a fade
    // starts at 4, removeAllPrompt makes it 5 and a new add shows at 6; the completion sees 4 ≠ 6
    // and leaves the new box alone.
    const unsigned generation = ++fadeGeneration_;
    std::weak_ptr<PromptCenter> weak = weak_from_this();
    auto box = alertView_;
    plat::ViewAnimation::animate(
        kFadeTime, 0, plat::animation::CurveLinear, [box] { box->setAlpha(0); },
        [weak, generation](bool) {
            auto self = weak.lock();
            if (self && generation == self->fadeGeneration_) self->removeAlert();
        });
}

void PromptCenter::removeAlert() {
    // Makes any fade still running a no-op when it completes.
    ++fadeGeneration_;
    if (alertView_) alertView_->removeFromSuperview();
    isShow_ = false;
    if (!mutableArrayData_.empty()) {
        // This handles an add that arrived during the fade-out: it fades in over 0.5 s whatever
        // animate flag it was added with.
        animateTime_ = 0.5f;
        show();
    }
}

void PromptCenter::showNext() {
    if (mutableArrayData_.empty() || !alertView_) return;
    const Entry& e = mutableArrayData_.front();
    alertView_->setType(e.type, e.message, e.hostView, lastKeyBoardFrame_);
    startTimer();
}

void PromptCenter::show() {
    // The box is made once and then reused for every later toast.
    if (!alertView_) alertView_ = AlertView::create();
    if (mutableArrayData_.empty()) return;
    // Invalidates the completion of a fade-out that may still be running.
    ++fadeGeneration_;
    const Entry& e = mutableArrayData_.front();
    alertView_->setType(e.type, e.message, e.hostView, lastKeyBoardFrame_);
    // The box starts transparent and animates to opaque over animateTime_; at 0 it appears at
    // once.
    alertView_->setAlpha(0);
    // Types 1 and 4 are the failure looks.
    if (e.type == 1 || e.type == 4) TKSoundHook::play("error");
    // Without any window the box has nowhere to go; the queue still runs its course.
    if (auto window = hostWindow()) window->addSubview(alertView_);
    auto box = alertView_;
    plat::ViewAnimation::animate(animateTime_, [box] { box->setAlpha(1); });
    startTimer();
    // isShow_ is set even without a window, so later adds still queue and the timer still
    // advances.
    isShow_ = true;
}

void PromptCenter::removeAllPrompt() {
    // The timer is stopped first so it cannot fire on the emptied queue; removeAlert then finds
    // the queue empty and does not show again.
    stopTimer();
    mutableArrayData_.clear();
    removeAlert();
}

void PromptCenter::keyboardWillAppear(const plat::Notification& notification) {
    lastKeyBoardFrame_ = plat::Application::keyboardFrameEnd(notification);
    // Only a box on screen is moved; otherwise the next setType picks up the stored frame.
    if (alertView_ && alertView_->window()) alertView_->setFrame(AlertView::alertViewFrame(lastKeyBoardFrame_));
}

void PromptCenter::keyboardWillDisappear(const plat::Notification&) {
    // An empty rect stands for no keyboard.
    lastKeyBoardFrame_ = plat::Rect{};
    if (alertView_ && alertView_->window()) alertView_->setFrame(AlertView::alertViewFrame(lastKeyBoardFrame_));
}

std::shared_ptr<plat::Window> PromptCenter::hostWindow() {
    const auto windows = plat::Application::shared().windows();
    if (windows.empty()) return nullptr;
    // With two or more windows, index 1 is used; otherwise index 0.
    return windows.size() >= 2 ? windows[1] : windows[0];
}
