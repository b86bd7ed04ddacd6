#pragma once
// Value writers shared by the operation files of TKApiAccess: every parameter is a text,
// integers as "%d", coordinates as "%f".
#include <cstdio>
#include <optional>
#include <string>

#include "Classes/Model/Base/TKModelText.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/CoreKit/TKLocationSource.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Value.h"

namespace tkapi {

inline std::string intText(long long value) {
    return std::to_string(value);
}

inline std::string coordinateText(double value) { return tkmodel::fmtF(value); }

// "lat" and "lng" of the passenger's last accepted position (0,0 before the first fix); with
// onlyValid, nothing unless both are above 0.1.
inline void setPosition(plat::Value& params, bool onlyValid = false) {
    const auto location = TKLocationSource::current();
    if (onlyValid && !location->checkValidCoor()) return;
    const TKCoordinate position = location->coor();
    params["lat"] = coordinateText(position.latitude);
    params["lng"] = coordinateText(position.longitude);
}

// The push token the application delegate saved, as it is.
inline std::optional<std::string> savedPushToken() {
    return plat::UserDefaults::standard().string("tokenStr");
}

// The saved push token when it looks like one (11 characters or more); otherwise nothing is sent.
inline std::optional<std::string> pushTokenIfComplete() {
    std::optional<std::string> token = savedPushToken();
    if (!token || plat::utf16Length(*token) < 11) return std::nullopt;
    return token;
}

inline bool isValidText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace tkapi
