/*
 * Turns the SMS settings into the message composer's scripted answer and delivery hook. The
 * no-argument install() reads the gateway and the answer from the current settings, passing "sent"
 * to settingOr as the fallback answer, and uses typedPhone as the sender. The three-argument
 * install() does all the work, so callers can give their own values. Once a gateway is set, each
 * delivered message is posted once per recipient, and the sender is read at that moment.
 */
#include "app/TKSmsGateway.h"

#include <cstdio>
#include <memory>

#include "Classes/MoreModules/LoginModule/TKLoginViewController.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

std::optional<plat::MessageComposeResult> TKSmsGateway::resultOf(const std::string& answer) {
    if (answer == "sent") return plat::MessageComposeResult::Sent;
    if (answer == "cancelled") return plat::MessageComposeResult::Cancelled;
    if (answer == "failed") return plat::MessageComposeResult::Failed;
    return std::nullopt;
}

// Searches every window for the login screen's phone-field tag and returns the text of the first
// text field found under it; with no login screen showing, the result is empty.
std::string TKSmsGateway::typedPhone() {
    for (const auto& window : plat::Application::shared().windows()) {
        auto found = window->viewWithTag(TKLoginViewController::kPhoneFieldTag);
        if (auto field = std::dynamic_pointer_cast<plat::TextField>(found)) return field->text();
    }
    return {};
}

void TKSmsGateway::install() {
    install(plat::Settings::current()->smsGateway, TKApiSettings::settingOr(plat::Settings::current()->smsAnswer, "sent"),
            &TKSmsGateway::typedPhone);
}

void TKSmsGateway::install(const std::string& gatewayUrl, const std::string& answer, SenderProvider sender) {
    const auto result = resultOf(answer);
    // An answer of no form is "sent"; Settings::unreadable() says so at start.
    plat::MessageComposer::setCanSendText(answer != "none");
    // "none" turns texting off and clears the scripted result; any other text it does not know,
    // such as "maybe", gets nullopt from resultOf and so falls back to Sent.
    if (answer == "none") plat::MessageComposer::setScriptedResult(std::nullopt);
    else plat::MessageComposer::setScriptedResult(result.value_or(plat::MessageComposeResult::Sent));
    // With no gateway the hook is removed, so messages the composer reports as sent go nowhere.
    if (gatewayUrl.empty()) {
        plat::MessageComposer::setDeliveryHook(nullptr);
        return;
    }
    plat::MessageComposer::setDeliveryHook([gatewayUrl, sender](const plat::TextMessage& message) {
        // Read at each delivery rather than at install, so it is whatever number is typed then; a
        // null provider posts an empty "from".
        const std::string from = sender ? sender() : std::string();
        // Two recipients give two posts with the same from and body; a message with no recipients
        // sends nothing.
        for (const auto& to : message.recipients) {
            auto request = plat::HttpRequest::create(gatewayUrl);
            request->addPostValue("from", from);
            request->addPostValue("to", to);
            request->addPostValue("body", message.body);
            plat::HttpClient::shared().start(request);
        }
    });
}
