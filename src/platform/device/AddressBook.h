#pragma once
// The device's address book. On Linux its people come from a vCard file (the setting
// TUKA_CONTACTS, given by the program at start); without one the book is empty and access is
// granted. With one, the first access request asks the person (an outside prompt of kind
// "contacts.access", answered "grant" or "deny" by the desktop window or a script); the answer
// holds for the process. Safe from any thread; completions come on the main run loop.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/VCardReader.h"

namespace plat {

enum class ContactsAccess { NotDetermined, Denied, Granted };

class AddressBook {
public:
    static AddressBook& shared();

    void setSourceFile(std::optional<std::string> path);
    std::optional<std::string> sourceFile() const;
    ContactsAccess accessStatus() const;
    void requestAccess(std::function<void(bool granted)> done);
    // The people, once access is granted (read from the file on first use); none otherwise.
    std::vector<Person> people();

    // Tests: the people the book holds in place of a file's; every call, in order.
    void setPeople(std::vector<Person> people);
    std::vector<std::string> calls() const;
    void reset();

private:
    AddressBook() = default;

    mutable std::mutex mutex_;
    std::optional<std::string> source_;
    std::optional<std::vector<Person>> people_;
    ContactsAccess access_ = ContactsAccess::Granted;
    bool asking_ = false;
    std::vector<std::function<void(bool)>> waiting_;
    std::vector<std::string> calls_;
};

}  // namespace plat
