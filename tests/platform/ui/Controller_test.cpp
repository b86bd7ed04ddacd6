/*
 * Tests view-controller lifecycle order, modal presentation, navigation stacks, child transitions
 * and window ordering. Screen logs each lifecycle callback as "name.event", with "*" for animated
 * calls, and NavDelegate logs willShow. Both write through gLog, which the fixture points at its
 * own log only between SetUp and TearDown, so callbacks outside a test are dropped. Animated work
 * finishes only after UiDriver::advance by kTransitionDuration or after runUntilIdle, so tests
 * check state both before and after that.
 */
#include <gtest/gtest.h>

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {
// Null outside a test.
std::vector<std::string>* gLog = nullptr;

class Screen : public ViewController {
public:
    explicit Screen(std::string n) : name(std::move(n)) {}
    void viewDidLoad() override { log("load"); }
    void viewWillAppear(bool a) override { log(a ? "willAppear*" : "willAppear"); }
    void viewDidAppear(bool a) override { log(a ? "didAppear*" : "didAppear"); }
    void viewWillDisappear(bool a) override { log(a ? "willDisappear*" : "willDisappear"); }
    void viewDidDisappear(bool a) override { log(a ? "didDisappear*" : "didDisappear"); }
    void log(const std::string& what) {
        if (gLog) gLog->push_back(name + "." + what);
    }
    std::string name;
};

class NavDelegate : public NavigationControllerDelegate {
public:
    void navigationControllerWillShow(NavigationController&, ViewController& vc, bool) override {
        // Every controller shown in this file is a Screen, which the cast relies on.
        if (gLog) gLog->push_back("willShow " + static_cast<Screen&>(vc).name);
    }
};
}  // namespace

class Controllers : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        gLog = &log;
        window = Window::create();
    }
    void TearDown() override {
        gLog = nullptr;
        UiTest::TearDown();
    }
    std::vector<std::string> log;
    std::shared_ptr<Window> window;
};

TEST_F(Controllers, RootAppearsWhenTheWindowIsShown) {
    auto root = std::make_shared<Screen>("root");
    window->setRootViewController(root);
    // Setting the root loads its view at once, but appearance waits until the window is shown.
    EXPECT_EQ(log, (std::vector<std::string>{"root.load"}));
    window->makeKeyAndVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"root.load", "root.willAppear", "root.didAppear"}));
    EXPECT_EQ(root->view()->frame(), window->bounds());
}

TEST_F(Controllers, ModalPresentationRunsItsCompletionAfterTheTransition) {
    auto nav = NavigationController::create(std::make_shared<Screen>("home"));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    log.clear();
    auto login = std::make_shared<Screen>("login");
    bool presented = false;
    // Presenting from the top screen attaches the presentation to the navigation controller: both
    // report login, and login's presenter is nav.
    nav->topViewController()->presentViewController(login, true, [&] { presented = true; });
    EXPECT_EQ(nav->presentedViewController(), login);
    EXPECT_EQ(nav->topViewController()->presentedViewController(), login);
    EXPECT_EQ(login->presentingViewController(), nav);
    EXPECT_FALSE(presented);
    UiDriver::advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    // The presented screen's willAppear comes before the presenter's willDisappear, and its
    // didAppear before the presenter's didDisappear.
    EXPECT_EQ(log, (std::vector<std::string>{"login.load", "login.willAppear*", "home.willDisappear*",
                                             "login.didAppear*", "home.didDisappear*"}));
    EXPECT_EQ(nav->view()->superview(), nullptr);  // covered views leave the window
    // A second presentation from the same chain is refused.
    nav->presentViewController(std::make_shared<Screen>("other"), false);
    EXPECT_EQ(nav->presentedViewController(), login);
    log.clear();
    bool dismissed = false;
    // A dismissal without animation runs its completion inside the call.
    login->dismissViewController(false, [&] { dismissed = true; });
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(nav->view()->superview(), window);
    // Home, not nav, gets the appearance calls as nav's view returns to the window.
    EXPECT_EQ(log, (std::vector<std::string>{"login.willDisappear", "home.willAppear", "home.didAppear",
                                             "login.didDisappear"}));
}

