/*
 * Serves the social SDK's sign-in, friends, unbinding, posting and chat-app share calls. Each call
 * is recorded in calls_ and answers through answer(), which moves the completion onto the main run
 * loop. Microblog accounts load lazily from a JSON store in the sandbox the first time accounts()
 * runs. saveAccounts writes them back atomically, unless the store could not be read, in which
 * case blocked_ leaves it untouched. Sign-in and posting show an outside prompt and turn its
 * answer word into the response code; friends and unbinding take a scripted code from SdkAnswers
 * or succeed.
 */
#include "platform/sdk/SocialShare.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/foundation/File.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/SdkAnswers.h"
#include "platform/sdk/ChatApp.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/RecordLog.h"
#include "platform/foundation/WriteFailures.h"

namespace plat {

namespace {

// Upper bound in bytes that file::openStore may read from the accounts store: 64 KiB.
constexpr std::size_t kMaxAccountsFile = 64 * 1024;

std::string accountsPath() { return file::join(Sandbox::root(), "Library/Platform/social-accounts.json"); }

// Only these two names pass the platform checks in login, requestFriends and post; any other
// string, the chat-app names included, gets kBadParameter.
bool isMicroblog(const std::string& platform) { return platform == "sina" || platform == "tencent"; }

// Any platform other than sina gets the second name as the prompt's title; accentOf below splits
// the same way.
std::string appName(const std::string& platform) { return platform == "sina" ? "新浪微博" : "腾讯微博"; }

Color accentOf(const std::string& platform) {
    return platform == "sina" ? Color::rgb(230, 22, 45) : Color::rgb(0, 132, 255);
}

// A scripted response code: a number, or a word of the prompt's.
std::optional<int> codeOf(const std::string& answer) {
    // At most six characters, so the largest accepted text (999999 or -99999) always fits an int
    // and std::stoi cannot throw. Examples: "5014" gives 5014 and "-2" gives -2, while "allow",
    // "-" and "1234567" give nullopt.
    if (answer.empty() || answer.size() > 6) return std::nullopt;
    std::size_t i = answer[0] == '-' ? 1 : 0;
    if (i == answer.size()) return std::nullopt;
    for (; i < answer.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(answer[i]))) return std::nullopt;
    return std::stoi(answer);
}

Value defaultFriends(const std::string& platform) {
    // Friend ids are the prefix, "00", then 1 to 3: "1001" to "1003" for sina and "2001" to "2003"
    // otherwise, each with an empty profile image URL.
    const std::string prefix = platform == "sina" ? "1" : "2";
    Value friends = Value::object();
    const char* names[] = {"李雷", "韩梅梅", "王小明"};
    for (int i = 0; i < 3; ++i)
        friends[prefix + "00" + std::to_string(i + 1)] = {{"name", names[i]}, {"profile_image_url", ""}};
    return friends;
}

}  // namespace

SocialShare& SocialShare::shared() {
    // The factory lambda reaches the private constructor, which the singleton holder cannot call
    // itself; every later call returns the same instance.
    return *Singleton<SocialShare>::instance([] { return std::shared_ptr<SocialShare>(new SocialShare()); });
}

bool SocialShare::setAppKey(const std::string& key) {
    // Recorded before the check, so rejected keys appear in calls() too; a rejected key leaves any
    // earlier key in place.
    appendRecord(calls_, "setAppKey");
    if (key.empty() || key.size() > 64) return false;
    appKey_ = key;
    return true;
}

void SocialShare::setSsoEnabled(const std::string& platform, bool enabled) {
    appendRecord(calls_, "sso " + platform);
    // Removing every copy before appending keeps each platform listed at most once; enabling an
    // already enabled platform moves it to the end.
    sso_.erase(std::remove(sso_.begin(), sso_.end(), platform), sso_.end());
    if (enabled) sso_.push_back(platform);
}

bool SocialShare::isSsoEnabled(const std::string& platform) const {
    return std::find(sso_.begin(), sso_.end(), platform) != sso_.end();
}

std::optional<std::string> SocialShare::platformName(int number) {
    if (number == 11) return std::string("sina");
    if (number == 12) return std::string("tencent");
    return std::nullopt;
}

