#include "platform/foundation/Keychain.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/WriteFailures.h"

namespace plat {

namespace {

std::atomic<bool> failing{false};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::string folder() { return file::join(Sandbox::root(), "Library/Keychains"); }
std::string storePath() { return file::join(folder(), "keychain.plist"); }

// A few texts per service: a file past this holds no keychain, nor do values past their bound.
constexpr plist::Bounds kStoreBounds{1u << 20, 8u << 20};

// The whole store: service -> key -> text. A file that cannot be read is moved aside rather
// than overwritten, so nothing in it is destroyed.
std::optional<Value> load() {
    const std::string path = storePath();
    std::string why;
    const auto bytes = file::readStore(path, kStoreBounds.fileBytes, &why);
    if (!bytes && why.empty()) return Value::object();
    auto v = bytes ? plist::parse(*bytes, kStoreBounds.decodedBytes) : std::nullopt;
    if (v && v->is_object()) return v;
    if (why.empty()) why = "cannot be read";
    if (const auto aside = file::moveAside(path, file::kDamagedLabel)) {
        std::fprintf(stderr, "plat: keychain: the store %s; it is kept as %s\n", why.c_str(),
                     file::lastComponent(*aside).c_str());
        return Value::object();
    }
    std::fprintf(stderr, "plat: keychain: the store %s and cannot be set aside; nothing is written\n", why.c_str());
    return std::nullopt;
}

bool store(const Value& all) {
    const bool saved = file::makeDirectories(folder()) && plist::writeFile(storePath(), all, plist::Format::Binary, kStoreBounds);
    WriteFailures::note("the keychain", saved);
    return saved;
}

}  // namespace

std::optional<std::string> Keychain::get(const std::string& service, const std::string& key) {
    if (failing) return std::nullopt;
    std::lock_guard g(lock());
    auto all = load();
    if (!all) return std::nullopt;
    auto s = all->find(service);
    if (s == all->end() || !s->is_object()) return std::nullopt;
    auto k = s->find(key);
    if (k == s->end() || !k->is_string()) return std::nullopt;
    return k->get<std::string>();
}

bool Keychain::set(const std::string& service, const std::string& key, const std::string& value) {
    if (failing) return false;
    std::lock_guard g(lock());
    auto all = load();
    if (!all) return false;
    Value& s = (*all)[service];
    if (!s.is_object()) s = Value::object();
    s[key] = value;
    return store(*all);
}

bool Keychain::remove(const std::string& service, const std::string& key) {
    if (failing) return false;
    std::lock_guard g(lock());
    auto all = load();
    if (!all) return false;
    auto s = all->find(service);
    if (s == all->end() || !s->is_object() || s->erase(key) == 0) return false;
    if (s->empty()) all->erase(s);
    return store(*all);
}

void Keychain::setFailing(bool f) { failing = f; }

}  // namespace plat
