/*
 * Drives one Xlib window. connect opens the display and looks up the atoms. open creates a
 * fixed-size 24-bit true-colour window, 32 bits a pixel, with a frame the renderer writes through
 * pixels_, and show copies part or all of that frame to the window. nextEvent turns X events into
 * WindowEvents: it hands out input-method events queued in State first and answers clipboard
 * requests on the way. State::mayHold lets an idle wake skip reading the connection until a call
 * or connectionReadable says something may be there. Text comes through an X input method when one
 * opens, composed in place through its callbacks, and through plain key lookup otherwise.
 */
#include "platform/display/XWindow.h"

#include <X11/Xatom.h>
#include <glib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/foundation/Utf8.h"

namespace plat::display {

namespace {

// Requests that may fail (memory shared with a server on another machine) are caught here
// instead of ending the process, as Xlib's default handler would.
bool requestFailed = false;
// Only records the failure, and the value returned is not used. makeFrame installs it around the
// shared-memory attach and resets requestFailed first.
int noteFailure(Display*, XErrorEvent*) {
    requestFailed = true;
    return 0;
}

constexpr long kPasteMost = 1 << 20;  // bytes of clipboard text read at most

// Bytes below 0x20 and 0x7f count; key uses this to keep tabs, newlines and escapes out of typed
// text.
bool hasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7f;
    });
}

// Drops a character cut short at the end of a text read in part.
void dropCutCharacter(std::string& s) {
    // Walks back over up to four continuation bytes (10xxxxxx) to the byte that leads the last
    // character.
    std::size_t start = s.size();
    int back = 0;
    while (start > 0 && back < 4 && (static_cast<unsigned char>(s[start - 1]) & 0xc0) == 0x80) {
        --start;
        ++back;
    }
    // An empty string, or one of only continuation bytes, is left as it is.
    if (start == 0) return;
    const auto lead = static_cast<unsigned char>(s[start - 1]);
    // The lead's high bits give the character's length: 110xxxxx is two bytes, 1110xxxx three,
    // 11110xxx four, anything else one.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    // A character with fewer bytes than its lead calls for is cut off with its lead. For a lead
    // 0xE2 and one continuation byte, back is 1 and length 3, so both bytes go.
    if (back + 1 < length) s.resize(start - 1);
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    // Values beyond U+10FFFF and surrogate halves become U+FFFD so the output is valid UTF-8.
    for (char32_t c : text) appendUtf8(c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) ? 0xfffd : c, out);
    return out;
}

// Xlib keeps every input-method call as one pointer type and calls each with its own.
template <typename Function>
XIMProc asCallback(Function f) {
    return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

// Applies the input method's change: length characters from first are replaced by text. Both are
// clamped to the string, so first 5 on a 3-character string appends, and a length past the end
// takes only what is there.
void changeComposition(std::u32string& composing, int first, int length, std::u32string_view text) {
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(std::max(first, 0)), composing.size());
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), composing.size() - from);
    composing.replace(from, count, text);
}

// One per XWindow, held in a unique_ptr so its address stays fixed. The input-method callbacks get
// that address as their client data for as long as the context lives.
struct XWindow::State {
    Display* display = nullptr;
    int screen = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;
    bool shown = false;  // a frame is on the window: exposure shows it again
    Atom protocols = 0, deleteWindow = 0, clipboard = 0, utf8 = 0, pasteProperty = 0, incr = 0, netWmName = 0,
         workArea = 0, targets = 0, textPlain = 0;
    std::optional<std::string> copied;  // the clipboard's text while the window owns it
    XIM im = nullptr;
    XIC ic = nullptr;
    bool textInput = false;
    std::string imCodeset;          // the input method's multibyte encoding
    std::u32string composing;       // what the input method composes, shown in place
    std::deque<WindowEvent> queued;  // from the input method's calls, handed out first
    // Xlib may hold events not yet handed out, or requests not yet sent: set by every call that
    // talks to the server (a round trip reads whatever came with its reply), cleared once the
    // connection was read dry. While it is clear an idle wake leaves the socket alone.
    bool mayHold = true;

