#pragma once
// The user's preferences: typed set and get, persisted by synchronize() as a property list in
// Library/Preferences/<bundle identifier>.plist. What is set is what every reader sees at once;
// the file is written on a serial queue of its own, never on the caller's thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace plat {

class UserDefaults {
public:
    static UserDefaults& standard();

    // Setting a null Value removes the key.
    void set(const std::string& key, const Value& v);
    void setString(const std::string& key, const std::optional<std::string>& v);
    void setInteger(const std::string& key, long long v);
    void setDouble(const std::string& key, double v);
    void setBool(const std::string& key, bool v);
    void setData(const std::string& key, const std::optional<Data>& v);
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
    // Asks for what is set to be written; answers at once. Saves asked for before the writer
    // gets to them are one save of the latest values; saves are written in the order asked.
    // False when the file cannot be written now (one that could not be read, or the last save
    // failed, as the writer posted it): the values stay in memory and the next save tries again.
    bool synchronize();
    // Waits until every save asked for is on disk or has failed; answers whether the file holds
    // the values as they were set. The application's end calls it, and so does the process's.
    // Never from the writer itself.
    bool flush();
    void reload();  // tests: waits for the saves asked for, drops memory, reads the file again

    // Test seam: called on the writer with the values of each save before it is written
    // (empty: none). It may hold the writer as long as it likes; the callers never wait for it.
    static void setWriterSeam(std::function<void(const Value& values)> seam);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;
    ~UserDefaults();  // writes what was asked for first

private:
    UserDefaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
