#pragma once
// The desktop window on X (XWindow): shows the screen (the key window and the others in their level
// order, as the renderer draws it) at the options' scale, and feeds the mouse as the one
// finger's touch, the wheel to the picker wheel or scroll view under it, and typed and composed
// text and the editing keys (arrows, Home, End, Delete, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V) to the
// first responder; Escape backs out of the front box (EscapeKey). It runs the main run loop on the real clock, waiting for window events,
// timers and posted work without spinning, and draws a frame only when the screen changed.
// Main thread only, except close().
//
// A program opens the client in a window with
//     return plat::DesktopWindow::main(delegate);
// which sets up the desktop's services, launches the application and runs until the window
// is closed or RunLoop::main().stop() is called.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/DesktopOptions.h"
#include "platform/display/ScreenChangeCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"

namespace plat {

namespace display {
class XWindow;
struct WindowEvent;
}  // namespace display

class DesktopWindow {
    struct Passkey {};

public:
    // Where no session bus is named, the sound library's start (its device thread's priority)
    // and the input methods would have libdbus launch one (dbus-launch and a dbus-daemon) that
    // outlives the program: this names none that exists, so that the asking fails at once. Call
    // before any other thread exists; children inherit it.
    static void startNoSessionBus();

    // An X display is named (DISPLAY; a Wayland session's X server sets it too).
    static bool displayAvailable();

    // The sound device (or the silent stand-ins, said once on stderr), the URL opener, the
    // record permission granted at once, and the position or route of the location stand-in.
    static void installServices(const DesktopOptions& options);

    // Opens the window; null, with the reason in *error (on stderr without one), when it cannot.
    // SIGINT and SIGTERM (where nothing else handles them) then close it as the window's close
    // button does.
    static std::shared_ptr<DesktopWindow> create(const DesktopOptions& options, std::string* error = nullptr);

    // installServices, create, Application::launch, run. Answers the exit status (1 when no
    // window could be opened).
    static int main(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& launch = {},
                    const DesktopOptions& options = DesktopOptions::fromEnvironment());

    DesktopWindow(Passkey, std::unique_ptr<display::XWindow> window, float scale);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Runs until the window is closed, close() or RunLoop::main().stop().
    void run();
    // One turn: runs what is due, draws if the screen changed, then waits up to maxWait
    // seconds (or less, until the next timer) for events and handles them. False once closed.
    bool step(double maxWait);
    void close();  // any thread

    // Draws a frame when the screen differs from the last one drawn (only the area that
    // changed, when the change stays in one); answers whether it did.
    bool redrawIfChanged();
    // Renders and shows the whole screen now.
    void redraw();
    std::uint64_t framesDrawn() const { return frames_; }
    // The area (points) the last frame drew again; none when it drew the whole screen.
    std::optional<Rect> lastDrawnArea() const { return lastArea_; }
    float scale() const { return scale_; }
    // The window's identifier on the X server.
    std::uint64_t nativeWindow() const;

    // Clipboard text as a paste types it: at most kPasteLimit bytes, cut at a character's
    // start; nothing when the text is not valid UTF-8.
    static constexpr std::size_t kPasteLimit = 4096;
    static std::string pasteText(const char* clipboard);
    // Ctrl+V: asks for the clipboard's text, which goes to the first responder as one change
    // when it comes.
    void paste();

private:
    void handle(const display::WindowEvent& e);
    void draw();
    void drawArea(const Rect& area);
    Point toPoints(int x, int y) const;
    // `when`: the event's own time (ms), so that a pointer's speed and rest do not depend on
    // how late the loop handles its events.
    void mouseDown(Point p, std::uint32_t when);
    void mouseMoved(Point p, std::uint32_t when);
    void mouseUp(Point p, std::uint32_t when);
    void wheel(float dx, float dy);
    void text(const char* utf8);
    void composing(const char* utf8);
    void insertPaste(const std::string& pasted);
    void escape();
    // The editing keys, Ctrl+C and Ctrl+X, for the first responder.
    void editKey(const display::WindowEvent& e);
    void updateTextInput();

    std::unique_ptr<display::XWindow> window_;
    float scale_ = 2;
    std::atomic<bool> closed_{false};
    std::uint64_t frames_ = 0;
    display::ScreenChangeCheck changes_;  // what differs from the frame on the window
    std::optional<Rect> lastArea_;
    bool mouseDown_ = false;
    Point lastPoint_;
    std::uint32_t lastMoveTime_ = 0;  // ms
    Point velocity_;
    Point pointer_;
    bool textInput_ = false;
};

}  // namespace plat
