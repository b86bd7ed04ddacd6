/*
 * Runs the client in one X window on the main thread. main sets the session bus address, adopts
 * the main run loop on the real clock, opens the window with create, installs the services,
 * launches the application and calls run, which repeats step until closed_ is set. Each step runs
 * due work, redraws only what changed, switches text input on or off, waits on the X connection
 * and the signal pipe, then passes each event through handle to the mouse, wheel, text, paste and
 * key methods. Those feed TouchDispatcher or the first responder, except that a front prompt,
 * alert or action sheet takes presses first. closed_ is the one stop flag shared by Close events,
 * close(), RunLoop::main().stop() and the signal handler.
 */
#include "platform/display/DesktopWindow.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/audio/AudioSimulator.h"
#include "platform/audio/DeferredAudioBackend.h"
#include "platform/device/LocationSimulator.h"
#include "platform/display/DesktopNotifier.h"
#include "platform/foundation/Utf8.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/display/DesktopURLOpener.h"
#include "platform/display/RouteFile.h"
#include "platform/display/ScreenChangeCheck.h"
#include "platform/display/SdlAudioBackend.h"
#include "platform/display/XWindow.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Control.h"
#include "platform/ui/EscapeKey.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

// With dy = -1, one notch moves a scroll view's content offset 40 points down, before clamping.
constexpr float kWheelStep = 40;  // points per notch

// SIGINT and SIGTERM end the run as closing the window does (the client then terminates as
// usual): the handler notes it and writes to a pipe the loop's wait watches.
int signalPipe[2] = {-1, -1};
// The handler only sets this flag and writes a byte, because little else may run inside a handler;
// the byte wakes a wait that could otherwise last forever.
volatile std::sig_atomic_t gotSignal = 0;

void noteSignal(int) {
    gotSignal = 1;
    // errno is kept because the code the signal interrupted may read it after the handler returns.
    // The write's result is ignored: the pipe is non-blocking, so a full pipe cannot stall the
    // handler, and one waiting byte is enough to wake the loop.
    const int saved = errno;
    const char one = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &one, 1);
    errno = saved;
}

void catchEndingSignals() {
    // The pipe is made once. If pipe2 fails, no handler is installed and both signals keep their
    // default action. O_NONBLOCK lets the handler and the drain never block; O_CLOEXEC keeps the
    // pipe out of spawned programs.
    if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        // Left alone when the program handles (or ignores) it itself.
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction a {};
        a.sa_handler = noteSignal;
        sigemptyset(&a.sa_mask);
        a.sa_flags = SA_RESTART;
        sigaction(signal, &a, nullptr);
    }
}

// True once for each signal noted.
bool takeSignal() {
    // Reading clears the flag, so a step ends the run once for the signals noted so far.
    if (!gotSignal) return false;
    gotSignal = 0;
    return true;
}

void drainSignalPipe() {
    char drained[16];
    // Reads until the non-blocking pipe is empty, so bytes from several signals cannot wake the
    // next wait at once.
    while (read(signalPipe[0], drained, sizeof drained) > 0) {
    }
}

void layoutScreen() {
    // Every screen window is laid out before a hit test or a change check, so both see the current
    // frames.
    for (auto& w : Keyboard::screenWindows()) w->layoutIfNeeded();
}

// The first scroll view at or above the view that can scroll.
std::shared_ptr<ScrollView> scrollViewAbove(std::shared_ptr<View> v) {
    // A scroll view with scrolling off is passed over for the next one above it.
    for (; v; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<ScrollView>(v); s && s->isScrollEnabled()) return s;
    return nullptr;
}

}  // namespace

void DesktopWindow::startNoSessionBus() {
    // A non-empty address that is already set is kept as it is.
    if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS"); set && *set) return;
    // The per-user bus that libdbus itself would look for first is kept.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string bus = std::string(runtime) + "/bus";
        struct stat st {};
        // Only a socket counts; a missing path or a plain file falls through to the unusable
        // address.
        if (::stat(bus.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus).c_str(), 1);
            return;
        }
    }
    // An address no transport takes: asking for the bus fails at once.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool DesktopWindow::displayAvailable() {
    const char* v = std::getenv("DISPLAY");
    return v && *v;
}

