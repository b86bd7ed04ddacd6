/*
 * Runs the press-and-hold recording overlay: a dimmed background with a level box and countdown,
 * and three targets (home, company, cancel) that fan out from below the box. touchDown shows the
 * overlay, opens the targets and starts recording on a queue. From then on timeLeft counts down
 * once a second on the main run loop. Dragging enlarges the target under the finger. touchFinished
 * either chooses a target or, on a release elsewhere, schedules a stop or a too-short failure a
 * second later. The counters recording_ and cancelled_, with failureReported_ and selectedTag_,
 * decide which late results reach the delegate.
 */
#include "Classes/MainMenuModule/View/TKRecordView.h"

#include <cstdio>

#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TukAnalytics.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/TuKaUtils/AudioManager.h"
#include "orvan-framework/Library/OVExtension.h"
#include "orvan-framework/Library/OVLogTool.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakCall.h"
#include "platform/render/Renderer.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"

namespace {

// Side of each target. kCos30 times the hypotenuse gives the horizontal offset of the side
// targets.
constexpr float kTargetSize = 55;
constexpr float kCos30 = 0.866025f;
constexpr const char* kHomePrefix = "img_go_home";
constexpr const char* kCompanyPrefix = "img_go_company";
constexpr const char* kCancelPrefix = "img_cancel_record";

plat::Color targetGray(float alpha) { return plat::Color::rgb(46, 46, 46, alpha); }

// Runs when a target is chosen: the target is held at its centre, scaled to scale and faded out
// over 0.3 s. It stays in its end state because it is not removed; reset clears it.
std::shared_ptr<plat::AnimationGroup> selectionGroup(plat::Point center, float scale) {
    auto position = plat::KeyframeAnimation::withKeyPath("position");
    position->values = {center};
    position->keyTimes = {0.3f};
    auto transform = plat::BasicAnimation::withKeyPath("transform");
    transform->toValue = plat::AffineTransform::scale(scale, scale);
    auto opacity = plat::BasicAnimation::withKeyPath("opacity");
    opacity->toValue = 0.0f;
    auto group = plat::AnimationGroup::create();
    group->animations = {position, transform, opacity};
    group->duration = 0.3;
    group->fillMode = plat::FillMode::Forwards;
    group->removedOnCompletion = false;
    return group;
}

}  // namespace

TKRecordView::TKRecordView(Passkey, const plat::Rect& frame) : plat::View(Key{}, frame) {}

std::shared_ptr<TKRecordView> TKRecordView::create(const plat::Rect& frame) {
    auto view = std::make_shared<TKRecordView>(Passkey{}, frame);
    view->initStyle();
    return view;
}

TKRecordView::~TKRecordView() {
    // Drops every delayed call keyed to this view; they were scheduled weakly anyway.
    plat::RunLoop::main().cancelAll(this);
    // Only our own registration is cleared: the manager may serve another delegate by now.
    auto manager = AudioManager::sharedInstance();
    if (manager->delegate().expired()) manager->setDelegate({});
}

// Renders one throwaway overlay in its opened state and the countdown text once, so the first real
// press finds them prepared. The static flag allows only one run.
void TKRecordView::warmUp(plat::Size size) {
    static bool warmed = false;  // main thread only
    if (warmed) return;
    warmed = true;
    auto view = create({0, 0, size.width, size.height});
    view->reset();
    view->setHidden(false);
    view->setTargetsBackground(0.5f);
    view->updateButtonsLayoutWithTriangleHypotenuse(view->restingDistance_);
    plat::render::renderView(*view);
    // The countdown a recording shows next (its digits and words).
    char countdown[32];
    std::snprintf(countdown, sizeof countdown, kCountdownFormat, configuredLimit());
    view->lbTip_->setText(std::string(countdown));
    plat::render::renderView(*view->lbTip_);
}

std::shared_ptr<TKRecordView> TKRecordView::self() {
    return std::static_pointer_cast<TKRecordView>(shared_from_this());
}

// Keyed on this view and key, so cancelPerform(this, key) can drop the call. It is weak, so a call
// for a destroyed view is skipped.
void TKRecordView::scheduleOwn(double delay, const char* key, void (TKRecordView::*method)()) {
    const std::weak_ptr<TKRecordView> weak = self();
    plat::RunLoop::main().performAfter(delay, plat::weakCall(weak, [method](auto& view) { (view.*method)(); }), this,
                                       key);
}

