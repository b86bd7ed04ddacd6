#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/File.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasure.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "support/UiDriver.h"

using namespace plat;
using tuka::test::UiDriver;
using tuka::test::UiTest;

namespace {

struct Change {
    std::size_t location, length;
    std::string replacement;
    bool operator==(const Change&) const = default;
};

// Records every offered change; accepts those that keep the text within maxLength UTF-16 units
// (the new length is the old one minus the range plus the replacement).
class FieldDelegate : public TextFieldDelegate {
public:
    std::size_t maxLength = 1000;
    std::vector<Change> offered;
    std::vector<std::string> calls;
    bool mayEnd = true, refuseAll = false;
    bool textFieldShouldChangeCharacters(TextField& f, Range r, const std::string& s) override {
        offered.push_back({r.location, r.length, s});
        if (refuseAll) return false;
        return utf16Length(f.text()) - r.length + utf16Length(s) <= maxLength;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
    bool textFieldShouldEndEditing(TextField&) override { return mayEnd; }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("end"); }
    bool textFieldShouldReturn(TextField& f) override {
        calls.push_back("return");
        f.resignFirstResponder();
        return false;
    }
};

class ViewDelegate : public TextViewDelegate {
public:
    std::vector<Change> offered;
    std::vector<std::string> calls;
    bool textViewShouldChangeText(TextView& v, Range r, const std::string& s) override {
        offered.push_back({r.location, r.length, s});
        if (s == "\n") {  // the return key gives the keyboard up instead of a line break
            v.resignFirstResponder();
            return false;
        }
        return true;
    }
    void textViewDidChange(TextView& v) override { calls.push_back("change " + v.text()); }
    void textViewDidEndEditing(TextView&) override { calls.push_back("end"); }
};

}  // namespace

class TextInputTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create();
        window->makeKeyAndVisible();
        phone = TextField::create({20, 80, 200, 35});
        phone->setPlaceholder("手机号");
        phone->setKeyboardType(KeyboardType::NumberPad);
        phone->setDelegate(phoneDelegate);
        code = TextField::create({20, 130, 200, 35});
        code->setPlaceholder("验证码");
        window->addSubview(phone);
        window->addSubview(code);
        keyboardTokens.push_back(NotificationCenter::defaultCenter().addObserver(
            KeyboardWillShowNotification, [this](const Notification&) { keyboard.push_back("show"); }));
        keyboardTokens.push_back(NotificationCenter::defaultCenter().addObserver(
            KeyboardWillHideNotification, [this](const Notification&) { keyboard.push_back("hide"); }));
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> phone, code;
    std::shared_ptr<FieldDelegate> phoneDelegate = std::make_shared<FieldDelegate>();
    std::vector<std::string> keyboard;
    std::vector<ObserverToken> keyboardTokens;
};

// The phone rule: an eleventh digit is the last; a refused change leaves the text as it was, and
// a paste is offered whole (refused whole when too long, taken whole otherwise).
TEST_F(TextInputTest, RefusedChangesKeepTheTextAndPastesComeWhole) {
    phoneDelegate->maxLength = 11;
    ASSERT_TRUE(UiDriver::tapText("手机号"));
    ASSERT_EQ(UiDriver::firstResponder(), phone);
    EXPECT_EQ(UiDriver::typeText("138001380001"), 11);
    EXPECT_EQ(phone->text(), "13800138000");
    EXPECT_EQ(phoneDelegate->offered.back(), (Change{11, 0, "1"}));  // the twelfth key, refused

    EXPECT_TRUE(UiDriver::deleteBackward());
    EXPECT_FALSE(UiDriver::pasteText("99"));
    EXPECT_EQ(phone->text(), "1380013800");
    EXPECT_TRUE(UiDriver::pasteText("9"));
    EXPECT_EQ(phone->text(), "13800138009");

    // A paste into a selection replaces it.
    phone->setSelectedRange({3, 4});
    EXPECT_TRUE(UiDriver::pasteText("5555"));
    EXPECT_EQ(phone->text(), "13855558009");
    EXPECT_EQ(phoneDelegate->offered.back(), (Change{3, 4, "5555"}));

    // Setting the text from code asks nobody.
    std::size_t offered = phoneDelegate->offered.size();
    phone->setText("1");
    EXPECT_EQ(phoneDelegate->offered.size(), offered);
}

