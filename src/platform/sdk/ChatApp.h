#pragma once
// The chat app's SDK. No chat app exists here: the stand-in keeps the application id it was
// registered under and every URL handed to it, and a test (or the simulator) answers with a
// response, which goes to the receiver that came with the last URL. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat {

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

class ChatApp {
public:
    static ChatApp& shared();

    // Answers false for an empty id.
    bool registerApp(const std::string& appId);
    const std::optional<std::string>& registeredAppId() const { return appId_; }
    int registrationCount() const { return registrations_; }

    // A URL the chat app opened us with. Answers whether it is one of ours (its scheme is the
    // registered id); the receiver hears the response to it.
    bool handleOpenURL(const std::string& url, std::weak_ptr<ChatAppResponseReceiver> receiver);
    const std::vector<std::string>& handledURLs() const { return urls_; }

    // Tests: the chat app answers; false when no receiver is there to hear it.
    bool respond(const ChatAppResponse& response);
    void reset();

private:
    ChatApp() = default;

    std::optional<std::string> appId_;
    int registrations_ = 0;
    std::vector<std::string> urls_;
    std::weak_ptr<ChatAppResponseReceiver> receiver_;
};

}  // namespace plat
