/*
 * Plays a passenger's order through the app's own screens, as a person would. Each step finds
 * views through the UI driver, taps or types, waits through DemoPace for the next screen, then
 * saves a numbered screenshot and prints a line. run chains launch and login with one order;
 * orderAgain repeats only the order. The steps depend on the screen the previous one left, so
 * their order is fixed, and the first false stops the chain. fail records the step and what it
 * awaited, and saves "stopped.png". The pictures with their captions and the order pages seen are
 * kept in pictures_ and pages_.
 */
#include "OrderDemo.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Classes/FinishOrderModule/TKEvaluateDriverViewController.h"
#include "Classes/FinishOrderModule/View/TKCommentView.h"
#include "Classes/FinishOrderModule/View/TKDecimalNumberPadView.h"
#include "Classes/FinishOrderModule/View/TKPayView.h"
#include "Classes/MainMenuModule/TKMainMenuViewController.h"
#include "Classes/MainMenuModule/View/TKMainMenuBottomView.h"
#include "Classes/Model/NodeModel/TKPayShareModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/MoreModules/ActionModule/TKActionViewController.h"
#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/MoreModules/TKBarButtonFader.h"
#include "Classes/MoreModules/TKMyOrderViewController.h"
#include "Classes/MoreModules/ShareToFriendModule/TKShareMenuView.h"
#include "Classes/OrderTaxiModules/RealTimeOrderModule/TKRealTimeConfirmOrderVierController.h"
#include "Classes/OrderTaxiModules/View/SEFilterControl.h"
#include "Classes/OrderTaxiModules/View/TKTipView.h"
#include "Classes/TuKaKit/CommonView/DLLaunchViewController.h"
#include "Classes/TuKaKit/CommonView/DLStarRatingControl.h"
#include "Classes/TuKaKit/CommonView/TKTapImageView.h"
#include "Classes/TuKaKit/CommonView/TKNavigationBarView.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitResponseBubbleView.h"
#include "Classes/TuKaKit/LocationMapService/TKWaitTaxiBubbleView.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/WaitResponseModules/RealTimeWaitResponseModule/TKRealTimeWaitResponseViewController.h"
#include "Classes/WaitTaxiModules/RealTimeWaitTaxiModule/TKRealTimeWaitTaxiViewController.h"
#include "Classes/WaitTaxiModules/View/TKDriverInfoView.h"
#include "UiDriverCore.h"
#include "app/GHRevealViewController.h"
#include "app/TKAppDelegate.h"
#include "app/TKRootViewController.h"
#include "platform/audio/PcmSound.h"
#include "platform/audio/WaveCodec.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/render/Renderer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/OutsidePrompt.h"

