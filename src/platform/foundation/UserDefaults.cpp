#include "platform/foundation/UserDefaults.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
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

Hook<void(const Value&)>& writerSeam() {
    static auto& hook = Hook<void(const Value&)>::make();
    return hook;
}

std::uint64_t bytesAtMost(const std::string& key, const Value& v) {
    return plist::binarySizeAtMost(Value(key)) + plist::binarySizeAtMost(v);
}

}  // namespace

struct UserDefaults::Impl {
    mutable std::mutex lock;
    mutable std::optional<Value> dict;
    mutable std::string path;
    // A file that could not be read, or could not be moved aside, is never written over.
    mutable file::StoreState opened = file::StoreState::Missing;
    // What was set while the file could not be read: laid over it once it reads.
    mutable Value changes = Value::object();
    bool dirty = false;
    // What the values take as their reader counts them, and no less than their file's bytes:
    // the file last read or written and what was set since. A value that alone would take
    // either past its bound is refused alone, at the set, and costs the other keys nothing.
    mutable std::uint64_t decoded = 0;
    mutable std::uint64_t fileBytes = 0;
    mutable std::uint64_t grown = 0;
    // The values the keys set since the last save had then (null: none), should the file still
    // not take them; and the keys refused, said once each.
    mutable Value saved = Value::object();
    mutable std::set<std::string> refused;

    // The writer: a serial queue, so saves reach the disk in the order they were asked for. A
    // save asked for while one waits for the writer is that one: it takes the values as they
    // are when it starts. A forked child has none of its parent's threads and makes its own.
    std::unique_ptr<OperationQueue> writer;
    pid_t writerPid = 0;
    bool queued = false;
    // Whether the last save failed: as the writer found it, as it last told the main thread,
    // and as the main thread was told.
    bool failed = false;
    bool told = false;
    std::shared_ptr<std::atomic<bool>> failedSeen = std::make_shared<std::atomic<bool>>(false);

    // The file as the stores' one rule opens it; the values when it read.
    std::optional<Value> open() const {
        std::optional<Value> read;
        std::uint64_t bytesRead = 0;
        bool binary = false;
        opened = file::openStore(path, "the user defaults", kDefaultsBounds.fileBytes, [&](const Data& bytes) {
            read = plist::parse(bytes, kDefaultsBounds.decodedBytes);
            bytesRead = bytes.size();
            binary = bytes.size() >= 8 && std::equal(bytes.begin(), bytes.begin() + 8, "bplist00");
            return read && read->is_object() ? std::string() : std::string("does not read as a dictionary");
        });
        if (opened != file::StoreState::Read) return std::nullopt;
        // A binary file is the writer's own form; an XML one names every value, as the sum does.
        decoded = plist::decodedSize(*read);
        fileBytes = binary ? bytesRead : plist::binarySizeAtMost(*read) + 40;
        grown = 0;
        return read;
    }

    Value& values() const {
        if (!dict) {
            path = file::join(Sandbox::preferences(), Bundle::main().identifier() + ".plist");
            changes = Value::object();
            saved = Value::object();
            refused.clear();
            decoded = plist::kValueCost;
            fileBytes = grown = 0;
            auto read = open();
            dict = read ? std::move(*read) : Value::object();
        }
        return *dict;
    }

    // Whether the file may be written now: one that could not be read is tried again, and what
    // was set meanwhile goes over what it holds.
    bool writable() const {
        if (opened != file::StoreState::Unreadable) return file::mayWrite(opened);
        auto read = open();
        if (opened == file::StoreState::Unreadable) return false;
        if (read) {
            for (const auto& [key, value] : changes.items()) {
                if (value.is_null())
                    read->erase(key);
                else
                    (*read)[key] = value;
            }
            dict = std::move(*read);
            decoded = plist::decodedSize(*dict);
            grown = plist::binarySizeAtMost(*dict);
        }
        changes = Value::object();
        return file::mayWrite(opened);
    }

    std::optional<Value> get(const std::string& key) const {
        std::lock_guard g(lock);
        const Value& d = values();
        auto it = d.find(key);
        if (it == d.end()) return std::nullopt;
        return *it;
    }