TEST_F(TextInputTest, TextChangeNotificationLetsAnObserverCutThePastedCode) {
    std::vector<std::shared_ptr<TextField>> senders;
    auto cut =
        NotificationCenter::defaultCenter().addObserver(TextFieldTextDidChangeNotification, [&](const Notification& n) {
            if (utf16Length(code->text()) > 4) code->setText(utf16Substr(code->text(), 0, 4));
            senders.push_back(TextField::fromNotification(n));
        });
    int actions = 0;
    code->addAction([&](Control&, const Event*) { ++actions; }, control::EditingChanged);
    ASSERT_TRUE(code->becomeFirstResponder());
    EXPECT_TRUE(UiDriver::pasteText("123456"));
    EXPECT_EQ(code->text(), "1234");
    EXPECT_EQ(actions, 1);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], code);
}

// Ranges and lengths count UTF-16 code units: one per Chinese character, two for an emoji.
TEST_F(TextInputTest, RangesCountUtf16Units) {
    ASSERT_TRUE(phone->becomeFirstResponder());
    EXPECT_EQ(UiDriver::typeText("北京😀a"), 4);
    EXPECT_EQ(phoneDelegate->offered, (std::vector<Change>{{0, 0, "北"}, {1, 0, "京"}, {2, 0, "😀"}, {4, 0, "a"}}));
    EXPECT_EQ(utf16Length(phone->text()), 5u);
    EXPECT_EQ(phone->selectedRange(), (Range{5, 0}));
    phoneDelegate->offered.clear();
    UiDriver::deleteBackward();
    UiDriver::deleteBackward();
    UiDriver::deleteBackward();
    EXPECT_EQ(phoneDelegate->offered, (std::vector<Change>{{4, 1, ""}, {2, 2, ""}, {1, 1, ""}}));
    EXPECT_EQ(phone->text(), "北");

    auto view = TextView::create({20, 200, 280, 100});
    auto viewDelegate = std::make_shared<ViewDelegate>();
    view->setDelegate(viewDelegate);
    window->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    UiDriver::typeText("😀好");
    EXPECT_EQ(viewDelegate->offered, (std::vector<Change>{{0, 0, "😀"}, {2, 0, "好"}}));
    EXPECT_EQ(viewDelegate->calls, (std::vector<std::string>{"change 😀", "change 😀好"}));
}

TEST_F(TextInputTest, FirstResponderMovesBetweenInputsWithoutDroppingTheKeyboard) {
    ASSERT_TRUE(UiDriver::tapText("手机号"));
    EXPECT_TRUE(phone->isEditing());
    EXPECT_EQ(phoneDelegate->calls, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(keyboard, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(Application::shared().isKeyboardShown());

    ASSERT_TRUE(UiDriver::tapText("验证码"));
    EXPECT_EQ(UiDriver::firstResponder(), code);
    EXPECT_EQ(phoneDelegate->calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(keyboard, (std::vector<std::string>{"show", "show"}));

    // The return key: the delegate decides (here it gives the keyboard up).
    ASSERT_TRUE(phone->becomeFirstResponder());
    EXPECT_FALSE(UiDriver::pressReturn());
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_EQ(keyboard.back(), "hide");
    EXPECT_FALSE(Application::shared().isKeyboardShown());

    // An input that will not end editing keeps the keyboard; ending editing by force takes it.
    ASSERT_TRUE(phone->becomeFirstResponder());
    phoneDelegate->mayEnd = false;
    EXPECT_FALSE(code->becomeFirstResponder());
    EXPECT_EQ(UiDriver::firstResponder(), phone);
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);

    // Leaving the window ends editing too.
    ASSERT_TRUE(code->becomeFirstResponder());
    code->removeFromSuperview();
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);
    EXPECT_FALSE(Application::shared().isKeyboardShown());
}

// A number pad given as input view shows in the keyboard's place, takes taps there and is not one
// of the application's windows.
TEST_F(TextInputTest, InputViewReplacesTheKeyboard) {
    auto pad = View::create({0, 0, 320, 215.5f});
    pad->setBackgroundColor(Color::white());
    auto key = Button::create(ButtonType::Custom, {105, 0, 110, 53.5f});
    key->setTitle("5");
    pad->addSubview(key);
    key->addAction([&](Control&, const Event*) { phone->setText(phone->text() + "5"); }, control::TouchUpInside);
    phone->setInputView(pad);

    ASSERT_TRUE(phone->becomeFirstResponder());
    auto input = Keyboard::inputWindow();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->frame(), (Rect{0, 568 - 215.5f, 320, 215.5f}));
    EXPECT_EQ(Application::shared().keyboardFrame(), input->frame());
    EXPECT_EQ(Application::shared().windows().size(), 1u);
    EXPECT_EQ(Application::shared().keyWindow(), window);
    ASSERT_TRUE(UiDriver::tapText("5"));
    ASSERT_TRUE(UiDriver::tapText("5"));
    EXPECT_EQ(phone->text(), "55");

    phone->resignFirstResponder();
    EXPECT_EQ(Keyboard::inputWindow(), nullptr);
    EXPECT_EQ(UiDriver::findByText("5"), nullptr);
}