namespace {

using Ui = tuka::uidriver::UiDriverCore;

// Split in two halves around the picture taken during the recording.
constexpr double kHoldSeconds = 4.0;  // the voice order's length
// Clamped to the slider's last stop when it has fewer stops; with a single stop nothing is tapped.
constexpr int kTipStop = 1;           // the second stop of the tip slider
constexpr const char* kComment = "师傅很准时, 车里很干净";
constexpr const char* kFare = "23.50";
constexpr const char* kRateLater = "下次再评";  // the offer to rate the client: later

// Two decimals: 23.5 becomes "23.50".
std::string money(double yuan) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", yuan);
    return text;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

// The guide's spoken sample from the artwork, as the microphone hears it.
bool feedMicrophone(std::string* why) {
    // The sample is looked up by name in the bundle, and the read is capped at 16 MiB.
    auto path = plat::Bundle::main().pathForResource("guide_record", "m4a");
    if (!path) {
        *why = "the voice sample guide_record is not in the artwork";
        return false;
    }
    auto bytes = plat::file::readRegular(*path, 16u << 20, why);
    auto sound = bytes ? plat::WaveCodec::decode(*bytes) : std::nullopt;
    if (!sound || sound->samples.empty()) {
        *why = "the voice sample " + *path + " is not a readable WAVE file";
        return false;
    }
    std::vector<std::int16_t> mono;
    const std::size_t channels = static_cast<std::size_t>(std::max(1, sound->channels));
    // Keeps the first sample of each interleaved frame: stereo L R L R becomes L L. A channel
    // count below 1 is treated as 1, so the step is never zero.
    for (std::size_t i = 0; i < sound->samples.size(); i += channels) mono.push_back(sound->samples[i]);
    plat::AudioSimulator::shared().setMicrophone({sound->sampleRate, std::move(mono), {}});
    return true;
}

template <typename T>
std::shared_ptr<T> front() {
    auto all = Ui::findOfType<T>();
    // The last match is used; no match gives nullptr.
    return all.empty() ? nullptr : all.back();
}

bool shownText(const std::string& text) { return Ui::findByText(text) != nullptr; }

// The texts a view shows, front to back, in one line.
std::string textOf(const plat::ViewPtr& view) {
    std::string out;
    if (!view) return out;
    // The lambda passes itself in so it can recurse. A hidden view is skipped together with all
    // its subviews, and line breaks become spaces, so the texts join on one line.
    auto walk = [&](auto&& self, const plat::ViewPtr& v) -> void {
        if (!Ui::isShown(*v)) return;
        std::string t = v->displayedText();
        for (char& c : t)
            if (c == '\n') c = ' ';
        if (!t.empty()) out += (out.empty() ? "" : " ") + t;
        for (auto& sub : v->subviews()) self(self, sub);
    };
    walk(walk, view);
    // Runs of spaces become one.
    std::string tidy;
    // Keeps a space only after a non-space, so leading spaces and runs go: "a  b " becomes "a b "
    // and then "a b" after the trailing space is cut.
    for (char c : out)
        if (c != ' ' || (!tidy.empty() && tidy.back() != ' ')) tidy += c;
    while (!tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    return tidy;
}

}  // namespace

std::shared_ptr<OrderDemo> OrderDemo::create(Options options, std::shared_ptr<DemoPace> pace,
                                             std::shared_ptr<TKAppDelegate> app) {
    auto demo = std::make_shared<OrderDemo>(Passkey{});
    demo->options_ = std::move(options);
    demo->pace_ = std::move(pace);
    demo->app_ = std::move(app);
    return demo;
}

// A failed launch or login skips the order entirely.
bool OrderDemo::run() { return logInFromLaunch() && order(); }

bool OrderDemo::logInFromLaunch() {
    // Each step is followed by a flush, so its verbose details print under its own line.
    for (auto step : {&OrderDemo::launch, &OrderDemo::skipGuide, &OrderDemo::logIn}) {
        if (!(this->*step)()) return false;
        flushDetails();
    }
    return true;
}

bool OrderDemo::orderAgain() { return order(); }

bool OrderDemo::order() {
    const std::vector<bool (OrderDemo::*)()> steps = {
        &OrderDemo::record,  &OrderDemo::confirm, &OrderDemo::waitForResponses, &OrderDemo::driverTakes,
        &OrderDemo::approach,
        &OrderDemo::arrive,  &OrderDemo::board,   &OrderDemo::pay,              &OrderDemo::rate,
        &OrderDemo::share,
    };
    for (auto step : steps) {
        if (!(this->*step)()) return false;
        flushDetails();
    }
    return true;
}

// ---- helpers ----

bool OrderDemo::fail(const std::string& step, const std::string& awaited) {
    // For example: step "上车": the "我已上车" button.
    failure_ = "step \"" + step + "\": " + awaited;
    // What the screen showed when the step gave up, outside the numbered steps.
    Ui::layout();
    // Saved outside the numbered sequence and not added to pictures_, so it never counts as a step
    // picture.
    plat::render::writePng(plat::render::renderScreen(2), plat::file::join(options_.picturesDir, "stopped.png"));
    flushDetails();
    return false;
}

bool OrderDemo::waitFor(const std::string& step, const std::string& awaited, const std::function<bool()>& done,
                        double limit) {
    // A limit of zero or less means the options' stepLimit.
    const double l = limit > 0 ? limit : options_.stepLimit;
    if (pace_->waitFor(done, l)) return true;
    // A closed run and a timeout give different reasons, so the message tells a person's close
    // apart from a screen that never came.
    if (pace_->closed()) return fail(step, "the demo was closed");
    return fail(step, "waited " + seconds(l) + " s for " + awaited);
}

void OrderDemo::picture(const std::string& slug, const std::string& caption) {
    // A weak pointer keeps a page's storage: the gone ones go at once.
    std::erase_if(pages_, [](const auto& page) { return page.expired(); });
    // Remembers the current order page once; expired pages were dropped just above, so a page that
    // comes back later is added again.
    if (auto page = topPage();
        page && std::none_of(pages_.begin(), pages_.end(), [&](const auto& p) { return p.lock() == page; }))
        pages_.push_back(page);
    Ui::layout();
    char name[64];
    // step_ advances before the name is made, so the third picture is named like "03-login.png"; a
    // name over 63 characters is cut by snprintf.
    std::snprintf(name, sizeof name, "%02d-%s.png", ++step_, slug.c_str());
    const std::string path = plat::file::join(options_.picturesDir, name);
    // A failed write is only reported on stderr; the step goes on, and its number is still used
    // up.
    if (plat::render::writePng(plat::render::renderScreen(2), path)) {
        pictures_.push_back({path, caption});
        detail("picture " + path);
    } else {
        std::fprintf(stderr, "demo: could not write %s\n", path.c_str());
    }
}

std::vector<std::string> OrderDemo::alivePages() {
    // Lists the class names of the live order pages seen so far, leaving out the home page. A name
    // that cannot be demangled is shown mangled, and the demangled buffer is released with free.
    std::erase_if(pages_, [](const auto& page) { return page.expired(); });
    auto root = home();
    std::vector<std::string> names;
    for (const auto& weak : pages_)
        if (auto page = weak.lock(); page && page != root) {
            int status = 0;
            const char* mangled = typeid(*page).name();
            std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
            names.push_back(status == 0 && name ? name.get() : mangled);
        }
    return names;
}

void OrderDemo::say(const std::string& line) {
    // In quiet mode the line is dropped and gathered details stay pending until the next flush.
    if (options_.quiet) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    flushDetails();
}

void OrderDemo::detail(const std::string& line) {
    // Details are only gathered in verbose mode.
    if (options_.verbose) pending_.push_back(line);
}

// The details gathered since the last line, under it.
void OrderDemo::flushDetails() {
    if (!options_.verbose) return;
    // The details_ callback adds its lines at every flush, after those gathered by detail.
    if (details_)
        for (auto& line : details_()) pending_.push_back(std::move(line));
    for (const auto& line : pending_) std::printf("    %s\n", line.c_str());
    pending_.clear();
    std::fflush(stdout);
}

std::shared_ptr<TKNavigationBar> OrderDemo::stack() const {
    // Follows app, reveal controller, the navigation controller shown as content, its first
    // controller as the root container, and that container's bar; any missing link gives nullptr.
    auto reveal = app_ ? app_->revealController() : nullptr;
    auto nav = reveal ? std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController()) : nullptr;
    if (!nav || nav->viewControllers().empty()) return nullptr;
    auto home = std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front());
    return home ? home->navigationBarTK() : nullptr;
}

