#pragma once
// An error of the record store: what went wrong and the details behind it.
#include <string>

#include <fmt/format.h>

#include "platform/foundation/Value.h"

struct OVError {
    std::string domain;
    int code = 0;
    std::string message;
    plat::Value userInfo = plat::Value::object();

    // "%@" of the error.
    std::string description() const {
        return fmt::format("Error Domain={} Code={} \"{}\"", domain, code, message);
    }
    // "%@" of its details.
    std::string details() const { return plat::describe(userInfo); }
};

inline constexpr const char* kOVStoreErrorDomain = "OVCoreDataErrorDomain";

enum OVStoreErrorCode : int {
    OVStoreErrorNoModel = 134000,         // no data model to build the store from
    OVStoreErrorNoStore = 134001,         // the coordinator has no store to read or write
    OVStoreErrorOpen = 134100,            // the store file cannot be opened or is not a store
    OVStoreErrorInvalidQuery = 134200,    // a condition, key or value the entity cannot take
    OVStoreErrorExecute = 134300,         // SQLite refused a statement
};
