/*
 * Gathers the user-defaults keys, age limits and small helpers that the settings source files
 * share, all inline so every including file sees one definition. The prompt helpers work as a
 * pair: promptDue reports a prompt as due until skipPrompt stores the running bundle version under
 * that prompt's key, so each prompt can come back once the version changes.
 */
#pragma once
// What the source files of TKGlobalSetting share: the user-defaults keys and small helpers.
// Included by those files only.
#include <optional>
#include <string>

#include "Classes/Model/NodeModel/TKAddressModel.h"
#include "Classes/Model/NodeModel/TKCityModel.h"
#include "Classes/Model/NodeModel/TKDoneOrderModel.h"
#include "Classes/Model/NodeModel/TKPreOrderModel.h"
#include "Classes/Model/NodeModel/TKRealTimeOrderModel.h"
#include "Classes/Model/NodeModel/TKTipListModel.h"
#include "Classes/Model/NodeModel/TKWaitOrderModel.h"
#include "Classes/Model/RequestModel/TKAddressListModel.h"
#include "Classes/Model/RequestModel/TKConfigModel.h"
#include "Classes/Model/RequestModel/TKConfigParameterModel.h"
#include "Classes/Model/RequestModel/TKOrderModel.h"
#include "Classes/Model/RequestModel/TKOrderStatusModel.h"
#include "Classes/Model/RequestModel/TKPassengerUserModel.h"
#include "Classes/Model/RequestModel/TKReverseGeoCodingModel.h"
#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "orvan-framework/Library/OVLoger.h"
#include "orvan-framework/Library/TKAddress.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Image.h"

// Passes the caller's file, function and line to the shared logger with type 0, so each entry
// points at where the macro was written.
#define TK_SAVED_LOG(text) OVLoger::GetInstance()->addLog((text), __FILE__, __func__, __LINE__, 0, true)

namespace tkstate {

inline const char* const kConfigDataKey = "kConfigData";
inline const char* const kLastOrderIdKey = "lastOrderID";
inline const char* const kLastOrderTypeKey = "lastOrderType";
inline const char* const kLastOrderTimeKey = "lastOrderTime";
inline const char* const kSendActiveCountKey = "sendActiveCount";
inline const char* const kAppCommentKey = "checkShowAppComment";
inline const char* const kSetupCommonAddressKey = "checkShowSetupCommonAddress";
inline const char* const kAllowAccessContactsKey = "allowAccessContacts";
inline const char* const kAddressRefreshKey = "tryGetAddreListMaybe";
inline constexpr double kConfigMaxAge = 1800.0;
inline constexpr double kLastOrderMaxAge = 1800.0;
inline constexpr double kAddressRefreshDelay = 10.0;
inline constexpr long long kActiveReportsNeeded = 6;

inline plat::UserDefaults& defaults() { return plat::UserDefaults::standard(); }

// An absent text becomes the literal "(null)", so an absent field and an empty one give different
// results.
inline std::string textOrNull(const std::optional<std::string>& text) { return text ? *text : std::string("(null)"); }

// A name matches a configured city when either begins with the other; empty never matches.
inline bool cityNameMatches(const std::string& name, const std::optional<std::string>& cityName) {
    // Checking for empty first keeps an empty text from passing the prefix test in either
    // direction.
    if (!cityName || cityName->empty() || name.empty()) return false;
    // Either direction counts: "Beijing" matches a configured "Beijing City", and the reverse
    // matches too.
    return safeHasPrefix(name, *cityName) || safeHasPrefix(*cityName, name);
}

// The same common address: tag, name, addr and displayName joined.
inline std::string addressIdentity(const TKAddressModel& m) {
    // Example: tag "home" with no name gives "home(null)…", which differs from a name set to "".
    return textOrNull(m.tag()) + textOrNull(m.name()) + textOrNull(m.addr()) + textOrNull(m.displayName());
}

inline bool isHomeOrCompany(const std::optional<std::string>& tag) {
    // An absent tag is neither.
    return tag && (*tag == kTKAddressTagHome || *tag == kTKAddressTagCompany);
}

inline bool promptDue(const char* key) {
    const auto stored = defaults().string(key);
    // Due when nothing is stored yet, or when the stored version is not the running one.
    return !stored || *stored != plat::Bundle::main().version();
}

inline void skipPrompt(const char* key) {
    defaults().setString(key, plat::Bundle::main().version());
    // Synchronizing right after the write pushes the stored version out now, not at some later
    // point.
    defaults().synchronize();
}

}  // namespace tkstate