// Same path as stack, ending at the root container's launch guide.
std::shared_ptr<DLLaunchViewController> OrderDemo::guide() const {
    auto reveal = app_ ? app_->revealController() : nullptr;
    auto nav = reveal ? std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController()) : nullptr;
    auto container = nav && !nav->viewControllers().empty()
                         ? std::dynamic_pointer_cast<TKRootViewController>(nav->viewControllers().front())
                         : nullptr;
    return container ? container->lavc() : nullptr;
}

std::shared_ptr<TKMainMenuViewController> OrderDemo::home() const {
    auto s = stack();
    return s ? std::dynamic_pointer_cast<TKMainMenuViewController>(s->rootViewController()) : nullptr;
}

std::shared_ptr<TKOrderViewController> OrderDemo::topPage() const {
    auto s = stack();
    return s ? s->topOrderViewController() : nullptr;
}

// ---- the steps ----

bool OrderDemo::launch() {
    const std::string step = "启动";
    // Waits until the guide's skip button is shown, then lets one more second pass before the
    // picture.
    if (!waitFor(step, "the first-launch guide", [this] {
            auto g = guide();
            return g && g->skipButton() && Ui::isShown(*g->skipButton());
        }))
        return false;
    pace_->pass(1.0);
    picture("launch", "启动: 首次使用的引导");
    say("客户端已启动, 显示首次使用的引导");
    return true;
}

bool OrderDemo::skipGuide() {
    const std::string step = "跳过引导";
    auto shown = guide();
    if (!shown || !shown->skipButton()) return fail(step, "the guide's skip button");
    auto reveal = app_->revealController();
    // Taken before the tap, so the wait can check that nothing is still presented over the
    // navigation controller.
    auto nav = std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController());
    Ui::tap(*shown->skipButton());
    if (!waitFor(step, "the home page with its call button", [this, nav] {
            auto root = home();
            // Home counts as ready only once the guide is dismissed and the call button is shown.
            return nav && !nav->presentedViewController() && root && root->mainMenuBottomView() &&
                   Ui::isShown(*root->mainMenuBottomView()->realTimeOrderButton());
        }))
        return false;
    // The position and its address come in.
    pace_->waitFor([] { return TKGlobalSetting::sharedInstance()->getDisplayCurrentAddress().has_value(); },
                   std::min(options_.stepLimit, 15.0));
    pace_->pass(1.0);
    auto address = TKGlobalSetting::sharedInstance()->getDisplayCurrentAddress();
    picture("home", "首页: 按住说出目的地");
    say("首页就绪" + (address ? ", 当前位置: " + *address : std::string()));
    return true;
}

