/*
 * Drives one passenger order against the server from a terminal. It logs in by SMS code, fetches
 * the configuration, lists nearby taxis, places an order, polls its status and then cancels or
 * boards. Every request goes through step(), which sends it through TKApiAccess, finds the new
 * HTTP operation and prints it, then spins the main run loop until a delegate callback sets
 * reported_. The callbacks print the reply through printReply and store token_, oid_, status_ or
 * takenFirst_, which later steps read, so the steps must run in this order.
 */
#include "DemoClient.h"

#include <iostream>
#include <sstream>
#include <thread>

#include "TerminalText.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKNearByDriversModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/TuKaKit/Api/TKApiSettings.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "Classes/TuKaKit/LocationMapService/LocationService.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"

namespace {

// Values that must not reach a terminal or a captured log in the clear.
bool isSecret(const std::string& name) {
    // Exact names only, matched against the decoded query and form names.
    return name == "token" || name == "code" || name == "tokenstr" || name == "device_token";
}

std::string shown(const std::string& name, const std::string& value) {
    return terminal_text::escaped(isSecret(name) ? OVLoger::maskSecret(value) : value);
}

// What a server wrote, ready for the terminal: secrets masked, control characters escaped.
std::string fromServer(const std::string& text, bool keepLineBreaks = false) {
    return terminal_text::escaped(OVLoger::maskSecrets(text), keepLineBreaks);
}

// Statuses 3 and 4 share a text. followOrder treats anything above 4 as unfinished.
const char* statusText(int status) {
    switch (status) {
    case 0: return "no driver yet";
    case 1: return "a driver took the order";
    case 2: return "the driver has arrived";
    case 3:
    case 4: return "the order is over";
    default: return "unknown";
    }
}

}  // namespace

DemoClient::DemoClient(DemoOptions options, std::ostream& out) : options_(std::move(options)), out_(out) {}

bool DemoClient::run() {
    // weak_from_this is empty unless this DemoClient is owned by a shared_ptr, so run must be
    // called on a shared instance.
    api_ = std::make_shared<TKApiAccess>(weak_from_this());
    // A terminal has no GPS: the passenger's position is the one given.
    LocationService::sharedInstance()->setCoor(TKCoordinate{options_.lat, options_.lng});

    out_ << "Server: " << TKApiSettings::apiBase() << "\nPayment: " << TKApiSettings::payBase() << "\n";
    if (!login()) return false;

    auto settings = TKGlobalSetting::sharedInstance();
    if (!step("Configuration", [&] { api_->getConfigByAppTypeByVersion(settings->configVersionForFetch()); }))
        return false;
    if (!step("Taxis nearby",
              [&] { api_->getNearByDriversByLat(static_cast<float>(options_.lat), static_cast<float>(options_.lng)); }))
        return false;

    if (!step("Order to " + options_.toName, [&] {
            api_->commonAddrOrderByToken(token_, static_cast<float>(options_.lat), static_cast<float>(options_.lng),
                                         options_.fromName, options_.fromAddress, std::nullopt, 0, options_.toName,
                                         options_.toAddress, std::nullopt, 0, 0, settings->channel(), std::nullopt,
                                         0);
        }))
        return false;
    // oid_ is set only by a valid order reply.
    if (!oid_) {
        out_ << "The server gave no order id.\n";
        return false;
    }
    settings->saveOrderOid(oid_);

    // Boarding waits for the taxi; a cancel comes as soon as a driver has the order.
    int status = 0;
    // A cancel waits for status 1 or more, and boarding waits for status 2 or more.
    if (!followOrder(*oid_, options_.cancel ? 1 : 2, status)) return false;

    if (options_.cancel) {
        // Only the cancel callback sets this flag, so it is cleared first and a failed cancel
        // without it aborts the run.
        takenFirst_ = false;
        if (!step("Cancel", [&] { api_->cancelOrderByToken(token_, oid_, 1); })) {
            if (!takenFirst_) return false;
            // As the passenger's pages do: the driver keeps a cancelled order, so it is ended
            // with a reason.
            out_ << "A driver took the order first; it is ended instead.\n";
            if (!step("End", [&] { api_->terminateOrderByToken(token_, oid_, 32, std::string("已不需要用车")); }))
                return false;
        }
    } else {
        if (!step("Aboard", [&] { api_->setOnCarForOid(oid_); })) return false;
    }
    out_ << "\nDone: order " << *oid_ << (options_.cancel ? " cancelled" : " boarded") << ".\n";
    return true;
}

