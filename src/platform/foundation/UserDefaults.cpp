#include "platform/foundation/UserDefaults.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/WriteFailures.h"

namespace plat {

namespace {

std::size_t skipSpace(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// Leading decimal integer after white space; 0 when there is none; saturates on overflow.
long long integerFromText(std::string_view s) {
    std::size_t i = skipSpace(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(s[i] - '0');
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    constexpr auto kMax = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (negative) {
        if (overflow || magnitude > kMax + 1) return std::numeric_limits<long long>::min();
        return magnitude == kMax + 1 ? std::numeric_limits<long long>::min()
                                     : -static_cast<long long>(magnitude);
    }
    if (overflow || magnitude > kMax) return std::numeric_limits<long long>::max();
    return static_cast<long long>(magnitude);
}

double doubleFromText(std::string_view s) {
    std::size_t i = skipSpace(s);
    if (i < s.size() && s[i] == '+') ++i;
    double d = 0;
    return std::from_chars(s.data() + i, s.data() + s.size(), d).ec == std::errc() ? d : 0;
}

// True when the text starts (after white space, a sign and zeros) with Y, y, T, t or 1-9.
bool boolFromText(std::string_view s) {
    std::size_t i = skipSpace(s);
    if (i < s.size() && (s[i] == 'Y' || s[i] == 'y' || s[i] == 'T' || s[i] == 't')) return true;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    return i < s.size() && s[i] >= '1' && s[i] <= '9';
}

long long integerFromDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

// Far above what the settings and flags kept here take; a larger file is no defaults file. The
// values may be more than the file (equal ones are written once), up to a bound of their own.
constexpr plist::Bounds kDefaultsBounds{4u << 20, 32u << 20};

// Moves a file that cannot be read out of the way under a free name beside it, so that the
// next synchronize does not overwrite what may still be recovered by hand.
bool moveAside(const std::string& path, const std::string& why) {
    if (const auto aside = file::moveAside(path, file::kDamagedLabel)) {
        std::fprintf(stderr, "plat: error: user defaults %s %s; kept as %s\n", path.c_str(), why.c_str(),
                     aside->c_str());
        return true;
    }
    std::fprintf(stderr, "plat: error: user defaults %s %s and cannot be moved aside; not written\n",
                 path.c_str(), why.c_str());
    return false;
}

}  // namespace

struct UserDefaults::Impl {
    mutable std::mutex lock;
    mutable std::optional<Value> dict;
    mutable std::string path;
    // An unreadable file that could not be moved aside is never overwritten.
    mutable bool writeBlocked = false;
    bool dirty = false;

    Value& values() const {
        if (!dict) {
            path = file::join(Sandbox::preferences(), Bundle::main().identifier() + ".plist");
            writeBlocked = false;
            std::string why;
            const auto bytes = file::readStore(path, kDefaultsBounds.fileBytes, &why);
            auto v = bytes ? plist::parse(*bytes, kDefaultsBounds.decodedBytes) : std::nullopt;
            if (v && v->is_object()) {
                dict = std::move(*v);
            } else {
                if (bytes || !why.empty()) writeBlocked = !moveAside(path, why.empty() ? "cannot be read" : why);
                dict = Value::object();
            }
        }
        return *dict;
    }

    std::optional<Value> get(const std::string& key) const {
        std::lock_guard g(lock);
        const Value& d = values();
        auto it = d.find(key);
        if (it == d.end()) return std::nullopt;
        return *it;
    }
};

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}

UserDefaults& UserDefaults::standard() {
    return *Singleton<UserDefaults>::instance([] { return std::shared_ptr<UserDefaults>(new UserDefaults()); });
}

void UserDefaults::set(const std::string& key, const Value& v) {
    std::lock_guard g(impl_->lock);
    Value& d = impl_->values();
    if (v.is_null() || v.is_discarded()) {
        d.erase(key);
    } else if (!plist::isWritable(Value(key), 1) || !plist::isWritable(v, 1)) {
        // Kept, it would make the whole file unwritable or unreadable; the other keys matter more.
        std::fprintf(stderr, "plat: error: user defaults value for \"%s\" cannot be stored (nested too deep or not UTF-8)\n",
                     plist::isWritable(Value(key)) ? key.c_str() : "?");
        return;
    } else {
        d[key] = v;
    }
    impl_->dirty = true;
}

void UserDefaults::setString(const std::string& key, const std::optional<std::string>& v) {
    set(key, v ? Value(*v) : Value());
}
void UserDefaults::setInteger(const std::string& key, long long v) { set(key, Value(v)); }
void UserDefaults::setDouble(const std::string& key, double v) { set(key, Value(v)); }
void UserDefaults::setBool(const std::string& key, bool v) { set(key, Value(v)); }
void UserDefaults::setData(const std::string& key, const std::optional<Data>& v) {
    set(key, v ? dataValue(*v) : Value());
}
void UserDefaults::remove(const std::string& key) { set(key, Value()); }

std::optional<Value> UserDefaults::object(const std::string& key) const { return impl_->get(key); }

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_boolean()) return std::string(v->get<bool>() ? "1" : "0");
    if (v->is_number_float()) return describeDouble(v->get<double>());
    if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
    if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
    return std::nullopt;
}

long long UserDefaults::integer(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())
                   ? std::numeric_limits<long long>::max()
                   : static_cast<long long>(u);
    }
    if (v->is_number_integer()) return v->get<long long>();
    if (v->is_number_float()) return integerFromDouble(v->get<double>());
    if (v->is_string()) return integerFromText(v->get_ref<const std::string&>());
    return 0;
}

double UserDefaults::doubleValue(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return doubleFromText(v->get_ref<const std::string&>());
    return 0;
}

bool UserDefaults::boolValue(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) return boolFromText(v->get_ref<const std::string&>());
    return false;
}

std::optional<Data> UserDefaults::data(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v || !isData(*v)) return std::nullopt;
    return dataOf(*v);
}

std::optional<Value> UserDefaults::dictionary(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

std::optional<Value> UserDefaults::array(const std::string& key) const {
    auto v = impl_->get(key);
    if (!v || !v->is_array()) return std::nullopt;
    return v;
}

void UserDefaults::forEach(const std::function<void(const std::string&, const Value&)>& fn) const {
    Value copy;
    {
        std::lock_guard g(impl_->lock);
        copy = impl_->values();
    }
    // Called without the lock, so fn may use the defaults itself. Keys come in sorted order.
    for (const auto& [key, value] : copy.items()) fn(key, value);
}

bool UserDefaults::synchronize() {
    std::lock_guard g(impl_->lock);
    if (!impl_->dirty) return true;
    if (impl_->writeBlocked) return false;
    // What would not read back is not written: the file keeps the last that did.
    const bool saved = plist::writeFile(impl_->path, impl_->values(), plist::Format::Binary, kDefaultsBounds);
    WriteFailures::note("the user defaults", saved);
    if (!saved) return false;
    impl_->dirty = false;
    return true;
}

void UserDefaults::reload() {
    std::lock_guard g(impl_->lock);
    impl_->dict.reset();
    impl_->dirty = false;
}

}  // namespace plat
