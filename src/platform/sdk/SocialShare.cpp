#include "platform/sdk/SocialShare.h"

namespace plat {

SocialShare& SocialShare::shared() {
    static SocialShare instance;
    return instance;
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
