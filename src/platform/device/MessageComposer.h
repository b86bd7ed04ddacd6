#pragma once
// The text-message composer. No telephone exists here: the composer is the stand-in of the
// phone's, with no screen of its own. Opening one records the message and is answered by the
// script (sent, cancelled, failed) on the next turn of the run loop; without a script it stays
// open until finish() answers it. A sent message goes to the delivery hook the program sets (the
// stand-in's SMS network). Every call is recorded. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class MessageComposer;

enum class MessageComposeResult { Cancelled = 0, Sent = 1, Failed = 2 };

struct TextMessage {
    std::vector<std::string> recipients;
    std::string body;
};

class MessageComposerDelegate {
public:
    virtual ~MessageComposerDelegate() = default;
    virtual void messageComposeViewController(MessageComposer& composer, MessageComposeResult result) = 0;
};

class MessageComposer : public std::enable_shared_from_this<MessageComposer> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr double kDismissDuration = 0.3;

    explicit MessageComposer(Passkey) {}
    static std::shared_ptr<MessageComposer> create();

    // Whether this device can send text messages (recorded).
    static bool canSendText();

    const std::vector<std::string>& recipients() const { return message_.recipients; }
    void setRecipients(std::vector<std::string> recipients) { message_.recipients = std::move(recipients); }
    const std::string& body() const { return message_.body; }
    void setBody(std::string body) { message_.body = std::move(body); }
    std::weak_ptr<MessageComposerDelegate> messageComposeDelegate() const { return delegate_; }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposerDelegate> d) { delegate_ = std::move(d); }

    // Opens the composer; false when this device cannot send texts or it is open already.
    bool present();
    // Closes it; the completion runs when the closing has finished (kDismissDuration later when
    // animated, else on the next turn).
    void dismiss(bool animated, std::function<void()> completion = {});
    bool isShowing() const { return showing_; }

    // ---- The simulated device ----
    struct Call {
        enum class Kind { CanSendText, Present, Finish, Dismiss };
        Kind kind;
        TextMessage message;                          // Present, Finish
        std::optional<MessageComposeResult> result;   // Finish
    };
    static std::vector<Call> calls();
    static void setCanSendText(bool can);
    // How the person answers every composer opened from now on; none: it waits for finish().
    static void setScriptedResult(std::optional<MessageComposeResult> result);
    static std::optional<MessageComposeResult> scriptedResult();
    // The person answers the open composer (the last one opened); false when none is open.
    static bool finish(MessageComposeResult result);
    // Where sent messages go; an empty hook drops them.
    using DeliveryHook = std::function<void(const TextMessage&)>;
    static void setDeliveryHook(DeliveryHook hook);
    // Back to a device that can send texts, no script, no hook, no calls, nothing open.
    static void reset();

private:
    void answer(MessageComposeResult result);

    TextMessage message_;
    std::weak_ptr<MessageComposerDelegate> delegate_;
    bool showing_ = false;
    bool answered_ = false;
};

using MessageComposerPtr = std::shared_ptr<MessageComposer>;

}  // namespace plat
