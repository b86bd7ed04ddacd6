// Ctrl+V in a window opened in this process under Xvfb: the clipboard's text reaches the
// focused field as typed text, bounded and only when it is valid UTF-8.
// Skipped where Xvfb is missing (scripts/install-deps installs it).
#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/DesktopWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "support/PlatformTest.h"
#include "support/XvfbSession.h"

namespace {

using plat::DesktopWindow;

TEST(DesktopWindowPasteText, KeepsWholeValidCharactersWithinTheLimit) {
    struct Case {
        std::string clipboard, pasted;
    } cases[] = {
        {"13800138000", "13800138000"},
        {"北京😀", "北京😀"},
        {"", ""},
        {std::string(DesktopWindow::kPasteLimit + 10, '1'), std::string(DesktopWindow::kPasteLimit, '1')},
        // A three-byte character across the limit is left out whole.
        {std::string(DesktopWindow::kPasteLimit - 1, '1') + "北", std::string(DesktopWindow::kPasteLimit - 1, '1')},
        {"12\xff" "3", ""},          // not a UTF-8 byte
        {"12\xe5\x8c", ""},          // cut short
        {"\xc0\xaf", ""},            // overlong '/'
        {"\xed\xa0\x80", ""},        // a surrogate
        {"\xf4\x90\x80\x80", ""},    // past Unicode
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopWindow::pasteText(c.clipboard.c_str()), c.pasted) << c.clipboard;
    EXPECT_EQ(DesktopWindow::pasteText(nullptr), "");
}

class DesktopWindowPaste : public tuka::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        if (!tuka::test::xvfb_detail::onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
        ASSERT_TRUE(x_.start()) << "Xvfb did not start";
        x_.useInThisProcess();
        window_ = DesktopWindow::create(plat::DesktopOptions{});
        ASSERT_TRUE(window_);
    }

    void TearDown() override {
        window_.reset();
        x_.stop();
        PlatformTest::TearDown();
    }

    void pressCtrlV() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_v;
        e.key.keysym.mod = KMOD_LCTRL;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        window_->step(0.05);
        plat::RunLoop::main().runUntilIdle();
    }

    tuka::test::XvfbSession x_;
    std::shared_ptr<DesktopWindow> window_;
};

TEST_F(DesktopWindowPaste, CtrlVTypesTheClipboardIntoTheFocusedField) {
    auto screen = plat::Window::create();
    auto field = plat::TextField::create({20, 100, 200, 30});
    screen->addSubview(field);
    screen->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());

    ASSERT_EQ(SDL_SetClipboardText("138北京"), 0) << SDL_GetError();
    pressCtrlV();
    EXPECT_EQ(field->text(), "138北京");

    // Text that is not UTF-8 is not pasted.
    ASSERT_EQ(SDL_SetClipboardText("\xff\xfe"), 0);
    pressCtrlV();
    EXPECT_EQ(field->text(), "138北京");
}

}  // namespace
