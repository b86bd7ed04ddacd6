#pragma once
// The client of the operator's server: one operation per server call. The builders below add
// the common parameters ("os", "appversion", "channel", "datatype", "imei"), sign the set and
// make an unstarted request: a GET with everything in its query, or a POST with the common
// parameters and "sig" in its query and the operation's parameters with "token" as its form.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequest.h"

class TKApiAccess {
public:
    TKApiAccess() = default;
    explicit TKApiAccess(std::weak_ptr<TKApiAccessDelegate> delegate) : delegate_(std::move(delegate)) {}
    virtual ~TKApiAccess() = default;

    // The API base address ("…/api/v2"); the payment base is TKApiSettings::payBase().
    static std::string rootURL();

    std::weak_ptr<TKApiAccessDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<TKApiAccessDelegate> delegate) { delegate_ = std::move(delegate); }

    // The link of a driver's photo: a signed GET link of "p_getdriverphoto". Nothing is sent.
    std::string getDriverPhotoURL(const std::optional<std::string>& driverId) const;

    // ---- Builders ----
    // An unstarted GET of the signed link of urlWithParameters().
    plat::HttpRequestPtr postDataWithGet(const plat::Value& params, const std::string& methodName,
                                         bool shouldContinueWhenBackground) const;
    // The signed GET link on the API base. Values are escaped fully, so a typed "&", "=" or "+"
    // stays part of its value.
    std::string urlWithParameters(const plat::Value& params, const std::string& methodName) const;
    // An unstarted POST form request. "token" of params becomes the shared state's token when it
    // has one. An absent or empty base means the API base.
    plat::HttpRequestPtr postDataWithPost(plat::Value& params, const std::optional<std::string>& rootUrl,
                                          const std::string& methodName) const;
    plat::HttpRequestPtr postDataWithPost(plat::Value& params, const std::string& methodName) const;
    // The texts joined with ":" under the name.
    static void setList(const std::vector<std::string>& list, plat::Value& params, const std::string& key);

    // Percent-escapes everything but letters, digits and "-._~" (UTF-8 bytes).
    static std::string escapeValue(const std::string& value);

private:
    // The first four common parameters; "imei" is added separately.
    static void addCommonParameters(plat::Value& params);
    static std::optional<std::string> deviceIdentifier();

    std::weak_ptr<TKApiAccessDelegate> delegate_;
};