std::optional<Value> SocialShare::parseAccounts(const Data& bytes) {
    // Input that is not JSON with an object at the top level is refused as a whole.
    const auto stored = parseJson(std::string(bytes.begin(), bytes.end()), 4);
    if (!stored || !stored->is_object()) return std::nullopt;
    // Only what this kit writes is taken back: a microblog's name with two texts.
    Value accounts = Value::object();
    // Entries are rebuilt from scratch: other top-level keys, extra fields, and entries whose usid
    // or username is not a string are dropped. An object holding neither platform still yields an
    // empty accounts object rather than nullopt.
    for (const char* platform : {"sina", "tencent"}) {
        const auto it = stored->find(platform);
        if (it == stored->end() || !it->is_object()) continue;
        const auto usid = it->find("usid"), name = it->find("username");
        if (usid != it->end() && usid->is_string() && name != it->end() && name->is_string())
            accounts[platform] = {{"usid", *usid}, {"username", *name}};
    }
    return accounts;
}

Value& SocialShare::accounts() const {
    // Loaded once and cached; reset() clears the cache, so the store is read again afterwards.
    if (accounts_) return *accounts_;
    // Set before reading, so a missing or refused store leaves an empty account list.
    accounts_ = Value::object();
    std::optional<Value> read;
    const auto state = file::openStore(accountsPath(), "the stored microblog accounts", kMaxAccountsFile,
                                       [&read](const Data& bytes) {
                                           read = parseAccounts(bytes);
                                           // openStore takes an empty string as success and any
                                           // other text as the reason the file was refused.
                                           return read ? std::string() : std::string("does not read as accounts");
                                       });
    if (read) accounts_ = std::move(*read);
    blocked_ = !file::mayWrite(state);  // never written over while it stays unread
    return *accounts_;
}

void SocialShare::saveAccounts() const {
    // Forces the load so blocked_ is decided before it is tested; otherwise a save before any read
    // could write over a store that was never checked.
    accounts();
    if (blocked_) return;  // a store that stayed unread is never written over
    file::makeDirectories(file::parent(accountsPath()));
    // The parent directory is made first; a failed write goes to WriteFailures rather than back to
    // the caller.
    WriteFailures::note("the microblog accounts", file::writeAtomic(accountsPath(), accounts().dump()));
}

void SocialShare::answer(SocialCompletion done, SocialResponse response) const {
    // An empty completion drops the response. Otherwise it runs on the main run loop with zero
    // delay, so done always runs after the calling method has returned.
    if (!done) return;
    RunLoop::main().performAfter(0, [done = std::move(done), response = std::move(response)] { done(response); });
}

bool SocialShare::isAuthorized(const std::string& platform) const { return accounts().contains(platform); }

void SocialShare::login(const std::string& platform, SocialCompletion done) {
    appendRecord(calls_, "login " + platform);
    // An unknown platform answers kBadParameter without showing a prompt.
    if (!isMicroblog(platform)) return answer(std::move(done), {kBadParameter, nullptr});
    auto prompt = OutsidePrompt::create(
        "microblog.login", appName(platform), accentOf(platform), "授权登录",
        {"途卡打车 请求使用你的账号", "· 获得你的昵称、头像和好友关系", "· 分享内容到你的微博"},
        {{"allow", "授权"}, {"cancel", "取消"}}, [platform, done = std::move(done)](const std::string& word) mutable {
            // The callback reaches the instance through shared() rather than a captured pointer.
            auto& self = SocialShare::shared();
            // allow maps to 200 and cancel to -1; a scripted number is used as it stands, and any
            // other word counts as cancelled. For example, a script answering "5014" hands
            // kNotAuthorized to done and stores no account.
            int code = word == "allow" ? kSuccess : word == "cancel" ? kCancelled : codeOf(word).value_or(kCancelled);
            if (code == kSuccess) {
                // Only a success stores an account: usid "1880001" for sina or "2880001"
                // otherwise, under one fixed username, saved at once.
                const std::string usid = (platform == "sina" ? "1" : "2") + std::string("880001");
                self.accounts()[platform] = {{"usid", usid}, {"username", "途卡乘客"}};
                self.saveAccounts();
            }
            self.answer(std::move(done), {code, nullptr});
        });
    // The Escape key answers as the cancel button, giving kCancelled.
    prompt->setEscapeAnswer("cancel");
    prompt->show();
}

void SocialShare::login(const std::string& platform, const std::shared_ptr<ViewController>& presenter,
                        SocialCompletion done) {
    // Only a weak reference is kept, so loginPresenter() returns null once the container is gone;
    // the sign-in then proceeds as in the plain overload.
    loginPresenter_ = presenter;
    login(platform, std::move(done));
}

void SocialShare::requestSocialAccount(SocialCompletion done) {
    appendRecord(calls_, "account");
    // The data is a copy of the whole accounts object, empty when nothing is bound.
    answer(std::move(done), {kSuccess, accounts()});
}