bool TKRecordView::isTallScreen() {
    const plat::Device& d = plat::Device::current();
    // Only a screen of 640 by 1136 pixels counts as tall; every other size gets the short layout.
    return d.screenWidth() * d.scale() == 640 && d.screenHeight() * d.scale() == 1136;
}

// ---- Layout ----

void TKRecordView::initStyle() {
    const plat::Rect b = bounds();
    backgorundView_ = BDImageView::create({0, 0, b.width(), b.height()});
    backgorundView_->setUserInteractionEnabled(true);
    // Below 6.0 there is no image, just a half-transparent gray.
    if (plat::Device::current().systemVersionNumber() >= 6.0) {
        backgorundView_->setContentMode(plat::ContentMode::ScaleAspectFill);
    } else {
        backgorundView_->setImage(nullptr);
        backgorundView_->setBackgroundColor(plat::Color::gray().withAlpha(0.5f));
    }

    // The level box is 140 wide at x 90; on a tall screen its y moves from 50 to 80.
    voiceImageView_ = plat::View::create({90, isTallScreen() ? 80.0f : 50.0f, 140, 140});
    voiceImageView_->layer().setCornerRadius(7);
    voiceImageView_->setBackgroundColor(plat::Color::rgb(0, 0, 0, 0.7f));

    imgVoice_ = plat::ImageView::create({7, 10, 125, 125});
    imgVoice_->setImage(TKGlobal::imageNamed("speaker_1"));
    voiceImageView_->addSubview(imgVoice_);

    lbTip_ = plat::Label::create({0, 110, 140, 20});
    lbTip_->setBackgroundColor(plat::Color::clear());
    lbTip_->setTextColor(plat::Color::white());
    lbTip_->setTextAlignment(plat::TextAlignment::Center);
    lbTip_->setFont(plat::Font::boldSystem(13));
    lbTip_->setText(std::string(kHint));
    voiceImageView_->addSubview(lbTip_);

    // Every target starts at the point below the box, where reset also gathers them; open fans
    // them out from there.
    const plat::Point from = getPoint();
    auto makeTarget = [&](const char* image, int tag, void (TKRecordView::*action)()) {
        auto target = plat::ImageView::create({0, 0, kTargetSize, kTargetSize});
        target->layer().setCornerRadius(6);
        target->setImage(TKGlobal::imageNamed(image));
        // Tags 0 home, 1 company and 2 cancel are how setButtonWithTag finds each target.
        target->setTag(tag);
        target->setCenter(from);
        target->setTransform(plat::AffineTransform::scale(1, 1));
        target->setUserInteractionEnabled(true);
        target->addGestureRecognizer(plat::TapGestureRecognizer::create(self(), action));
        backgorundView_->addSubview(target);
        return target;
    };
    // Cancel is added first, so home and company draw above it; the level box is added after all
    // three, on top.
    imgGarbge_ = makeTarget("img_cancel_record_big", 2, &TKRecordView::cancelTap);
    imgHome_ = makeTarget("img_go_home_big", 0, &TKRecordView::homeTap);
    imgCompany_ = makeTarget("img_go_company_big", 1, &TKRecordView::companyTap);

    backgorundView_->addSubview(voiceImageView_);
    addSubview(backgorundView_);
    setHidden(true);
}

plat::Point TKRecordView::getPoint() const {
    const plat::Point c = voiceImageView_->center();
    // 180 points below the box's bottom edge: with centre y 120 and height 140 the point's y is
    // 370.
    return {c.x, c.y + voiceImageView_->bounds().height() / 2 + 180};
}

void TKRecordView::setButtonWithTag(int tag, plat::Point origin) {
    // Among the targets only: the background has tag 0 too.
    for (const auto& t : {imgHome_, imgCompany_, imgGarbge_})
        if (t->tag() == tag) t->setFrame({origin.x, origin.y, kTargetSize, kTargetSize});
}

// h spreads the side targets apart and raises them. On a short screen with h 100, y = 102.5 - 50 +
// 210 = 262.5, home x = 132.5 - 86.6 = 45.9 and company x = 219.1. Cancel stays at (132.5, 205).
// These values are frame origins.
void TKRecordView::updateButtonsLayoutWithTriangleHypotenuse(float h) {
    if (h == 0) h = restingDistance_;
    const bool tall = isTallScreen();
    const float p = tall ? 280.0f : 210.0f;
    const float q = tall ? 275.0f : 205.0f;
    const float y = 102.5f - h / 2 + p;
    setButtonWithTag(0, {132.5f - kCos30 * h, y});
    setButtonWithTag(1, {132.5f + kCos30 * h, y});
    setButtonWithTag(2, {132.5f, q});
}

