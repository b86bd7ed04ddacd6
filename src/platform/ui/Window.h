#pragma once
// A window: the root of a view tree on the screen. Windows start hidden; the application
// lists the visible ones in level order (normal, status bar, alert) and keeps one key window.
#include "platform/ui/View.h"

namespace plat {

class Control;
class ViewController;

class Window : public View {
public:
    static constexpr float LevelNormal = 0;
    static constexpr float LevelStatusBar = 1000;
    static constexpr float LevelAlert = 2000;

    // A window over the whole screen unless a frame is given.
    static std::shared_ptr<Window> create(std::optional<Rect> frame = std::nullopt);
    explicit Window(Key, const Rect& frame);
    ~Window() override;
    const char* className() const override { return "Window"; }

    float windowLevel() const { return level_; }
    void setWindowLevel(float level);
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The root controller's view fills the window.
    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // The control the Escape key presses while the window is in front: a box's way back, or
    // that of a panel up in it, which never ends, pays or sends anything; none by default
    // (Escape then does nothing).
    std::shared_ptr<Control> escapeControl() const { return escape_.lock(); }
    void setEscapeControl(std::weak_ptr<Control> control) { escape_ = std::move(control); }

    void layoutSubviews() override;

protected:
    void hiddenDidChange() override;

private:
    float level_ = LevelNormal;
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<Control> escape_;
};

}  // namespace plat
