/*
 * Simulates the phone's composer with one process-wide device record: the switch, script, delivery
 * hook, call log and the composer last opened. present() logs the message and, with a script,
 * posts the answer to the next run-loop turn; finish() answers the open composer by hand. answer()
 * runs once per opening: it logs, hands a sent message to the hook, then tells the delegate.
 * reset() bumps a generation number, and posted answers and dismiss completions drop themselves
 * when theirs is stale.
 */
#include "platform/device/MessageComposer.h"

#include "platform/foundation/RunLoop.h"

namespace plat {

namespace {

struct ComposerDevice {
    bool canSendText = true;
    std::optional<MessageComposeResult> script;
    MessageComposer::DeliveryHook hook;
    std::vector<MessageComposer::Call> calls;
    std::weak_ptr<MessageComposer> open;
    unsigned long generation = 0;  // a reset drops answers still on their way
};

ComposerDevice& device() {
    static auto* d = new ComposerDevice;  // never destroyed: composers may outlive statics
    return *d;
}

}  // namespace

std::shared_ptr<MessageComposer> MessageComposer::create() { return std::make_shared<MessageComposer>(Passkey{}); }

bool MessageComposer::canSendText() {
    device().calls.push_back({Call::Kind::CanSendText, {}, std::nullopt});
    return device().canSendText;
}

bool MessageComposer::present() {
    auto& d = device();
    if (!d.canSendText || showing_) return false;
    showing_ = true;
    // Cleared so that a composer dismissed and presented again can be answered again.
    answered_ = false;
    d.calls.push_back({Call::Kind::Present, message_, std::nullopt});
    d.open = weak_from_this();
    if (d.script) {
        // The script is read now; changing it later leaves answers already posted unchanged.
        const MessageComposeResult result = *d.script;
        std::weak_ptr<MessageComposer> weak = weak_from_this();
        const unsigned long generation = d.generation;
        RunLoop::main().post([weak, result, generation] {
            auto self = weak.lock();
            if (self && generation == device().generation) self->answer(result);
        });
    }
    return true;
}

void MessageComposer::answer(MessageComposeResult result) {
    // A finish() after dismiss, or a scripted answer after a manual finish(), does nothing.
    if (!showing_ || answered_) return;
    answered_ = true;
    auto& d = device();
    d.calls.push_back({Call::Kind::Finish, message_, result});
    if (result == MessageComposeResult::Sent && d.hook) {
        auto hook = d.hook;  // the hook may replace itself
        hook(message_);
    }
    // Keeps the composer alive while the delegate may release it in its callback.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->messageComposeViewController(*this, result);
}

void MessageComposer::dismiss(bool animated, std::function<void()> completion) {
    auto& d = device();
    d.calls.push_back({Call::Kind::Dismiss, message_, std::nullopt});
    showing_ = false;
    // Clears the slot only when it holds this composer, so a composer opened later stays
    // answerable by finish().
    if (d.open.lock().get() == this) d.open.reset();
    if (!completion) return;
    const unsigned long generation = d.generation;
    auto run = [completion = std::move(completion), generation] {
        if (generation == device().generation) completion();
    };
    if (animated) RunLoop::main().performAfter(kDismissDuration, std::move(run));
    else RunLoop::main().post(std::move(run));
}

std::vector<MessageComposer::Call> MessageComposer::calls() { return device().calls; }
void MessageComposer::setCanSendText(bool can) { device().canSendText = can; }
void MessageComposer::setScriptedResult(std::optional<MessageComposeResult> result) { device().script = result; }
std::optional<MessageComposeResult> MessageComposer::scriptedResult() { return device().script; }

bool MessageComposer::finish(MessageComposeResult result) {
    auto open = device().open.lock();
    if (!open || !open->showing_ || open->answered_) return false;
    open->answer(result);
    return true;
}

void MessageComposer::setDeliveryHook(DeliveryHook hook) { device().hook = std::move(hook); }

void MessageComposer::reset() {
    auto& d = device();
    d.canSendText = true;
    d.script.reset();
    d.hook = nullptr;
    d.calls.clear();
    d.open.reset();
    // Answers and completions still queued carry the old number and are dropped.
    ++d.generation;
}

}  // namespace plat
