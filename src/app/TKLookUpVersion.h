#pragma once
// The launch-time version check: asks the server once whether a newer version exists and
// offers the update in an alert. lookUpNewVersion runs on a worker thread; the reply, the
// failure and the answer come on the main thread, where the check ends and the pending
// checker is released.
#include <memory>
#include <string>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "platform/ui/AlertView.h"

class TKLookUpVersion : public TKApiAccessDelegate,
                        public plat::AlertViewDelegate,
                        public std::enable_shared_from_this<TKLookUpVersion> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr const char* kAppType = "101";
    // Scheme of the platform's store links.
    static constexpr const char* kStoreScheme = "itms-apps";

    explicit TKLookUpVersion(Passkey) {}
    ~TKLookUpVersion() override;

    // Any thread. Starts the check unless one is pending.
    static void lookUpNewVersion();
    // The pending checker (null when none); any thread.
    static std::shared_ptr<TKLookUpVersion> pending();

    void tkApiAccessAppUpdateModel(TKApiAccess&, Ptr<TKAppUpdateModel> model) override;
    void tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) override;
    void alertViewClickedButton(plat::AlertView& alert, int index) override;

    const std::shared_ptr<TKAppUpdateModel>& appUpdateModel() const { return appUpdateModel_; }
    void setAppUpdateModel(std::shared_ptr<TKAppUpdateModel> m) { appUpdateModel_ = std::move(m); }
    const plat::AlertViewPtr& alertViewUpdate() const { return alertViewUpdate_; }
    void setAlertViewUpdate(plat::AlertViewPtr a) { alertViewUpdate_ = std::move(a); }

    // Whether the server's version is newer than the application's: parts split at "." and
    // compared as numbers up to the server's last part (a missing part of ours counts as 0).
    static bool isNewerVersion(const std::string& server, const std::string& app);
    // The address the update button opens: the reply's when it is a web or store address
    // longer than 9 characters, else the store link.
    static std::string updateAddress(const std::optional<std::string>& updateUrl);

private:
    // Ends the check: the pending checker goes (main thread).
    static void endCheck();

    std::shared_ptr<TKApiAccess> apiAccess_;
    std::shared_ptr<TKAppUpdateModel> appUpdateModel_;
    plat::AlertViewPtr alertViewUpdate_;
};
