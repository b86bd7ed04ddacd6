#include "Operations.h"

namespace tuka::dev {

namespace {

// The text a passenger sends for a login by SMS, and the number it goes to.
constexpr const char* kSmsUpNumber = "1069055500";
constexpr const char* kSmsUpText = "途卡登录验证码";

// A code waiting for an SMS the passenger sends is not tied to a number yet; it is kept under
// the empty phone, which no code request can name.
const std::string kSmsUpKey;

// Takes the code when it is the one sent to the phone, or a waiting SMS-up code. Either is
// good for one use.
bool takeCode(World& world, const std::string& phone, const std::string& code) {
    for (const std::string& key : {phone, kSmsUpKey}) {
        auto sent = world.sentCodes.find(key);
        if (sent != world.sentCodes.end() && sent->second == code) {
            world.sentCodes.erase(sent);
            return true;
        }
    }
    return false;
}

// Login and registration answer alike: a fresh token for a phone that quoted its code.
nlohmann::json signIn(Call& call) {
    const std::string phone = call.param("phone");
    const std::string code = call.param("code");
    if (phone.empty() || code.empty()) return envelope(err::kBadRequest, "参数错误");
    if (!takeCode(call.world, phone, code)) return envelope(err::kWrongSmsCode, "验证码错误");
    const std::string token = call.world.issueToken(phone);
    if (token.empty()) return envelope(err::kServerError, "系统忙碌中");
    nlohmann::json reply = envelope();
    reply["token"] = token;
    return reply;
}

}  // namespace

void addAccountOperations(OperationTable& table) {
    // The code is "sent" by remembering it for the phone.
    table["p_getsmscode"] = {Base::Api, Verb::Get, [](Call& call) {
        const std::string phone = call.param("phone");
        if (phone.empty()) return envelope(err::kBadRequest, "手机号码错误");
        call.world.sentCodes[phone] = call.world.smsCode;
        return envelope();
    }};

    table["p_login"] = {Base::Api, Verb::Post, signIn};
    table["p_register"] = {Base::Api, Verb::Post, signIn};

    // The stand-in takes the passenger's SMS as arrived at once: the code is good for one login.
    table["p_getnewcode"] = {Base::Api, Verb::Get, [](Call& call) {
        call.world.sentCodes[kSmsUpKey] = call.world.smsCode;
        nlohmann::json reply = envelope();
        reply["content"] = std::string(kSmsUpText) + call.world.smsCode;
        reply["phone_number"] = kSmsUpNumber;
        reply["code"] = call.world.smsCode;
        return reply;
    }};
}

}  // namespace tuka::dev
