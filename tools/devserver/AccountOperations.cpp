#include "Operations.h"

namespace tuka::dev {

void addAccountOperations(OperationTable& table) {
    // The code is "sent" by remembering it for the phone.
    table["p_getsmscode"] = {Base::Api, Verb::Get, [](Call& call) {
        const std::string phone = call.param("phone");
        if (phone.empty()) return envelope(err::kBadRequest, "手机号码错误");
        call.world.sentCodes[phone] = call.world.smsCode;
        return envelope();
    }};

    // A code is good for one login.
    table["p_login"] = {Base::Api, Verb::Post, [](Call& call) {
        const std::string phone = call.param("phone");
        const std::string code = call.param("code");
        if (phone.empty() || code.empty()) return envelope(err::kBadRequest, "参数错误");
        auto sent = call.world.sentCodes.find(phone);
        if (sent == call.world.sentCodes.end() || sent->second != code)
            return envelope(err::kWrongSmsCode, "验证码错误");
        call.world.sentCodes.erase(sent);
        const std::string token = call.world.issueToken(phone);
        if (token.empty()) return envelope(err::kServerError, "系统忙碌中");
        nlohmann::json reply = envelope();
        reply["token"] = token;
        return reply;
    }};
}

}  // namespace tuka::dev