bool OrderDemo::tapMenuButton(const std::string& step) {
    auto s = stack();
    // The menu is the bar's left button.
    auto menu = s ? s->navigationBarView()->leftButton() : nullptr;
    if (!menu) return fail(step, "the menu button of the bar");
    Ui::tap(*menu);
    return true;
}

bool OrderDemo::logIn() {
    const std::string step = "短信登录";
    if (!tapMenuButton(step)) return false;
    // Looks the field up by tag on each use; the result is nullptr when the tag is missing or is
    // not a text field.
    auto field = [](int tag) { return std::dynamic_pointer_cast<plat::TextField>(Ui::findByTag(tag)); };
    if (!waitFor(step, "the login screen", [&] { return field(TKLoginViewController::kPhoneFieldTag) != nullptr; }))
        return false;
    pace_->pass(0.6);
    Ui::tap(*field(TKLoginViewController::kPhoneFieldTag));
    Ui::typeText(options_.phone);
    if (!Ui::tapText("验证")) return fail(step, "the button that sends the code");
    // Sending counts as done once no progress text and no alert is shown.
    if (!waitFor(step, "the SMS code to be sent", [] { return Ui::hudText().empty() && !Ui::alert(); }))
        return false;
    pace_->pass(0.5);
    // The picture before the code goes in: the code stays off the pictures as off the lines.
    picture("login", "短信验证码登录");
    std::string code = options_.code;
    // askCode runs only when no code was given; an empty answer still fails the step.
    if (code.empty() && options_.askCode) code = options_.askCode();
    if (code.empty()) return fail(step, "the SMS code");
    Ui::tap(*field(TKLoginViewController::kCodeFieldTag));
    Ui::typeText(code);
    pace_->pass(0.3);
    auto start = std::dynamic_pointer_cast<plat::Button>(Ui::findByTag(TKLoginViewController::kStartButtonTag));
    if (!start) return fail(step, "the start button");
    Ui::tap(*start);
    if (!waitFor(step, "the login's answer", [] {
            auto user = TKGlobalSetting::sharedInstance()->passengerUserModel();
            // Ends on a token or on the login screen going away. The check after it tells the two
            // apart, so a screen closed without a token fails.
            return (user && user->token() && !user->token()->empty()) || Ui::findByTag(TKLoginViewController::kPhoneFieldTag) == nullptr;
        }))
        return false;
    auto user = TKGlobalSetting::sharedInstance()->passengerUserModel();
    if (!user || !user->token() || user->token()->empty()) return fail(step, "a login the server accepts");
    // The side menu opens after a login from the menu button; back to the map.
    auto reveal = app_->revealController();
    // Up to 3 s for the sidebar to open. A tap at the centre of the content closes it, and if it
    // is still open after 3 s it is closed directly.
    pace_->waitFor([reveal] { return reveal->isSidebarShowing(); }, 3);
    pace_->pass(0.5);
    if (reveal->isSidebarShowing()) {
        auto content = reveal->contentViewController()->view();
        Ui::tap(Ui::screenPoint(*content, {content->bounds().width() / 2, content->bounds().height() / 2}));
        if (!pace_->waitFor([reveal] { return !reveal->isSidebarShowing(); }, 3)) {
            reveal->toggleSidebar(false, GHRevealViewController::kDefaultDuration);
        }
        pace_->pass(0.5);
    }
    say("短信验证码登录成功");
    return true;
}

