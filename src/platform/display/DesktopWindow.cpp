#include "platform/display/DesktopWindow.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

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
#include "platform/display/WindowSystemConnection.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

constexpr float kWheelStep = 40;  // points per notch
constexpr int kLongestWaitMs = 3'600'000;
constexpr double kBusyWait = 0.01;  // seconds, without the connection's descriptor

bool named(const char* var) {
    const char* v = std::getenv(var);
    return v && *v;
}

void layoutScreen() {
    for (auto& w : Keyboard::screenWindows()) w->layoutIfNeeded();
}

// The first scroll view at or above the view that can scroll.
std::shared_ptr<ScrollView> scrollViewAbove(std::shared_ptr<View> v) {
    for (; v; v = v->superview())
        if (auto s = std::dynamic_pointer_cast<ScrollView>(v); s && s->isScrollEnabled()) return s;
    return nullptr;
}

}  // namespace

bool DesktopWindow::displayAvailable() { return named("DISPLAY") || named("WAYLAND_DISPLAY"); }

void DesktopWindow::installServices(const DesktopOptions& options) {
    // The device opens when a sound first plays or a recording starts: until then a window
    // keeps no sound server connection, device thread or callback running.
    static std::shared_ptr<DeferredAudioBackend> audio;
    if (options.audio && !audio)
        audio = std::make_shared<DeferredAudioBackend>([] { return SdlAudioBackend::create(); }, [] {
            std::fprintf(stderr, "plat: no sound device; sounds are silent and the microphone records silence\n");
        });
    if (audio) {
        AudioSimulator::shared().setBackend(audio);
    } else {
        std::fprintf(stderr, "plat: no sound device; sounds are silent and the microphone records silence\n");
    }
    AudioSimulator::shared().setRecordPermission(RecordPermission::Granted);
    DesktopURLOpener::install();
    DesktopNotifier::install();

    auto& location = LocationSimulator::shared();
    location.setPosition(options.position);
    if (options.routeFile) {
        std::string error;
        if (auto route = RouteFile::load(*options.routeFile, &error)) {
            location.playRoute(*route);
        } else {
            std::fprintf(stderr, "plat: error: route %s not played: %s\n", options.routeFile->c_str(), error.c_str());
        }
    }
}

std::shared_ptr<DesktopWindow> DesktopWindow::create(const DesktopOptions& options) {
    // Frames are drawn by Cairo and copied: the window system's own frame buffer is enough,
    // and a 3-D renderer (often software, with a thread per core) would cost more than it saves.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The mouse is the finger: the click that brings the window to the front taps as well
    // (SDL drops a click that comes with the focus by default).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plat: error: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_Rect usable{0, 0, 0, 0};
    const bool knowsDisplay = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    float scale = 2.0f;
    if (options.scale) scale = *options.scale == 1 ? 1.0f : 2.0f;
    else if (knowsDisplay) scale = DesktopOptions::fitScale(Device::current().screenHeight(), usable.h);
    const int w = static_cast<int>(std::lround(Device::current().screenWidth() * scale));
    const int h = static_cast<int>(std::lround(Device::current().screenHeight() * scale));
    // Centred in the usable area, never partly off it on the top or left.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (knowsDisplay) {
        x = usable.x + std::max(0, (usable.w - w) / 2);
        y = usable.y + std::max(0, (usable.h - h) / 2);
    }
    SDL_Window* win = SDL_CreateWindow(options.title.c_str(), x, y, w, h, SDL_WINDOW_SHOWN);
    if (!win) {
        std::fprintf(stderr, "plat: error: no window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_shared<DesktopWindow>(Passkey{}, win, scale);
}

DesktopWindow::DesktopWindow(Passkey, SDL_Window* window, float scale)
    : window_(window), scale_(scale), wakePending_(std::make_shared<std::atomic<bool>>(false)) {
    SDL_StopTextInput();
    // SDL may make the window anew for its frame buffer: let that happen before anyone
    // looks for the window.
    SDL_GetWindowSurface(window_);
    connection_ = windowSystemDescriptor(window_);
    if (connection_ >= 0) return;
    // SDL waits itself: work posted from any thread ends its wait through one queued event at
    // a time.
    wakeEvent_ = SDL_RegisterEvents(1);
    RunLoop::main().setWakeHandler([pending = wakePending_, type = wakeEvent_] {
        if (pending->exchange(true)) return;
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    });
}

DesktopWindow::~DesktopWindow() {
    RunLoop::main().setWakeHandler(nullptr);
    if (textInput_) SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int DesktopWindow::main(std::shared_ptr<ApplicationDelegate> delegate, const LaunchOptions& launch,
                        const DesktopOptions& options) {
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
    while (step(std::numeric_limits<double>::infinity())) {
    }
}

void DesktopWindow::close() {
    closed_ = true;
    RunLoop::main().wakeUp();
}

bool DesktopWindow::step(double maxWait) {
    auto& loop = RunLoop::main();
    wakePending_->store(false);
    loop.runDue();
    if (loop.stopRequested()) closed_ = true;
    if (closed_) return false;
    redrawIfChanged();
    updateTextInput();
    // Drawing may have laid out views, which can post or schedule work.
    auto next = loop.runDue();
    double wait = maxWait;
    if (next) wait = std::min(wait, *next);
    // A spinner on screen turns: come back for its next step.
    if (ActivityIndicator::markSpinnersForRedraw()) wait = std::min(wait, 1.0 / 12);
    SDL_Event e;
    bool got = false;
    if (connection_ >= 0) {
        // SDL reads the connection dry here; from then on it is ready exactly when events come,
        // and the loop's wait watches it with the transfers' sockets.
        got = SDL_PollEvent(&e);
        if (!got) {
            pollfd connection{connection_, POLLIN, 0};
            loop.waitAfterRunDue({&connection, 1}, std::isinf(wait) ? std::nullopt : std::optional(wait));
            // Only what came on the connection needs SDL to read it.
            got = connection.revents ? SDL_PollEvent(&e)
                                     : SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        }
    } else {
        // Transfers in flight are moved on between SDL's waits.
        if (loop.waitSourcesBusy()) wait = std::min(wait, kBusyWait);
        const int ms = wait >= kLongestWaitMs / 1000.0 ? kLongestWaitMs : static_cast<int>(std::ceil(wait * 1000));
        got = SDL_WaitEventTimeout(&e, ms);
        loop.waitAfterRunDue({}, 0.0);
    }
    if (got) {
        handle(e);
        while (!closed_ && SDL_PollEvent(&e)) handle(e);
    }
    return !closed_;
}

void DesktopWindow::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        closed_ = true;
        break;
    case SDL_WINDOWEVENT:
        // The window system's frame still holds the last one drawn (or the kept copy does).
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && frames_ > 0) {
            if (last_.argb.empty()) SDL_UpdateWindowSurface(window_);
            else present(last_);
        }
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) mouseDown(toPoints(e.button.x, e.button.y), e.button.timestamp);
        break;
    case SDL_MOUSEMOTION:
        pointer_ = toPoints(e.motion.x, e.motion.y);
        if (mouseDown_) mouseMoved(pointer_, e.motion.timestamp);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) mouseUp(toPoints(e.button.x, e.button.y), e.button.timestamp);
        break;
    case SDL_MOUSEWHEEL:
        wheel(e.wheel.preciseX, e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
        break;
    case SDL_TEXTINPUT:
        text(e.text.text);
        break;
    case SDL_TEXTEDITING:
        composing(e.edit.text);
        break;
    case SDL_KEYDOWN:
        key(e.key.keysym.sym, e.key.keysym.mod);
        break;
    default:
        break;
    }
}