// A screen inside a presented navigation controller closes the whole presentation.
TEST_F(Controllers, ScreenInsideAPresentedContainerDismissesIt) {
    auto home = std::make_shared<Screen>("home");
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    auto inner = std::make_shared<Screen>("inner");
    auto container = NavigationController::create(inner);
    home->presentViewController(container, false);
    ASSERT_EQ(home->presentedViewController(), container);
    bool dismissed = false;
    // Inner was not presented itself, so the call dismisses the container that holds it, and both
    // links are cleared.
    inner->dismissViewController(true, [&] { dismissed = true; });
    UiDriver::advance(ViewController::kTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(container->presentingViewController(), nullptr);
}

TEST_F(Controllers, NavigationPushPopAndDelegate) {
    auto home = std::make_shared<Screen>("home");
    auto nav = NavigationController::create(home);
    auto delegate = std::make_shared<NavDelegate>();
    nav->setDelegate(delegate);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    log.clear();
    auto detail = std::make_shared<Screen>("detail");
    nav->pushViewController(detail, true);
    // The stack and the parent link change at once; only the callbacks wait for the transition.
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_EQ(detail->navigationController(), nav);
    UiDriver::advance(ViewController::kTransitionDuration);
    // The delegate hears first. Home starts to disappear before detail's view even loads.
    EXPECT_EQ(log, (std::vector<std::string>{"willShow detail", "home.willDisappear*", "detail.load",
                                             "detail.willAppear*", "detail.didAppear*", "home.didDisappear*"}));
    EXPECT_EQ(home->view()->superview(), nullptr);
    log.clear();
    nav->pushViewController(std::make_shared<Screen>("third"), false);
    auto popped = nav->popToRootViewController(false);
    // Both pushed screens come back in the result, and without animation the last callback logged
    // is third's didDisappear.
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(log.back(), "third.didDisappear");
    EXPECT_EQ(detail->parentViewController(), nullptr);
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    // With only the root left there is nothing to pop.
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST_F(Controllers, ASecondWindowAtAlertLevelIsListedAfterTheMainOne) {
    window->makeKeyAndVisible();
    auto alert = Window::create(Rect{0, 20, 320, 548});
    alert->setWindowLevel(Window::LevelAlert);
    auto& app = Application::shared();
    // A created window is not listed until it is shown.
    EXPECT_EQ(app.windows().size(), 1u);
    alert->makeKeyAndVisible();
    ASSERT_EQ(app.windows().size(), 2u);
    EXPECT_EQ(app.windows()[1], alert);
    EXPECT_EQ(app.keyWindow(), alert);
    // A normal window shown later still sorts below the alert.
    auto later = Window::create();
    later->setHidden(false);
    EXPECT_EQ(app.windows().back(), alert);
    // Windows of one level keep the order they were shown in.
    auto secondAlert = Window::create();
    secondAlert->setWindowLevel(Window::LevelAlert);
    secondAlert->setHidden(false);
    // Windows sort by level first and then by the order they were shown.
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>>{window, later, alert, secondAlert}));
    secondAlert.reset();
    later.reset();
    // Releasing the last reference removes a window from the list, and the key role passes back to
    // the main window.
    alert.reset();  // the released alert window leaves the list and the key
    ASSERT_EQ(app.windows().size(), 1u);
    EXPECT_EQ(app.windows()[0], window);
    EXPECT_EQ(app.keyWindow(), window);
}

TEST_F(Controllers, ChildTransitionReplacesTheViewWhenItCompletes) {
    auto container = std::make_shared<Screen>("container");
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    auto a = std::make_shared<Screen>("a"), b = std::make_shared<Screen>("b");
    container->addChildViewController(a);
    container->view()->addSubview(a->view());
    a->didMoveToParentViewController(container.get());
    log.clear();
    container->addChildViewController(b);
    bool done = false;
    // The completion does not run inside the call; it runs once the run loop is drained.
    container->transitionFromViewController(a, b, 0, 0, {}, [&](bool) { done = true; });
    EXPECT_FALSE(done);
    UiDriver::runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(b->view()->superview(), container->view());
    // b loads during the transition. a's view leaves its superview and b's view is added under the
    // container's view.
    EXPECT_EQ(log, (std::vector<std::string>{"b.load", "a.willDisappear", "b.willAppear", "b.didAppear",
                                             "a.didDisappear"}));
}