void DesktopWindow::installServices(const DesktopOptions& options) {
    // The device opens when a sound first plays or a recording starts: until then a window
    // keeps no sound server connection, device thread or callback running.
    static std::shared_ptr<DeferredAudioBackend> audio;
    // The backend is static, so a later call reuses the one made first. It is created only when
    // audio is wanted, and the device itself opens later, through the factory.
    if (options.audio && !audio)
        audio = std::make_shared<DeferredAudioBackend>([] { return SdlAudioBackend::create(); }, [] {
            std::fprintf(stderr, "plat: no sound device; sounds are silent and the microphone records silence\n");
        });
    if (audio) {
        AudioSimulator::shared().setBackend(audio);
    } else if (options.audio) {
        std::fprintf(stderr, "plat: no sound device; sounds are silent and the microphone records silence\n");
    }
    AudioSimulator::shared().setRecordPermission(RecordPermission::Granted);
    DesktopURLOpener::install();
    DesktopNotifier::install();

    auto& location = LocationSimulator::shared();
    location.setPosition(options.position);
    if (options.routeFile) {
        std::string error;
        // A route that does not load is only logged; the fixed position set above stays.
        if (auto route = RouteFile::load(*options.routeFile, &error)) {
            location.playRoute(*route);
        } else {
            std::fprintf(stderr, "plat: error: route %s not played: %s\n", options.routeFile->c_str(), error.c_str());
        }
    }
}

std::shared_ptr<DesktopWindow> DesktopWindow::create(const DesktopOptions& options, std::string* whyNot) {
    std::string error;
    // fail reports the error to whyNot when given, otherwise to stderr, and returns null.
    const auto fail = [&error, whyNot]() -> std::shared_ptr<DesktopWindow> {
        if (whyNot) *whyNot = error;
        else std::fprintf(stderr, "plat: error: no window: %s\n", error.c_str());
        return nullptr;
    };
    auto x = display::XWindow::connect(&error);
    if (!x) return fail();
    const display::PixelRect usable = x->usableArea();
    // A scale set to exactly 1 gives 1, and any other set value gives 2. When unset, fitScale
    // decides: for a 700-point screen, 1440 pixels are needed, so a 1040-pixel usable height gets
    // 1.
    float scale = 2.0f;
    if (options.scale) scale = *options.scale == 1 ? 1.0f : 2.0f;
    else scale = DesktopOptions::fitScale(Device::current().screenHeight(), usable.height);
    const int w = static_cast<int>(std::lround(Device::current().screenWidth() * scale));
    const int h = static_cast<int>(std::lround(Device::current().screenHeight() * scale));
    // Centred in the usable area, never partly off it on the top or left.
    const int left = usable.x + std::max(0, (usable.width - w) / 2);
    const int top = usable.y + std::max(0, (usable.height - h) / 2);
    if (!x->open(options.title, left, top, w, h, &error)) return fail();
    // Signals are caught only once a window exists, so a failed create leaves their default action
    // in place.
    catchEndingSignals();
    return std::make_shared<DesktopWindow>(Passkey{}, std::move(x), scale);
}

DesktopWindow::DesktopWindow(Passkey, std::unique_ptr<display::XWindow> window, float scale)
    : window_(std::move(window)), scale_(scale) {}

DesktopWindow::~DesktopWindow() = default;

std::uint64_t DesktopWindow::nativeWindow() const { return window_->id(); }

int DesktopWindow::main(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& launch,
                        const DesktopOptions& options) {
    // The bus address is set first, before any thread starts. The loop is adopted before create,
    // and services are installed only once a window exists. terminate runs after run returns,
    // whatever closed the window.
    startNoSessionBus();
    RunLoop::main().adoptCurrentThread();
    Clock::useReal();
    auto window = create(options);
    if (!window) return 1;
    installServices(options);
    Application::shared().launch(std::move(delegate), launch);
    window->run();
    Application::shared().terminate();
    return 0;
}

void DesktopWindow::run() {
    // An infinite wait means each step sleeps until an event, a timer or posted work.
    while (step(std::numeric_limits<double>::infinity())) {
    }
}

void DesktopWindow::close() {
    // closed_ is atomic, so any thread may set it; wakeUp makes a waiting step return and see it.
    closed_ = true;
    RunLoop::main().wakeUp();
}