    // Under the lock. A save for the writer, unless one is already waiting for it.
    void askForSave() {
        if (writer && writerPid != ::getpid()) {
            // Forked: the parent's writer thread is not here; its queue is left as it is.
            writer->cancelAll();
            (void)writer.release();
            queued = false;
        }
        if (!writer) {
            writer = std::make_unique<OperationQueue>("user defaults", 1);
            writerPid = ::getpid();
            flushAtExit();
        }
        if (queued) return;
        queued = true;
        writer->add([this] { save(); });
    }

    // The process's normal end (exit, the return from main) writes what was asked for.
    static void flushAtExit() {
        static const bool registered = std::atexit([] {
            if (auto defaults = Singleton<UserDefaults>::existing()) defaults->flush();
        }) == 0;
        (void)registered;
    }

    // Under the lock, after a save that did not reach the disk: its keys' values of before
    // stand again for the next save, which tries again.
    void unsaved(Value savedThen) {
        for (auto& [key, value] : savedThen.items()) saved[key] = std::move(value);
        dirty = true;
    }

    // Under the lock: the values as the file may take them. Should the sum have fallen short of
    // the writer, the keys set since the last save go back, the largest first, one by one, each
    // said, until the rest is written.
    Data encodeWithoutLargest() {
        Data bytes = plist::serializeWithin(*dict, plist::Format::Binary, kDefaultsBounds);
        while (bytes.empty() && file::lastWriteRefused() && !saved.empty()) {
            std::string largest;
            std::uint64_t most = 0;
            for (const auto& [key, unused] : saved.items()) {
                const auto at = dict->find(key);
                const std::uint64_t size = at == dict->end() ? 0 : bytesAtMost(key, *at);
                if (largest.empty() || size > most) largest = key, most = size;
            }
            Value previous = saved[largest];
            saved.erase(largest);
            std::fprintf(stderr, "plat: error: user defaults value for \"%s\" takes %s bytes, too many beside the "
                                 "other keys: it is not kept, and they are saved as before\n",
                         largest.c_str(), std::to_string(most).c_str());
            if (previous.is_null())
                dict->erase(largest);
            else
                (*dict)[largest] = std::move(previous);
            bytes = plist::serializeWithin(*dict, plist::Format::Binary, kDefaultsBounds);
        }
        return bytes;
    }

    // On the writer: one save of the values as they are now. They are copied under the lock;
    // encoding, writing and the fsync go on without it, so readers and setters never wait for
    // the disk. What would not read back is not written: the file keeps the last that did.
    void save() {
        Value values;
        Value savedThen;
        std::string to;
        std::uint64_t grownThen = 0;
        {
            std::lock_guard g(lock);
            queued = false;
            if (!dirty) return;
            if (!writable()) {
                // Said by the opener; the next save reads it again.
                failed = true;
                tell(true);
                return;
            }
            values = *dict;
            savedThen = std::exchange(saved, Value::object());
            grownThen = grown;
            to = path;
            dirty = false;
        }
        if (const auto seam = writerSeam().get()) seam(values);
        Data bytes = plist::serializeWithin(values, plist::Format::Binary, kDefaultsBounds);
        std::optional<std::uint64_t> decodedThen;
        bool restored = false;
        if (bytes.empty() && file::lastWriteRefused()) {
            // Rare: the size check at the set let through more than the writer takes.
            std::lock_guard g(lock);
            unsaved(std::exchange(savedThen, Value::object()));
            bytes = encodeWithoutLargest();
            restored = bytes.empty();
            if (!restored) {
                savedThen = std::exchange(saved, Value::object());
                grownThen = grown;
                decodedThen = plist::decodedSize(*dict);
                dirty = false;
            }
        }
        const bool written = !bytes.empty() && file::writeAtomic(to, bytes);
        WriteFailures::note("the user defaults", written);
        if (written && !decodedThen) decodedThen = plist::decodedSize(values);
        std::lock_guard g(lock);
        if (written) {
            fileBytes = bytes.size();
            grown -= std::min(grown, grownThen);
            if (!dirty) decoded = *decodedThen;
        } else if (!restored) {
            unsaved(std::move(savedThen));
        }
        failed = !written;
        tell(failed);
    }

