#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

class ReturnCounter : public TextFieldDelegate {
public:
    int returns = 0;
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return false;
    }
};

class LineBreaks : public TextViewDelegate {
public:
    std::vector<std::string> offered;
    bool textViewShouldChangeText(TextView&, Range, const std::string& s) override {
        offered.push_back(s);
        return true;
    }
};

}  // namespace

class KeyboardKeys : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->setBackgroundColor(Color::white());
        window->makeKeyAndVisible();
        token = NotificationCenter::defaultCenter().addObserver(
            KeyboardWillShowNotification, [this](const Notification& n) { shownFrame = Application::keyboardFrameEnd(n); });
    }

    std::shared_ptr<KeyboardView> keys() {
        auto w = Keyboard::inputWindow();
        if (!w || w->subviews().empty()) return nullptr;
        return std::dynamic_pointer_cast<KeyboardView>(w->subviews().front());
    }

    // Taps the key with this title (or of this kind) where it is drawn on the screen.
    bool tapKey(const std::string& title, KeyboardView::KeyKind kind = KeyboardView::KeyKind::Character) {
        auto k = keys();
        if (!k) return false;
        for (const auto& key : k->keys())
            if (key.kind == kind && (kind != KeyboardView::KeyKind::Character || key.title == title)) {
                const Rect f = Keyboard::inputWindow()->frame();
                return UiDriver::tap(Point{f.x() + key.frame.midX(), f.y() + key.frame.midY()}) == k;
            }
        return false;
    }

    std::shared_ptr<Window> window;
    ObserverToken token;
    Rect shownFrame;
};

// The keys stand where the keyboard notifications say, over the bottom of the screen, take the
// touches there, and go with the keyboard.
TEST_F(KeyboardKeys, ShownInTheAnnouncedFrameWhileAFieldEdits) {
    auto field = TextField::create({20, 500, 200, 35});
    window->addSubview(field);
    EXPECT_FALSE(Keyboard::inputWindow());
    ASSERT_TRUE(field->becomeFirstResponder());
    auto w = Keyboard::inputWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->frame(), (Rect{0, 568 - Keyboard::kHeight, 320, Keyboard::kHeight}));
    EXPECT_EQ(w->frame(), shownFrame);
    ASSERT_TRUE(keys());
    // The field under the keys cannot be reached; the keys take the tap.
    EXPECT_EQ(UiDriver::tap(Point{120, 517}), keys());
    // A pixel of the screen inside the keys' frame shows the keys' backdrop, not the window.
    PixelBuffer px = render::renderScreen(1);
    EXPECT_NE(px.argb[static_cast<std::size_t>(px.width * 356 + 1)], 0xffffffffu);

    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_FALSE(Keyboard::inputWindow());
    EXPECT_EQ(UiDriver::tap(Point{120, 517}), field);
}

// Drawn keys type as the real ones: digits on the number pad, letters with a one-letter shift,
// the space, the delete key, and the return key (the field's delegate hears it; a text view gets
// a line break). The pad and the return key follow the responder.
TEST_F(KeyboardKeys, TappedKeysTypeIntoTheFirstResponder) {
    auto phone = TextField::create({20, 80, 200, 35});
    phone->setKeyboardType(KeyboardType::NumberPad);
    auto name = TextField::create({20, 130, 200, 35});
    name->setReturnKeyType(ReturnKeyType::Done);
    auto counter = std::make_shared<ReturnCounter>();
    name->setDelegate(counter);
    auto note = TextView::create({20, 180, 200, 60});
    auto lines = std::make_shared<LineBreaks>();
    note->setDelegate(lines);
    window->addSubview(phone);
    window->addSubview(name);
    window->addSubview(note);

    ASSERT_TRUE(phone->becomeFirstResponder());
    EXPECT_EQ(keys()->keyboardType(), KeyboardType::NumberPad);
    for (const char* d : {"1", "3", "8", "9"}) ASSERT_TRUE(tapKey(d)) << d;
    ASSERT_TRUE(tapKey("", KeyboardView::KeyKind::Delete));
    EXPECT_EQ(phone->text(), "138");

    ASSERT_TRUE(name->becomeFirstResponder());
    std::string returnTitle;
    for (const auto& k : keys()->keys())
        if (k.kind == KeyboardView::KeyKind::Return) returnTitle = k.title;
    EXPECT_EQ(returnTitle, "完成");
    ASSERT_TRUE(tapKey("", KeyboardView::KeyKind::Shift));
    for (const char* c : {"H", "i"}) ASSERT_TRUE(tapKey(c)) << c;  // the shift lasts one letter
    ASSERT_TRUE(tapKey("", KeyboardView::KeyKind::Space));
    ASSERT_TRUE(tapKey("", KeyboardView::KeyKind::Modes));
    ASSERT_TRUE(tapKey("7"));
    ASSERT_TRUE(tapKey("", KeyboardView::KeyKind::Return));
    EXPECT_EQ(name->text(), "Hi 7");
    EXPECT_EQ(counter->returns, 1);

    ASSERT_TRUE(note->becomeFirstResponder());
    ASSERT_TRUE(tapKey("a"));  // a new responder starts on the letters, not the digits left shown
    ASSERT_TRUE(tapKey("", KeyboardView::KeyKind::Return));
    EXPECT_EQ(note->text(), "a\n");
    EXPECT_EQ(lines->offered, (std::vector<std::string>{"a", "\n"}));
}

// An input view given by the field still replaces the keys, in its own height.
TEST_F(KeyboardKeys, AnInputViewTakesTheirPlace) {
    auto field = TextField::create({20, 80, 200, 35});
    auto pad = View::create({0, 0, 320, 215.5f});
    field->setInputView(pad);
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(Keyboard::inputWindow());
    EXPECT_FALSE(keys());
    EXPECT_EQ(Keyboard::inputWindow()->subviews().front(), pad);
    EXPECT_EQ(shownFrame, (Rect{0, 568 - 215.5f, 320, 215.5f}));
}
