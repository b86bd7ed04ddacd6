// A press on an alert's or an action sheet's button in a window opened in this process under
// Xvfb: the delegate hears the click and then the dismissal, as after a tap on the phone.
// Skipped where Xvfb is missing (scripts/install-deps installs it).
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/display/DesktopWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"
// Last: X's headers define macros (None, Status) the others must not see.
#include "support/XInput.h"

namespace {

using plat::DesktopWindow;

struct Heard : plat::AlertViewDelegate, plat::ActionSheetDelegate {
    std::vector<std::string> calls;
    void alertViewClickedButton(plat::AlertView&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void alertViewDidDismiss(plat::AlertView&, int i) override { calls.push_back("dismissed " + std::to_string(i)); }
    void actionSheetClickedButton(plat::ActionSheet&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
    void actionSheetDidDismiss(plat::ActionSheet&, int i) override { calls.push_back("dismissed " + std::to_string(i)); }
};

class DesktopWindowAlert : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!tuka::test::xvfb_detail::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        x_.useInThisProcess();
        window_ = DesktopWindow::create(plat::DesktopOptions{});
        ASSERT_TRUE(window_);
        input_.emplace(x_.display());
        ASSERT_TRUE(input_->connected());
    }
    void TearDown() override {
        plat::AlertView::dismissAll();
        plat::ActionSheet::dismissAll();
        input_.reset();
        window_.reset();
        x_.stop();
        PlatformTest::TearDown();
    }

    // A left press and release in the middle of the frame (in points).
    void press(const plat::Rect& frame) {
        const auto c = frame.center();
        const int x = static_cast<int>(c.x * window_->scale()), y = static_cast<int>(c.y * window_->scale());
        for (bool down : {true, false}) input_->button(window_->nativeWindow(), down, 1, x, y, 1000);
        window_->step(0.05);
        plat::RunLoop::main().runUntilIdle();
    }

    tuka::test::XvfbSession x_;
    std::shared_ptr<DesktopWindow> window_;
    std::optional<tuka::test::XInput> input_;
};

TEST_F(DesktopWindowAlert, APressTellsTheDelegateOfTheClick) {
    auto screen = plat::Window::create();
    screen->makeKeyAndVisible();
    auto heard = std::make_shared<Heard>();

    auto alert = plat::AlertView::create("提示", "确定吗？", std::weak_ptr<plat::AlertViewDelegate>(heard), "取消", {"确定"});
    alert->show();
    press(plat::render::alertButtonFrames(*alert).at(1));
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));

    heard->calls.clear();
    auto sheet = plat::ActionSheet::create("分享", std::weak_ptr<plat::ActionSheetDelegate>(heard), "取消", std::nullopt,
                                           {"好友", "朋友圈"});
    sheet->showInView(screen);
    press(plat::render::actionSheetButtonFrames(*sheet).at(1));
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));
}

// A box of the application's own is a window: Escape presses the way back it names (and
// nothing when it names none), as it answers the platform's alerts.
TEST_F(DesktopWindowAlert, EscapePressesTheWayBackOfTheFrontBox) {
    auto screen = plat::Window::create();
    screen->makeKeyAndVisible();
    std::vector<std::string> pressed;
    auto box = plat::Window::create();
    box->setWindowLevel(plat::Window::LevelAlert);
    for (const char* title : {"不取消", "确定取消"}) {
        auto button = plat::Button::create(plat::ButtonType::Custom, {40, 200, 100, 40});
        button->setTitle(title, plat::control::Normal);
        button->addAction([&pressed, title](plat::Control&, const plat::Event*) { pressed.push_back(title); },
                          plat::control::TouchUpInside);
        box->addSubview(button);
    }
    box->makeKeyAndVisible();
    auto escape = [&] {
        input_->key(window_->nativeWindow(), XK_Escape);
        window_->step(0.05);
        plat::RunLoop::main().runUntilIdle();
    };
    escape();
    EXPECT_TRUE(pressed.empty());  // no way back named

    box->setEscapeControl(std::dynamic_pointer_cast<plat::Control>(box->subviews().front()));
    escape();
    EXPECT_EQ(pressed, std::vector<std::string>{"不取消"});
    box->setHidden(true);
    escape();
    EXPECT_EQ(pressed.size(), 1u);  // a hidden box answers nothing
}

}  // namespace