// Moves out to the overshoot distance in 0.3 s, then back to the resting distance in 0.1 s.
void TKRecordView::open() {
    const std::weak_ptr<TKRecordView> weak = self();
    plat::ViewAnimation::animate(
        0.3, 0, 0,
        plat::weakCall(weak, [](auto& v) { v.updateButtonsLayoutWithTriangleHypotenuse(v.overshootDistance_); }),
        [weak](bool) {
            auto v = weak.lock();
            if (!v) return;
            plat::ViewAnimation::animate(0.1, plat::weakCall(weak, [](auto& v2) {
                                             v2.updateButtonsLayoutWithTriangleHypotenuse(v2.restingDistance_);
                                         }));
        });
}

// ---- Recording ----

std::int32_t TKRecordView::configuredLimit() {
    auto config = TKGlobalSetting::sharedInstance()->configModel();
    const std::optional<std::string> text = config ? config->audioTime() : std::nullopt;
    // Falls back to 13 when there is no config or no audio time; the text is parsed by
    // textIntValue.
    return textIntValue(text.value_or("13"));
}

// In 64 bits: a limit near the smallest integer must not wrap round into a valid recording.
bool TKRecordView::isValidRecord() const {
    // Valid once recordTime_ is at least two below the limit. With a limit of 13 that means 11 or
    // lower, reached after timeLeft's first two runs.
    return static_cast<std::int64_t>(recordTime_) <= static_cast<std::int64_t>(configuredLimit()) - 2;
}

void TKRecordView::touchDown(const plat::Event*) {
    setHidden(false);
    // The countdown restarts from the configured limit on every press.
    recordTime_ = configuredLimit();
    setTargetsBackground(0.5f);
    open();
    startRecord();
}

void TKRecordView::startRecord() {
    // A new press: the time of an earlier one must not pass for this one's.
    touchDownDate_.reset();
    failureReported_ = false;
    // Each press gets a new number. The posted block compares it with recording_ and cancelled_ to
    // tell whether this press is still current.
    const std::uint64_t recording = ++recording_;
    // Each press gets a fresh queue; replacing the unique_ptr releases the previous one.
    recordQueue_ = std::make_unique<plat::OperationQueue>("record_queue");
    const std::weak_ptr<TKRecordView> weak = self();
    const std::weak_ptr<AudioManagerDelegate> asDelegate = self();
    recordQueue_->add([weak, asDelegate, recording] {
        auto manager = AudioManager::sharedInstance();
        // The delegate is set before startRecord, so the manager's results for this recording come
        // to this view.
        manager->setDelegate(asDelegate);
        manager->startRecord();
        // Taken after startRecord returns, so touchDownDate_ measures from when recording actually
        // began.
        const plat::Date started = plat::Date::now();
        plat::RunLoop::main().post([weak, recording, started] {
            auto view = weak.lock();
            if (!view) return;
            if (view->cancelled_ == recording) {
                // Cancelled before the microphone even opened.
                view->releaseMicrophone();
                return;
            }
            // A newer press has started, so this block leaves everything to that press.
            if (view->recording_ != recording) return;
            if (view->failureReported_) {
                // Reported too short before it even started: this recording has no future.
                AudioManager::sharedInstance()->stopRecord();
                return;
            }
            view->touchDownDate_ = started;
            // The first timeLeft runs at once: it shows nothing above 5 and starts the one-second
            // ticks.
            view->timeLeft();
        });
    });
}

void TKRecordView::stopRecord() {
    AudioManager::sharedInstance()->stopRecord();
    // Only the countdown is dropped; a pending delayStopRecord or delayFailedRecord stays.
    plat::RunLoop::main().cancelPerform(this, "timeLeft");
}

void TKRecordView::stop() { stopRecord(); }

void TKRecordView::cancel() {
    plat::RunLoop::main().cancelAll(this);
    // Marks the current press as cancelled, so a start block still waiting releases the microphone
    // instead of starting the countdown.
    cancelled_ = recording_;
    selectedTag_ = kNoneSelected;
    releaseMicrophone();
    setHidden(true);
}