    // The input method's calls while it composes in place.
    static int compositionStarts(XIC, XPointer self, XPointer) {
        reinterpret_cast<State*>(self)->composing.clear();
        return -1;  // no limit to its length
    }
    // Clearing and queuing an empty Composing event tells the field that nothing is being composed
    // any more.
    static void compositionEnds(XIC, XPointer self, XPointer) {
        auto* s = reinterpret_cast<State*>(self);
        s->composing.clear();
        s->composed();
    }
    static void compositionChanges(XIC, XPointer self, XPointer data) {
        auto* s = reinterpret_cast<State*>(self);
        const auto* change = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(data);
        if (!change) return;
        // The change is applied to composing and the whole new string is queued, so the field
        // always gets the full composition, not the difference.
        changeComposition(s->composing, change->chg_first, change->chg_length, s->characters(change->text));
        s->composed();
    }
    // The caret position within the composition is ignored.
    static void caretMoves(XIC, XPointer, XPointer) {}
    // The input method's program ended: its handles are gone, keys are looked up without it.
    static void inputMethodEnded(XIM, XPointer self, XPointer) {
        auto* s = reinterpret_cast<State*>(self);
        // The handles are set null without closing them, since the input method is already gone;
        // the destructor then skips them.
        s->im = nullptr;
        s->ic = nullptr;
        if (!s->composing.empty()) {
            s->composing.clear();
            s->composed();
        }
    }

    // These callbacks run inside XFilterEvent, called from nextEvent, so events go to queued,
    // which nextEvent hands out before reading more.
    void composed() {
        WindowEvent e;
        e.type = WindowEvent::Type::Composing;
        e.text = toUtf8(composing);
        queued.push_back(std::move(e));
    }

    // An input method's text: wide characters, or multibyte ones in its locale's encoding.
    std::u32string characters(const XIMText* text) const {
        std::u32string out;
        if (!text || text->length == 0) return out;
        constexpr unsigned short kMost = 4096;
        // The text is capped at 4096 characters in either encoding.
        const unsigned short length = std::min(text->length, kMost);
        if (text->encoding_is_wchar) {
            if (!text->string.wide_char) return out;
            // Stops at the length or at a zero character, whichever comes first.
            for (unsigned short i = 0; i < length && text->string.wide_char[i]; ++i)
                out += static_cast<char32_t>(text->string.wide_char[i]);
            return out;
        }
        if (!text->string.multi_byte) return out;
        // Multibyte text is read up to a zero byte, but at most four bytes for each character of
        // the cap.
        std::string bytes(text->string.multi_byte, strnlen(text->string.multi_byte, std::size_t{kMost} * 4));
        if (!imCodeset.empty() && imCodeset != "UTF-8") {
            // Text in another encoding goes through iconv. The room of four bytes per input byte
            // plus four fits the UTF-8 output, and any conversion error, a cut-off sequence
            // included, drops the whole text.
            iconv_t cd = iconv_open("UTF-8", imCodeset.c_str());
            if (cd == reinterpret_cast<iconv_t>(-1)) return out;
            std::string converted(bytes.size() * 4 + 4, '\0');
            char* in = bytes.data();
            char* to = converted.data();
            std::size_t left = bytes.size(), room = converted.size();
            const bool whole = iconv(cd, &in, &left, &to, &room) != static_cast<std::size_t>(-1);
            iconv_close(cd);
            if (!whole) return out;
            converted.resize(converted.size() - room);
            bytes = std::move(converted);
        }
        // Invalid UTF-8 gives empty text; valid bytes are decoded by GLib and cut to the same
        // character cap.
        if (!isValidUtf8(bytes)) return out;
        glong count = 0;
        gunichar* decoded = g_utf8_to_ucs4_fast(bytes.data(), static_cast<glong>(bytes.size()), &count);
        out.assign(decoded, decoded + std::min<glong>(count, length));
        g_free(decoded);
        return out;
    }

