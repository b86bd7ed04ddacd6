#pragma once
// The chat app's SDK. No chat app exists here: the stand-in shows what the chat app would show
// as an outside prompt (a person in the desktop window or a script answers), and its answer
// comes back to the client as the chat app's would, through the application's opened URL
// ("<app id>://pay/?ret=0"), which the application hands to handleOpenURL. Every request is
// recorded. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"

namespace plat {

class OutsidePrompt;

// What the chat app answers after it was asked to pay or to send a message.
struct ChatAppResponse {
    enum class Kind { Pay, SendMessage, Other };
    Kind kind = Kind::Other;
    int errCode = 0;  // 0 success, -1 failure, -2 cancelled by the user
    std::string errStr;
    Value extra;      // what the kind carries (a payment's return key)
};

class ChatAppResponseReceiver {
public:
    virtual ~ChatAppResponseReceiver() = default;
    virtual void onResp(const ChatAppResponse& response) = 0;
};

struct ChatAppPayRequest {
    std::string appId;  // the registered id; empty leaves it to the registration
    std::string partnerId, prepayId, nonceStr, package, sign;
    std::uint32_t timeStamp = 0;
    // The amount the confirmation shows. The real chat app learns it from its payment service
    // by the prepay id; the stand-in has none, so the caller may say it.
    std::optional<std::int64_t> amountFen;
};

struct ChatAppMessageRequest {
    enum class Scene { Session, Timeline };  // a conversation with a friend, or the moments
    Scene scene = Scene::Session;
    std::string text;  // a plain text message, when there is no title, page or picture
    std::string title, description, webpageUrl;
    ImagePtr image;        // the page's thumbnail or the picture shared
    int messageKind = 0;   // the share kit's kinds: 1 picture, 3 web page
};

class ChatApp {
public:
    static constexpr std::size_t kMaxField = 256, kMaxTitle = 512, kMaxDescription = 1024, kMaxUrl = 10240,
                                 kMaxResponseUrl = 2048;
    static constexpr int kMaxImageSide = 4096;

    static ChatApp& shared();

    // Answers false for an empty id.
    bool registerApp(const std::string& appId);
    const std::optional<std::string>& registeredAppId() const { return appId_; }
    int registrationCount() const { return registrations_; }

    bool isInstalled() const { return installed_; }
    void setInstalled(bool installed) { installed_ = installed; }  // tests

    // Hands the request to the chat app; false (nothing shown) when the app is not registered
    // or installed, the request names another app id, a request is still under way, or the
    // request is incomplete or oversized.
    bool sendPay(const ChatAppPayRequest& request);
    // answered hears the chat app's code (not when the person came back without an answer).
    bool sendMessage(const ChatAppMessageRequest& request, std::function<void(int errCode)> answered = {});
    // Told when a payment was made or cancelled in the chat app, as its payment service would
    // tell the operator's server.
    void setPaymentMadeHook(std::function<void(const std::string& prepayId, bool paid)> hook) {
        paymentMade_ = std::move(hook);
    }

    // A URL the chat app opened us with. Answers whether it is one of ours (its scheme is the
    // registered id); a response it carries goes to the receiver at once, and the receiver
    // hears later test responses too.
    bool handleOpenURL(const std::string& url, std::weak_ptr<ChatAppResponseReceiver> receiver);
    const std::vector<std::string>& handledURLs() const { return urls_; }
    // The response a URL of ours carries; none for any other URL or an unreadable one.
    std::optional<ChatAppResponse> responseIn(const std::string& url) const;

    // Every request, in order: "registerApp", "sendPay <prepay id>", "sendMessage <scene>",
    // "refused <reason>".
    const std::vector<std::string>& calls() const { return calls_; }

    // Tests: the chat app answers; false when no receiver is there to hear it.
    bool respond(const ChatAppResponse& response);
    void reset();

private:
    ChatApp() = default;
    bool refuse(const std::string& why);
    bool busy() const;
    void returnToClient(const std::string& path, int code, const std::string& errStr);

    std::optional<std::string> appId_;
    int registrations_ = 0;
    bool installed_ = true;
    std::weak_ptr<OutsidePrompt> shown_;  // the request under way
    std::vector<std::string> urls_, calls_;
    std::weak_ptr<ChatAppResponseReceiver> receiver_;
    std::function<void(const std::string&, bool)> paymentMade_;
};

}  // namespace plat
