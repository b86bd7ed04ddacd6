/*
 * Gives a view tree its root on screen. A window is built hidden, becomes the application's key
 * window before it is shown, and reports each change of its hidden state to the application and to
 * view controllers. Its root controller's view is sized to the window's bounds when set and on
 * each layout, but only while that view is still a subview of this window.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace plat {

std::shared_ptr<Window> Window::create(std::optional<Rect> frame) {
    // Without a frame the window covers the device's whole screen from its origin.
    Rect f = frame.value_or(Rect{0, 0, static_cast<float>(Device::current().screenWidth()),
                                 static_cast<float>(Device::current().screenHeight())});
    return std::make_shared<Window>(Key{}, f);
}

Window::Window(Key, const Rect& frame) : View(Key{}, frame) { setHidden(true); }

Window::~Window() { Application::shared().windowGone(this); }

void Window::setWindowLevel(float level) {
    level_ = level;
}

void Window::makeKeyAndVisible() {
    assertMainThread();
    // Key before shown: controllers that appear with the window find it as the key window.
    makeKeyWindow();
    setHidden(false);
}

void Window::makeKeyWindow() {
    assertMainThread();
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    assertMainThread();
    if (controller == root_) return;
    // The old root's view is taken out only when it is loaded and still in this window; a view
    // moved elsewhere stays where it is.
    if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this) root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    if (!root_) return;
    auto v = root_->view();
    v->setFrame(bounds());
    addSubview(v);
}

void Window::layoutSubviews() {
    if (root_ && root_->isViewLoaded()) {
        auto v = root_->view();
        if (v->superview().get() == this) v->setFrame(bounds());
    }
}

void Window::hiddenDidChange() {
    // When no shared_ptr owns the window, as while it is being built or destroyed, lock gives null
    // and nothing is reported.
    auto self = std::static_pointer_cast<Window>(weak_from_this().lock());
    if (!self) return;
    Application::shared().windowVisibilityChanged(self);
    ViewController::windowVisibilityChanged(*this, !isHidden());
}

}  // namespace plat