void SocialShare::requestFriends(const std::string& platform, SocialCompletion done) {
    appendRecord(calls_, "friends " + platform);
    // Checks run in a fixed order (unknown platform, then no bound account, then the script), so a
    // scripted answer is consumed only for a bound microblog.
    if (!isMicroblog(platform)) return answer(std::move(done), {kBadParameter, nullptr});
    if (!isAuthorized(platform)) return answer(std::move(done), {kNotAuthorized, nullptr});
    const auto scripted = SdkAnswers::shared().take("microblog.friends");
    // A scripted word that is not a number becomes kBadParameter here, unlike the prompts, where
    // it counts as cancelled.
    const int code = scripted ? codeOf(*scripted).value_or(kBadParameter) : kSuccess;
    if (code != kSuccess) return answer(std::move(done), {code, nullptr});
    const auto it = friends_.find(platform);
    // Friends set through setFriends take precedence; otherwise the platform's three default
    // friends are returned.
    answer(std::move(done), {kSuccess, it != friends_.end() ? *it : defaultFriends(platform)});
}

void SocialShare::unbind(const std::string& platform, SocialCompletion done) {
    appendRecord(calls_, "unbind " + platform);
    // Any platform name is accepted and the script is always consumed; success for an unbound
    // platform still answers 200.
    const auto scripted = SdkAnswers::shared().take("microblog.unbind");
    const int code = scripted ? codeOf(*scripted).value_or(kBadParameter) : kSuccess;
    // The store is rewritten only when an account was actually removed.
    if (code == kSuccess && accounts().erase(platform) > 0) saveAccounts();
    answer(std::move(done), {code, nullptr});
}

void SocialShare::post(const std::string& platform, const std::string& text, ImagePtr image, SocialCompletion done) {
    appendRecord(calls_, "post " + platform);
    if (!isMicroblog(platform)) return answer(std::move(done), {kBadParameter, nullptr});
    if (!isAuthorized(platform)) return answer(std::move(done), {kNotAuthorized, nullptr});
    if (text.empty()) return answer(std::move(done), {kEmptyContent, nullptr});
    // The limit counts UTF-16 code units, not bytes: 140 characters from the Basic Multilingual
    // Plane pass, and 141 answer kBadParameter.
    if (utf16Length(text) > kMaxPostUnits) return answer(std::move(done), {kBadParameter, nullptr});
    auto prompt = OutsidePrompt::create("microblog.post", appName(platform), accentOf(platform), "发微博", {text},
                                        {{"send", "发送"}, {"cancel", "取消"}},
                                        [done = std::move(done)](const std::string& word) mutable {
                                            // Same word mapping as sign-in, but nothing is stored:
                                            // a post changes no account.
                                            const int code = word == "send"     ? kSuccess
                                                             : word == "cancel" ? kCancelled
                                                                                : codeOf(word).value_or(kCancelled);
                                            SocialShare::shared().answer(std::move(done), {code, nullptr});
                                        });
    prompt->setImage(std::move(image));
    prompt->setEscapeAnswer("cancel");
    prompt->show();
}

bool SocialShare::shareToPlatform(const std::string& platform, SocialCompletion done) {
    appendRecord(calls_, "share " + platform);
    // Any name other than the two chat-app scenes returns false without calling done.
    if (platform != "wxsession" && platform != "wxtimeline") return false;
    ChatAppMessageRequest request;
    request.scene = platform == "wxtimeline" ? ChatAppMessageRequest::Scene::Timeline
                                             : ChatAppMessageRequest::Scene::Session;
    request.messageKind = shareData_.messageKind;
    request.title = shareData_.title;
    request.image = shareData_.shareImage;
    // The description and link are sent only for kind 3, the web page; other kinds carry just the
    // title and the image.
    if (shareData_.messageKind == 3) {
        request.description = shareData_.description;
        request.webpageUrl = shareData_.webpageUrl;
    }
    // Returns whether the chat app took the request. Its later code 0 becomes 200, and any other
    // code passes through unchanged via the run loop.
    return ChatApp::shared().sendMessage(request, [done = std::move(done)](int code) {
        SocialShare::shared().answer(done, {code == 0 ? kSuccess : code, nullptr});
    });
}

bool SocialShare::handleOpenURL(const std::string& url) {
    // Every URL is recorded, including those answered false.
    appendRecord(urls_, url);
    const auto colon = url.find("://");
    return colon != std::string::npos && colon > 0;
}

// Replaces the platform's whole list; it is answered as given, with no check of its shape.
void SocialShare::setFriends(const std::string& platform, Value friends) { friends_[platform] = std::move(friends); }

// Assigns a freshly built instance, which clears the key, SSO list, cached accounts, blocked flag,
// friends, share data and records; the stored file is left untouched.
void SocialShare::reset() {
    *this = SocialShare();
}

}  // namespace plat