TEST_F(TextInputTest, ClearButtonSecureEntryAndWhatTheFieldShows) {
    phone->setClearButtonMode(TextFieldViewMode::WhileEditing);
    phone->setText("13800138000");
    EXPECT_EQ(phone->displayedText(), "13800138000");
    EXPECT_TRUE(phone->clearButtonRect().isEmpty());  // not editing
    ASSERT_TRUE(phone->becomeFirstResponder());
    Rect clear = phone->clearButtonRect();
    ASSERT_FALSE(clear.isEmpty());
    EXPECT_LT(phone->textRect().maxX(), clear.x());
    int changes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(TextFieldTextDidChangeNotification,
                                                                 [&](const Notification&) { ++changes; });
    UiDriver::tap(UiDriver::screenPoint(*phone, clear.center()));
    EXPECT_EQ(phone->text(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(phone->displayedText(), "手机号");

    code->setSecureTextEntry(true);
    code->setText("1a好");
    EXPECT_EQ(code->displayedText(), "●●●");
}

// Marked text is the input method's composition: it is offered like typing, stays marked, and
// the chosen characters replace it.
TEST_F(TextInputTest, TextViewComposesMarkedTextAndRefusesTheReturnKey) {
    auto view = TextView::create({20, 200, 280, 100});
    auto d = std::make_shared<ViewDelegate>();
    view->setDelegate(d);
    window->addSubview(view);
    int notes = 0;
    auto token =
        NotificationCenter::defaultCenter().addObserver(TextViewTextDidChangeNotification, [&](const Notification& n) {
            ++notes;
            EXPECT_EQ(TextView::fromNotification(n), view);
        });
    UiDriver::tap(*view);
    ASSERT_EQ(UiDriver::firstResponder(), view);
    UiDriver::typeText("我");
    EXPECT_TRUE(view->setMarkedText("n"));
    EXPECT_TRUE(view->setMarkedText("ni"));
    EXPECT_EQ(view->markedRange(), (Range{1, 2}));
    EXPECT_EQ(view->text(), "我ni");
    EXPECT_TRUE(view->insertText("你"));
    EXPECT_FALSE(view->markedRange());
    EXPECT_EQ(view->text(), "我你");
    EXPECT_EQ(d->offered.back(), (Change{1, 2, "你"}));
    EXPECT_EQ(notes, 4);

    EXPECT_FALSE(UiDriver::pressReturn());
    EXPECT_EQ(view->text(), "我你");
    EXPECT_EQ(d->calls.back(), "end");
    EXPECT_EQ(UiDriver::firstResponder(), nullptr);

    view->setEditable(false);
    EXPECT_FALSE(view->becomeFirstResponder());
}

// A field takes the composition as the text view does: each step offered and announced, the
// backspace taking a letter of the composition, the choice replacing it whole; the marked part
// is drawn underlined in place and nothing else is (docs/example-marked-text.png with
// TUKA_DOCS_DIR set).
TEST_F(TextInputTest, TextFieldComposesMarkedTextUnderlinedInPlace) {
    window->setBackgroundColor(Color::rgb(240, 240, 240));
    phone->removeFromSuperview();
    code->removeFromSuperview();
    auto title = Label::create({20, 56, 280, 20});
    title->setText("目的地");
    title->setFont(Font::boldSystem(15));
    window->addSubview(title);
    auto place = TextField::create({20, 80, 280, 36});
    place->setBorderStyle(TextBorderStyle::RoundedRect);
    place->setFont(Font::system(16));
    place->setPlaceholder("请输入目的地");
    auto d = std::make_shared<FieldDelegate>();
    place->setDelegate(d);
    window->addSubview(place);
    int notes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(TextFieldTextDidChangeNotification,
                                                                 [&](const Notification&) { ++notes; });
    UiDriver::tap(*place);
    ASSERT_EQ(UiDriver::firstResponder(), place);
    UiDriver::typeText("北京");
    EXPECT_TRUE(place->setMarkedText("x"));
    EXPECT_TRUE(place->setMarkedText("xiz"));
    EXPECT_TRUE(place->deleteBackward());  // the composition loses its last letter, not "京"
    EXPECT_EQ(place->text(), "北京xi");
    EXPECT_EQ(place->markedRange(), (Range{2, 2}));
    EXPECT_TRUE(place->setMarkedText("西站"));
    EXPECT_EQ(d->offered.back(), (Change{2, 2, "西站"}));
    const int notesWhileComposing = notes;

    // Drawn: the composed text with a line under "西站" only.
    UiDriver::runUntilIdle();
    const char* docs = std::getenv("TUKA_DOCS_DIR");
    const std::string dir = docs && *docs ? std::string(docs) : root();
    file::makeDirectories(dir);
    ASSERT_TRUE(render::writePng(render::renderScreen(2), dir + "/example-marked-text.png"));
    const PixelBuffer marked = render::renderView(*place, 2);
    ASSERT_TRUE(place->unmarkText());
    place->setNeedsDisplay();
    const PixelBuffer plain = render::renderView(*place, 2);
    const float left = place->textRect().x() + text::measure("北京", place->font()).width;
    const float right = place->textRect().x() + text::measure("北京西站", place->font()).width;
    int minX = 1 << 20, maxX = -1, minY = 1 << 20;
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x)
            if (marked.argb[std::size_t(y) * marked.width + x] != plain.argb[std::size_t(y) * plain.width + x]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
    ASSERT_GE(maxX, 0) << "no underline";
    EXPECT_GE(minX, int(left * 2) - 2);
    EXPECT_LE(maxX, int(right * 2) + 2);
    EXPECT_GT(maxX - minX, int((right - left) * 2) - 6);
    EXPECT_GT(minY, marked.height / 2);  // under the text, not through it

    // Composing again, then choosing: the choice replaces the composition in one change.
    EXPECT_TRUE(place->setMarkedText("nan"));
    EXPECT_TRUE(place->insertText("南"));
    EXPECT_FALSE(place->markedRange());
    EXPECT_EQ(place->text(), "北京西站南");
    EXPECT_EQ(d->offered.back(), (Change{4, 3, "南"}));
    EXPECT_EQ(notes, notesWhileComposing + 2);
    // Editing ends with nothing left marked.
    EXPECT_TRUE(place->setMarkedText("zhan"));
    place->resignFirstResponder();
    EXPECT_FALSE(place->markedRange());
    EXPECT_FALSE(place->setMarkedText("x"));  // not editing
}

namespace {

// The caret's colour at its middle in a 2x picture of the view, and whether it shows there.
bool caretDrawn(View& view, const Rect& caret) {
    const PixelBuffer px = render::renderView(view, 2);
    const Point inView{caret.midX() - view.bounds().x(), caret.midY() - view.bounds().y()};
    const int x = static_cast<int>(inView.x * 2), y = static_cast<int>(inView.y * 2);
    if (x < 0 || y < 0 || x >= px.width || y >= px.height) return false;
    const std::uint32_t c = px.argb[static_cast<std::size_t>(y) * px.width + x];
    const int r = (c >> 16) & 0xff, g = (c >> 8) & 0xff, b = c & 0xff;
    return b > 200 && r < 60 && g > 90 && g < 160;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() - 0.01f && inner.maxX() <= outer.maxX() + 0.01f &&
           inner.minY() >= outer.minY() - 0.01f && inner.maxY() <= outer.maxY() + 0.01f;
}

}  // namespace

// The caret blinks at the insertion point on the run loop's clock, only while the field edits:
// half a second shown, half hidden, shown again at once when a key comes; no timer before or
// after. The field's picture shows the blue bar where it says.
TEST_F(TextInputTest, TheCaretBlinksAtTheInsertionPointOnlyWhileEditing) {
    const std::size_t idle = RunLoop::main().pendingCount();
    EXPECT_FALSE(phone->caretRect());
    ASSERT_TRUE(phone->becomeFirstResponder());
    EXPECT_EQ(RunLoop::main().pendingCount(), idle + 1);
    auto caret = phone->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->midX(), phone->textRect().x(), 1.01f);
    UiDriver::typeText("138");
    caret = phone->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->midX(), phone->textRect().x() + text::caretAt("138", phone->font(), 0, 3).x(), 0.01f);
    EXPECT_TRUE(phone->caretVisible());
    EXPECT_TRUE(caretDrawn(*phone, *caret));

    advance(0.5);
    EXPECT_FALSE(phone->caretVisible());
    EXPECT_FALSE(caretDrawn(*phone, *caret));
    advance(0.5);
    EXPECT_TRUE(phone->caretVisible());
    advance(0.5);
    EXPECT_FALSE(phone->caretVisible());
    UiDriver::typeText("0");  // a key shows it at once
    EXPECT_TRUE(phone->caretVisible());
    advance(0.49);
    EXPECT_TRUE(phone->caretVisible());

    // The other field takes over: one timer, the caret there.
    ASSERT_TRUE(code->becomeFirstResponder());
    EXPECT_FALSE(phone->caretRect());
    EXPECT_TRUE(code->caretRect());
    EXPECT_EQ(RunLoop::main().pendingCount(), idle + 1);
    code->resignFirstResponder();
    EXPECT_FALSE(code->caretRect());
    EXPECT_EQ(RunLoop::main().pendingCount(), idle);
}

