#pragma once
// The user's preferences: typed set and get, persisted by synchronize() as a property list in
// Library/Preferences/<bundle identifier>.plist. What is set is what every reader sees at once.
// A save is on disk when synchronize() returns: the keys it changed are appended in one write
// to a journal beside the file, which the next start replays over it, so that a kill or a crash
// the moment after loses nothing. A serial queue of its own syncs the journal and, once it has
// grown, writes the file whole and empties the journal: never on the caller's thread, and from
// the values as the save left them (held, not copied), so that readers never wait for it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace plat {

namespace journal {
class Encoder;
}

class UserDefaults {
public:
    static UserDefaults& standard();

    // Setting a null Value removes the key. False when the value is not kept: it would take the
    // store past what it may hold (what its values cost in memory, which their file never
    // passes; counted in place of the value it replaces), or it has no stored form; said with
    // the key and size (again when refused with another size), and the key keeps its value.
    bool set(const std::string& key, const Value& v);
    bool set(const std::string& key, Value&& v);  // kept as it is given, not copied
    // A value written through an encoder (encoder()), set as set() sets the Value its parts make
    // (refused alike, said alike): the store keeps the bytes the encoder made, which the save
    // appends as they are, and builds the Value from them only when a reader or the writer
    // asks for it.
    bool set(journal::Encoder&& encoded);
    // An encoder for the key, with room for what its last value took.
    journal::Encoder encoder(const std::string& key) const;
    bool setString(const std::string& key, const std::optional<std::string>& v);
    bool setInteger(const std::string& key, long long v);
    bool setDouble(const std::string& key, double v);
    bool setBool(const std::string& key, bool v);
    bool setData(const std::string& key, const std::optional<Data>& v);
    void remove(const std::string& key);

    std::optional<Value> object(const std::string& key) const;
    // Readers convert as the platform does: a number from "12", a boolean from "1"/"YES".
    std::optional<std::string> string(const std::string& key) const;  // texts and numbers
    long long integer(const std::string& key) const;                  // 0 when missing
    double doubleValue(const std::string& key) const;
    bool boolValue(const std::string& key) const;
    std::optional<Data> data(const std::string& key) const;
    std::optional<Value> dictionary(const std::string& key) const;
    std::optional<Value> array(const std::string& key) const;

    void forEach(const std::function<void(const std::string&, const Value&)>& fn) const;
    // Saves the keys set since the last save: on disk (in the journal) when it answers true,
    // at a cost that follows what changed, not the store. False when they are not (a file that
    // could not be read, a full disk): they stay in memory, said once, and the next save tries
    // them again.
    bool synchronize();
    // Waits until what was saved is in the file itself, written whole, or that failed, for a
    // second at most (of the process's clock: a virtual one waits until it is moved); answers
    // whether the file holds every save and no save failed. The application's end calls it,
    // and so does the process's. Never from the writer itself.
    bool flush();
    // The keys whose saves did not reach the disk (sorted): in memory only.
    std::vector<std::string> unsavedKeys() const;
    // At the end: flushes (within the second flush() takes at most), and names those keys in one line on stderr (once per process; the
    // process's normal exit calls it too).
    void sayUnsaved();
    void reload();  // tests: waits for the saves asked for, drops memory, reads the file again

    // Test seam: called on the writer with the values of each save it takes up (saves made
    // meanwhile are one), before it syncs or writes them (empty: none). It may hold the writer
    // as long as it likes; the callers never wait for it.
    static void setWriterSeam(std::function<void(const Value& values)> seam);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    ~UserDefaults();  // writes what was asked for first

private:
    UserDefaults();
    bool flushBy(double deadline);  // Clock::monotonic()
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