void TKRecordView::releaseMicrophone() {
    auto manager = AudioManager::sharedInstance();
    // Nothing of the stopped recording comes back here.
    if (manager->delegate().lock().get() == static_cast<AudioManagerDelegate*>(this)) manager->setDelegate({});
    manager->stopRecord();
}

void TKRecordView::timeLeft() {
    const std::int32_t r = recordTime_;
    // At 0 the limit is reached: recording stops, the hint returns and no further tick is
    // scheduled.
    if (r < 1) {
        AudioManager::sharedInstance()->stopRecord();
        lbTip_->setText(std::string(kHint));
        OVLogVerbose("录音时间过长。。。");
        return;
    }
    // Digits appear only for the last five counts, 5 down to 1. At 5 the analytics events fire
    // once.
    if (r < 6) {
        char text[64];
        std::snprintf(text, sizeof text, kCountdownFormat, r);
        lbTip_->setText(std::string(text));
        if (r == 5) {
            TukAnalytics::event("a_record_5sec");
            TukAnalytics::didEvent("vc_record_countdown");
        }
    }
    recordTime_ = r - 1;
    // Any pending tick is dropped before a new one is scheduled, so only one countdown chain runs.
    plat::RunLoop::main().cancelPerform(this, "timeLeft");
    scheduleOwn(1.0, "timeLeft", &TKRecordView::timeLeft);
}

void TKRecordView::updateLevel() {
    const float db = AudioManager::sharedInstance()->recordMeters();
    int n = 4;
    // -45 dB gives speaker_1, -35 gives 2, -25 gives 3, and -10 gives speaker_4.
    if (db < -40) {
        n = 1;
    } else if (db < -30) {
        n = 2;
    } else if (db < -20) {
        n = 3;
    }
    const std::string name = "speaker_" + std::to_string(n);  // speaker_1 .. speaker_4
    imgVoice_->setImage(TKGlobal::imageNamed(name));
}

void TKRecordView::reset() {
    // Drops a pending end from an earlier press, so it cannot fire during the next one.
    plat::RunLoop::main().cancelPerform(this, "delayFailedRecord");
    plat::RunLoop::main().cancelPerform(this, "delayStopRecord");
    selectedTag_ = kNoneSelected;
    const plat::Point from = getPoint();
    const std::pair<std::shared_ptr<plat::ImageView>, const char*> targets[] = {
        {imgHome_, kHomePrefix}, {imgCompany_, kCompanyPrefix}, {imgGarbge_, kCancelPrefix}};
    for (const auto& [target, prefix] : targets) {
        // Clears the selection animations kept in their end state, so the target is back to full
        // size and opacity before it returns to the start point.
        target->layer().removeAllAnimations();
        target->setImage(TKGlobal::imageNamed(prefix));
        // The bookkeeping is set to the small image, so the first drag onto a target enlarges it.
        setImageView(target.get(), prefix, false);
        target->setTransform(plat::AffineTransform::scale(1, 1));
        target->setCenter(from);
    }
    recordTime_ = configuredLimit();
    lbTip_->setText(std::string(kHint));
}

// ---- Targets ----

void TKRecordView::setTargetsBackground(float alpha) {
    for (const auto& t : {imgHome_, imgCompany_, imgGarbge_}) t->setBackgroundColor(targetGray(alpha));
}

// Anything that is not home or company maps to "cancel", including the cancel target itself.
static const char* targetKey(const plat::ImageView* view, const plat::ImageView* home, const plat::ImageView* company) {
    if (view == home) return "home";
    if (view == company) return "company";
    return "cancel";
}

void TKRecordView::setImageView(const plat::ImageView* view, const std::string& prefix, bool isBig) {
    // imageNameData_ records the image each target last got, so isInImageView changes images only
    // when the finger crosses in or out.
    imageNameData_[targetKey(view, imgHome_.get(), imgCompany_.get())] = isBig ? prefix + "_big" : prefix;
}

bool TKRecordView::isValidImageView(const plat::ImageView* view, const std::string& prefix, bool isBig) const {
    auto it = imageNameData_.find(targetKey(view, imgHome_.get(), imgCompany_.get()));
    return it != imageNameData_.end() && it->second == (isBig ? prefix + "_big" : prefix);
}