// A long paste into a text view scrolls it so that the caret, where the next key goes, is in
// sight and drawn; deleting it all and typing a little brings the top back; a field wider text
// slides to show the caret, and Home slides it back to the start.
TEST_F(TextInputTest, TheCaretStaysInViewAfterAPasteAndADeletion) {
    auto view = TextView::create({20, 200, 280, 100});
    window->addSubview(view);
    UiDriver::runUntilIdle();
    ASSERT_TRUE(view->becomeFirstResponder());
    std::string pasted;
    for (int i = 0; i < 60; ++i) pasted += "乘客在车上留下了一段很长的备注。";
    ASSERT_TRUE(view->insertText(pasted));
    ASSERT_TRUE(view->insertText("尾"));
    auto caret = view->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_GT(view->contentOffset().y, 300);
    EXPECT_TRUE(inside(*caret, view->bounds())) << caret->y() << " in " << view->bounds().y();
    EXPECT_TRUE(caretDrawn(*view, *caret));

    ASSERT_TRUE(view->selectAll());
    ASSERT_TRUE(view->deleteBackward());
    ASSERT_TRUE(view->insertText("短"));
    EXPECT_EQ(view->contentOffset().y, 0);
    caret = view->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_TRUE(inside(*caret, view->bounds()));
    EXPECT_TRUE(caretDrawn(*view, *caret));
    // Drawn: the character is on screen, not scrolled away.
    EXPECT_GT(tuka::test::inkIn(render::renderView(*view, 2), {TextView::kInsetX + 1, TextView::kInsetY, 9, 14}), 20);

    // The field: typing past its width slides the text, the caret at the typing point.
    ASSERT_TRUE(code->becomeFirstResponder());
    UiDriver::typeText("一二三四五六七八九十一二三四五六七八九十");
    caret = code->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_TRUE(inside(*caret, code->textRect()));
    EXPECT_GT(caret->midX(), code->textRect().maxX() - 4);
    EXPECT_TRUE(caretDrawn(*code, *caret));
    ASSERT_TRUE(code->moveToLineStart());
    caret = code->caretRect();
    ASSERT_TRUE(caret);
    EXPECT_NEAR(caret->midX(), code->textRect().x(), 1.01f);
    EXPECT_TRUE(caretDrawn(*code, *caret));
}