    // Under the lock: the main thread learns how the last save went, when that changed.
    void tell(bool failure) {
        if (failure == std::exchange(told, failure)) return;
        RunLoop::main().post([seen = failedSeen, failure] { seen->store(failure); });
    }
};

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}

UserDefaults::~UserDefaults() {
    flush();
    std::unique_ptr<OperationQueue> writer;
    {
        std::lock_guard g(impl_->lock);
        writer = std::move(impl_->writer);
        if (impl_->writerPid != ::getpid()) (void)writer.release();
    }
}

void UserDefaults::setWriterSeam(std::function<void(const Value& values)> seam) { writerSeam().set(std::move(seam)); }

UserDefaults& UserDefaults::standard() {
    return *Singleton<UserDefaults>::instance([] { return std::shared_ptr<UserDefaults>(new UserDefaults()); });
}

namespace {

std::uint64_t decodedCost(const std::string& key, const Value& v) {
    return v.is_null() || v.is_discarded() ? 0 : plist::kValueCost + key.size() + plist::decodedSize(v);
}

}  // namespace

void UserDefaults::set(const std::string& key, const Value& v) {
    std::lock_guard g(impl_->lock);
    Impl& m = *impl_;
    Value& d = m.values();
    const auto it = d.find(key);
    const Value before = it == d.end() ? Value() : *it;
    const std::uint64_t was = decodedCost(key, before);
    if (v.is_null() || v.is_discarded()) {
        d.erase(key);
    } else if (!plist::isWritable(Value(key), 1) || !plist::isWritable(v, 1)) {
        // Kept, it would make the whole file unwritable or unreadable; the other keys matter more.
        std::fprintf(stderr, "plat: error: user defaults value for \"%s\" cannot be stored (nested too deep or not UTF-8)\n",
                     plist::isWritable(Value(key)) ? key.c_str() : "?");
        return;
    } else {
        const std::uint64_t cost = decodedCost(key, v), bytes = bytesAtMost(key, v);
        const std::uint64_t holds = m.decoded - was + cost, takes = m.fileBytes + m.grown + bytes;
        if (holds > kDefaultsBounds.decodedBytes || takes > kDefaultsBounds.fileBytes) {
            if (m.refused.insert(key).second) {
                const bool file = takes > kDefaultsBounds.fileBytes;
                std::fprintf(stderr,
                             "plat: error: user defaults value for \"%s\" takes %s bytes; with it the store would "
                             "take %s: the value is not kept, and the other keys are saved as before\n",
                             key.c_str(), std::to_string(file ? bytes : cost).c_str(),
                             plist::describeSizes(file ? takes : holds,
                                                  file ? kDefaultsBounds.fileBytes : kDefaultsBounds.decodedBytes)
                                 .c_str());
            }
            return;
        }
        m.refused.erase(key);
        d[key] = v;
        m.decoded += cost;
        m.grown += bytes;
    }
    m.decoded -= std::min(m.decoded, was);
    if (!m.saved.contains(key)) m.saved[key] = before;
    if (m.opened == file::StoreState::Unreadable) m.changes[key] = v.is_discarded() ? Value() : v;
    m.dirty = true;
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
    Impl& m = *impl_;
    if (!m.dirty) return true;
    m.values();
    m.askForSave();
    return file::mayWrite(m.opened) && !m.failedSeen->load();
}

bool UserDefaults::flush() {
    OperationQueue* writer = nullptr;
    {
        std::lock_guard g(impl_->lock);
        if (impl_->writer && impl_->writerPid != ::getpid() && impl_->queued) impl_->askForSave();
        writer = impl_->writer.get();
    }
    // The queue lives as long as this object; it is only ever replaced in a forked child.
    if (writer) writer->waitUntilIdle();
    std::lock_guard g(impl_->lock);
    return !impl_->failed;
}

void UserDefaults::reload() {
    flush();
    std::lock_guard g(impl_->lock);
    impl_->dict.reset();
    impl_->dirty = false;
    impl_->failed = false;
}

}  // namespace plat
