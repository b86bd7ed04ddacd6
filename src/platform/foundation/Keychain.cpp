#include "platform/foundation/Keychain.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"

namespace plat {

namespace {

std::atomic<bool> failing{false};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::string folder() { return file::join(Sandbox::root(), "Library/Keychains"); }
std::string storePath() { return file::join(folder(), "keychain.plist"); }

// The whole store: service -> key -> text. A file that cannot be read is moved aside rather
// than overwritten, so nothing in it is destroyed.
std::optional<Value> load() {
    const std::string path = storePath();
    if (!file::exists(path)) return Value::object();
    auto v = plist::readFile(path);
    if (v && v->is_object()) return v;
    for (int i = 0; i < 10; ++i) {
        std::string aside = path + ".damaged" + (i ? "-" + std::to_string(i) : "");
        if (file::moveNoReplace(path, aside)) {
            std::fprintf(stderr, "plat: keychain: the store cannot be read; it is kept as %s\n",
                         file::lastComponent(aside).c_str());
            return Value::object();
        }
    }
    std::fprintf(stderr, "plat: keychain: the store cannot be read nor set aside; nothing is written\n");
    return std::nullopt;
}

bool store(const Value& all) {
    return file::makeDirectories(folder()) &&
           plist::writeFile(storePath(), all, plist::Format::Binary);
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