void TKRecordView::scaleImageView(const std::shared_ptr<plat::ImageView>& view, float scale) {
    const std::weak_ptr<plat::ImageView> weak = view;
    // The centre is saved and re-applied after the transform, so the target scales around its own
    // centre.
    plat::ViewAnimation::animate(0.1, 0, plat::animation::CurveEaseIn, [weak, scale] {
        auto v = weak.lock();
        if (!v) return;
        const plat::Point c = v->center();
        v->setTransform(plat::AffineTransform::scale(scale, scale));
        v->setCenter(c);
    });
}

void TKRecordView::isInImageView(const std::shared_ptr<plat::ImageView>& view, const plat::Event* event,
                                 const std::string& prefix) {
    const plat::TouchPtr touch = event ? event->anyTouch() : nullptr;
    if (!touch) return;
    const plat::Point p = touch->locationInView(view.get());
    // Inside, the target grows once: big image, scale 1.7 for 0.1 s, then it settles at 1.5.
    // Outside it returns to the small image at scale 1.
    if (view->bounds().contains(p)) {
        if (isValidImageView(view.get(), prefix, true)) return;
        view->setBackgroundColor(targetGray(0));
        view->setImage(TKGlobal::imageNamed(prefix + "_big"));
        setImageView(view.get(), prefix, true);
        const std::weak_ptr<TKRecordView> weak = self();
        const std::weak_ptr<plat::ImageView> weakView = view;
        plat::ViewAnimation::animate(
            0.1, plat::weakCall(weakView, [](auto& v) { v.setTransform(plat::AffineTransform::scale(1.7f, 1.7f)); }),
            [weak, weakView](bool) {
                auto me = weak.lock();
                auto v = weakView.lock();
                if (me && v) me->scaleImageView(v, 1.5f);
            });
    } else {
        if (isValidImageView(view.get(), prefix, false)) return;
        view->setImage(TKGlobal::imageNamed(prefix));
        setImageView(view.get(), prefix, false);
        scaleImageView(view, 1.0f);
    }
}

void TKRecordView::touchDragInside(const plat::Event* event) { touchDragOutside(event); }

void TKRecordView::touchDragOutside(const plat::Event* event) {
    const plat::TouchPtr touch = event ? event->anyTouch() : nullptr;
    if (!touch) return;
    const plat::Point p = touch->locationInView(this);
    // Within 40 points of the bottom the targets get a 0.5 gray; higher up, 0.8.
    setTargetsBackground(bounds().height() - p.y <= 40 ? 0.5f : 0.8f);
    isInImageView(imgHome_, event, kHomePrefix);
    isInImageView(imgCompany_, event, kCompanyPrefix);
    isInImageView(imgGarbge_, event, kCancelPrefix);
}

void TKRecordView::touchFinished(const plat::Event* event) {
    // While isShowGuide_ is set, a release does nothing at all.
    if (isShowGuide_) return;
    const plat::TouchPtr touch = event ? event->anyTouch() : nullptr;
    const std::optional<plat::Point> p = touch ? std::optional(touch->locationInView(this)) : std::nullopt;
    const plat::Rect h = imgHome_->frame(), c = imgCompany_->frame(), g = imgGarbge_->frame();
    // The hit areas are far larger than the targets, reaching 200 points above and 20 below. A
    // home frame at (45.9, 262.5) gives x 5.9 to 76.9 and y 62.5 to 337.5. The company area
    // extends to x 338.
    const plat::Rect homeArea{h.x() - 40, h.y() - 200, h.width() + 16, h.height() + 220};
    const plat::Rect companyArea{c.x() - 18, c.y() - 200, 338 - c.x(), c.height() + 220};
    const plat::Rect cancelArea{g.x() - 8, g.y() - 200, g.width() + 76, g.height() + 220};
    // Where areas overlap the order decides: home is checked first, then company, then cancel.
    if (p && homeArea.contains(*p)) {
        homeTap();
    } else if (p && companyArea.contains(*p)) {
        companyTap();
    } else if (p && cancelArea.contains(*p)) {
        cancelTap();
    } else {
        // A release outside every area fades the background over 1 s and resets the host's button.
        // A second later the recording ends as a stop or as too short.
        const std::weak_ptr<BDImageView> background = backgorundView_;
        plat::RunLoop::main().post([background] {
            plat::ViewAnimation::animate(1.0, plat::weakCall(background, [](auto& b) { b.setAlpha(0); }));
        });
        if (auto d = delegate_.lock()) d->resetRecordButton();
        if (isValidRecord()) {
            scheduleOwn(1.0, "delayStopRecord", &TKRecordView::delayStopRecord);
        } else {
            OVLogVerbose("录音时间过短");
            scheduleOwn(1.0, "delayFailedRecord", &TKRecordView::delayFailedRecord);
        }
    }
}

