// Arbitrary bytes as pasted and input-method text: the clipboard's text as a paste takes it,
// then composed (marked) text, committed text and deletions in a one-line field and in a text
// view, as the window hands them over. The first byte picks the split and the order.
// Reaches: src/platform/ui/EditableText.cpp
// Links: plat_display
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/Setup.h"
#include "platform/display/DesktopWindow.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// Kept until the process is gone: views torn down at exit would outlive the services they
// reach from their destructors.
struct Screen {
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<plat::TextField> field;
    std::shared_ptr<plat::TextView> view;
};
Screen* screen = nullptr;

template <class Editable>
void feed(Editable& e, const std::string& marked, const std::string& committed, bool byCharacter) {
    e.setText("");
    e.setMarkedText(marked);
    e.setMarkedText(marked.substr(0, marked.size() / 2));
    if (byCharacter) {
        for (const auto& c : plat::text_input::characters(committed)) e.insertText(c);
    } else {
        e.insertText(committed);
    }
    e.setMarkedText(committed.substr(committed.size() / 3));
    for (int i = 0; i < 3; ++i) e.deleteBackward();
    e.insertText(marked);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    screen = new Screen{plat::Window::create(), plat::TextField::create({10, 10, 300, 35}),
                        plat::TextView::create({10, 60, 300, 200})};
    screen->window->makeKeyAndVisible();
    screen->window->addSubview(screen->field);
    screen->window->addSubview(screen->view);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The clipboard arrives as a C string: what follows a NUL is not pasted.
    const std::string pasted = plat::DesktopWindow::pasteText(bytes.c_str());
    const std::size_t split = bytes.size() * (data[0] & 0x0f) / 16;
    const std::string marked = bytes.substr(0, split), committed = pasted.empty() ? bytes.substr(split) : pasted;
    if (data[0] & 0x10) {
        screen->field->becomeFirstResponder();
        feed(*screen->field, marked, committed, true);
    } else {
        screen->view->becomeFirstResponder();
        feed(*screen->view, marked, committed, false);
    }
    return 0;
}
