#pragma once
// The keyboard and its owner, the first responder. A text input that becomes first responder
// takes the keyboard (the input before it gives it up without the keyboard going down in
// between); the application posts the keyboard notifications. An input view given by the
// owner replaces the keys: it is shown at the keyboard's place in a window of its own, above
// the normal windows but not among the application's windows (so it never becomes key nor
// counts as a window of the application), where it is drawn and takes touches. Without an
// input view the same window shows the drawn keys (KeyboardView) for the owner's keyboard type.
#include <memory>
#include <vector>

#include "platform/ui/TextInput.h"

namespace plat {

class View;
class Window;

class Keyboard {
public:
    // Height of the keys when no input view replaces them.
    static constexpr float kHeight = 216;

    static std::shared_ptr<View> firstResponder();

    // For text inputs. makeWayFor asks the present owner (if another) to end editing and
    // answers whether it did; take and release then move the keyboard.
    static bool makeWayFor(const View& newOwner);
    static void take(View& owner, std::shared_ptr<View> inputView, KeyboardType type = KeyboardType::Default,
                     ReturnKeyType returnKey = ReturnKeyType::Default);
    static void release(const View& owner);

    // The window showing the input view or the keys while the keyboard is up, else null.
    static std::shared_ptr<Window> inputWindow();
    // The windows on the screen, back to front by level: the application's visible windows
    // and the keyboard's window.
    static std::vector<std::shared_ptr<Window>> screenWindows();

    static void reset();  // tests
};

}  // namespace plat