bool DesktopWindow::step(double maxWait) {
    auto& loop = RunLoop::main();
    // Runs what is due first, so a stop or signal noted here ends the run before another frame is
    // drawn.
    loop.runDue();
    if (loop.stopRequested() || takeSignal()) closed_ = true;
    if (closed_) return false;
    redrawIfChanged();
    updateTextInput();
    // Drawing may have laid out views, which can post or schedule work.
    auto next = loop.runDue();
    // For example, an infinite maxWait and a timer due in 0.3 s give 0.3; a spinner on screen
    // shortens it to 1/12 s, about 0.083.
    double wait = maxWait;
    if (next) wait = std::min(wait, *next);
    // A spinner on screen turns: come back for its next step.
    if (ActivityIndicator::markSpinnersForRedraw()) wait = std::min(wait, 1.0 / 12);
    // Xlib reads the connection dry here when anything may have come since it last did (a
    // round trip of the drawing); from then on it is ready exactly when events come, and the
    // loop's wait watches it with the transfers' sockets.
    auto e = window_->nextEvent();
    if (!e) {
        pollfd watched[2] = {{window_->descriptor(), POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
        // The signal pipe is watched only when it was made. An infinite wait is passed as no time
        // limit.
        loop.waitAfterRunDue({watched, signalPipe[0] >= 0 ? 2u : 1u},
                             std::isinf(wait) ? std::nullopt : std::optional(wait));
        // Emptied here, so old bytes do not wake the next wait.
        if (signalPipe[0] >= 0 && watched[1].revents) drainSignalPipe();
        if (takeSignal()) closed_ = true;
        if (watched[0].revents) {
            window_->connectionReadable();
            e = window_->nextEvent();
        }
    }
    // Events are handled until none remain or one closes the window; events after a close are left
    // unread.
    while (e && !closed_) {
        handle(*e);
        e = closed_ ? std::nullopt : window_->nextEvent();
    }
    return !closed_;
}

void DesktopWindow::handle(const display::WindowEvent& e) {
    using Type = display::WindowEvent::Type;
    using Key = display::WindowEvent::Key;
    switch (e.type) {
    case Type::Close:
        closed_ = true;
        break;
    case Type::ButtonDown:
        // Coordinates arrive in pixels and become points through toPoints.
        mouseDown(toPoints(e.x, e.y), e.time);
        break;
    case Type::Motion:
        // pointer_ follows even without a button held, so the wheel knows what lies under it.
        pointer_ = toPoints(e.x, e.y);
        if (mouseDown_) mouseMoved(pointer_, e.time);
        break;
    case Type::ButtonUp:
        mouseUp(toPoints(e.x, e.y), e.time);
        break;
    case Type::Wheel:
        wheel(e.dx, e.dy);
        break;
    case Type::Text:
        text(e.text.c_str());
        break;
    case Type::Composing:
        composing(e.text.c_str());
        break;
    case Type::Paste:
        // paste() already refuses while a box is up; this check covers a box that opened before
        // the clipboard text arrived.
        if (AlertView::frontmost() || OutsidePrompt::frontmost()) break;
        if (const std::string pasted = pasteText(e.text.c_str()); !pasted.empty()) insertPaste(pasted);
        break;
    case Type::Key: {
        auto r = Keyboard::firstResponder();
        switch (e.key) {
        case Key::PasteShortcut:
            paste();
            break;
        case Key::Escape:
            escape();
            break;
        case Key::Backspace:
            // Both casts are tried; a responder is acted on only by the cast it matches.
            if (auto f = std::dynamic_pointer_cast<TextField>(r)) f->deleteBackward();
            if (auto t = std::dynamic_pointer_cast<TextView>(r)) t->deleteBackward();
            break;
        case Key::Return:
            // Return ends a field through returnKey but types a line break into a text view.
            if (auto f = std::dynamic_pointer_cast<TextField>(r)) f->returnKey();
            if (auto t = std::dynamic_pointer_cast<TextView>(r)) t->insertText("\n");
            break;
        case Key::Delete:
        case Key::Left:
        case Key::Right:
        case Key::Home:
        case Key::End:
        case Key::SelectAll:
        case Key::CopyShortcut:
        case Key::CutShortcut:
            editKey(e);
            break;
        case Key::Other:
            break;
        }
        break;
    }
    }
}

void DesktopWindow::editKey(const display::WindowEvent& e) {
    using Key = display::WindowEvent::Key;
    // While an alert or prompt is up, the editing keys do not reach the responder behind it.
    if (AlertView::frontmost() || OutsidePrompt::frontmost()) return;
    std::optional<std::string> copied;
    // act is generic, so it works with TextField and TextView through methods of the same names.
    auto act = [&](auto& input) {
        switch (e.key) {
        case Key::Delete: input.deleteForward(); break;
        case Key::Left: input.moveLeft(); break;
        case Key::Right: input.moveRight(); break;
        case Key::Home: input.moveToLineStart(); break;
        case Key::End: input.moveToLineEnd(); break;
        case Key::SelectAll: input.selectAll(); break;
        case Key::CopyShortcut: copied = input.copySelection(); break;
        case Key::CutShortcut: copied = input.cutSelection(); break;
        default: break;
        }
    };
    auto r = Keyboard::firstResponder();
    if (auto f = std::dynamic_pointer_cast<TextField>(r)) act(*f);
    else if (auto t = std::dynamic_pointer_cast<TextView>(r)) act(*t);
    // Only copy and cut fill copied; the event's time goes with the clipboard request.
    if (copied) window_->setClipboard(std::move(*copied), e.time);
}

// At scale 2, pixel (300, 101) becomes point (150, 50.5).
Point DesktopWindow::toPoints(int x, int y) const { return {static_cast<float>(x) / scale_, static_cast<float>(y) / scale_}; }

void DesktopWindow::mouseDown(Point p, std::uint32_t when) {
    // Order of precedence: an outside prompt, then an alert, then the topmost action sheet, and
    // only then touches. A press that misses every button is swallowed. For a prompt, the loop
    // stops at the shorter of its frames and its choices.
    if (auto prompt = OutsidePrompt::frontmost()) {
        // Another application's screen takes every touch; its choices answer.
        const auto frames = render::promptButtonFrames(*prompt);
        for (std::size_t i = 0; i < frames.size() && i < prompt->choices().size(); ++i)
            if (frames[i].contains(p)) {
                prompt->answer(prompt->choices()[i].answer);
                break;
            }
        return;
    }
    if (auto alert = AlertView::frontmost()) {
        // An alert takes every touch; its buttons answer.
        const auto frames = render::alertButtonFrames(*alert);
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].contains(p)) alert->clickButton(static_cast<int>(i));  // the delegate hears the press
        return;
    }
    if (auto sheets = ActionSheet::visibleSheets(); !sheets.empty()) {
        // So does the topmost action sheet.
        auto sheet = sheets.back();
        const auto frames = render::actionSheetButtonFrames(*sheet);
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].contains(p)) {
                sheet->clickButton(static_cast<int>(i));
                break;
            }
        return;
    }
    // A press taken by a box never sets mouseDown_, so its motion and release are never sent as a
    // touch.
    layoutScreen();
    mouseDown_ = true;
    lastPoint_ = p;
    lastMoveTime_ = when;
    velocity_ = {};
    TouchDispatcher::shared().begin(p);
}

