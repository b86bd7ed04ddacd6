#pragma once
// The SMS network of the desktop program. No telephone line exists here: a message the
// composer reports as sent is posted ("from", "to", "body", once per recipient) to the gateway
// that TUKA_SMS_GATEWAY names (the dev server's "/sms"); without one it goes nowhere. The
// sender is the phone's own number, which on this desktop is the number its owner typed on the
// login screen. How the person answers the composer comes from TUKA_SMS_ANSWER: "sent" (the
// default), "cancelled", "failed", or "none" (this device cannot send texts).
#include <functional>
#include <optional>
#include <string>

#include "platform/device/MessageComposer.h"

class TKSmsGateway {
public:
    using SenderProvider = std::function<std::string()>;

    // Sets the composer's script and delivery hook from the settings.
    static void install();
    // The same with explicit values; an empty gateway drops what is sent.
    static void install(const std::string& gatewayUrl, const std::string& answer, SenderProvider sender);
    // The answer of a TUKA_SMS_ANSWER text; nothing for "none" and for a text it does not know.
    static std::optional<plat::MessageComposeResult> resultOf(const std::string& answer);
    // The phone number in the login screen's phone field, when a login screen shows.
    static std::string typedPhone();

private:
    TKSmsGateway() = delete;
};
