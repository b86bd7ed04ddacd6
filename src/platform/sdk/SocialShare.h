#pragma once
// The social-share SDK (microblogs and the like). The stand-in keeps the URLs handed to it and
// how often the application told it that it became active. Main thread only.
#include <string>
#include <vector>

namespace plat {

class SocialShare {
public:
    static SocialShare& shared();

    // Answers whether the URL came back from a share service (it has a scheme).
    bool handleOpenURL(const std::string& url);
    void applicationDidBecomeActive() { ++activations_; }

    const std::vector<std::string>& handledURLs() const { return urls_; }
    int activationCount() const { return activations_; }
    void reset();

private:
    SocialShare() = default;

    std::vector<std::string> urls_;
    int activations_ = 0;
};

}  // namespace plat