bool OrderDemo::record() {
    const std::string step = "语音叫车";
    std::string why;
    if (!feedMicrophone(&why)) return fail(step, why);
    auto h = home();
    if (!h || !h->mainMenuBottomView()) return fail(step, "the home page's call button");
    // The centre is computed again on each use, from the current home page.
    auto callButton = [this] { return Ui::screenCenter(*home()->mainMenuBottomView()->realTimeOrderButton()); };
    // The first press of an installation shows how calling works instead of recording.
    Ui::layout();
    Ui::touchDown(callButton());
    pace_->settle();
    pace_->pass(0.4);
    // On a first press the touch is released, both guide cards are dismissed, and the button is
    // pressed again.
    if (h->guideView() && Ui::isShown(*h->guideView())) {
        Ui::touchUp(callButton());
        pace_->pass(1.5);
        picture("call-guide", "第一次按下: 叫车说明");
        for (int card = 0; card < 2; ++card) {
            if (!Ui::tapText("我知道了")) return fail(step, "the guide card's button");
            pace_->pass(0.4);
        }
        if (!waitFor(step, "the guide card to go", [this] { return !home()->guideView() || !home()->guideView()->superview(); }))
            return false;
        pace_->pass(0.5);
        Ui::touchDown(callButton());
        pace_->settle();
    }
    // Only a started recording goes on to the hold; a second press that does not record fails
    // here.
    if (!waitFor(step, "the recording to start", [this] { return home()->isCurrentRecording(); })) return false;
    pace_->pass(kHoldSeconds / 2);
    picture("recording", "按住说话, 录音中");
    pace_->pass(kHoldSeconds / 2);
    Ui::touchUp(callButton());
    if (!waitFor(step, "the confirm page", [this] {
            return std::dynamic_pointer_cast<TKRealTimeConfirmOrderVierController>(topPage()) != nullptr;
        }))
        return false;
    // The length comes from the app's global setting, not from kHoldSeconds.
    say("录音 " + seconds(TKGlobalSetting::sharedInstance()->voiceTime()) + " 秒, 语音订单待确认");
    return true;
}

bool OrderDemo::confirm() {
    const std::string step = "确认订单";
    std::shared_ptr<TKTipView> tips;
    if (!waitFor(step, "the tip panel", [&] {
            tips = front<TKTipView>();
            return tips && tips->tipSlider() && Ui::isShown(*tips->tipSlider());
        }))
        return false;
    pace_->pass(0.5);
    auto slider = tips->tipSlider();
    // With 4 tip stops, stop is 1; with 1 stop it is 0, and the slider is left as it stands.
    const int stop = std::min<int>(kTipStop, static_cast<int>(slider->titlesArr().size()) - 1);
    if (stop > 0) {
        // The stop's own x, with y 12 points down inside the slider.
        Ui::tap(Ui::screenPoint(*slider, {slider->getCenterPointForIndex(stop).x, 12}));
        // Lets the slider's animation end, with 0.2 s to spare, before the chosen index is read.
        pace_->pass(SEFilterControl::kAnimationDuration + 0.2);
    }
    const int chosen = slider->SelectedIndex();
    // The tip is read from the selected index; an index out of range gives an empty text.
    const std::string tip = chosen >= 0 && chosen < static_cast<int>(slider->titlesArr().size())
                                ? slider->titlesArr()[static_cast<std::size_t>(chosen)]
                                : std::string();
    picture("confirm", "确认订单, 加小费 " + tip);
    if (!Ui::tapText("确认发送")) return fail(step, "the send button");
    if (!waitFor(step, "the order to be sent", [this] {
            return std::dynamic_pointer_cast<TKRealTimeWaitResponseViewController>(topPage()) != nullptr;
        }))
        return false;
    say("订单已发出, 小费 " + tip);
    // "?" stands in the detail line when no order id is stored.
    detail("order " + TKGlobalSetting::sharedInstance()->getOrderOid().value_or("?"));
    return true;
}

bool OrderDemo::waitForResponses() {
    // Never fails: it only lets 3 s pass and reports whatever the bubble shows.
    pace_->pass(3.0);
    picture("waiting", "等待出租车应答");
    const std::string bubble = textOf(front<TKWaitResponseBubbleView>());
    say("等待出租车应答" + (bubble.empty() ? std::string() : ": " + bubble));
    return true;
}

bool OrderDemo::driverTakes() {
    const std::string step = "司机接单";
    if (!waitFor(step, "a driver to take the order", [this] {
            return std::dynamic_pointer_cast<TKRealTimeWaitTaxiViewController>(topPage()) != nullptr;
        }))
        return false;
    std::shared_ptr<TKWaitTaxiBubbleView> bubble;
    // The wait's result is ignored; the line below uses only the figures that are shown.
    pace_->waitFor([&] {
        bubble = front<TKWaitTaxiBubbleView>();
        return bubble && bubble->innerDistance() && bubble->innerEstimate();
    }, std::min(options_.stepLimit, 20.0));
    pace_->pass(1.0);
    auto card = front<TKDriverInfoView>();
    const std::string name = card && card->driverNameLabel() ? card->driverNameLabel()->displayedText() : std::string();
    // The driver's name is required; distance and time are added only when shown.
    if (name.empty()) return fail(step, "the driver's card");
    std::string line = name + "已接单";
    if (bubble && bubble->innerDistance()) line += ", " + *bubble->innerDistance() + " 公里";
    if (bubble && bubble->innerEstimate()) line += ", " + *bubble->innerEstimate() + " 分钟";
    picture("taken", name + "已接单");
    say(line);
    return true;
}