bool DemoClient::login() {
    // The code comes from the options or from one typed line, and an empty line aborts.
    if (!step("SMS code", [&] { api_->getSmsCodeByPhone(options_.phone); })) return false;
    std::string code = options_.code;
    if (code.empty()) {
        out_ << "SMS code sent to " << options_.phone << "; type it: " << std::flush;
        if (!std::getline(std::cin, code) || code.empty()) {
            out_ << "No code typed.\n";
            return false;
        }
    }
    if (!step("Login", [&] { api_->loginByPhone(options_.phone, code); })) return false;
    if (!token_) {
        out_ << "The login gave no token.\n";
        return false;
    }
    auto settings = TKGlobalSetting::sharedInstance();
    settings->savePassengerToken(token_);
    settings->setPhoneNumber(options_.phone);
    return true;
}

bool DemoClient::followOrder(const std::string& oid, int untilStatus, int& status) {
    double interval = options_.pollInterval;
    // The negated test also catches NaN. The fallback order is the option, then the
    // configuration's safe interval, then 3 s.
    if (!(interval > 0)) {
        auto config = TKGlobalSetting::sharedInstance()->configModel();
        interval = config ? config->safePollInterval() : 3;
    }
    double waited = 0;
    for (int poll = 1; poll <= options_.maxPolls; ++poll) {
        // The seconds waited so far are sent truncated to an int: with a 2.5 s interval the third
        // poll sends 5.
        if (!step("Status poll " + std::to_string(poll),
                  [&] { api_->getOrderStatusByOid(oid, 0, static_cast<int>(waited)); }))
            return false;
        status = status_;
        out_ << "  status " << status << ": " << statusText(status) << "\n";
        // With a cancel, status 1 ends the wait. A status above 4 keeps polling until maxPolls
        // runs out.
        if (status >= untilStatus && status <= 4) return true;
        // Waits on the run loop, so that nothing else stalls meanwhile.
        bool elapsed = false;
        plat::RunLoop::main().performAfter(interval, [&elapsed] { elapsed = true; });
        // The timeout is five seconds past the interval, so the wait cannot hang if the timer
        // never fires.
        plat::RunLoop::main().runUntil([&elapsed] { return elapsed; }, interval + 5);
        waited += interval;
    }
    out_ << "The order did not reach status " << untilStatus << " in " << options_.maxPolls << " polls.\n";
    return false;
}

bool DemoClient::step(const std::string& title, const std::function<void()>& send) {
    out_ << "\n== " << title << " ==\n";
    // Cleared so that a reply from an earlier step cannot end this one.
    reported_ = false;
    succeeded_ = false;
    current_ = nullptr;
    // Operations not in this snapshot were started by send, and the last of them becomes current_.
    const auto before = plat::HttpClient::shared().operations();
    send();
    for (const auto& request : plat::HttpClient::shared().operations()) {
        bool known = false;
        for (const auto& old : before) known = known || old == request;
        if (!known) current_ = request;
    }
    if (current_) printRequest(current_);
    // runUntil returns false on timeout. Otherwise succeeded_ is whatever the callback recorded.
    if (!plat::RunLoop::main().runUntil([this] { return reported_; }, options_.replyTimeout)) {
        out_ << "<- no reply within " << options_.replyTimeout << " s\n";
        return false;
    }
    return succeeded_;
}