    void openInputMethod() {
        // The input method follows the person's locale (and XMODIFIERS); the program's own
        // locale is put back at once.
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved = current ? current : "C";
        // Falls back to the C locale when the person's locale cannot be set or Xlib does not
        // support it; the codeset is read while that locale holds.
        if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale()) std::setlocale(LC_CTYPE, "C");
        if (const char* codeset = nl_langinfo(CODESET)) imCodeset = codeset;
        if (XSetLocaleModifiers("")) im = XOpenIM(display, nullptr, const_cast<char*>("tuka"), const_cast<char*>("Tuka"));
        // If the input method named by the modifiers does not open, the modifier "@im=none" is
        // tried.
        if (!im && XSetLocaleModifiers("@im=none"))
            im = XOpenIM(display, nullptr, const_cast<char*>("tuka"), const_cast<char*>("Tuka"));
        std::setlocale(LC_CTYPE, saved.c_str());
        if (!im) return;
        XIMCallback ended{reinterpret_cast<XPointer>(this), asCallback(inputMethodEnded)};
        // Set before the context is made, so a loss at any later point clears im and ic.
        XSetIMValues(im, XNDestroyCallback, &ended, nullptr);
        XIMStyles* styles = nullptr;
        XIMStyle chosen = 0;
        if (!XGetIMValues(im, XNQueryInputStyle, &styles, nullptr) && styles) {
            // What is being composed shows in the field where the input method lets it;
            // otherwise the input method shows it, and its candidates, itself.
            for (XIMStyle wanted : {XIMStyle{XIMPreeditCallbacks | XIMStatusNothing},
                                    XIMStyle{XIMPreeditNothing | XIMStatusNothing}, XIMStyle{XIMPreeditNone | XIMStatusNone}})
                for (unsigned short i = 0; !chosen && i < styles->count_styles; ++i)
                    if (styles->supported_styles[i] == wanted) chosen = wanted;
            XFree(styles);
        }
        if (chosen & XIMPreeditCallbacks) {
            const auto self = reinterpret_cast<XPointer>(this);
            XIMCallback starts{self, asCallback(compositionStarts)};
            XIMCallback ends{self, asCallback(compositionEnds)};
            XIMCallback changes{self, asCallback(compositionChanges)};
            XIMCallback caret{self, asCallback(caretMoves)};
            XVaNestedList calls = XVaCreateNestedList(0, XNPreeditStartCallback, &starts, XNPreeditDoneCallback, &ends,
                                                      XNPreeditDrawCallback, &changes, XNPreeditCaretCallback, &caret,
                                                      nullptr);
            if (calls) {
                ic = XCreateIC(im, XNInputStyle, chosen, XNClientWindow, window, XNFocusWindow, window,
                               XNPreeditAttributes, calls, nullptr);
                XFree(calls);
            }
            // If the callbacks style yields no context, the style where the input method shows the
            // composition itself is tried in the next step.
            if (!ic) chosen = XIMPreeditNothing | XIMStatusNothing;
        }
        if (chosen && !ic)
            ic = XCreateIC(im, XNInputStyle, chosen, XNClientWindow, window, XNFocusWindow, window, nullptr);
        // With no context the input method is closed too, so after this im and ic are either both
        // set or both null.
        if (!ic) {
            XCloseIM(im);
            im = nullptr;
            return;
        }
        long filtered = 0;
        // Events the context filters are added to the window's event mask, so XFilterEvent gets to
        // see them.
        if (!XGetICValues(ic, XNFilterEvents, &filtered, nullptr) && filtered) {
            XWindowAttributes a;
            XGetWindowAttributes(display, window, &a);
            XSelectInput(display, window, a.your_event_mask | filtered);
        }
    }

    void put(int x, int y, int w, int h) {
        // The rectangle is clamped to the frame before sending: x 790 with width 50 on an 800-wide
        // frame sends width 10, and an empty result sends nothing.
        x = std::clamp(x, 0, image->width);
        y = std::clamp(y, 0, image->height);
        w = std::clamp(w, 0, image->width - x);
        h = std::clamp(h, 0, image->height - y);
        if (w == 0 || h == 0) return;
        // With shared memory the server reads the pixels from the segment, while XPutImage carries
        // them in the request; False asks for no completion event.
        if (shared) XShmPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
        else XPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }

    std::optional<WindowEvent> key(XKeyEvent& k) {
        KeySym sym = NoSymbol;
        std::string typed(64, '\0');
        int n = 0;
        if (ic) {
            Status status = 0;
            n = Xutf8LookupString(ic, &k, typed.data(), static_cast<int>(typed.size()), &sym, &status);
            // XBufferOverflow means typed was too small and n is the size needed, so the lookup is
            // repeated once with that room.
            if (status == XBufferOverflow) {
                typed.resize(static_cast<std::size_t>(n));
                n = Xutf8LookupString(ic, &k, typed.data(), static_cast<int>(typed.size()), &sym, &status);
            }
            // Only the parts the status marks valid are kept: characters for XLookupChars or
            // XLookupBoth, the keysym for XLookupKeySym or XLookupBoth.
            if (status != XLookupChars && status != XLookupBoth) n = 0;
            if (status != XLookupKeySym && status != XLookupBoth) sym = NoSymbol;
        } else {
            n = XLookupString(&k, typed.data(), static_cast<int>(typed.size()), &sym, nullptr);
            // Without an input method only plain ASCII is sure to be UTF-8.
            if (std::any_of(typed.begin(), typed.begin() + std::max(n, 0), [](char c) { return c & 0x80; })) n = 0;
        }
        typed.resize(static_cast<std::size_t>(std::max(n, 0)));
        WindowEvent e;
        e.type = WindowEvent::Type::Key;
        e.time = static_cast<std::uint32_t>(k.time);
        // With Alt (Mod1) or Mod4 held, Control shortcuts and typed text are not produced; the
        // editing keys below still are.
        const bool control = k.state & ControlMask, other = k.state & (Mod1Mask | Mod4Mask);
        // Editing keys are answered whatever the modifiers and whether or not text input is on.
        switch (sym) {
        case XK_BackSpace: e.key = WindowEvent::Key::Backspace; return e;
        case XK_Return:
        case XK_KP_Enter: e.key = WindowEvent::Key::Return; return e;
        case XK_Escape: e.key = WindowEvent::Key::Escape; return e;
        case XK_Delete:
        case XK_KP_Delete: e.key = WindowEvent::Key::Delete; return e;
        case XK_Left:
        case XK_KP_Left: e.key = WindowEvent::Key::Left; return e;
        case XK_Right:
        case XK_KP_Right: e.key = WindowEvent::Key::Right; return e;
        case XK_Home:
        case XK_KP_Home: e.key = WindowEvent::Key::Home; return e;
        case XK_End:
        case XK_KP_End: e.key = WindowEvent::Key::End; return e;
        default: break;
        }
        // Control with a letter gives the shortcut in either case, so Shift does not change it.
        if (control && !other) {
            switch (sym) {
            case XK_v:
            case XK_V: e.key = WindowEvent::Key::PasteShortcut; return e;
            case XK_c:
            case XK_C: e.key = WindowEvent::Key::CopyShortcut; return e;
            case XK_x:
            case XK_X: e.key = WindowEvent::Key::CutShortcut; return e;
            case XK_a:
            case XK_A: e.key = WindowEvent::Key::SelectAll; return e;
            default: break;
            }
        }
        // Text goes out only while text input is on and neither Control nor Alt nor Mod4 is held;
        // Shift is allowed. A control character anywhere in it drops the key.
        if (!typed.empty() && textInput && !control && !other && !hasControlCharacter(typed)) {
            e.type = WindowEvent::Type::Text;
            e.text = std::move(typed);
            return e;
        }
        // Any other key yields nothing, and nextEvent reads on.
        return std::nullopt;
    }

    // Another program asks for the text the window copied: the list of forms, or the text as
    // UTF-8 when it fits one request.
    void answer(const XSelectionRequestEvent& r) {
        XEvent a{};
        a.xselection.type = SelectionNotify;
        a.xselection.requestor = r.requestor;
        a.xselection.selection = r.selection;
        a.xselection.target = r.target;
        a.xselection.time = r.time;
        a.xselection.property = None;
        const Atom property = r.property != None ? r.property : r.target;  // old clients name none
        // The text is answered in one property only when it fits one request with room to spare.
        // most is in 4-byte units, so a limit of 65535 units takes texts shorter than 261116
        // bytes.
        long most = XExtendedMaxRequestSize(display);
        if (most == 0) most = XMaxRequestSize(display);
        // Data goes out only when the request is for the clipboard, this window owns it and it
        // holds text. Everything else, an unknown target or a text too long included, is refused
        // with property None.
        if (r.selection == clipboard && r.owner == window && copied) {
            if (r.target == targets) {
                // TARGETS answers the three forms offered, as 32-bit atoms.
                Atom forms[] = {targets, utf8, textPlain};
                XChangeProperty(display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(forms), 3);
                a.xselection.property = property;
            } else if ((r.target == utf8 || r.target == textPlain) &&
                       static_cast<long>(copied->size()) < most * 4 - 1024) {
                XChangeProperty(display, r.requestor, property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(copied->data()), static_cast<int>(copied->size()));
                a.xselection.property = property;
            }
        }
        // The reply is sent in every case, refusals included.
        XSendEvent(display, r.requestor, False, NoEventMask, &a);
        XFlush(display);
    }

    WindowEvent pasted(const XSelectionEvent& s) {
        WindowEvent e;
        e.type = WindowEvent::Type::Paste;
        e.time = static_cast<std::uint32_t>(s.time);
        // The owner refused: a Paste event with empty text.
        if (s.property == None) return e;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most kPasteMost bytes; the length is asked in 4-byte units, so 1 << 20 bytes is
        // 262144 units.
        if (XGetWindowProperty(display, window, s.property, 0, kPasteMost / 4, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            // A transfer in parts (INCR) is offered only for texts far beyond what a paste takes.
            if (type == utf8 && format == 8) {
                e.text.assign(reinterpret_cast<const char*>(data), count);
                // after > 0 means the property held more than was read; the text is then cut at a
                // whole character.
                if (after > 0) dropCutCharacter(e.text);
            }
            XFree(data);
        }
        // The requestor deletes the property once it has read it, as the selection protocol
        // expects.
        XDeleteProperty(display, window, s.property);
        return e;
    }
};