bool OrderDemo::approach() {
    // 15 s on the virtual clock, but only 3 s on the real one, so a live run is not held up.
    pace_->pass(pace_->isVirtual() ? 15.0 : 3.0);
    auto bubble = front<TKWaitTaxiBubbleView>();
    picture("approach", "出租车正在赶来");
    say("出租车正在赶来" + (bubble && bubble->innerDistance() ? ", 还有 " + *bubble->innerDistance() + " 公里"
                                                             : std::string()));
    return true;
}

bool OrderDemo::arrive() {
    const std::string step = "出租车到达";
    if (!waitFor(step, "the taxi to arrive", [this] {
            // isPopArrive on the wait-for-taxi page marks the arrival.
            auto page = std::dynamic_pointer_cast<TKRealTimeWaitTaxiViewController>(topPage());
            return page && page->isPopArrive();
        }))
        return false;
    pace_->pass(1.0);
    picture("arrived", "出租车已到达");
    say("出租车已到达上车地点");
    return true;
}

bool OrderDemo::board() {
    const std::string step = "上车";
    // An arrival tip over the page goes first.
    if (Ui::alert()) Ui::answerAlert(0);
    pace_->pass(0.5);
    if (!Ui::tapText("我已上车")) return fail(step, "the \"我已上车\" button");
    pace_->pass(0.3);
    // Still far from the taxi's position the client asks first.
    if (shownText("确认上车")) Ui::tapText("确认上车");
    if (!waitFor(step, "the rating and payment page", [this] {
            return std::dynamic_pointer_cast<TKEvaluateDriverViewController>(topPage()) != nullptr;
        }))
        return false;
    pace_->pass(1.0);
    picture("aboard", "已上车: 支付与评价");
    say("已上车");
    return true;
}

bool OrderDemo::rate() {
    const std::string step = "评价";
    auto page = std::dynamic_pointer_cast<TKEvaluateDriverViewController>(topPage());
    auto comment = page ? page->commentView() : nullptr;
    // Runs after pay, on the same page; the star control must be there before anything is tapped.
    if (!comment || !comment->starControl()) return fail(step, "the stars");
    // The offer to share that follows the payment: later, from the panel's own button.
    constexpr const char* kShareLater = "下次再说";
    // The share offer that follows the payment is put off first, so it does not cover the stars.
    pace_->waitFor([] { return shownText(kShareLater); }, 3);
    pace_->pass(0.6);  // a box takes touches once it has faded in
    if (shownText(kShareLater)) {
        Ui::tapText(kShareLater);
        pace_->pass(1.0);
    }
    for (auto& v : comment->starControl()->subviews())
        if (dynamic_cast<DLStarView*>(v.get()) && v->tag() == 4) Ui::tap(*v);
    pace_->pass(0.6);
    // The tap must have opened the comment for editing; otherwise the typed text would go nowhere.
    if (comment->commentStatus() != TKCommentView::kEditing) return fail(step, "the comment box");
    Ui::typeText(kComment);
    pace_->pass(0.3);
    picture("rating", "五星评价并写评语");
    Ui::tap(*comment->commentButton());
    if (!waitFor(step, "the server to take the rating", [comment] { return comment->commentStatus() == TKCommentView::kRated; }))
        return false;
    pace_->pass(0.6);
    // A five-star rating may bring the offer to rate the client: later.
    if (pace_->waitFor([] { return shownText(kRateLater); }, 5)) {
        pace_->pass(0.6);
        Ui::tapText(kRateLater);
        pace_->pass(1.0);
    }
    say("评价 " + std::to_string(comment->commentScore()) + " 星: " + comment->commentText());
    return true;
}

