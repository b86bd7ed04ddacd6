#pragma once
// The window on the X window system, straight through Xlib: one window of a fixed size, its
// frame in memory shared with the server (or sent whole where sharing is refused), the events
// a passenger makes translated into WindowEvent, typed and composed text through the input
// method, and the clipboard's text, both ways. Nothing of X leaks out of XWindow.cpp (its macros clash
// with the rest of the code). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plat::display {

struct WindowEvent {
    enum class Type {
        Close,
        ButtonDown,  // the primary button
        ButtonUp,
        Motion,
        Wheel,
        Text,       // typed or composed text, while text input is on
        Composing,  // what the input method is composing, shown in place (empty: nothing)
        Key,
        Paste,  // the clipboard's text, answering requestPaste()
    };
    enum class Key {
        Other,
        Backspace,
        Return,
        Escape,
        Delete,
        Left,
        Right,
        Home,
        End,
        PasteShortcut,  // Ctrl+V
        CopyShortcut,   // Ctrl+C
        CutShortcut,    // Ctrl+X
        SelectAll,      // Ctrl+A
    };

    Type type = Type::Close;
    int x = 0, y = 0;        // pixels in the window
    std::uint32_t time = 0;  // the event's own time, ms
    float dx = 0, dy = 0;    // wheel notches: right and up positive
    Key key = Key::Other;
    std::string text;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// An input method's change to the text it is composing: `length` characters from `first`
// become `text`. Positions past the end are taken as the end (the input method is another
// program).
void changeComposition(std::u32string& composing, int first, int length, std::u32string_view text);

class XWindow {
public:
    // Opens the display named by DISPLAY; null, with the reason in `error`, when it cannot.
    static std::unique_ptr<XWindow> connect(std::string* error);
    ~XWindow();
    XWindow(const XWindow&) = delete;
    XWindow& operator=(const XWindow&) = delete;

    // The screen's area left free by panels and docks; the whole screen when not said.
    PixelRect usableArea() const;
    // Creates and shows the window; false, with the reason in `error`.
    bool open(const std::string& title, int x, int y, int width, int height, std::string* error);

    // The frame: Cairo's 32-bit pixels (blue in the low byte), `pitch` bytes a row.
    std::uint32_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }
    // Shows the frame's area (the whole frame without one) and waits until the server has it,
    // so the next drawing cannot tear it.
    void show(std::optional<PixelRect> area = std::nullopt);

    // The connection's descriptor, for a wait that watches it with others.
    int descriptor() const;
    // The next event, reading what the connection holds without waiting; none when nothing
    // came. Handles what concerns only the window itself (exposure) on the way. The socket is
    // read only when something may have come: after a call of this class that talked to the
    // server, while events are being handed out, or once told the connection is readable;
    // otherwise an idle wake costs no system call here.
    std::optional<WindowEvent> nextEvent();
    // A wait saw the connection's descriptor readable: the next nextEvent() reads it.
    void connectionReadable();

    // Typed text comes as Text events only while text input is on. What the input method is
    // composing comes as Composing events where it lets the window show it; otherwise the input
    // method shows it, with its candidates, itself.
    void startTextInput();
    void stopTextInput();
    // Asks the clipboard's owner for its text; a Paste event answers when it comes.
    void requestPaste();
    // Takes the clipboard with the text (`time`: the key's own time), handing it out as UTF-8
    // to whoever asks until another program takes the clipboard.
    void setClipboard(std::string text, std::uint32_t time);

    // The window's identifier on the server (what xwd -id or xdotool take).
    std::uint64_t id() const;
    struct State;

private:
    explicit XWindow(std::unique_ptr<State> state);
    bool makeFrame(std::string* error);
    std::unique_ptr<State> s_;
    std::uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0, pitch_ = 0;
};

}  // namespace plat::display
