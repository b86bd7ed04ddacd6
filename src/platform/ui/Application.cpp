/*
 * Implements the shared application: each life-cycle step checks the current state, calls the
 * delegate, then posts the matching notification. Local notifications are read lazily from a JSON
 * store in the sandbox by loadScheduled; every change to scheduled_ is followed by saveScheduled,
 * and each scheduled entry gets one main-run-loop timer grouped under kLocalOwner and keyed by its
 * pointer as text. The background-task expiry timer is grouped under kTaskOwner, so foregrounding
 * and reset cancel it as a group. Windows report visibility here, and the key window is picked
 * from the visible ones; reset() puts every field back to its initial value.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Device.h"
#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WriteFailures.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace plat {
namespace {

// Each tag is the address of its own constant, so the two are distinct pointers; they serve only
// to group run-loop performs for cancelAll and cancelPerform.
const void* const kLocalOwner = reinterpret_cast<const void*>(&kLocalOwner);
const void* const kTaskOwner = reinterpret_cast<const void*>(&kTaskOwner);

std::string storePath() { return file::join(Sandbox::root(), "Library/Platform/local-notifications.json"); }

// fireDate is written only when set, and fromValue reads a missing key back as none; the keys must
// stay in step with fromValue.
Value toValue(const LocalNotification& n) {
    Value v = Value::object();
    if (n.fireDate) v["fireDate"] = n.fireDate->seconds;
    v["alertBody"] = n.alertBody;
    v["alertAction"] = n.alertAction;
    v["hasAction"] = n.hasAction;
    v["soundName"] = n.soundName;
    v["userInfo"] = n.userInfo;
    v["badge"] = n.applicationIconBadgeNumber;
    return v;
}

// Measures the compact dump with invalid UTF-8 replaced, the same form saveScheduled writes, so
// the kMaxPayloadBytes check matches what lands on disk.
std::size_t payloadBytes(const LocalNotification& n) {
    return toValue(n).dump(-1, ' ', false, Value::error_handler_t::replace).size();
}

// A stored entry read back; null for anything this application did not write.
LocalNotificationPtr fromValue(const Value& v) {
    if (!v.is_object()) return nullptr;
    auto n = std::make_shared<LocalNotification>();
    // A missing key keeps the field's default and passes; a key that is present but not a string
    // fails, and then the whole entry is rejected.
    auto text = [&v](const char* key, std::string& into) {
        const auto it = v.find(key);
        if (it == v.end()) return true;
        if (!it->is_string()) return false;
        into = it->get<std::string>();
        return true;
    };
    if (!text("alertBody", n->alertBody) || !text("alertAction", n->alertAction) || !text("soundName", n->soundName))
        return nullptr;
    if (const auto it = v.find("fireDate"); it != v.end()) {
        // NaN or infinite dates are rejected, since they would break the comparison with now in
        // loadScheduled and the delay in armLocal.
        if (!it->is_number() || !std::isfinite(it->get<double>())) return nullptr;
        n->fireDate = Date{it->get<double>()};
    }
    if (const auto it = v.find("hasAction"); it != v.end()) {
        if (!it->is_boolean()) return nullptr;
        n->hasAction = it->get<bool>();
    }
    if (const auto it = v.find("badge"); it != v.end()) {
        // Only integers pass: a badge stored as 2.5 rejects the entry.
        if (!it->is_number_integer()) return nullptr;
        n->applicationIconBadgeNumber = it->get<int>();
    }
    if (const auto it = v.find("userInfo"); it != v.end()) {
        // The same rule scheduleLocalNotification enforces: null or a dictionary.
        if (!it->is_null() && !it->is_object()) return nullptr;
        n->userInfo = *it;
    }
    return n;
}

// Order [x, y, width, height], the order keyboardFrameEnd reads back.
Value rectValue(const Rect& r) { return Value::array({r.x(), r.y(), r.width(), r.height()}); }

}  // namespace

Application& Application::shared() {
    // Never dropped: windows and controllers made by the system's code hold on to it; a reset
    // of the services puts it back as it was made.
    static Application* app = [] {
        auto* made = new Application();
        // Registered once, on the first call, so every later reset of the services resets this one
        // instance.
        Services::onReset([made] { made->reset(); });
        return made;
    }();
    return *app;
}

void Application::post(const char* name, const Value& userInfo) {
    NotificationCenter::defaultCenter().post(name, nullptr, userInfo);
}

// ---- life cycle ----

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options) {
    delegate_ = std::move(delegate);
    state_ = ApplicationState::Inactive;
    Sandbox::removeStaleTemporaries();
    // Notifications kept from the last run: the future ones are armed again; of those that
    // fired meanwhile, each was shown and the last one opens the application.
    loadScheduled();
    // Works on a copy so a missed notification can be filled in without touching the caller's
    // options.
    LaunchOptions launchOptions = options;
    auto missed = std::exchange(missed_, {});
    // Oldest first, with no date counting as 0, so dateless ones sort to the front; the stable
    // sort keeps store order on ties. Example: missed at 100 and 50 sort to [50, 100]; 100 becomes
    // the launch notification and 50 goes to delivered_.
    std::stable_sort(missed.begin(), missed.end(), [](const auto& a, const auto& b) {
        return a->fireDate.value_or(Date{0}).seconds < b->fireDate.value_or(Date{0}).seconds;
    });
    // Only when the caller gave none; otherwise every missed notification counts as shown and goes
    // to delivered_.
    if (!launchOptions.localNotification && !missed.empty()) {
        launchOptions.localNotification = missed.back();
        missed.pop_back();
    }
    for (auto& n : missed) delivered_.push_back(n);
    bool ok = true;
    // The delegate's answer is what launch returns, but the notification, the URL and activation
    // happen regardless.
    if (delegate_) ok = delegate_->didFinishLaunching(*this, launchOptions);
    post(ApplicationDidFinishLaunchingNotification);
    if (launchOptions.url && delegate_) delegate_->openURL(*this, *launchOptions.url, {}, nullptr);
    // state_ was set to Inactive above, so becomeActive always goes through here.
    becomeActive();
    return ok;
}

int Application::main(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& options) {
    // Done before launch, which already queues timers on the main run loop.
    RunLoop::main().adoptCurrentThread();
    launch(std::move(delegate), options);
    RunLoop::main().run();
    return 0;
}

void Application::resignActive() {
    // Only from Active, so entering the background while inactive calls no resign callback.
    if (state_ != ApplicationState::Active) return;
    if (delegate_) delegate_->willResignActive(*this);
    post(ApplicationWillResignActiveNotification);
    state_ = ApplicationState::Inactive;
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->didBecomeActive(*this);
    post(ApplicationDidBecomeActiveNotification);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    resignActive();
    state_ = ApplicationState::Background;
    // Start of the background time that backgroundTimeRemaining counts down from.
    backgroundSince_ = Clock::monotonic();
    if (delegate_) delegate_->didEnterBackground(*this);
    post(ApplicationDidEnterBackgroundNotification);
    // Drops any earlier expiry timer, so only one is pending; it fires kBackgroundTaskTime seconds
    // after this.
    RunLoop::main().cancelAll(kTaskOwner);
    RunLoop::main().performAfter(kBackgroundTaskTime, [this] { expireBackgroundTasks(); }, kTaskOwner, "expire");
}

void Application::enterForeground() {
    if (state_ != ApplicationState::Background) return;
    // Cancels the expiry timer, so tasks begun in the background survive into the foreground.
    RunLoop::main().cancelAll(kTaskOwner);
    // -1 marks not being in the background.
    backgroundSince_ = -1;
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->willEnterForeground(*this);
    post(ApplicationWillEnterForegroundNotification);
    becomeActive();
}

// The state is left unchanged; only callbacks, the notification and the defaults flush happen.
void Application::terminate() {
    if (delegate_) delegate_->willTerminate(*this);
    post(ApplicationWillTerminateNotification);
    // What was saved on the way out is on disk before the program goes on to end.
    if (auto defaults = Singleton<UserDefaults>::existing()) defaults->flush();
}

// ---- windows ----

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (auto& w : shown_)
        if (auto s = w.lock(); s && !s->isHidden()) out.push_back(s);
    // A handful of windows, looked at on every wake of a window: an insertion sort, stable and
    // without the buffer std::stable_sort allocates.
    const auto byLevel = [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); };
    // Insertion sort: upper_bound finds the first earlier element with a higher level and rotate
    // moves the current one there, so equal levels keep the order of shown_. Example: levels [1,
    // 0, 1] become [0, 1, 1] with the two 1s in their old order.
    for (auto it = out.begin(); it != out.end(); ++it) std::rotate(std::upper_bound(out.begin(), it, *it, byLevel), it, it + 1);
    return out;
}

void Application::windowVisibilityChanged(const std::shared_ptr<Window>& window) {
    // Drops dead entries and this window, then appends it again if visible, so a window shown
    // again counts as shown last.
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(),
                                [&](auto& w) { return w.expired() || w.lock() == window; }),
                 shown_.end());
    if (!window->isHidden()) {
        shown_.push_back(window);
    } else if (key_.lock() == window) {
        chooseKeyWindow();
    }
}

void Application::windowGone(const Window* window) {
    // The window is going away, so its weak entry may already be expired; the key is compared by
    // raw pointer, and an expired key is also replaced.
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(), [&](auto& w) { return w.expired(); }), shown_.end());
    if (key_.expired() || key_.lock().get() == window) chooseKeyWindow();
    (void)window;
}

// The key goes to the last of windows(): the highest level, shown most recently; with no visible
// window it stays empty.
void Application::chooseKeyWindow() {
    auto list = windows();
    key_.reset();
    if (!list.empty()) key_ = list.back();
}

void Application::setKeyWindow(const std::shared_ptr<Window>& window) { key_ = window; }

// ---- background tasks ----

BackgroundTaskId Application::beginBackgroundTask(std::function<void()> handler) {
    // Ids count up from 1, so kInvalidBackgroundTask (0) is not handed out; tasks_ is a map, so
    // backgroundTasks lists ids in ascending order.
    BackgroundTaskId id = nextTask_++;
    tasks_[id] = std::move(handler);
    return id;
}

void Application::endBackgroundTask(BackgroundTaskId id) { tasks_.erase(id); }

std::vector<BackgroundTaskId> Application::backgroundTasks() const {
    std::vector<BackgroundTaskId> ids;
    for (auto& [id, fn] : tasks_) ids.push_back(id);
    return ids;
}

double Application::backgroundTimeRemaining() const {
    // 1e300 stands for unlimited time outside the background.
    if (state_ != ApplicationState::Background || backgroundSince_ < 0) return 1e300;
    // Example: 100 s after entering the background, 600 - 100 = 500 s remain; never below 0.
    return std::max(0.0, kBackgroundTaskTime - (Clock::monotonic() - backgroundSince_));
}

void Application::expireBackgroundTasks() {
    // A copy, so handlers may end their own or other tasks while the loop runs; the count check
    // skips tasks an earlier handler has already ended.
    auto tasks = tasks_;
    for (auto& [id, fn] : tasks)
        if (fn && tasks_.count(id)) fn();
    // Tasks still open after all handlers ran are dropped, with a warning.
    if (!tasks_.empty()) {
        std::fprintf(stderr, "plat: warning: %zu background task(s) not ended when their time ran out\n",
                     tasks_.size());
        tasks_.clear();
    }
}

// ---- URLs ----

bool Application::canOpenURL(const std::string& url) const {
    // No colon, or a colon first (empty scheme), cannot be opened.
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    // Lookups use the lowercased scheme, so setCanOpenScheme entries match only when given in
    // lower case.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    // An entry set by setCanOpenScheme wins over the built-in list, either way.
    if (auto it = schemes_.find(scheme); it != schemes_.end()) return it->second;
    static const char* known[] = {"http", "https", "tel", "telprompt", "sms", "mailto", "itms", "itms-apps"};
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return scheme == k; });
}

bool Application::openURL(const std::string& url) {
    // Recorded before the opener answers, whatever it answers.
    opened_.push_back(url);
    if (opener_) return opener_(url);
    return canOpenURL(url);
}

void Application::setCanOpenScheme(const std::string& scheme, bool can) { schemes_[scheme] = can; }

bool Application::handleOpenURL(const std::string& url, const std::string& source, const Value& annotation) {
    return delegate_ && delegate_->openURL(*this, url, source, annotation);
}

// ---- local notifications ----

namespace {

// A store that did not read whole is moved aside before the next save writes over it, so that
// what it held can still be recovered.
bool setStoreAside(const char* why) {
    // moveAside yields the new path, or nothing when the file could not be moved; the return value
    // tells which.
    const auto aside = file::moveAside(storePath(), file::kDamagedLabel);
    if (aside)
        std::fprintf(stderr, "plat: the stored local notifications %s; the store is kept as %s\n", why,
                     file::lastComponent(*aside).c_str());
    else
        std::fprintf(stderr, "plat: the stored local notifications %s; the store cannot be set aside\n", why);
    return aside.has_value();
}

}  // namespace

void Application::loadScheduled() const {
    // Loads once; saveScheduled clears the flag to try again while the store is blocked.
    if (scheduledLoaded_) return;
    scheduledLoaded_ = true;
    std::optional<Value> v;
    // Read limit: 64 × (16384 + 1024) = 1,114,112 bytes. The callback returns an empty string for
    // a readable array and a reason otherwise.
    const auto state = file::openStore(storePath(), "the stored local notifications",
                                       kMaxScheduled * (kMaxPayloadBytes + 1024), [&v](const Data& bytes) {
                                           v = parseJson(std::string(bytes.begin(), bytes.end()));
                                           return v && v->is_array() ? std::string() : std::string("are unreadable");
                                       });
    // While blocked, saveScheduled writes nothing, so a store that could not be read is not
    // replaced.
    scheduledBlocked_ = !file::mayWrite(state);
    // Only a full read fills the lists; any other state leaves them empty.
    if (state != file::StoreState::Read) return;
    const double now = Clock::now();
    std::size_t dropped = 0;
    for (auto& item : *v) {
        auto n = fromValue(item);
        // Unreadable or oversized entries, and any beyond the 64th scheduled one, are dropped and
        // counted; missed entries do not count toward the 64.
        if (!n || payloadBytes(*n) > kMaxPayloadBytes || scheduled_.size() >= kMaxScheduled) {
            ++dropped;
            continue;
        }
        // A fire date at or before now has passed while the process was not running.
        if (n->fireDate && n->fireDate->seconds <= now) {
            missed_.push_back(n);
        } else {
            scheduled_.push_back(n);
        }
    }
    // setStoreAside runs only when something was dropped.
    const bool setAside = dropped && setStoreAside(("hold " + std::to_string(dropped) + " unreadable entries").c_str());
    auto* self = const_cast<Application*>(this);
    // Rewrites the store when missed entries must leave it (so they do not count as missed again)
    // and nothing was dropped, or when the old file was set aside; if entries were dropped but the
    // file could not be moved, it is left as it is.
    if ((!missed_.empty() && !dropped) || setAside) self->saveScheduled();
    // Armed after the save, on the reloaded list.
    for (auto& n : scheduled_) self->armLocal(n);
}

void Application::saveScheduled() {
    if (scheduledBlocked_) {
        // Tried again: once the store reads, what it holds joins what was scheduled meanwhile.
        scheduledLoaded_ = false;
        loadScheduled();
        if (scheduledBlocked_) return;
    }
    Value list = Value::array();
    for (auto& n : scheduled_) list.push_back(toValue(*n));
    // Creates the directory before the atomic write, which would otherwise fail on a fresh
    // sandbox.
    file::makeDirectories(file::parent(storePath()));
    // User info comes from outside (server texts): invalid UTF-8 is replaced, never thrown on.
    WriteFailures::note("the scheduled local notifications",
                        file::writeAtomic(storePath(), list.dump(-1, ' ', false, Value::error_handler_t::replace)));
}

void Application::armLocal(const LocalNotificationPtr& n) {
    // Past dates clamp to 0; no date fires with a delay of 0.
    double delay = n->fireDate ? std::max(0.0, n->fireDate->seconds - Clock::now()) : 0.0;
    // Weak, so a pending timer does not keep a removed notification alive.
    std::weak_ptr<LocalNotification> weak = n;
    // Keyed by the pointer as text, the same key cancelLocalNotification uses to cancel just this
    // timer.
    RunLoop::main().performAfter(delay, [this, weak] {
        auto n = weak.lock();
        if (!n) return;
        // Fires only if still scheduled, which guards against a removal that left the timer
        // pending.
        auto it = std::find(scheduled_.begin(), scheduled_.end(), n);
        if (it == scheduled_.end()) return;
        // Removed and saved before delivery, so callbacks that list or schedule see the store
        // without it.
        scheduled_.erase(it);
        saveScheduled();
        deliverLocal(n);
    }, kLocalOwner, std::to_string(reinterpret_cast<std::uintptr_t>(n.get())));
}

void Application::deliverLocal(const LocalNotificationPtr& n) {
    // Only a positive badge number replaces the badge; 0 or less leaves it.
    if (n->applicationIconBadgeNumber > 0) badge_ = n->applicationIconBadgeNumber;
    // While active, the delegate gets it directly and it is not recorded as delivered.
    if (state_ == ApplicationState::Active) {
        if (delegate_) delegate_->didReceiveLocalNotification(*this, *n);
        return;
    }
    delivered_.push_back(n);
    if (presenter_) {
        presenter_(*n);
    } else {
        std::fprintf(stderr, "plat: notification: %s\n", n->alertBody.c_str());
    }
}

void Application::scheduleLocalNotification(const LocalNotificationPtr& n) {
    if (!n) return;
    loadScheduled();
    // The same user-info rule fromValue applies when reading the store back.
    if (!n->userInfo.is_null() && !n->userInfo.is_object()) {
        std::fprintf(stderr, "plat: a local notification whose user info is no dictionary is refused\n");
        return;
    }
    // The stderr line prints the limits, not the measured size or count.
    if (payloadBytes(*n) > kMaxPayloadBytes || scheduled_.size() >= kMaxScheduled) {
        std::fprintf(stderr, "plat: a local notification over the bounds (%zu scheduled, %zu bytes) is refused\n",
                     kMaxScheduled, kMaxPayloadBytes);
        return;
    }
    auto copy = std::make_shared<LocalNotification>(*n);  // the platform keeps its own copy
    scheduled_.push_back(copy);
    // Saved before arming, so the store holds the entry before its timer can fire.
    saveScheduled();
    armLocal(copy);
}

void Application::presentLocalNotificationNow(const LocalNotificationPtr& n) {
    // Delivered at once as a copy, bypassing the store, the bounds and the user-info check.
    if (n) deliverLocal(std::make_shared<LocalNotification>(*n));
}

void Application::cancelLocalNotification(const LocalNotification& n) {
    loadScheduled();
    // The first entry that is this object or equal to it field by field.
    auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](auto& s) { return s.get() == &n || *s == n; });
    if (it == scheduled_.end()) return;
    RunLoop::main().cancelPerform(kLocalOwner, std::to_string(reinterpret_cast<std::uintptr_t>(it->get())));
    scheduled_.erase(it);
    saveScheduled();
}

void Application::cancelAllLocalNotifications() {
    loadScheduled();
    RunLoop::main().cancelAll(kLocalOwner);
    scheduled_.clear();
    saveScheduled();
}

std::vector<LocalNotificationPtr> Application::scheduledLocalNotifications() const {
    loadScheduled();
    std::vector<LocalNotificationPtr> out;
    // Copies, so callers cannot alter the stored entries.
    for (auto& n : scheduled_) out.push_back(std::make_shared<LocalNotification>(*n));
    return out;
}

void Application::setScheduledLocalNotifications(const std::vector<LocalNotificationPtr>& list) {
    // Each entry goes through scheduleLocalNotification, so the bounds apply and the store is
    // saved once per entry.
    cancelAllLocalNotifications();
    for (auto& n : list) scheduleLocalNotification(n);
}

void Application::openLocalNotification(const LocalNotificationPtr& n) {
    if (!n) return;
    // Opening it removes it from the shown list.
    delivered_.erase(std::remove(delivered_.begin(), delivered_.end(), n), delivered_.end());
    // The foreground steps of enterForeground, but becomeActive runs only after the delegate has
    // the notification, so the delegate sees the application inactive.
    if (state_ == ApplicationState::Background) {
        RunLoop::main().cancelAll(kTaskOwner);
        backgroundSince_ = -1;
        state_ = ApplicationState::Inactive;
        if (delegate_) delegate_->willEnterForeground(*this);
        post(ApplicationWillEnterForegroundNotification);
    }
    if (delegate_) delegate_->didReceiveLocalNotification(*this, *n);
    becomeActive();
}

// ---- push ----

void Application::registerForRemoteNotificationTypes(unsigned types) {
    remoteTypes_ = types;
    registrationPending_ = true;
}

void Application::answerRemoteRegistration(const Data& token) {
    registrationPending_ = false;
    if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, token);
}

void Application::failRemoteRegistration(const std::string& error) {
    registrationPending_ = false;
    if (delegate_) delegate_->didFailToRegisterForRemoteNotifications(*this, error);
}

void Application::receiveRemoteNotification(const Value& payload, bool opened) {
    if (opened && state_ == ApplicationState::Background) {
        RunLoop::main().cancelAll(kTaskOwner);
        backgroundSince_ = -1;
        state_ = ApplicationState::Inactive;
        if (delegate_) delegate_->willEnterForeground(*this);
        post(ApplicationWillEnterForegroundNotification);
    } else if (opened && state_ == ApplicationState::Active) {
        state_ = ApplicationState::Inactive;
    }
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, payload);
    if (opened) becomeActive();
}

// ---- status bar and keyboard ----

void Application::setStatusBarHidden(bool hidden, bool) { statusBarHidden_ = hidden; }

int Application::shownStatusBarStyle() const {
    // The key window's root controller decides when there is one; otherwise the stored style.
    if (auto key = keyWindow())
        if (auto root = key->rootViewController()) return root->preferredStatusBarStyle();
    return statusBarStyle_;
}

Rect Application::statusBarFrame() const {
    if (statusBarHidden_) return {};
    // A bar 20 points high across the screen width; hidden gives an empty rect.
    return {0, 0, static_cast<float>(Device::current().screenWidth()), 20};
}

void Application::showKeyboard(std::optional<Rect> endFrame, double duration) {
    float w = static_cast<float>(Device::current().screenWidth());
    float h = static_cast<float>(Device::current().screenHeight());
    // By default a keyboard 216 points high along the bottom of the screen.
    Rect end = endFrame.value_or(Rect{0, h - 216, w, 216});
    Rect begin{end.x(), h, end.width(), end.height()};
    Value info = Value::object();
    // Already shown: the animation starts from the current frame instead of from below the screen.
    info[KeyboardFrameBeginKey] = rectValue(keyboardShown_ ? keyboardFrame_ : begin);
    info[KeyboardFrameEndKey] = rectValue(end);
    info[KeyboardAnimationDurationKey] = duration;
    info[KeyboardAnimationCurveKey] = 7;
    keyboardShown_ = true;
    keyboardFrame_ = end;
    post(KeyboardWillShowNotification, info);
    post(KeyboardDidShowNotification, info);
}

void Application::hideKeyboard(double duration) {
    // Does nothing when no keyboard is shown, so no hide notifications are posted.
    if (!keyboardShown_) return;
    float h = static_cast<float>(Device::current().screenHeight());
    Value info = Value::object();
    info[KeyboardFrameBeginKey] = rectValue(keyboardFrame_);
    // The end frame is the same rect moved just below the bottom of the screen.
    info[KeyboardFrameEndKey] = rectValue({keyboardFrame_.x(), h, keyboardFrame_.width(), keyboardFrame_.height()});
    info[KeyboardAnimationDurationKey] = duration;
    info[KeyboardAnimationCurveKey] = 7;
    keyboardShown_ = false;
    keyboardFrame_ = {};
    post(KeyboardWillHideNotification, info);
    post(KeyboardDidHideNotification, info);
}

Rect Application::keyboardFrameEnd(const Notification& n) {
    // A missing or malformed frame gives an empty rect.
    if (!n.userInfo.is_object() || !n.userInfo.contains(KeyboardFrameEndKey)) return {};
    const Value& a = n.userInfo[KeyboardFrameEndKey];
    if (!a.is_array() || a.size() != 4) return {};
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()};
}

void Application::reset() {
    // Timers are cancelled first, so none fires on state that is being cleared.
    RunLoop::main().cancelAll(kLocalOwner);
    RunLoop::main().cancelAll(kTaskOwner);
    delegate_.reset();
    state_ = ApplicationState::Inactive;
    shown_.clear();
    key_.reset();
    tasks_.clear();
    nextTask_ = 1;
    backgroundSince_ = -1;
    opened_.clear();
    schemes_.clear();
    opener_ = nullptr;
    scheduled_.clear();
    // The next use reads the store again from disk; the file itself is left in place.
    scheduledLoaded_ = false;
    scheduledBlocked_ = false;
    missed_.clear();
    presenter_ = nullptr;
    delivered_.clear();
    remoteTypes_ = 0;
    registrationPending_ = false;
    badge_ = statusBarStyle_ = 0;
    statusBarHidden_ = networkIndicator_ = idleTimerDisabled_ = keyboardShown_ = false;
    keyboardFrame_ = {};
}

}  // namespace plat
