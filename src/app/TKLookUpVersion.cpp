/*
 * Runs one launch-time version check per process. lookUpNewVersion publishes a checker in a
 * lock-guarded slot, reads the phone number on the main thread and sends the update request, with
 * the checker as the request's delegate. A reply naming a newer version shows an alert, and the
 * answer may open the update address. No newer version, a failure or any answer ends the check by
 * emptying the slot. The helpers above the class code split version parts, read them as numbers
 * and count text length in UTF-16 units.
 */
#include "app/TKLookUpVersion.h"

#include <cctype>
#include <climits>
#include <mutex>

#include "Classes/Model/RequestModel/TKAppUpdateModel.h"
#include "Classes/TuKaKit/CoreKit/TKGlobal.h"
#include "Classes/TuKaKit/DataCenter/TKGlobalSetting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Application.h"

namespace {

// The checker is made on a worker thread and released on the main thread: the slot is
// guarded, and the checker's own references are atomic counts.
std::mutex& pendingLock() {
    static std::mutex m;
    return m;
}
struct Pending {
    std::shared_ptr<TKLookUpVersion> checker;
};
// The slot lives in a process-wide Pending object; hold pendingLock() while reading or writing it.
std::shared_ptr<TKLookUpVersion>& pendingSlot() {
    return plat::Singleton<Pending>::instance([] { return std::make_shared<Pending>(); })->checker;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and "" gives a single empty part.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Leading blanks, an optional sign and digits, as integer value reading does; anything else 0.
long long integerValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value > (LLONG_MAX - 9) / 10) break;  // clamp absurd lengths instead of overflowing
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Each byte that is not a UTF-8 continuation byte starts a character, and a four-byte lead (0xF0
// and above) adds a second unit for the surrogate pair.
std::size_t utf16Length(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
        if (c >= 0xF0) ++n;  // a pair
    }
    return n;
}

// Case-insensitive prefix match of a lower-case scheme followed by ':', with at least one
// character after the colon.
bool hasScheme(const std::string& url, const std::string& scheme) {
    if (url.size() <= scheme.size() + 1) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return url[scheme.size()] == ':';
}

}  // namespace

// Detaches from the request and the alert, so that neither calls back into a destroyed checker.
TKLookUpVersion::~TKLookUpVersion() {
    if (apiAccess_) apiAccess_->setDelegate({});
    if (alertViewUpdate_) alertViewUpdate_->setDelegate({});
}

std::shared_ptr<TKLookUpVersion> TKLookUpVersion::pending() {
    std::lock_guard g(pendingLock());
    return pendingSlot();
}

// When another checker is pending, the new one is dropped without being published. Otherwise the
// slot holds it, and keeps it alive, until endCheck.
void TKLookUpVersion::lookUpNewVersion() {
    auto checker = std::make_shared<TKLookUpVersion>(Passkey{});
    {
        std::lock_guard g(pendingLock());
        if (pendingSlot()) return;  // one check per process at a time
        pendingSlot() = checker;
    }
    checker->apiAccess_ = std::make_shared<TKApiAccess>(checker);
    // The shared state belongs to the main thread: read the phone number there.
    std::optional<std::string> phone;
    // Waits for the main thread (true), because the lambda writes into the local phone by
    // reference.
    plat::performOnMain([&phone] { phone = TKGlobalSetting::sharedInstance()->phoneNumber(); }, true);
    auto& device = plat::Device::current();
    checker->apiAccess_->appUpdateByAppType(kAppType, plat::Bundle::main().shortVersion(), device.systemVersion(),
                                            device.hardwareModel(), phone);
}

void TKLookUpVersion::endCheck() {
    std::shared_ptr<TKLookUpVersion> gone;
    {
        std::lock_guard g(pendingLock());
        gone.swap(pendingSlot());
    }
    // gone releases here, outside the lock.
}

// Examples: "2.10" against "2.9" is newer (10 > 9); "1.2" against "1" is newer (2 > 0); "2.0"
// against "2.0.1" is not, because only the server's two parts are compared.
bool TKLookUpVersion::isNewerVersion(const std::string& server, const std::string& app) {
    if (server.empty()) return false;
    auto s = splitDots(server);
    auto a = splitDots(app);
    for (std::size_t i = 0; i < s.size(); ++i) {
        long long sv = integerValue(s[i]);
        long long av = i < a.size() ? integerValue(a[i]) : 0;
        if (sv > av) return true;
        if (sv < av) return false;
    }
    return false;
}

std::string TKLookUpVersion::updateAddress(const std::optional<std::string>& updateUrl) {
    if (!updateUrl || utf16Length(*updateUrl) <= 9) return TKGlobal::getAppUpdateUrl();
    // The reply comes over plain HTTP: only a web page or the store may be opened from it.
    if (hasScheme(*updateUrl, "http") || hasScheme(*updateUrl, "https") || hasScheme(*updateUrl, kStoreScheme))
        return *updateUrl;
    return TKGlobal::getAppUpdateUrl();
}

void TKLookUpVersion::tkApiAccessAppUpdateModel(TKApiAccess&, Ptr<TKAppUpdateModel> model) {
    auto keep = shared_from_this();  // ending the check releases the pending checker
    if (!model || !model->version() || !isNewerVersion(*model->version(), plat::Bundle::main().shortVersion())) {
        endCheck();
        return;
    }
    // The model is kept for the alert's answer, which reads its update address; the check stays
    // pending while the alert is shown.
    appUpdateModel_ = model;
    alertViewUpdate_ = plat::AlertView::create(model->updateTitle().value_or(""), model->updateMsg().value_or(""),
                                               weak_from_this(), model->ignoreBtnText().value_or(""),
                                               {model->updateBtnText().value_or("")});
    alertViewUpdate_->show();
}

void TKLookUpVersion::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) {
    auto keep = shared_from_this();
    endCheck();
}

void TKLookUpVersion::alertViewClickedButton(plat::AlertView&, int index) {
    auto keep = shared_from_this();
    // Any button except index 0 opens the update address; every answer ends the check.
    if (index != 0 && appUpdateModel_) plat::Application::shared().openURL(updateAddress(appUpdateModel_->updateUrl()));
    endCheck();
}
