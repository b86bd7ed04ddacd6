#include "platform/sdk/SocialShare.h"

#include "platform/foundation/Services.h"

namespace plat {

SocialShare& SocialShare::shared() {
    return *Singleton<SocialShare>::instance([] { return std::shared_ptr<SocialShare>(new SocialShare()); });
}

bool SocialShare::handleOpenURL(const std::string& url) {
    urls_.push_back(url);
    const auto colon = url.find("://");
    return colon != std::string::npos && colon > 0;
}

void SocialShare::reset() {
    *this = SocialShare();
}

}  // namespace plat
