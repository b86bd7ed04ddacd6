#include "platform/sdk/ChatApp.h"

#include "platform/foundation/Services.h"

namespace plat {

ChatApp& ChatApp::shared() {
    return *Singleton<ChatApp>::instance([] { return std::shared_ptr<ChatApp>(new ChatApp()); });
}

bool ChatApp::registerApp(const std::string& appId) {
    if (appId.empty()) return false;
    appId_ = appId;
    ++registrations_;
    return true;
}

bool ChatApp::handleOpenURL(const std::string& url, std::weak_ptr<ChatAppResponseReceiver> receiver) {
    urls_.push_back(url);
    receiver_ = std::move(receiver);
    return appId_ && url.rfind(*appId_ + "://", 0) == 0;
}

bool ChatApp::respond(const ChatAppResponse& response) {
    auto receiver = receiver_.lock();
    if (!receiver) return false;
    receiver->onResp(response);
    return true;
}

void ChatApp::reset() {
    *this = ChatApp();
}

}  // namespace plat