XWindow::XWindow(std::unique_ptr<State> state) : s_(std::move(state)) {}

// Both failures write *error without a check, so the caller must pass one.
std::unique_ptr<XWindow> XWindow::connect(std::string* error) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        *error = "DISPLAY is not set";
        return nullptr;
    }
    // XOpenDisplay(nullptr) reads DISPLAY by itself; the check above gives its own message when
    // DISPLAY is empty.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *error = std::string("cannot open display ") + name;
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->display = display;
    s->screen = DefaultScreen(display);
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),   const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("CLIPBOARD"),      const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("TUKA_PASTE"),     const_cast<char*>("INCR"),
                     const_cast<char*>("_NET_WM_NAME"),   const_cast<char*>("_NET_WORKAREA"),
                     const_cast<char*>("TARGETS"),        const_cast<char*>("text/plain;charset=utf-8")};
    Atom atoms[10] = {};
    // All ten atoms are looked up in one round trip, created when missing, and stored by their
    // place in names.
    XInternAtoms(display, names, 10, False, atoms);
    s->protocols = atoms[0];
    s->deleteWindow = atoms[1];
    s->clipboard = atoms[2];
    s->utf8 = atoms[3];
    s->pasteProperty = atoms[4];
    s->incr = atoms[5];
    s->netWmName = atoms[6];
    s->workArea = atoms[7];
    s->targets = atoms[8];
    s->textPlain = atoms[9];
    return std::unique_ptr<XWindow>(new XWindow(std::move(s)));
}

