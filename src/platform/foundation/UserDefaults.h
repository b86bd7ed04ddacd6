#pragma once
// The user's preferences: typed set and get, persisted by synchronize() as a property list in
// Library/Preferences/<bundle identifier>.plist.
#include <functional>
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
    bool synchronize();
    void reload();  // tests: drop memory, read the file again

private:
    UserDefaults();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
