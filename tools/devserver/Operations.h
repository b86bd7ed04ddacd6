#pragma once
// Built-in operations: each reads a request and the world and returns the reply object.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "DevServer.h"

namespace tuka::dev {

struct Call {
    const RecordedRequest& request;
    World& world;

    // The parameter, or the empty text when absent.
    std::string param(const std::string& name) const { return request.param(name).value_or(""); }
};

using Operation = std::function<nlohmann::json(Call&)>;

// A reply that is no JSON envelope (a picture).
struct RawReply {
    int status = 200;
    std::string contentType;
    std::string body;
};
using RawOperation = std::function<RawReply(Call&)>;

struct OperationEntry {
    Base base = Base::Api;
    Verb verb = Verb::Get;
    Operation run;
};

struct RawOperationEntry {
    Base base = Base::Api;
    Verb verb = Verb::Get;
    RawOperation run;
};

using OperationTable = std::map<std::string, OperationEntry>;
using RawOperationTable = std::map<std::string, RawOperationEntry>;

// The envelope alone, or with data merged in by the caller.
nlohmann::json envelope(int code = err::kOk, const std::string& message = "");

void addAccountOperations(OperationTable& table);    // AccountOperations.cpp
void addConfigOperations(OperationTable& table);     // ConfigOperations.cpp
void addPlaceOperations(OperationTable& table);      // PlaceOperations.cpp
void addSharingOperations(OperationTable& table);    // SharingOperations.cpp
void addOrderOperations(OperationTable& table);      // OrderOperations.cpp
void addTripOperations(OperationTable& table);       // TripOperations.cpp
void addPaymentOperations(OperationTable& table);    // PaymentOperations.cpp
void addLogOperations(OperationTable& table);        // LogOperations.cpp
void addPhotoOperations(RawOperationTable& table);   // PhotoOperations.cpp
void addWebOperations(RawOperationTable& table);     // WebPages.cpp

// A PNG picture of the given size, its colours chosen by the seed (PhotoOperations.cpp).
std::string drawBanner(int width, int height, const std::string& seed);
// The photo of a driver of the fleet, as a PNG (PhotoOperations.cpp).
std::string driverPortrait(const std::string& did);
// The pages and pictures under "/web/", for any browser: nothing signed (WebPages.cpp).
RawReply webPage(const std::string& path, const World& world);

}  // namespace tuka::dev