XWindow::~XWindow() {
    // Teardown runs in order: input context before input method, then the frame, GC, window and
    // colormap, with the connection last.
    Display* d = s_->display;
    if (s_->ic) XDestroyIC(s_->ic);
    if (s_->im) XCloseIM(s_->im);
    if (s_->image) {
        if (s_->shared) {
            // The server detaches and XSync waits for it before the segment leaves this process.
            // data is cleared so that XDestroyImage does not free the shared memory.
            XShmDetach(d, &s_->shm);
            XSync(d, False);
            shmdt(s_->shm.shmaddr);
            s_->image->data = nullptr;
        }
        XDestroyImage(s_->image);  // frees an unshared frame's pixels
    }
    if (s_->gc) XFreeGC(d, s_->gc);
    if (s_->window) XDestroyWindow(d, s_->window);
    if (s_->colormap) XFreeColormap(d, s_->colormap);
    XCloseDisplay(d);
}

PixelRect XWindow::usableArea() const {
    Display* d = s_->display;
    // The property read is a round trip that may bring events with it, so mayHold is set.
    s_->mayHold = true;
    PixelRect whole{0, 0, DisplayWidth(d, s_->screen), DisplayHeight(d, s_->screen)};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    PixelRect area = whole;
    // _NET_WORKAREA holds x, y, width and height for each desktop, and only the first four values
    // are read. If it is missing or has a zero size, the whole screen is answered.
    if (XGetWindowProperty(d, RootWindow(d, s_->screen), s_->workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 4) {
            const auto* v = reinterpret_cast<const long*>(data);  // Xlib hands 32-bit items as longs
            const PixelRect said{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
            if (said.width > 0 && said.height > 0) area = said;
        }
        XFree(data);
    }
    return area;
}

bool XWindow::open(const std::string& title, int x, int y, int width, int height, std::string* error) {
    State& s = *s_;
    s.mayHold = true;
    Display* d = s.display;
    // The renderer's pixels go to the window as they are: 32 bits, blue in the low byte.
    XVisualInfo info{};
    // No conversion is offered, so a display without this exact layout fails the open.
    if (!XMatchVisualInfo(d, s.screen, 24, TrueColor, &info) || info.red_mask != 0xff0000 ||
        info.green_mask != 0xff00 || info.blue_mask != 0xff) {
        *error = "the display has no 24-bit true-colour visual";
        return false;
    }
    s.visual = info.visual;
    s.depth = info.depth;
    const Window root = RootWindow(d, s.screen);
    // The window gets a colormap for its own visual, which may differ from the root's; the
    // destructor frees it.
    s.colormap = XCreateColormap(d, root, s.visual, AllocNone);
    XSetWindowAttributes a{};
    a.colormap = s.colormap;
    a.border_pixel = 0;
    a.background_pixel = 0xffffff;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   StructureNotifyMask;
    s.window = XCreateWindow(d, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, s.depth,
                             InputOutput, s.visual, CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &a);
    if (!s.window) {
        *error = "the window could not be created";
        return false;
    }
    // width_ and height_ are set before makeFrame, which sizes the frame from them.
    width_ = width;
    height_ = height;

    // A fixed size at the place asked for.
    if (XSizeHints* size = XAllocSizeHints()) {
        // Equal minimum and maximum ask the window manager for a fixed size; USPosition asks it to
        // keep the position given.
        size->flags = PPosition | USPosition | PSize | PMinSize | PMaxSize;
        size->x = x;
        size->y = y;
        size->width = size->min_width = size->max_width = width;
        size->height = size->min_height = size->max_height = height;
        XSetWMNormalHints(d, s.window, size);
        XFree(size);
    }
    if (XWMHints* hints = XAllocWMHints()) {
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(d, s.window, hints);
        XFree(hints);
    }
    if (XClassHint* hint = XAllocClassHint()) {
        hint->res_name = const_cast<char*>("tuka");
        hint->res_class = const_cast<char*>("Tuka");
        XSetClassHint(d, s.window, hint);
        XFree(hint);
    }
    XStoreName(d, s.window, title.c_str());
    // The title is also set as UTF-8 in _NET_WM_NAME, since the name XStoreName sets is Latin-1.
    XChangeProperty(d, s.window, s.netWmName, s.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // With WM_DELETE_WINDOW registered, closing from the window manager sends a ClientMessage,
    // which nextEvent turns into Close.
    XSetWMProtocols(d, s.window, &s.deleteWindow, 1);
    s.gc = XCreateGC(d, s.window, 0, nullptr);
    if (!makeFrame(error)) return false;
    // The input method is opened after the window exists, since its context names the window;
    // mapping comes last.
    s.openInputMethod();

    XMapWindow(d, s.window);
    // XSync waits until the server has handled the map request.
    XSync(d, False);
    return true;
}

bool XWindow::makeFrame(std::string* error) {
    State& s = *s_;
    Display* d = s.display;
    // Shared memory is tried first; a failure at any step falls back to a frame in ordinary
    // memory.
    if (XShmQueryExtension(d)) {
        s.image = XShmCreateImage(d, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr, &s.shm,
                                  static_cast<unsigned>(width_), static_cast<unsigned>(height_));
        bool attached = false;
        if (s.image && s.image->bits_per_pixel == 32) {
            // The segment holds bytes_per_line times height_ bytes, which may be more than width_
            // * 4 when the server pads lines.
            s.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(s.image->bytes_per_line) * height_, IPC_CREAT | 0600);
            if (s.shm.shmid >= 0) {
                void* at = shmat(s.shm.shmid, nullptr, 0);
                if (at != reinterpret_cast<void*>(-1)) {
                    s.shm.shmaddr = s.image->data = static_cast<char*>(at);
                    s.shm.readOnly = False;
                    requestFailed = false;
                    // The handler is set only around the attach, and XSync makes any error arrive
                    // before requestFailed is read.
                    auto previous = XSetErrorHandler(noteFailure);
                    XShmAttach(d, &s.shm);
                    XSync(d, False);
                    XSetErrorHandler(previous);
                    attached = !requestFailed;
                    if (!attached) shmdt(at);
                }
                // Gone with the last process that has it attached.
                shmctl(s.shm.shmid, IPC_RMID, nullptr);
            }
        }
        if (attached) {
            s.shared = true;
        } else if (s.image) {
            // data is cleared so that XDestroyImage frees only the image structure; the segment
            // was detached above or never attached.
            s.image->data = nullptr;
            XDestroyImage(s.image);
            s.image = nullptr;
        }
    }
    if (!s.image) {
        // A server elsewhere: the frame is sent whole with each request.
        const int pitch = width_ * 4;
        char* data = static_cast<char*>(std::calloc(static_cast<std::size_t>(pitch) * height_, 1));
        if (data)
            s.image = XCreateImage(d, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, data,
                                   static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, pitch);
        if (!s.image) {
            std::free(data);
            *error = "no memory for the window's frame";
            return false;
        }
        // LSBFirst puts each pixel's low byte first in memory, matching how the renderer's 32-bit
        // values are stored.
        s.image->byte_order = LSBFirst;
    }
    if (s.image->bits_per_pixel != 32) {
        *error = "the display's frame is not 32 bits a pixel";
        return false;
    }
    // pixels_ and pitch_ hand the frame's memory to the renderer; pitch_ is in bytes.
    pixels_ = reinterpret_cast<std::uint32_t*>(s.image->data);
    pitch_ = s.image->bytes_per_line;
    return true;
}

void XWindow::show(std::optional<PixelRect> area) {
    // No area means the whole frame.
    const PixelRect r = area.value_or(PixelRect{0, 0, width_, height_});
    s_->mayHold = true;
    s_->put(r.x, r.y, r.width, r.height);
    // XSync waits until the server has handled the put before show returns.
    XSync(s_->display, False);
    s_->shown = true;
}

// The connection's socket, for a wait beside other descriptors. When it turns readable,
// connectionReadable must be called, or nextEvent leaves it unread.
int XWindow::descriptor() const { return ConnectionNumber(s_->display); }

std::optional<WindowEvent> XWindow::nextEvent() {
    State& s = *s_;
    // Loops until an event is handed out or nothing is left: queued events first, then Xlib's,
    // skipping the ones answered here. XPending also flushes requests not yet sent.
    while (!s.queued.empty() || (s.mayHold && XPending(s.display) > 0)) {
        if (!s.queued.empty()) {
            WindowEvent e = std::move(s.queued.front());
            s.queued.pop_front();
            return e;
        }
        XEvent ev;
        XNextEvent(s.display, &ev);
        // Events the input method takes are dropped here; its callbacks may have queued Composing
        // events, which the next turn hands out.
        if (XFilterEvent(&ev, None)) continue;
        WindowEvent e;
        switch (ev.type) {
        case Expose:
            // The frame still holds what was drawn last.
            if (s.shown) s.put(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height);
            continue;
        case ClientMessage:
            // Other protocol messages are ignored.
            if (ev.xclient.message_type == s.protocols && static_cast<Atom>(ev.xclient.data.l[0]) == s.deleteWindow) {
                e.type = WindowEvent::Type::Close;
                return e;
            }
            continue;
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = ev.xbutton;
            e.x = b.x;
            e.y = b.y;
            e.time = static_cast<std::uint32_t>(b.time);
            // Only the first button gives presses and releases.
            if (b.button == Button1) {
                e.type = ev.type == ButtonPress ? WindowEvent::Type::ButtonDown : WindowEvent::Type::ButtonUp;
                return e;
            }
            // The wheel comes as buttons 4 to 7, a press for each notch.
            if (ev.type != ButtonPress || b.button < 4 || b.button > 7) continue;
            e.type = WindowEvent::Type::Wheel;
            if (b.button == 4) e.dy = 1;
            if (b.button == 5) e.dy = -1;
            if (b.button == 6) e.dx = -1;
            if (b.button == 7) e.dx = 1;
            return e;
        }
        case MotionNotify:
            e.type = WindowEvent::Type::Motion;
            e.x = ev.xmotion.x;
            e.y = ev.xmotion.y;
            e.time = static_cast<std::uint32_t>(ev.xmotion.time);
            return e;
        case KeyPress:
            // A key that maps to nothing is skipped and reading goes on.
            if (auto k = s.key(ev.xkey)) return k;
            continue;
        case SelectionNotify:
            // Only replies to this window's own paste request become events.
            if (ev.xselection.requestor == s.window) return s.pasted(ev.xselection);
            continue;
        case SelectionRequest:
            s.answer(ev.xselectionrequest);
            continue;
        case SelectionClear:
            // Another client took the clipboard, so the copied text is dropped and later requests
            // are refused.
            if (ev.xselectionclear.selection == s.clipboard) s.copied.reset();
            continue;
        case MappingNotify:
            XRefreshKeyboardMapping(&ev.xmapping);
            continue;
        default:
            continue;
        }
    }
    // Reached only when the queue is empty and Xlib holds nothing; idle wakes then skip XPending
    // until mayHold is set again.
    s.mayHold = false;
    return std::nullopt;
}