bool OrderDemo::pay() {
    const std::string step = "支付";
    auto page = std::dynamic_pointer_cast<TKEvaluateDriverViewController>(topPage());
    auto panel = page ? page->payView() : nullptr;
    if (!panel || !panel->inputView()) return fail(step, "the payment panel");
    // Tapping the amount field must open the number pad, which is checked through payStatus.
    Ui::tap(*panel->inputView());
    pace_->pass(0.6);
    if (panel->payStatus() != TKPayView::kEntering) return fail(step, "the fare's number pad");
    for (char c : std::string(kFare)) {
        // '.' maps to the point key and each digit to its value: "23.50" taps 2, 3, point, 5, 0.
        auto key = panel->numberPad()->keyForCode(c == '.' ? TKDecimalNumberPadView::kPointKey : c - '0');
        if (!key) return fail(step, "the number pad's keys");
        Ui::tap(*key);
    }
    pace_->pass(0.3);
    // The panel counts in fen: the typed fare, what is paid after the coupon, the coupon's part.
    const double total = panel->payNumber() / 100, due = panel->totalNumber() / 100,
                 discount = panel->discountNumber() / 100;
    // With 23.50 typed, the panel holds 2350 fen, so total is 23.50.
    picture("fare", "输入车费 " + money(total) + " 元, 优惠券减 " + money(discount) + " 元");
    Ui::tap(*panel->payButton());
    std::shared_ptr<plat::OutsidePrompt> dialog;
    if (!waitFor(step, "the chat app's pay dialog", [&] {
            dialog = plat::OutsidePrompt::frontmost();
            // Only a prompt of kind "chatapp.pay" counts as the pay dialog.
            return dialog && dialog->kind() == "chatapp.pay";
        }))
        return false;
    picture("pay-dialog", "微信支付 " + money(due) + " 元");
    // The person presses the dialog's pay button.
    std::string payAnswer;
    // Only a choice whose answer is "pay" is used; a dialog without one fails the step.
    for (const auto& c : dialog->choices())
        if (c.answer == "pay") payAnswer = c.answer;
    if (payAnswer.empty()) return fail(step, "the pay dialog's pay button");
    dialog->answer(payAnswer);
    // The panel's paid status, not the dialog closing, ends the wait.
    if (!waitFor(step, "the payment result", [panel] { return panel->payStatus() == TKPayView::kPaid; })) return false;
    pace_->pass(1.0);
    picture("paid", "支付成功");
    say("支付 " + money(due) + " 元成功 (车费 " + money(total) + " 元, 优惠券减 " + money(discount) + " 元)");
    return true;
}

bool OrderDemo::share() {
    const std::string step = "分享";
    auto page = std::dynamic_pointer_cast<TKEvaluateDriverViewController>(topPage());
    if (!page) return fail(step, "the rating and payment page");
    // A server whose payment reply offers no sharing leaves the paid panel without its button:
    // the order is done.
    auto status = TKGlobalSetting::sharedInstance()->orderStatus();
    // No share model or no share button in the order status means success without sharing.
    if (auto offer = status ? status->shareModel() : nullptr; !offer || !offer->show_sharebutton()) {
        say("服务器不提供分享, 订单完成");
        return true;
    }
    // The offer to share comes after a payment; else the panel's own button.
    pace_->waitFor([] { return shownText(TKPayView::kShareTitle) || shownText(kRateLater); }, 5);
    pace_->pass(0.6);  // a box takes touches once it has faded in
    if (shownText(kRateLater)) {
        Ui::tapText(kRateLater);
        pace_->pass(1.0);
        pace_->waitFor([] { return shownText(TKPayView::kShareTitle); }, 3);
        pace_->pass(0.6);
    }
    if (!Ui::tapText(TKPayView::kShareTitle)) return fail(step, "the share button");
    if (!waitFor(step, "the share menu", [page] {
            auto menu = page->shareMenuView();
            return menu && menu->wechatBtn() && Ui::isShown(*menu->wechatBtn());
        }))
        return false;
    pace_->pass(0.5);
    picture("share-menu", "分享给好友");
    Ui::tap(*page->shareMenuView()->wechatBtn());
    // To a friend or to the moments: the friend.
    if (!waitFor(step, "the choice of the chat app's share", [] { return Ui::actionSheet() != nullptr; })) return false;
    pace_->pass(0.4);
    auto choice = Ui::actionSheet();
    int friendButton = -1;
    for (int i = 0; i < choice->numberOfButtons(); ++i) {
        detail("share choice " + std::to_string(i) + ": " + choice->buttonTitle(i));
        // All titles are logged as details, and the first one containing "好友" is chosen.
        if (friendButton < 0 && choice->buttonTitle(i).find("好友") != std::string::npos) friendButton = i;
    }
    if (friendButton < 0) return fail(step, "the share to a friend");
    picture("share-choice", "分享到微信: " + choice->buttonTitle(friendButton));
    Ui::answerActionSheet(friendButton);
    std::shared_ptr<plat::OutsidePrompt> sheet;
    // Only a prompt of kind "chatapp.share" counts as the share screen.
    if (!waitFor(step, "the chat app's share screen", [&] {
            sheet = plat::OutsidePrompt::frontmost();
            return sheet && sheet->kind() == "chatapp.share";
        }))
        return false;
    picture("share", "微信: " + sheet->title());
    std::string send;
    for (const auto& c : sheet->choices())
        if (c.answer == "send") send = c.answer;
    if (send.empty()) return fail(step, "the share screen's send button");
    // Answers "send" only when the screen offers it.
    sheet->answer(send);
    pace_->pass(1.0);
    say("已分享到微信");
    return true;
}

