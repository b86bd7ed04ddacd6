/*
 * HookLog gathers lines of the form "time page.hook(flag)", timed from its start. LoggingPage
 * writes one line for each lifecycle hook and takes its order type, state and polling answers from
 * public fields the tests set. PageStackTest builds a window holding a 320×568 host, with a root
 * page "R" that has no back button in a TKNavigationBar. It empties the log after setup, so each
 * test sees only the hooks it causes.
 */
#pragma once
// Order-flow pages that write every hook into one log, stamped with the virtual clock, on a
// page stack inside a window.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Classes/TuKaKit/CommonView/PromptCenter.h"
#include "Classes/TuKaKit/TKBase/TKNavigationBar.h"
#include "Classes/TuKaKit/TKBase/TKOrderBottomViewBase.h"
#include "platform/foundation/Clock.h"
#include "support/UiDriver.h"

namespace tuka::test {

struct HookLog {
    double start = plat::Clock::monotonic();
    std::vector<std::string> lines;
    void note(const std::string& page, const char* hook, bool flag) {
        // Time is rounded to a tenth of a second: 0.34 s becomes round(3.4)/10 = 0.3, giving a
        // line like "0.3 R.willAppear(1)".
        const double t = std::round((plat::Clock::monotonic() - start) * 10) / 10;
        lines.push_back(fmt::format("{:.1f} {}.{}({})", t, page, hook, flag ? 1 : 0));
    }
    // Returns the lines gathered so far and leaves the log empty for the next batch.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
    // Times count from now.
    void restart() {
        lines.clear();
        start = plat::Clock::monotonic();
    }
};

// Builds a 49-high panel on the bottom edge, its title and its buttons (back, or a plain left
// one and "更多") on
// each viewWillAppearTK, as the pages of the flow do.
class LoggingPage : public TKOrderViewController {
public:
    static std::shared_ptr<LoggingPage> make(std::string name, plat::ViewPtr superView, std::shared_ptr<HookLog> log,
                                             bool backButton = true) {
        // Construction needs a Passkey; the name, log and button choice are set afterwards through
        // the public fields.
        auto page = std::make_shared<LoggingPage>(Passkey{}, std::move(superView));
        page->name = std::move(name);
        page->log = std::move(log);
        page->backButton = backButton;
        return page;
    }
    LoggingPage(Passkey key, plat::ViewPtr superView) : TKOrderViewController(key, std::move(superView), {}) {}

    void viewWillAppearTK(bool a) override {
        // The note comes before the base call, so a hook the base triggers in turn logs after this
        // one.
        log->note(name, "willAppear", a);
        TKOrderViewController::viewWillAppearTK(a);
        // The panel is 320×49 and placed where pointOfBottomView puts a view of that size.
        auto panel = TKOrderBottomViewBase::create({pointOfBottomView({320, 49}), {320, 49}});
        superView()->addSubview(panel);
        setBottomView(panel);
        setTitle(name);
        if (backButton) {
            setBackButton();
        } else {
            // The left button gets no image and a width of 60.
            setLeftButtonImage(nullptr, 60, {});
            setRightButtonWithTitle("更多");
        }
    }
    void viewWillDisappearTK(bool a) override { log->note(name, "willDisappear", a); }
    void pushPreAnimateTK(bool a) override { log->note(name, "pushPre", a); }
    void pushAnimateTK(bool a) override { log->note(name, "pushAnimate", a); }
    void pushNewVCAnimateTK(bool a) override { log->note(name, "pushNewVC", a); }
    void pushPostAnimateTK(bool a) override { log->note(name, "pushPost", a); }
    void popPreAnimateTK(bool a) override { log->note(name, "popPre", a); }
    void popAnimateTK(bool a) override { log->note(name, "popAnimate", a); }
    void popPostAnimateTK(bool a) override { log->note(name, "popPost", a); }
    void viewDidAppearTK(bool a) override {
        log->note(name, "didAppear", a);
        TKOrderViewController::viewDidAppearTK(a);
    }
    void viewDidDisappearTK(bool a) override {
        log->note(name, "didDisappear", a);
        TKOrderViewController::viewDidDisappearTK(a);
    }
    // These answers come from public fields, so a test can change what a page declares or whether
    // it polls before pushing it.
    bool shouldChangeOrderTypeCommonState() const override { return declares; }
    TKOrderType getOrderType() const override { return orderType; }
    TKMapState getCommonState() const override { return commonState; }
    bool shouldUsePollingTimer() const override { return polls; }
    // Only counts calls, so tests can check how often the polling timer fired.
    void polling() override { ++polled; }

    std::string name;
    std::shared_ptr<HookLog> log;
    bool backButton = true, declares = true, polls = false;
    TKOrderType orderType = TKOrderType::None;
    TKMapState commonState = TKMapState::Idle;
    int polled = 0;
};

class PageStackTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = plat::Window::create();
        window->makeKeyAndVisible();
        host = plat::View::create({0, 0, 320, 568});
        window->addSubview(host);
        log = std::make_shared<HookLog>();
        // The log exists before the root page, since the page keeps a pointer to it.
        root = page("R", false);
        stack = TKNavigationBar::create(root, host);
        host->addSubview(stack->navigationBarView());
        // Drops the hooks fired while building the stack.
        log->take();
    }
    void TearDown() override {
        // PromptCenter is a shared instance, so prompts left over would carry into the next test.
        PromptCenter::sharedInstance()->removeAllPrompt();
        stack.reset();
        root.reset();
        window.reset();
        UiTest::TearDown();
    }
    std::shared_ptr<LoggingPage> page(const std::string& name, bool backButton = true) {
        return LoggingPage::make(name, host, log, backButton);
    }
    // Pushes and lets the slide finish.
    void pushSettled(const std::shared_ptr<LoggingPage>& p) {
        // The page currently on top is passed as the page below the new one.
        stack->pushViewController(p, true, stack->topOrderViewController());
        // Moves the clock past the slide, so the push hooks that follow it have fired.
        advance(TKNavigationBar::kAnimationDuration);
    }
    static std::vector<std::string> toasts() {
        std::vector<std::string> out;
        // Absent messages read as "<nil>", and the prompts are cleared so the next call sees only
        // new ones.
        for (auto& e : PromptCenter::sharedInstance()->mutableArrayData()) out.push_back(e.message.value_or("<nil>"));
        PromptCenter::sharedInstance()->removeAllPrompt();
        return out;
    }
    std::shared_ptr<TKNavigationBarView> bar() const { return stack->navigationBarView(); }

    std::shared_ptr<plat::Window> window;
    plat::ViewPtr host;
    std::shared_ptr<HookLog> log;
    std::shared_ptr<LoggingPage> root;
    std::shared_ptr<TKNavigationBar> stack;
};

}  // namespace tuka::test