void TKRecordView::hideBackground() {
    const std::weak_ptr<BDImageView> background = backgorundView_;
    plat::RunLoop::main().post([background] {
        plat::ViewAnimation::animate(0.4, plat::weakCall(background, [](auto& b) { b.setAlpha(0); }));
    });
}

void TKRecordView::delayFailedRecord() {
    // Unknown press time: the recorder has not even started, so less than a second has passed.
    const bool atOnce = !touchDownDate_ || plat::Date::now().timeIntervalSince(*touchDownDate_) < 1.0;
    const plat::AudioError error{kErrorDomain, atOnce ? kErrorTooShortAtOnce : kErrorTooShort, {}};
    TukAnalytics::event("a_record_short");
    // Set before stopRecord, so the result the manager sends back is not passed on as well, and a
    // start block still waiting stops the recording.
    failureReported_ = true;
    if (auto d = delegate_.lock()) d->recordFailedWithError(error);
    selectedTag_ = kNoneSelected;
    stopRecord();
}

void TKRecordView::delayStopRecord() {
    selectedTag_ = kNoneSelected;
    stopRecord();
}

void TKRecordView::homeTap() { choose(0, imgHome_); }
void TKRecordView::companyTap() { choose(1, imgCompany_); }
void TKRecordView::cancelTap() { choose(2, imgGarbge_); }

void TKRecordView::choose(std::int32_t tag, const std::shared_ptr<plat::ImageView>& target) {
    // Choosing a target drops a pending end, so the delegate hears of the target instead of a stop
    // or failure.
    plat::RunLoop::main().cancelPerform(this, "delayFailedRecord");
    plat::RunLoop::main().cancelPerform(this, "delayStopRecord");
    selectedTag_ = tag;
    quadCurveMenuItemTouchesEnd(target);
    hideBackground();
}

void TKRecordView::quadCurveMenuItemTouchesEnd(const std::shared_ptr<plat::ImageView>& chosen) {
    chosen->layer().addAnimation(selectionGroup(chosen->center(), 3.0f), "blowup");
    chosen->setBackgroundColor(targetGray(0));
    for (const auto& other : {imgHome_, imgCompany_, imgGarbge_})
        if (other != chosen) other->layer().addAnimation(selectionGroup(other->center(), 0.01f), "shrink");
    // After the 0.3 s animation, test hides the overlay and reports the chosen tag.
    scheduleOwn(0.3, "test", &TKRecordView::test);
    // Stopping here makes recordSucceed and recordFailed see selectedTag_ set and pass nothing on.
    stopRecord();
}

void TKRecordView::test() {
    setHidden(true);
    if (auto d = delegate_.lock()) d->recordView(*this, selectedTag_);
}

// ---- AudioManagerDelegate ----

void TKRecordView::recordSucceed(AudioManager& manager, const std::optional<plat::Data>& audioData) {
    // Delegate cleared first, so the manager sends nothing more for this recording.
    manager.setDelegate({});
    // Data goes out only when no target was chosen, no failure was reported, the recording was
    // long enough and data is present.
    if (selectedTag_ != kNoneSelected || failureReported_ || !isValidRecord() || !audioData) return;
    if (auto d = delegate_.lock()) d->recordSucceedWithData(*audioData);
}

void TKRecordView::recordFailed(AudioManager& manager, const plat::AudioError& error) {
    manager.setDelegate({});
    if (selectedTag_ != kNoneSelected || failureReported_) return;
    // A recording without sound stands where its data would have: passed on only when a
    // success would have been.
    const bool noSound = error.domain == AudioManager::kErrorDomain && error.code == AudioManager::kErrorNoSound;
    if (noSound && !isValidRecord()) return;
    if (auto d = delegate_.lock()) d->recordFailedWithError(error);
}

void TKRecordView::recordBeginInterruption(AudioManager& manager) {
    // The cut-off recording is not delivered afterwards: the host hears of the interruption
    // only, and the countdown and a pending end stop with it. A target already chosen is
    // still reported.
    manager.setDelegate({});
    manager.stopRecord();
    for (const char* key : {"timeLeft", "delayStopRecord", "delayFailedRecord"})
        plat::RunLoop::main().cancelPerform(this, key);
    setHidden(true);
    if (auto d = delegate_.lock()) d->recordBeginInterruption();
}