void DemoClient::printRequest(const plat::HttpRequestPtr& request) {
    const std::string& url = request->url();
    // The query is split at '?' and then at '&', and each name and value is percent-decoded. A
    // pair with no '=' shows an empty value.
    const size_t query = url.find('?');
    out_ << "-> " << request->method() << " " << url.substr(0, query) << "\n";
    if (query != std::string::npos) {
        std::istringstream pairs(url.substr(query + 1));
        std::string pair;
        while (std::getline(pairs, pair, '&')) {
            const size_t eq = pair.find('=');
            const std::string name = plat::percentDecoded(pair.substr(0, eq));
            const std::string value = eq == std::string::npos ? "" : plat::percentDecoded(pair.substr(eq + 1));
            out_ << "   query " << terminal_text::escaped(name) << " = " << shown(name, value) << "\n";
        }
    }
    for (const auto& [name, value] : request->postValues())
        out_ << "   form  " << terminal_text::escaped(name) << " = " << shown(name, value) << "\n";
    for (const auto& name : request->filePartNames()) out_ << "   file  " << terminal_text::escaped(name) << "\n";
}

void DemoClient::printReply(const TKRequestModel* model, const std::string& className) {
    // Set even for a null model, so the step ends, while succeeded_ stays false from step's reset.
    reported_ = true;
    if (!model) {
        out_ << "<- " << className << ": no usable reply\n";
        return;
    }
    out_ << "<- " << model->className() << " errno " << model->errorCode();
    if (model->errorMsg() && !model->errorMsg()->empty()) out_ << " \"" << fromServer(*model->errorMsg()) << "\"";
    out_ << "\n   " << fromServer(model->description(), true) << "\n";
    succeeded_ = model->isValid();
}

void DemoClient::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>& error,
                                                  int type) {
    reported_ = true;
    succeeded_ = false;
    out_ << "<- failed (request type " << type << ")";
    if (error) out_ << ": " << fromServer(error->message);
    out_ << "\n";
}

void DemoClient::tkApiAccessGetSmsCodeModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    printReply(model.get(), "TKRequestModel");
}

void DemoClient::tkApiAccessLoginModel(TKApiAccess&, Ptr<TKPassengerUserModel> model) {
    printReply(model.get(), "TKPassengerUserModel");
    if (model && model->isValid()) token_ = model->token();
}

std::optional<bool> DemoClient::tkApiAccessGetConfigModel(TKApiAccess&, Ptr<TKConfigModel> model) {
    printReply(model.get(), "TKConfigModel");
    // An invalid model gives false. Otherwise the result is whatever acceptConfigModel returns.
    if (!model || !model->isValid()) return false;
    out_ << "   poll every " << model->safePollInterval() << " s\n";
    return TKGlobalSetting::sharedInstance()->acceptConfigModel(model);
}

void DemoClient::tkApiAccessGetNearByDriversModel(TKApiAccess&, Ptr<TKNearByDriversModel> model) {
    printReply(model.get(), "TKNearByDriversModel");
    if (!model) return;
    // The count is printed even when the reply is not valid.
    out_ << "   " << model->list().size() << " taxis around (" << model->lat() << ", " << model->lng() << ")\n";
    for (const auto& driver : model->list())
        if (driver) out_ << "   " << fromServer(driver->description(), true) << "\n";
}

void DemoClient::tkApiAccessNewOrderModel(TKApiAccess&, Ptr<TKOrderModel> model) {
    printReply(model.get(), "TKOrderModel");
    if (model && model->isValid()) oid_ = model->oid();
}

void DemoClient::tkApiAccessGetOrderStatusModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    printReply(model.get(), "TKOrderStatusModel");
    if (model && model->isValid()) status_ = model->status();
}

void DemoClient::tkApiAccessCancelOrderModel(TKApiAccess&, Ptr<TKOrderStatusModel> model) {
    printReply(model.get(), "TKOrderStatusModel");
    // True only for error code 1002 or 1003 together with a driver in the reply.
    takenFirst_ = model && (model->errorCode() == 1002 || model->errorCode() == 1003) && model->driver();
}

void DemoClient::tkApiAccessTerminateOrderModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    printReply(model.get(), "TKRequestModel");
}

void DemoClient::tkApiAccessSetOnCarModel(TKApiAccess&, Ptr<TKRequestModel> model) {
    printReply(model.get(), "TKRequestModel");
}