// The desktop's keys: arrows step over whole characters (an emoji is two units), a selection
// collapses to its side, Home and End go to the line's ends (the drawn line in a text view),
// Ctrl+A selects all, Delete takes the character after the caret or the selection; copy gives
// the selection (never from a secure field) and cut removes it when the delegate agrees.
TEST_F(TextInputTest, KeysMoveTheCaretSelectDeleteForwardCopyAndCut) {
    ASSERT_TRUE(code->becomeFirstResponder());
    UiDriver::typeText("北京😀站");
    ASSERT_EQ(code->selectedRange(), (Range{5, 0}));
    struct Step {
        const char* key;
        Range after;
        const char* text;
    } steps[] = {
        {"left", {4, 0}, "北京😀站"},  {"left", {2, 0}, "北京😀站"},   {"right", {4, 0}, "北京😀站"},
        {"home", {0, 0}, "北京😀站"},  {"left", {0, 0}, "北京😀站"},   {"delete", {0, 0}, "京😀站"},
        {"end", {4, 0}, "京😀站"},     {"right", {4, 0}, "京😀站"},    {"home", {0, 0}, "京😀站"},
        {"right", {1, 0}, "京😀站"},   {"delete", {1, 0}, "京站"},     {"all", {0, 2}, "京站"},
        {"right", {2, 0}, "京站"},     {"all", {0, 2}, "京站"},        {"left", {0, 0}, "京站"},
        {"all", {0, 2}, "京站"},       {"delete", {0, 0}, ""},         {"delete", {0, 0}, ""},
    };
    for (const auto& s : steps) {
        const std::string key = s.key;
        if (key == "left") code->moveLeft();
        if (key == "right") code->moveRight();
        if (key == "home") code->moveToLineStart();
        if (key == "end") code->moveToLineEnd();
        if (key == "all") code->selectAll();
        if (key == "delete") code->deleteForward();
        EXPECT_EQ(code->selectedRange(), s.after) << key;
        EXPECT_EQ(code->text(), s.text) << key;
    }
    EXPECT_FALSE(code->caretRect().has_value() && code->selectedRange().length > 0);

    // Copy and cut; the delegate may refuse the cut, which then keeps the text and copies nothing.
    UiDriver::typeText("13800138000");
    EXPECT_FALSE(code->copySelection());
    code->selectAll();
    EXPECT_FALSE(code->caretRect());
    EXPECT_EQ(code->copySelection(), "13800138000");
    ASSERT_TRUE(phone->becomeFirstResponder());
    UiDriver::typeText("123");
    phone->moveLeft();
    phone->selectAll();
    phoneDelegate->refuseAll = true;
    EXPECT_FALSE(phone->cutSelection());
    EXPECT_EQ(phone->text(), "123");
    phoneDelegate->refuseAll = false;
    EXPECT_EQ(phone->cutSelection(), "123");
    EXPECT_EQ(phone->text(), "");
    phone->setSecureTextEntry(true);
    UiDriver::typeText("secret");
    phone->selectAll();
    EXPECT_FALSE(phone->copySelection());
    EXPECT_FALSE(phone->cutSelection());
    EXPECT_EQ(phone->text(), "secret");

    // A text view's Home and End keep to the line the caret is on.
    auto view = TextView::create({20, 200, 280, 100});
    window->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText("第一行\n第二行");
    EXPECT_TRUE(view->moveToLineStart());
    EXPECT_EQ(view->selectedRange(), (Range{4, 0}));
    view->moveLeft();
    EXPECT_TRUE(view->moveToLineStart());
    EXPECT_EQ(view->selectedRange(), (Range{0, 0}));
    EXPECT_TRUE(view->moveToLineEnd());
    EXPECT_EQ(view->selectedRange(), (Range{3, 0}));
}
