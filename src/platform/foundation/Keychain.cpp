#include "platform/foundation/Keychain.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/File.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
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
constexpr plist::Bounds kStoreBounds{1u << 20, 32u << 20};

// What the file does not hold yet: service -> key -> text (null: removed). Each is answered from
// here and written with the next save. A text the file cannot take beside the others (or not
// even alone) is refused from the file, the newest first: said, kept for the run only and not
// tried again until it is set anew, so that it costs the other keys nothing.
struct KeptInMemory {
    Value entries = Value::object();
    Value tooLarge = Value::object();                       // service -> key -> true
    std::vector<std::pair<std::string, std::string>> order;  // (service, key) set, the oldest first
    std::map<std::pair<std::string, std::string>, std::size_t> said;  // refused, with the size said
};

KeptInMemory& kept() {
    return *Singleton<KeptInMemory>::instance([] { return std::make_shared<KeptInMemory>(); });
}

// The whole store as its file holds it (service -> key -> text), by the stores' one rule;
// nullopt when the file must not be written over (it could not be read or set aside).
std::optional<Value> load() {
    std::optional<Value> read;
    const auto state = file::openStore(storePath(), "the keychain", kStoreBounds.fileBytes, [&read](const Data& bytes) {
        plist::ReadReport report;
        read = plist::parse(bytes, kStoreBounds.decodedBytes, false, &report);
        if (!read) return plist::notParsed(report);
        if (!read->is_object()) return std::string("does not read as a keychain");
        plist::sayDropped("the keychain", storePath(), report);
        return std::string();
    });
    if (state == file::StoreState::Read) return read;
    if (file::mayWrite(state)) return Value::object();
    return std::nullopt;
}

bool isTooLarge(const std::string& service, const std::string& key) {
    const Value& large = kept().tooLarge;
    const auto s = large.find(service);
    return s != large.end() && s->contains(key);
}

// The file's store with what is kept in memory laid over it, but what may never be written.
Value withKept(Value all) {
    for (const auto& [service, keys] : kept().entries.items()) {
        for (const auto& [key, value] : keys.items()) {
            if (isTooLarge(service, key)) continue;
            Value& s = all[service];
            if (!s.is_object()) s = Value::object();
            if (value.is_null())
                s.erase(key);
            else
                s[key] = value;
            if (s.empty()) all.erase(service);
        }
    }
    return all;
}

// Writes the file's bytes; what was kept (but what may never be written) is then on disk.
bool store(const Data& bytes) {
    // writeAtomic makes the folder: a failure there is its own, with the file and the reason.
    const bool saved = !bytes.empty() && file::writeAtomic(storePath(), bytes);
    WriteFailures::note("the keychain", saved);
    if (saved) {
        KeptInMemory& state = kept();
        Value left = Value::object();
        for (const auto& [service, keys] : state.tooLarge.items())
            for (const auto& [key, unused] : keys.items()) left[service][key] = state.entries[service][key];
        state.entries = std::move(left);
        std::erase_if(state.order, [](const auto& entry) { return !isTooLarge(entry.first, entry.second); });
    }
    return saved;
}

// The newest text waiting for the file and not yet refused; nullopt when none is left.
std::optional<std::pair<std::string, std::string>> newestWritable() {
    const KeptInMemory& state = kept();
    for (auto at = state.order.rbegin(); at != state.order.rend(); ++at) {
        const auto& [service, key] = *at;
        if (isTooLarge(service, key)) continue;
        const auto s = state.entries.find(service);
        if (s == state.entries.end()) continue;
        const auto value = s->find(key);
        if (value != s->end() && value->is_string()) return *at;
    }
    return std::nullopt;
}

// Refuses a text from the file: kept for this run only, said once for its size.
void refuse(const std::string& service, const std::string& key) {
    KeptInMemory& state = kept();
    state.tooLarge[service][key] = true;
    const std::string& text = state.entries[service][key].get_ref<const std::string&>();
    const bool alone =
        plist::serializeWithin(Value{{service, Value{{key, text}}}}, plist::Format::Binary, kStoreBounds).empty();
    const auto said = state.said.find({service, key});
    if (said != state.said.end() && said->second == text.size()) return;
    state.said[{service, key}] = text.size();
    std::fprintf(stderr,
                 "plat: error: the keychain value for \"%s\" takes %zu bytes, more than the keychain's file may hold "
                 "%s(%zu bytes); it is kept in memory for this run only%s\n",
                 key.c_str(), text.size(), alone ? "" : "beside its other values ", kStoreBounds.fileBytes,
                 alone ? "" : ", the other values are saved");
}

// Keeps value (null: removed) in memory, then saves. When the file cannot take every text kept,
// the newest ones are refused, one by one, until the rest fits; answers whether value is on disk.
bool keep(const std::string& service, const std::string& key, const Value& value) {
    KeptInMemory& state = kept();
    state.entries[service][key] = value;
    if (state.tooLarge.contains(service)) {
        state.tooLarge[service].erase(key);
        if (state.tooLarge[service].empty()) state.tooLarge.erase(service);
    }
    std::erase(state.order, std::pair(service, key));
    state.order.emplace_back(service, key);
    auto all = load();
    if (!all) return false;
    Data bytes = plist::serializeWithin(withKept(*all), plist::Format::Binary, kStoreBounds);
    while (bytes.empty() && file::lastWriteRefused()) {
        const auto newest = newestWritable();
        if (!newest) break;
        refuse(newest->first, newest->second);
        bytes = plist::serializeWithin(withKept(*all), plist::Format::Binary, kStoreBounds);
    }
    return store(bytes) && !isTooLarge(service, key);
}

}  // namespace

namespace {

// What get() answers: kept in memory first, else the file's.
std::optional<std::string> lookup(const std::string& service, const std::string& key) {
    const Value& entries = kept().entries;
    if (const auto s = entries.find(service); s != entries.end()) {
        if (const auto k = s->find(key); k != s->end())
            return k->is_string() ? std::optional<std::string>(k->get<std::string>()) : std::nullopt;
    }
    auto all = load();
    if (!all) return std::nullopt;
    auto s = all->find(service);
    if (s == all->end() || !s->is_object()) return std::nullopt;
    auto k = s->find(key);
    if (k == s->end() || !k->is_string()) return std::nullopt;
    return k->get<std::string>();
}

}  // namespace

std::optional<std::string> Keychain::get(const std::string& service, const std::string& key) {
    if (failing) return std::nullopt;
    std::lock_guard g(lock());
    return lookup(service, key);
}

bool Keychain::set(const std::string& service, const std::string& key, const std::string& value) {
    if (failing) return false;
    std::lock_guard g(lock());
    return keep(service, key, Value(value));
}

bool Keychain::remove(const std::string& service, const std::string& key) {
    if (failing) return false;
    std::lock_guard g(lock());
    if (!lookup(service, key).has_value()) return false;
    return keep(service, key, Value());
}

void Keychain::setFailing(bool f) { failing = f; }

}  // namespace plat
