#pragma once
// Input for a window under test from another client of the same X display: pointer and key
// events sent to the window (with the times the test chooses), and a clipboard owner that hands
// out a text. Each call returns once the server has passed the event on.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tuka::test {

class XInput {
public:
    explicit XInput(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
    ~XInput() {
        if (d_) XCloseDisplay(d_);
    }
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    bool connected() const { return d_ != nullptr; }

    // Button 1 is the primary one; 4 to 7 the wheel's notches.
    void button(std::uint64_t window, bool press, unsigned which, int x, int y, std::uint32_t time) {
        XEvent e{};
        e.type = press ? ButtonPress : ButtonRelease;
        point(e.xbutton, window, x, y, time, press ? 0 : Button1Mask);
        e.xbutton.button = which;
        send(window, press ? ButtonPressMask : ButtonReleaseMask, e);
    }
    void motion(std::uint64_t window, int x, int y, std::uint32_t time) {
        XEvent e{};
        e.type = MotionNotify;
        point(e.xmotion, window, x, y, time, Button1Mask);
        send(window, PointerMotionMask, e);
    }
    // `state`: the modifiers held (ControlMask, ...).
    void key(std::uint64_t window, KeySym sym, unsigned state = 0) {
        XEvent e{};
        e.type = KeyPress;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(d_);
        e.xkey.keycode = XKeysymToKeycode(d_, sym);
        e.xkey.state = state;
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        send(window, KeyPressMask, e);
    }

private:
    // What a button's and a motion's event both say: where, when, with which buttons held.
    template <typename PointerEvent>
    void point(PointerEvent& e, std::uint64_t window, int x, int y, std::uint32_t time, unsigned held) {
        e.window = window;
        e.root = DefaultRootWindow(d_);
        e.x = x;
        e.y = y;
        e.time = time;
        e.state = held;
        e.same_screen = True;
    }
    void send(std::uint64_t window, long mask, XEvent& e) {
        XSendEvent(d_, window, False, mask, &e);
        XSync(d_, False);
    }
    Display* d_;
};

// Owns the CLIPBOARD selection on its own connection and thread, answering requests for
// UTF8_STRING with the text's bytes as they are.
class ClipboardOwner {
public:
    ClipboardOwner(const std::string& display, std::string text) : text_(std::move(text)) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_) return;
        window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        utf8_ = XInternAtom(d_, "UTF8_STRING", False);
        XSetSelectionOwner(d_, clipboard_, window_, CurrentTime);
        XSync(d_, False);
        owns_ = XGetSelectionOwner(d_, clipboard_) == window_;
        thread_ = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (d_) XCloseDisplay(d_);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;
    bool owns() const { return owns_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            if (XPending(d_) == 0) poll(&p, 1, 20);
            while (XPending(d_) > 0) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent answer{};
                answer.xselection.type = SelectionNotify;
                answer.xselection.requestor = r.requestor;
                answer.xselection.selection = r.selection;
                answer.xselection.target = r.target;
                answer.xselection.time = r.time;
                answer.xselection.property = None;
                if (r.target == utf8_ && r.property != None) {
                    XChangeProperty(d_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
                    answer.xselection.property = r.property;
                }
                XSendEvent(d_, r.requestor, False, NoEventMask, &answer);
                XFlush(d_);
            }
        }
    }

    std::string text_;
    Display* d_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0, utf8_ = 0;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tuka::test
