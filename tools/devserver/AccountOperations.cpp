#include "Operations.h"

namespace tuka::dev {

namespace {

// Takes the code when it is the one sent to this phone (by the server, or for the login SMS
// that came from it): good for one use, and for no other phone.
bool takeCode(World& world, const std::string& phone, const std::string& code) {
    auto sent = world.sentCodes.find(phone);
    if (sent == world.sentCodes.end() || sent->second != code) return false;
    world.sentCodes.erase(sent);
    return true;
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

    // The code logs in only the phone the text then arrives from ("sms").
    table["p_getnewcode"] = {Base::Api, Verb::Get, [](Call& call) {
        World& world = call.world;
        const std::string content = std::string(World::kSmsUpText) + world.smsUpCode;
        world.smsUpWaiting[content] = world.smsUpCode;
        nlohmann::json reply = envelope();
        reply["content"] = content;
        reply["phone_number"] = World::kSmsUpNumber;
        reply["code"] = world.smsUpCode;
        return reply;
    }};

    // The SMS network: a message a phone sent ("from", "to", "body"), unsigned like the other
    // outside services.
    table["sms"] = {Base::Outside, Verb::Post, [](Call& call) {
        const std::string from = call.param("from");
        if (from.empty() || from.size() > 20 || from.find_first_not_of("0123456789") != std::string::npos)
            return envelope(err::kBadRequest, "发送号码错误");
        if (!call.world.receiveSms(from, call.param("to"), call.param("body")))
            return envelope(err::kBadRequest, "无人接收的短信");
        return envelope();
    }};
}

}  // namespace tuka::dev
