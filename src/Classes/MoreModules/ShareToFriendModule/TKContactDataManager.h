#pragma once
// The contacts invited by SMS, kept in the record store: one record per name and number.
// Main thread only.
#include <memory>
#include <string>

class TKContactDataManager {
public:
    static std::shared_ptr<TKContactDataManager> sharedInstance();
    TKContactDataManager(const TKContactDataManager&) = delete;
    TKContactDataManager& operator=(const TKContactDataManager&) = delete;

    bool hasInvitedInAdrBook(const std::string& name, const std::string& phone) const;
    // False when the record could not be written (logged by the store).
    bool inviteAdrbookContact(const std::string& name, const std::string& tel, bool status);

private:
    TKContactDataManager() = default;
};