void XWindow::connectionReadable() { s_->mayHold = true; }

void XWindow::startTextInput() {
    s_->mayHold = true;
    s_->textInput = true;
    // Focus lets the input method compose for this window.
    if (s_->ic) XSetICFocus(s_->ic);
}

void XWindow::stopTextInput() {
    s_->mayHold = true;
    s_->textInput = false;
    if (s_->ic) {
        // Whatever was being composed is dropped with the field.
        if (char* left = Xutf8ResetIC(s_->ic)) XFree(left);
        XUnsetICFocus(s_->ic);
        s_->composing.clear();
        // Queued Composing events are dropped too, so none arrive for a field that is gone.
        s_->queued.clear();
    }
}

void XWindow::requestPaste() {
    s_->mayHold = true;
    // Asks the clipboard owner for UTF-8 text in the window's property; the answer comes later as
    // SelectionNotify, which nextEvent turns into a Paste event.
    XConvertSelection(s_->display, s_->clipboard, s_->utf8, s_->pasteProperty, s_->window, CurrentTime);
    XFlush(s_->display);
}

void XWindow::setClipboard(std::string text, std::uint32_t time) {
    s_->mayHold = true;
    s_->copied = std::move(text);
    // A time of 0 becomes CurrentTime. Ownership is read back at once, and the text is kept only
    // if this window became the owner.
    XSetSelectionOwner(s_->display, s_->clipboard, s_->window, time ? time : CurrentTime);
    if (XGetSelectionOwner(s_->display, s_->clipboard) != s_->window) s_->copied.reset();
    XFlush(s_->display);
}

// The X window id, 0 before open has created the window.
std::uint64_t XWindow::id() const { return s_->window; }

}  // namespace plat::display
