/*
 * Holds the shared address book behind one mutex. setSourceFile picks the vCard file and resets
 * access, and requestAccess answers at once when access is settled or otherwise queues the
 * callback and shows at most one prompt. people() reads the file lazily once access is granted.
 * Each request and answer is appended to calls_ for tests.
 */
#include "platform/device/AddressBook.h"

#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/OutsidePrompt.h"

namespace plat {

AddressBook& AddressBook::shared() {
    static AddressBook* instance = new AddressBook();  // background readers may outlive exit
    return *instance;
}

void AddressBook::setSourceFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    source_ = std::move(path);
    people_.reset();
    // A file means the person must be asked; no file means an empty book with access granted. The
    // cached people are dropped either way.
    access_ = source_ ? ContactsAccess::NotDetermined : ContactsAccess::Granted;
}

std::optional<std::string> AddressBook::sourceFile() const {
    std::lock_guard lock(mutex_);
    return source_;
}

ContactsAccess AddressBook::accessStatus() const {
    std::lock_guard lock(mutex_);
    return access_;
}

void AddressBook::requestAccess(std::function<void(bool granted)> done) {
    std::unique_lock lock(mutex_);
    calls_.push_back("requestAccess");
    if (access_ != ContactsAccess::NotDetermined) {
        const bool granted = access_ == ContactsAccess::Granted;
        lock.unlock();
        // A settled answer is posted to the main run loop rather than called here, so this caller
        // gets it after requestAccess returns.
        if (done) RunLoop::main().post([done = std::move(done), granted] { done(granted); });
        return;
    }
    if (done) waiting_.push_back(std::move(done));
    // While a prompt is showing, later requests only join waiting_; asking_ goes back to false
    // when the answer arrives.
    if (std::exchange(asking_, true)) return;
    lock.unlock();
    RunLoop::main().post([] {
        auto prompt = OutsidePrompt::create(
            "contacts.access", "系统", Color::rgb(0, 122, 255), "“途卡打车”想访问您的通讯录",
            {"用于邀请通讯录中的好友"}, {{"deny", "不允许"}, {"grant", "好"}}, [](const std::string& answer) {
                auto& self = AddressBook::shared();
                // The callbacks are swapped out under the lock and run after it is released, so a
                // callback may call back into the book.
                std::vector<std::function<void(bool)>> waiting;
                const bool granted = answer == "grant";
                {
                    std::lock_guard lock(self.mutex_);
                    self.asking_ = false;
                    self.access_ = granted ? ContactsAccess::Granted : ContactsAccess::Denied;
                    self.calls_.push_back(granted ? "granted" : "denied");
                    waiting.swap(self.waiting_);
                }
                for (auto& done : waiting) done(granted);
            });
        prompt->show();
    });
}

std::vector<Person> AddressBook::people() {
    std::unique_lock lock(mutex_);
    calls_.push_back("people");
    if (access_ != ContactsAccess::Granted) return {};
    if (!people_) {
        if (!source_) {
            people_.emplace();
        } else {
            const std::string path = *source_;
            // The file is read without the lock. If people_ was filled meanwhile, by setPeople or
            // another reader, that value is kept and this read is dropped.
            lock.unlock();
            auto read = VCardReader::readFile(path).people;
            lock.lock();
            if (!people_) people_ = std::move(read);
        }
    }
    return *people_;
}

void AddressBook::setPeople(std::vector<Person> people) {
    std::lock_guard lock(mutex_);
    people_ = std::move(people);
}

std::vector<std::string> AddressBook::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void AddressBook::reset() {
    std::lock_guard lock(mutex_);
    source_.reset();
    people_.reset();
    access_ = ContactsAccess::Granted;
    asking_ = false;
    waiting_.clear();
    calls_.clear();
}

}  // namespace plat