// ---- the side menu's screens ----

namespace {

template <typename T>
std::shared_ptr<T> contentScreen(const std::shared_ptr<TKAppDelegate>& app) {
    // The first controller of the content navigation controller as T, or nullptr for any missing
    // link or other type.
    auto reveal = app ? app->revealController() : nullptr;
    auto nav = reveal ? std::dynamic_pointer_cast<plat::NavigationController>(reveal->contentViewController()) : nullptr;
    return nav && !nav->viewControllers().empty() ? std::dynamic_pointer_cast<T>(nav->viewControllers().front())
                                                  : nullptr;
}

std::shared_ptr<plat::View> shownBackButton() {
    // The left bar button found by tag counts only while it is shown.
    auto button = Ui::findByTag(TKBarButtonFader::kLeftTag);
    return button && Ui::isShown(*button) ? button : nullptr;
}

}  // namespace

// After a side screen's back button: home at once, or the side menu, whose first row goes home.
bool OrderDemo::backHome(const std::string& step) {
    auto reveal = app_->revealController();
    // Home means the sidebar is closed, the root container is the content, and the call button is
    // shown.
    auto atHome = [this, reveal] {
        auto root = home();
        return !reveal->isSidebarShowing() && contentScreen<TKRootViewController>(app_) && root &&
               root->mainMenuBottomView() && Ui::isShown(*root->mainMenuBottomView()->realTimeOrderButton());
    };
    // The open menu is recognised by its "News Feed" row.
    auto menuOpen = [reveal] { return reveal->isSidebarShowing() && shownText("News Feed"); };
    if (!waitFor(step, "the home page or the side menu", [&] { return atHome() || menuOpen(); })) return false;
    pace_->pass(0.5);
    // Some screens return home directly; otherwise the menu's first row is tapped.
    if (atHome()) return true;
    if (!Ui::tapText("News Feed")) return fail(step, "the menu's home row");
    return waitFor(step, "the home page", atHome);
}

bool OrderDemo::visitHistory() {
    const std::string step = "我的订单";
    auto s = stack();
    // Works only from the paid order's page, through its bar's left button.
    auto back = s && std::dynamic_pointer_cast<TKEvaluateDriverViewController>(topPage())
                    ? s->navigationBarView()->leftButton()
                    : nullptr;
    if (!back) return fail(step, "the paid order's back button");
    Ui::tap(*back);
    std::shared_ptr<TKMyOrderViewController> history;
    if (!waitFor(step, "the order history", [&] {
            history = contentScreen<TKMyOrderViewController>(app_);
            // The history counts as ready when it has finished loading, lists at least one order
            // and shows its back button.
            return history && !history->isLoading() && !history->orderArr().empty() && shownBackButton();
        }))
        return false;
    pace_->pass(1.0);
    picture("history", "我的订单");
    say("我的订单: " + std::to_string(history->orderArr().size()) + " 单");
    Ui::tap(*shownBackButton());
    return backHome(step);
}

bool OrderDemo::visitActivity() {
    const std::string step = "途卡活动";
    if (!tapMenuButton(step)) return false;
    std::shared_ptr<TKTapImageView> banner;
    if (!waitFor(step, "the menu's activity banner", [&] {
            banner = front<TKTapImageView>();
            // The banner is tapped only while the side menu is open.
            return banner && app_->revealController()->isSidebarShowing();
        }))
        return false;
    pace_->pass(0.5);
    Ui::tap(*banner);
    std::shared_ptr<TKActionViewController> page;
    if (!waitFor(step, "the activity page", [&] {
            page = contentScreen<TKActionViewController>(app_);
            // The page counts as ready once its web view has finished loading with some text, the
            // back button is shown and the side menu is closed.
            return page && page->webView() && !page->webView()->isLoading() && !page->webView()->pageText().empty() &&
                   shownBackButton() && !app_->revealController()->isSidebarShowing();
        }))
        return false;
    pace_->pass(1.0);
    picture("activity", "途卡活动");
    say("途卡活动: " + page->webView()->title());
    Ui::tap(*shownBackButton());
    return backHome(step);
}
