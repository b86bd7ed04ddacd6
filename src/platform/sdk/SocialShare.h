#pragma once
// The social-share SDK: its application key, the microblog accounts (Sina Weibo, platform 11
// "sina"; Tencent Weibo, 12 "tencent") with sign-in, friends, unbinding and posting, and the
// shares to the chat app ("wxsession", "wxtimeline") made from the shared share data. What a
// microblog would show (its sign-in, the post) is an outside prompt that a person in the
// desktop window or a script answers; the friend list and unbinding answer from the script
// ("microblog.friends", "microblog.unbind": a response code) or succeed. Accounts are kept in
// the sandbox between runs. Completions come on the run loop, never inside the call. Every call
// is recorded. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace plat {

struct SocialResponse {
    int responseCode = 0;  // 200 success
    Value data;            // friends: uid -> {"name", "profile_image_url"}; account: platform -> {...}
};
using SocialCompletion = std::function<void(const SocialResponse&)>;

// What the next chat-app share carries.
struct SocialShareData {
    ImagePtr shareImage;
    std::string title, description, webpageUrl;
    int messageKind = 0;  // 1 picture, 3 web page
};

class SocialShare {
public:
    static constexpr int kSuccess = 200;
    static constexpr int kCancelled = -1;      // the person left the sign-in or the post
    static constexpr int kNotAuthorized = 5014;
    static constexpr int kEmptyContent = 5007;
    static constexpr int kBadParameter = 515;
    static constexpr std::size_t kMaxPostUnits = 140;  // UTF-16 code units of a post

    static SocialShare& shared();

    // False for an empty key or one longer than 64 characters.
    bool setAppKey(const std::string& key);
    const std::optional<std::string>& appKey() const { return appKey_; }
    void setSsoEnabled(const std::string& platform, bool enabled);
    bool isSsoEnabled(const std::string& platform) const;
    // "sina" for 11, "tencent" for 12.
    static std::optional<std::string> platformName(int number);

    bool isAuthorized(const std::string& platform) const;
    void login(const std::string& platform, SocialCompletion done);
    // The sign-in shown for a screen's container (kept weakly; tests read it back).
    void login(const std::string& platform, const std::shared_ptr<ViewController>& presenter, SocialCompletion done);
    std::shared_ptr<ViewController> loginPresenter() const { return loginPresenter_.lock(); }
    // The bound accounts: platform -> {"usid", "username"}.
    void requestSocialAccount(SocialCompletion done);
    void requestFriends(const std::string& platform, SocialCompletion done);
    void unbind(const std::string& platform, SocialCompletion done);
    void post(const std::string& platform, const std::string& text, ImagePtr image, SocialCompletion done);

    SocialShareData& shareData() { return shareData_; }
    // Hands the shared share data to the chat app; false when the platform is not the chat
    // app's or the chat app refused it. done hears 200 when it was sent, else the chat app's
    // code (-2 cancelled, -1 failed); nothing when the person came back without an answer.
    bool shareToPlatform(const std::string& platform, SocialCompletion done = {});

    // Answers whether the URL came back from a share service (it has a scheme).
    bool handleOpenURL(const std::string& url);
    void applicationDidBecomeActive() { ++activations_; }
    const std::vector<std::string>& handledURLs() const { return urls_; }
    int activationCount() const { return activations_; }

    // Tests: the friends a platform answers with (uid -> friend record); every call, in order
    // ("login sina", "friends tencent", "post sina", "share wxtimeline", ...).
    void setFriends(const std::string& platform, Value friends);
    const std::vector<std::string>& calls() const { return calls_; }
    void reset();

    // The accounts a stored "social-accounts.json" holds; nullopt when it is no such file.
    static std::optional<Value> parseAccounts(const Data& bytes);

private:
    SocialShare() = default;
    Value& accounts() const;
    void saveAccounts() const;
    void answer(SocialCompletion done, SocialResponse response) const;

    std::optional<std::string> appKey_;
    std::vector<std::string> sso_;
    mutable std::optional<Value> accounts_;
    mutable bool blocked_ = false;  // a damaged store stayed in place: never written over
    std::weak_ptr<ViewController> loginPresenter_;
    Value friends_ = Value::object();
    SocialShareData shareData_;
    std::vector<std::string> urls_, calls_;
    int activations_ = 0;
};

}  // namespace plat
