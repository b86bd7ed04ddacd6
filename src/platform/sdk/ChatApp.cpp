/*
 * Checks pay and message requests against registration, installation, a prompt still on screen and
 * byte limits, then shows an OutsidePrompt. Its answer callback turns the choice into a URL such
 * as "<app id>://pay/?ret=0" and hands it to Application::handleOpenURL. That URL comes back
 * through handleOpenURL, which parses it with responseIn and passes the ChatAppResponse to the
 * receiver. shown_ holds the prompt weakly so that busy() refuses a second request while it is
 * visible. Every request and refusal is appended to calls_.
 */
#include "platform/sdk/ChatApp.h"

#include "platform/foundation/Utf8.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/ui/Application.h"
#include "platform/ui/OutsidePrompt.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RecordLog.h"

namespace plat {

namespace {

const Color kChatGreen = Color::rgb(26, 173, 25);
constexpr const char* kBackTitle = "不回应，直接返回";

// Unreserved bytes stay as they are; every other byte, including each byte of a multibyte UTF-8
// character, becomes %XX in upper-case hex, so a space becomes "%20".
std::string percentEncode(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Splits fen into whole units and two-digit hundredths: 12345 gives "¥123.45" and 5 gives "¥0.05".
std::string yuan(std::int64_t fen) {
    char text[48];
    std::snprintf(text, sizeof text, "¥%lld.%02lld", static_cast<long long>(fen / 100),
                  static_cast<long long>(fen % 100));
    return text;
}

// The limit counts bytes, not characters.
bool fits(const std::string& s, std::size_t max) { return s.size() <= max && isValidUtf8(s); }

}  // namespace

ChatApp& ChatApp::shared() {
    return *Singleton<ChatApp>::instance([] { return std::shared_ptr<ChatApp>(new ChatApp()); });
}

bool ChatApp::registerApp(const std::string& appId) {
    if (appId.empty()) return false;
    appId_ = appId;
    ++registrations_;
    appendRecord(calls_, "registerApp");
    return true;
}

bool ChatApp::busy() const {
    // A prompt that was released or hidden no longer counts as a request under way.
    auto shown = shown_.lock();
    return shown && shown->isVisible();
}

// Always answers false, so the checks can return it directly.
bool ChatApp::refuse(const std::string& why) {
    appendRecord(calls_, "refused " + why);
    return false;
}

bool ChatApp::sendPay(const ChatAppPayRequest& r) {
    if (!appId_) return refuse("not registered");
    if (!installed_) return refuse("not installed");
    if (!r.appId.empty() && r.appId != *appId_) return refuse("wrong app id");
    if (busy()) return refuse("busy");
    // Every signing field must be non-empty and at most kMaxField bytes of valid UTF-8.
    for (const auto* field : {&r.partnerId, &r.prepayId, &r.nonceStr, &r.package, &r.sign})
        if (field->empty() || !fits(*field, kMaxField)) return refuse("bad pay request");
    // A missing amount is allowed; the confirmation then shows the fixed notice instead.
    if (r.amountFen && *r.amountFen <= 0) return refuse("bad amount");
    appendRecord(calls_, "sendPay " + r.prepayId);
    // Copied, so the callback does not refer to the request after sendPay returns.
    const std::string prepayId = r.prepayId;
    auto prompt = OutsidePrompt::create(
        "chatapp.pay", "微信支付", kChatGreen, "确认支付", {"商户订单 " + prepayId},
        {{"pay", "立即支付"}, {"cancel", "取消支付"}, {"back", kBackTitle}}, [prepayId](const std::string& answer) {
            // The callback captures no this; it reaches the instance through shared().
            auto& self = ChatApp::shared();
            // The hook runs only for pay or cancel; any other answer falls through to code -1.
            if (answer == "back") return;  // the person came back without an answer
            const bool paid = answer == "pay";
            if ((paid || answer == "cancel") && self.paymentMade_) self.paymentMade_(prepayId, paid);
            if (paid) return self.returnToClient("pay", 0, "");
            if (answer == "cancel") return self.returnToClient("pay", -2, "用户取消");
            self.returnToClient("pay", -1, "支付失败");
        });
    prompt->setEmphasis(r.amountFen ? yuan(*r.amountFen) : "金额以商户订单为准");
    // Dismissing the prompt counts as "back", which tells neither the hook nor the client.
    prompt->setEscapeAnswer("back");
    shown_ = prompt;
    prompt->show();
    return true;
}

bool ChatApp::sendMessage(const ChatAppMessageRequest& r, std::function<void(int)> answered) {
    if (!appId_) return refuse("not registered");
    if (!installed_) return refuse("not installed");
    if (busy()) return refuse("busy");
    // The plain text may be ten times the description's limit, which is 10240 bytes.
    if (!fits(r.text, kMaxDescription * 10) || !fits(r.title, kMaxTitle) || !fits(r.description, kMaxDescription) ||
        !fits(r.webpageUrl, kMaxUrl))
        return refuse("oversized message");
    // rfind(prefix, 0) is a case-sensitive prefix test.
    if (!r.webpageUrl.empty() && r.webpageUrl.rfind("http://", 0) != 0 && r.webpageUrl.rfind("https://", 0) != 0)
        return refuse("bad page address");
    // Points times scale gives pixels: 2048 points at scale 2 is 4096 and passes, while 2049
    // points is refused.
    if (r.image && (r.image->size().width * r.image->scale() > kMaxImageSide ||
                    r.image->size().height * r.image->scale() > kMaxImageSide))
        return refuse("oversized picture");
    if (r.text.empty() && r.title.empty() && r.webpageUrl.empty() && !r.image) return refuse("empty message");
    const bool timeline = r.scene == ChatAppMessageRequest::Scene::Timeline;
    appendRecord(calls_, std::string("sendMessage ") + (timeline ? "timeline" : "session"));
    std::vector<std::string> lines;
    for (const auto* s : {&r.title, &r.description, &r.webpageUrl, &r.text})
        if (!s->empty()) lines.push_back(*s);
    auto prompt = OutsidePrompt::create(
        "chatapp.share", "微信", kChatGreen, timeline ? "分享到朋友圈" : "发送给朋友", std::move(lines),
        {{"send", "发送"}, {"cancel", "取消"}, {"back", kBackTitle}}, [answered](const std::string& answer) {
            if (answer == "back") return;
            // send maps to 0 and cancel to -2; any other answer maps to -1.
            const int code = answer == "send" ? 0 : answer == "cancel" ? -2 : -1;
            if (answered) answered(code);
            ChatApp::shared().returnToClient("msg", code, code == 0 ? "" : code == -2 ? "用户取消" : "发送失败");
        });
    prompt->setImage(r.image);
    prompt->setEscapeAnswer("back");
    shown_ = prompt;
    prompt->show();
    return true;
}

void ChatApp::returnToClient(const std::string& path, int code, const std::string& errStr) {
    // Without a registered id there is no scheme to open, so nothing is sent.
    if (!appId_) return;
    std::string url = *appId_ + "://" + path + "/?ret=" + std::to_string(code);
    if (!errStr.empty()) url += "&errStr=" + percentEncode(errStr);
    // A pay reply always carries returnKey, here with an empty value.
    if (path == "pay") url += "&returnKey=";
    Application::shared().handleOpenURL(url, "chatapp");
}

std::optional<ChatAppResponse> ChatApp::responseIn(const std::string& url) const {
    if (!appId_ || url.size() > kMaxResponseUrl) return std::nullopt;
    const std::string scheme = *appId_ + "://";
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    const std::string rest = url.substr(scheme.size());
    ChatAppResponse response;
    if (rest.rfind("pay/", 0) == 0) {
        response.kind = ChatAppResponse::Kind::Pay;
    } else if (rest.rfind("msg/", 0) == 0) {
        response.kind = ChatAppResponse::Kind::SendMessage;
    } else {
        return std::nullopt;
    }
    // The path between the kind and '?' is not checked.
    const auto q = rest.find('?');
    if (q == std::string::npos) return std::nullopt;
    bool hasCode = false;
    std::string_view query(rest);
    query.remove_prefix(q + 1);
    // A pair without '=' has an empty value. Unknown names are skipped, but only after their value
    // decodes; one undecodable value refuses the whole URL.
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const std::string_view raw = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        const auto value = percentDecodedStrictly(raw);
        if (!value) return std::nullopt;
        if (name == "ret") {
            int code = 0;
            // The whole value must be digits: "12x" fails the end check, and "+1" fails because
            // from_chars takes no plus sign.
            const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), code);
            if (ec != std::errc() || end != value->data() + value->size() || code < -9999 || code > 9999)
                return std::nullopt;
            response.errCode = code;
            hasCode = true;
        } else if (name == "errStr") {
            if (value->size() > kMaxField || !isValidUtf8(*value)) return std::nullopt;
            response.errStr = *value;
        } else if (name == "returnKey") {
            if (value->size() > kMaxField || !isValidUtf8(*value)) return std::nullopt;
            response.extra = Value{{"returnKey", *value}};
        }
    }
    // ret is required; "…/pay/?returnKey=" alone yields nothing.
    if (!hasCode) return std::nullopt;
    return response;
}

bool ChatApp::handleOpenURL(const std::string& url, std::weak_ptr<ChatAppResponseReceiver> receiver) {
    // Every URL is recorded, cut to kMaxResponseUrl bytes, before it is checked.
    appendRecord(urls_, url.size() > kMaxResponseUrl ? url.substr(0, kMaxResponseUrl) : url);
    // The receiver is replaced even when the URL turns out not to be ours.
    receiver_ = std::move(receiver);
    if (!appId_ || url.rfind(*appId_ + "://", 0) != 0) return false;
    if (auto response = responseIn(url)) {
        // A URL with our scheme answers true even when it carries no readable response.
        if (auto r = receiver_.lock()) r->onResp(*response);
    }
    return true;
}

bool ChatApp::respond(const ChatAppResponse& response) {
    auto receiver = receiver_.lock();
    if (!receiver) return false;
    receiver->onResp(response);
    return true;
}

// Assigning a fresh instance also sets installed_ back to true and drops the hook, the receiver
// and the shown prompt.
void ChatApp::reset() {
    *this = ChatApp();
}

}  // namespace plat
