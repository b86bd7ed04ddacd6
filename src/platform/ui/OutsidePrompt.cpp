/*
 * Keeps the shown prompts and the application's active state in step. `show` adds the prompt to
 * the shared shown list and records its kind. It also resigns the active state, but only if the
 * application was active. `answer` removes the prompt and runs its handler once. The active state
 * comes back only when the last shown prompt closes and the prompts had resigned it. A scripted
 * answer arrives on a later main run-loop turn through a weak reference, so a prompt released
 * meanwhile hears nothing.
 */
#include "platform/ui/OutsidePrompt.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/ui/Application.h"
#include "platform/ui/ShownList.h"

namespace plat {

namespace {

using ShownPrompts = ShownList<OutsidePrompt>;

// Grows by one entry on every showing, repeats included and in order, and is emptied only by
// `dismissAll`.
std::vector<std::string>& kindsShown() {
    static std::vector<std::string> kinds;
    return kinds;
}

// Whether the prompts made the application inactive (and so bring it back).
bool& resignedForPrompts() {
    // Set only when `show` found the application active; cleared when the last prompt closes or by
    // `dismissAll`.
    static bool resigned = false;
    return resigned;
}

}  // namespace

std::shared_ptr<OutsidePrompt> OutsidePrompt::create(std::string kind, std::string app, Color accent, std::string title,
                                                     std::vector<std::string> lines, std::vector<Choice> choices,
                                                     Handler handler) {
    auto p = std::make_shared<OutsidePrompt>(Passkey{});
    p->kind_ = std::move(kind);
    p->app_ = std::move(app);
    p->accent_ = accent;
    p->title_ = std::move(title);
    p->lines_ = std::move(lines);
    p->choices_ = std::move(choices);
    p->handler_ = std::move(handler);
    return p;
}

void OutsidePrompt::show() {
    // Showing a visible prompt again does nothing, so the list never holds it twice and its kind
    // is recorded once per showing.
    if (visible_) return;
    visible_ = true;
    ShownPrompts::add(shared_from_this());
    kindsShown().push_back(kind_);
    auto& app = Application::shared();
    if (app.state() == ApplicationState::Active) {
        app.resignActive();
        resignedForPrompts() = true;
    }
    if (auto scripted = SdkAnswers::shared().take(kind_)) {
        std::weak_ptr<OutsidePrompt> weak = weak_from_this();
        // Even a zero delay defers the answer, so `show` returns before the handler runs; if the
        // prompt was answered first, `answer` sees it invisible and ignores the scripted one.
        RunLoop::main().performAfter(0, [weak, answer = *scripted] {
            if (auto self = weak.lock()) self->answer(answer);
        });
    }
}

void OutsidePrompt::answer(const std::string& answer) {
    if (!visible_) return;
    // Holds the prompt alive while it leaves the shown list, even if no other owner remains, so
    // the handler and the rest of the method run on a live object.
    auto keep = shared_from_this();
    visible_ = false;
    ShownPrompts::remove(keep);
    // The answer reaches the client (an opened URL) before it is active again, as when an
    // application returns to it.
    if (auto handler = std::move(handler_)) handler(answer);
    auto& app = Application::shared();
    // With two prompts shown, answering the first leaves the application inactive and answering
    // the second restores it; an application no longer inactive is left as it is.
    if (ShownPrompts::all().empty() && resignedForPrompts()) {
        resignedForPrompts() = false;
        if (app.state() == ApplicationState::Inactive) app.becomeActive();
    }
}

std::vector<std::shared_ptr<OutsidePrompt>> OutsidePrompt::visiblePrompts() { return ShownPrompts::all(); }

std::shared_ptr<OutsidePrompt> OutsidePrompt::frontmost() { return ShownPrompts::frontmost(); }

std::vector<std::string> OutsidePrompt::shownKinds() { return kindsShown(); }

void OutsidePrompt::dismissAll() {
    for (auto& p : ShownPrompts::takeAll()) {
        p->visible_ = false;
        // The handlers are dropped without being called, and the application's state is not
        // changed here.
        p->handler_ = nullptr;
    }
    kindsShown().clear();
    resignedForPrompts() = false;
}

}  // namespace plat