void DesktopWindow::mouseMoved(Point p, std::uint32_t when) {
    // The unsigned difference is read as signed, so it survives the millisecond clock wrapping:
    // last 4294967291 and when 5 give 10 ms. Gaps of 1 ms or less keep the old velocity. For
    // example, 20 points in 16 ms give 1250 points per second.
    const double dt = static_cast<std::int32_t>(when - lastMoveTime_) / 1000.0;
    if (dt > 0.001)
        velocity_ = {static_cast<float>((p.x - lastPoint_.x) / dt), static_cast<float>((p.y - lastPoint_.y) / dt)};
    lastPoint_ = p;
    lastMoveTime_ = when;
    TouchDispatcher::shared().move(p, velocity_);
}

void DesktopWindow::mouseUp(Point p, std::uint32_t when) {
    if (!mouseDown_) return;
    mouseDown_ = false;
    // A pointer that rested before lifting throws nothing.
    if (static_cast<std::int32_t>(when - lastMoveTime_) > 100) velocity_ = {};
    TouchDispatcher::shared().end(p, velocity_);
}

void DesktopWindow::wheel(float dx, float dy) {
    // The wheel is ignored during a drag and while an alert or prompt is up.
    if (AlertView::frontmost() || OutsidePrompt::frontmost() || TouchDispatcher::shared().isTouching()) return;
    const auto under = TouchDispatcher::shared().viewAt(pointer_);
    // A picker's wheel turns a row a notch (wheel down: the next row).
    for (auto v = under; v; v = v->superview())
        if (auto picker = std::dynamic_pointer_cast<PickerView>(v)) {
            const auto window = picker->window();
            if (!window) break;
            // The pointer is made relative to the picker's window, then converted into the picker.
            // A positive dy turns -1 and a negative dy +1. When dy is 0 or the picker does not
            // turn, the scroll view above takes the wheel.
            const Point inWindow{pointer_.x - window->frame().x(), pointer_.y - window->frame().y()};
            if (dy != 0 && picker->turnWheelAt(picker->convertPointFrom(inWindow, nullptr), dy > 0 ? -1 : 1)) return;
            break;
        }
    auto scroll = scrollViewAbove(under);
    if (!scroll) return;
    const Size content = scroll->contentSize();
    const Size size = scroll->bounds().size;
    const EdgeInsets in = scroll->contentInset();
    Point o = scroll->contentOffset();
    o.x += dx * kWheelStep;
    // Each axis is clamped between -inset and the end of the content; for content smaller than the
    // view, the upper bound falls back to -inset. For example, content 1000 high, bounds 600 and
    // no insets allow 0 to 400: at 380, dy = -1 reaches 420, which clamps to 400.
    o.y -= dy * kWheelStep;
    o.x = std::clamp(o.x, -in.left, std::max(-in.left, content.width - size.width + in.right));
    o.y = std::clamp(o.y, -in.top, std::max(-in.top, content.height - size.height + in.bottom));
    scroll->setContentOffset(o, false);
}