Point DesktopWindow::toPoints(int x, int y) const { return {static_cast<float>(x) / scale_, static_cast<float>(y) / scale_}; }

void DesktopWindow::mouseDown(Point p, std::uint32_t when) {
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
    layoutScreen();
    mouseDown_ = true;
    lastPoint_ = p;
    lastMoveTime_ = when;
    velocity_ = {};
    TouchDispatcher::shared().begin(p);
}

void DesktopWindow::mouseMoved(Point p, std::uint32_t when) {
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
    if (AlertView::frontmost() || OutsidePrompt::frontmost() || TouchDispatcher::shared().isTouching()) return;
    auto scroll = scrollViewAbove(TouchDispatcher::shared().viewAt(pointer_));
    if (!scroll) return;
    const Size content = scroll->contentSize();
    const Size size = scroll->bounds().size;
    const EdgeInsets in = scroll->contentInset();
    Point o = scroll->contentOffset();
    o.x += dx * kWheelStep;
    o.y -= dy * kWheelStep;
    o.x = std::clamp(o.x, -in.left, std::max(-in.left, content.width - size.width + in.right));
    o.y = std::clamp(o.y, -in.top, std::max(-in.top, content.height - size.height + in.bottom));
    scroll->setContentOffset(o, false);
}

void DesktopWindow::text(const char* utf8) {
    auto r = Keyboard::firstResponder();
    if (auto t = std::dynamic_pointer_cast<TextView>(r)) {
        if (t->markedRange()) t->setMarkedText("");
        t->insertText(utf8);
    } else if (auto f = std::dynamic_pointer_cast<TextField>(r)) {
        if (f->markedRange()) f->setMarkedText("");
        // One character at a time, as keys arrive, so a field's length limit sees each.
        for (const auto& c : text_input::characters(utf8)) f->insertText(c);
    }
}

void DesktopWindow::composing(const char* utf8) {
    auto r = Keyboard::firstResponder();
    if (auto t = std::dynamic_pointer_cast<TextView>(r)) {
        if (*utf8 || t->markedRange()) t->setMarkedText(utf8);
    } else if (auto f = std::dynamic_pointer_cast<TextField>(r)) {
        if (*utf8 || f->markedRange()) f->setMarkedText(utf8);
    }
}

