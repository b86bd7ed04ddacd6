// Ctrl+V in a window opened in this process under Xvfb: the clipboard's text reaches the
// focused field as typed text, bounded and only when it is valid UTF-8. The editing keys move
// the caret, and Ctrl+C and Ctrl+X put the selection on the clipboard.
// Skipped where Xvfb is missing (scripts/install-deps installs it).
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
// Last: X's headers define macros (None, Status) the others must not see.
#include "support/XInput.h"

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

    // Another client owns the clipboard with `text`; Ctrl+V, and the window's turns until the
    // field shows `expected` or the answer has surely come.
    void pasteFromClipboard(const std::string& text, const std::string& expected, const plat::TextField& field) {
        tuka::test::ClipboardOwner owner(x_.display(), text);
        ASSERT_TRUE(owner.owns());
        tuka::test::XInput input(x_.display());
        ASSERT_TRUE(input.connected());
        input.key(window_->nativeWindow(), XK_v, ControlMask);
        for (int turn = 0; turn < 20 && field.text() != expected; ++turn) {
            window_->step(0.025);
            plat::RunLoop::main().runUntilIdle();
        }
    }

    // A key with modifiers, and the window's turns until the field shows `expected` (a paste
    // goes to the clipboard's owner and back) or a few turns have passed.
    void press(KeySym sym, unsigned state, const plat::TextField& field, const std::string& expected) {
        tuka::test::XInput input(x_.display());
        ASSERT_TRUE(input.connected());
        input.key(window_->nativeWindow(), sym, state);
        for (int turn = 0; turn < 20 && (turn < 2 || field.text() != expected); ++turn) {
            window_->step(0.025);
            plat::RunLoop::main().runUntilIdle();
        }
        EXPECT_EQ(field.text(), expected) << XKeysymToString(sym);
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

    pasteFromClipboard("138北京", "138北京", *field);
    EXPECT_EQ(field->text(), "138北京");

    // Text that is not UTF-8 is not pasted.
    pasteFromClipboard("\xff\xfe", "138北京\xff\xfe", *field);
    EXPECT_EQ(field->text(), "138北京");
}

// A paste is one change, as on the phone: the field's rules see the whole text.
TEST_F(DesktopWindowPaste, APasteIsOfferedToTheFieldWhole) {
    struct Offers : plat::TextFieldDelegate {
        bool textFieldShouldChangeCharacters(plat::TextField&, plat::Range, const std::string& r) override {
            offered.push_back(r);
            return true;
        }
        std::vector<std::string> offered;
    };
    auto offers = std::make_shared<Offers>();
    auto screen = plat::Window::create();
    auto field = plat::TextField::create({20, 100, 200, 30});
    field->setDelegate(offers);
    screen->addSubview(field);
    screen->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());
    pasteFromClipboard("+86 138-0013-8000", "+86 138-0013-8000", *field);
    EXPECT_EQ(offers->offered, std::vector<std::string>{"+86 138-0013-8000"});
}

TEST_F(DesktopWindowPaste, EditingKeysMoveTheCaretAndGoThroughTheClipboard) {
    auto screen = plat::Window::create();
    auto field = plat::TextField::create({20, 100, 200, 30});
    screen->addSubview(field);
    screen->makeKeyAndVisible();
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(field->insertText("北京西站"));

    press(XK_Left, 0, *field, "北京西站");
    EXPECT_EQ(field->selectedRange(), (plat::Range{3, 0}));
    press(XK_Home, 0, *field, "北京西站");
    EXPECT_EQ(field->selectedRange(), (plat::Range{0, 0}));
    press(XK_Delete, 0, *field, "京西站");
    press(XK_Right, 0, *field, "京西站");
    EXPECT_EQ(field->selectedRange(), (plat::Range{1, 0}));
    press(XK_End, 0, *field, "京西站");
    EXPECT_EQ(field->selectedRange(), (plat::Range{3, 0}));
    EXPECT_TRUE(field->caretRect());

    // Copied, then pasted at the end: the window answers its own request for the clipboard.
    press(XK_a, ControlMask, *field, "京西站");
    EXPECT_EQ(field->selectedRange(), (plat::Range{0, 3}));
    press(XK_c, ControlMask, *field, "京西站");
    press(XK_End, 0, *field, "京西站");
    press(XK_v, ControlMask, *field, "京西站京西站");
    // Cut leaves the field empty and the clipboard with the text.
    press(XK_a, ControlMask, *field, "京西站京西站");
    press(XK_x, ControlMask, *field, "");
    press(XK_v, ControlMask, *field, "京西站京西站");
}

}  // namespace