void DesktopWindow::text(const char* utf8) {
    auto r = Keyboard::firstResponder();
    if (auto t = std::dynamic_pointer_cast<TextView>(r)) {
        // Committed text replaces the composition, so the marked text is cleared first.
        if (t->markedRange()) t->setMarkedText("");
        t->insertText(utf8);
    } else if (auto f = std::dynamic_pointer_cast<TextField>(r)) {
        if (f->markedRange()) f->setMarkedText("");
        // One character at a time, as keys arrive, so a field's length limit sees each.
        for (const auto& c : text_input::characters(utf8)) f->insertText(c);
    }
}

void DesktopWindow::insertPaste(const std::string& pasted) {
    // One change, as on the phone: the field's rules see the whole text, not a piece of it.
    auto r = Keyboard::firstResponder();
    if (auto t = std::dynamic_pointer_cast<TextView>(r)) {
        if (t->markedRange()) t->setMarkedText("");
        t->insertText(pasted);
    } else if (auto f = std::dynamic_pointer_cast<TextField>(r)) {
        if (f->markedRange()) f->setMarkedText("");
        f->insertText(pasted);
    }
}

void DesktopWindow::composing(const char* utf8) {
    auto r = Keyboard::firstResponder();
    if (auto t = std::dynamic_pointer_cast<TextView>(r)) {
        // An empty composition is passed on only when something is marked, to end it; otherwise it
        // does nothing.
        if (*utf8 || t->markedRange()) t->setMarkedText(utf8);
    } else if (auto f = std::dynamic_pointer_cast<TextField>(r)) {
        if (*utf8 || f->markedRange()) f->setMarkedText(utf8);
    }
}

void DesktopWindow::escape() { EscapeKey::press(); }

std::string DesktopWindow::pasteText(const char* clipboard) {
    if (!clipboard) return {};
    const std::string_view text(clipboard);
    // Invalid UTF-8 gives an empty string, and handle drops the paste.
    if (!isValidUtf8(text)) return {};
    // Cut before the first character that does not fit whole.
    std::size_t end = std::min(text.size(), kPasteLimit);
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

void DesktopWindow::paste() {
    if (AlertView::frontmost() || OutsidePrompt::frontmost()) return;
    window_->requestPaste();
}

void DesktopWindow::updateTextInput() {
    auto r = Keyboard::firstResponder();
    // Text input is on only while the first responder sits in a window, and the window is told
    // only when that changes.
    const bool wants = r && r->window();
    if (wants && !textInput_) window_->startTextInput();
    else if (!wants && textInput_) window_->stopTextInput();
    textInput_ = wants;
}

bool DesktopWindow::redrawIfChanged() {
    layoutScreen();
    // A change confined to one area carries that area and is drawn alone; any other change redraws
    // the whole screen.
    const auto change = changes_.check();
    if (!change.changed) return false;
    if (change.area) drawArea(*change.area);
    else draw();
    return true;
}

void DesktopWindow::redraw() {
    layoutScreen();
    // The check result is discarded; calling it makes the next redrawIfChanged compare against
    // this frame.
    changes_.check();
    draw();
}

// Drawn straight into the frame the window system shows: no frame of our own to keep and no
// copy per frame.
void DesktopWindow::draw() {
    ++frames_;
    // Clearing lastArea_ records that the whole screen was drawn.
    lastArea_.reset();
    render::renderScreen(window_->pixels(), window_->width(), window_->height(), window_->pitch(), scale_);
    window_->show();
}

void DesktopWindow::drawArea(const Rect& area) {
    ++frames_;
    lastArea_ = area;
    // The frame holds the rest of the screen already.
    if (!render::renderScreenArea(window_->pixels(), window_->width(), window_->height(), window_->pitch(), scale_, area)) {
        draw();
        return;
    }
    // The area in points is turned into a pixel rectangle at scale_, and only that part of the
    // window is shown again.
    const auto px = render::screenPixelArea(area, window_->width(), window_->height(), scale_);
    window_->show(display::PixelRect{px.x, px.y, px.width, px.height});
}

}  // namespace plat