void DesktopWindow::key(int keycode, unsigned modifiers) {
    if (keycode == SDLK_v && (modifiers & KMOD_CTRL) && !(modifiers & (KMOD_ALT | KMOD_GUI))) {
        paste();
        return;
    }
    if (keycode == SDLK_ESCAPE) {
        if (auto prompt = OutsidePrompt::frontmost(); prompt && !prompt->choices().empty()) {
            prompt->answer(prompt->choices().back().answer);
        } else if (auto alert = AlertView::frontmost(); alert && alert->cancelButtonIndex() >= 0) {
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
        } else if (auto sheets = ActionSheet::visibleSheets(); !sheets.empty() && sheets.back()->cancelButtonIndex() >= 0) {
            sheets.back()->dismissWithClickedButtonIndex(sheets.back()->cancelButtonIndex(), true);
        }
        return;
    }
    auto r = Keyboard::firstResponder();
    if (keycode == SDLK_BACKSPACE) {
        if (auto f = std::dynamic_pointer_cast<TextField>(r)) f->deleteBackward();
        if (auto t = std::dynamic_pointer_cast<TextView>(r)) t->deleteBackward();
    } else if (keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER) {
        if (auto f = std::dynamic_pointer_cast<TextField>(r)) f->returnKey();
        if (auto t = std::dynamic_pointer_cast<TextView>(r)) t->insertText("\n");
    }
}

std::string DesktopWindow::pasteText(const char* clipboard) {
    if (!clipboard) return {};
    const std::string_view text(clipboard);
    if (!isValidUtf8(text)) return {};
    // Cut before the first character that does not fit whole.
    std::size_t end = std::min(text.size(), kPasteLimit);
    if (end < text.size())
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

void DesktopWindow::paste() {
    if (AlertView::frontmost() || OutsidePrompt::frontmost()) return;
    char* clip = SDL_GetClipboardText();
    const std::string pasted = pasteText(clip);
    SDL_free(clip);
    if (!pasted.empty()) text(pasted.c_str());
}

void DesktopWindow::updateTextInput() {
    auto r = Keyboard::firstResponder();
    const bool wants = r && r->window();
    if (wants && !textInput_) {
        // The input method's candidates go under the field.
        Rect f = r->convertRectTo(r->bounds(), nullptr);
        if (auto w = r->window()) f = f.offset(w->frame().x(), w->frame().y());
        SDL_Rect rect{static_cast<int>(f.x() * scale_), static_cast<int>(f.y() * scale_),
                      static_cast<int>(f.width() * scale_), static_cast<int>(f.height() * scale_)};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    } else if (!wants && textInput_) {
        SDL_StopTextInput();
    }
    textInput_ = wants;
}

bool DesktopWindow::redrawIfChanged() {
    layoutScreen();
    const auto change = changes_.check();
    if (!change.changed) return false;
    if (change.area) drawArea(*change.area);
    else draw();
    return true;
}

void DesktopWindow::redraw() {
    layoutScreen();
    changes_.check();
    draw();
}

void DesktopWindow::draw() {
    ++frames_;
    lastArea_.reset();
    // Drawn straight into the window system's frame when its pixels are Cairo's (32 bits,
    // blue in the low byte): no frame of our own to keep and no copy per frame.
    SDL_Surface* target = directTarget();
    if (target) {
        const bool drawn = render::renderScreen(static_cast<std::uint32_t*>(target->pixels), target->w, target->h,
                                                target->pitch, scale_);
        SDL_UnlockSurface(target);
        if (drawn) {
            last_ = PixelBuffer{};
            SDL_UpdateWindowSurface(window_);
            return;
        }
    }
    render::renderScreen(last_, scale_);
    present(last_);
}

void DesktopWindow::drawArea(const Rect& area) {
    ++frames_;
    lastArea_ = area;
    // The frame on the window (or the kept one) holds the rest of the screen already.
    SDL_Surface* target = last_.argb.empty() ? directTarget() : nullptr;
    if (target) {
        const bool drawn = render::renderScreenArea(static_cast<std::uint32_t*>(target->pixels), target->w,
                                                    target->h, target->pitch, scale_, area);
        const auto px = render::screenPixelArea(area, target->w, target->h, scale_);
        SDL_UnlockSurface(target);
        if (drawn) {
            const SDL_Rect rect{px.x, px.y, px.width, px.height};
            SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
            return;
        }
    }
    if (last_.argb.empty() ||
        !render::renderScreenArea(last_.argb.data(), last_.width, last_.height, last_.width * 4, scale_, area)) {
        draw();
        return;
    }
    present(last_, area);
}

SDL_Surface* DesktopWindow::directTarget() {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target && (target->format->format == SDL_PIXELFORMAT_ARGB8888 || target->format->format == SDL_PIXELFORMAT_RGB888) &&
        SDL_LockSurface(target) == 0)
        return target;
    return nullptr;
}

void DesktopWindow::present(const PixelBuffer& px, std::optional<Rect> area) {
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target || px.argb.empty()) return;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(px.argb.data()), px.width,
                                                          px.height, 32, px.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!src) return;
    if (area) {
        const auto a = render::screenPixelArea(*area, px.width, px.height, scale_);
        SDL_Rect rect{a.x, a.y, a.width, a.height};
        SDL_Rect to = rect;
        SDL_BlitSurface(src, &rect, target, &to);
        SDL_FreeSurface(src);
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
        return;
    }
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(window_);
}

}  // namespace plat
