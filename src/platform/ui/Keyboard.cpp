/*
 * Keeps one process-wide State: the owner (weak, plus its address), a handover flag, the input
 * window and the reused drawn keys. makeWayFor() asks the present owner to end editing with the
 * handover flag set, so its release() clears ownership but leaves the window up. take() then
 * refills the window and tells the application to show the keyboard. release() outside a handover
 * empties and hides the window and tells the application to hide it. screenWindows() inserts the
 * visible input window into the application's list by level.
 */
#include "platform/ui/Keyboard.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyboardView.h"
#include "platform/ui/Window.h"

namespace plat {
namespace {

// Shown and hidden without telling the application: it is not one of its windows.
class InputWindow : public Window {
public:
    // One level above normal, so it sorts after the normal windows.
    explicit InputWindow(const Rect& frame) : Window(Key{}, frame) { setWindowLevel(LevelNormal + 1); }
    const char* className() const override { return "InputWindow"; }

protected:
    void hiddenDidChange() override {}
};

struct State {
    std::weak_ptr<View> owner;
    // Compared in release(), so the owner matches by address even once the weak pointer has
    // expired.
    const View* ownerAddress = nullptr;
    bool handingOver = false;
    std::shared_ptr<InputWindow> window;
    std::shared_ptr<KeyboardView> keys;
};

State& state() {
    static State s;
    return s;
}

void removeInputView() {
    auto& s = state();
    if (!s.window) return;
    // A copy, since each removal changes the window's subview list.
    auto subs = s.window->subviews();
    for (auto& v : subs) v->removeFromSuperview();
    s.window->setHidden(true);
}

}  // namespace

std::shared_ptr<View> Keyboard::firstResponder() { return state().owner.lock(); }

bool Keyboard::makeWayFor(const View& newOwner) {
    auto& s = state();
    auto current = s.owner.lock();
    // No owner, or the same owner again, needs no handover.
    if (!current || current.get() == &newOwner) return true;
    s.handingOver = true;
    current->endEditing(false);
    s.handingOver = false;
    // True only if the old owner released the keyboard while ending editing; if it kept it, the
    // owner is unchanged and the answer is false.
    return s.owner.lock() != current;
}

void Keyboard::take(View& owner, std::shared_ptr<View> inputView, KeyboardType type, ReturnKeyType returnKey) {
    auto& s = state();
    s.owner = owner.weak_from_this();
    s.ownerAddress = &owner;
    float w = static_cast<float>(Device::current().screenWidth());
    float h = static_cast<float>(Device::current().screenHeight());
    // The input view's own height if positive, else 216: on a 320×568 screen the frame starts at y
    // 352.
    float height = inputView && inputView->frame().height() > 0 ? inputView->frame().height() : kHeight;
    Rect frame{0, h - height, w, height};
    // The previous content is removed, and the window is kept for reuse.
    removeInputView();
    // No input view: the phone's own keys stand in the same place, over the bottom of the screen.
    if (!inputView) {
        if (!s.keys) s.keys = KeyboardView::create();
        s.keys->configure(type, returnKey);
        inputView = s.keys;
    }
    if (!s.window) s.window = std::make_shared<InputWindow>(frame);
    s.window->setFrame(frame);
    inputView->setFrame({0, 0, w, height});
    s.window->addSubview(inputView);
    s.window->setHidden(false);
    Application::shared().showKeyboard(frame);
}

void Keyboard::release(const View& owner) {
    auto& s = state();
    if (s.ownerAddress != &owner) return;
    s.owner.reset();
    s.ownerAddress = nullptr;
    // During a handover the keyboard stays up; the next take() replaces the content.
    if (s.handingOver) return;
    removeInputView();
    Application::shared().hideKeyboard();
}

std::shared_ptr<Window> Keyboard::inputWindow() {
    auto& s = state();
    return s.window && !s.window->isHidden() ? s.window : nullptr;
}

std::vector<std::shared_ptr<Window>> Keyboard::screenWindows() {
    auto list = Application::shared().windows();
    // After the windows of its level, as a stable sort would put it.
    if (auto w = inputWindow())
        list.insert(std::upper_bound(list.begin(), list.end(), w,
                                     [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); }),
                    w);
    return list;
}

void Keyboard::reset() {
    auto& s = state();
    s.owner.reset();
    s.ownerAddress = nullptr;
    s.handingOver = false;
    removeInputView();
    // Dropping the window and keys makes the next take() create new ones.
    s.window.reset();
    s.keys.reset();
}

}  // namespace plat
