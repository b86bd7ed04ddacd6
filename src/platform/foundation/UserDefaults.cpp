#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <span>
#include <utility>

#include "platform/foundation/BinaryListWriter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaultsJournal.h"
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

// Far above what the settings and flags kept here take: what the values cost (in memory, and no
// less on disk), and the file, which the values the store holds always fit, so that whatever
// it reads it can write again. A file whose values cost more is no defaults file.
constexpr plist::Bounds kDefaultsBounds{16u << 20, 16u << 20};
// The journal is folded into the file once it holds as much as the file, and no less than this.
constexpr std::uint64_t kFoldAtLeast = 256u << 10;
// What a binary list takes beside its values (header, trailer).
constexpr std::uint64_t kListBytes = 40;
// An identity record's bytes in the journal.
const std::uint64_t kFollowsBytes = journal::encodeFollows({}).size();

std::string megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

Hook<void(const Value&)>& writerSeam() {
    static auto& hook = Hook<void(const Value&)>::make();
    return hook;
}

// A value set through an encoder: its journal entry, and the Value built from it once a reader
// or the writer's fold asks. Whoever asks first builds it, without a lock held meanwhile (a
// reader never waits for the writer's build, nor the writer for a reader's); the first built
// is kept.
struct EncodedValue {
    journal::EntryBytes entry;
    mutable std::mutex lock;
    mutable std::shared_ptr<const Value> built;

    std::shared_ptr<const Value> value() const {
        {
            std::lock_guard g(lock);
            if (built) return built;
        }
        auto made = std::make_shared<const Value>(journal::valueOf({entry.bytes.get(), entry.size}).value_or(Value()));
        std::lock_guard g(lock);
        if (!built) built = std::move(made);
        return built;
    }
};

// One key's value, never changed in place: a save hands the writer the map of them, not a copy
// of every value.
struct StoredValue {
    std::shared_ptr<const Value> value;  // null (and none encoded): removed
    std::shared_ptr<const EncodedValue> encoded;
    std::uint64_t decoded = 0;           // what it costs (plist::costOf()), key included
    // Its entry in a journal's record (bytes 0: it has no stored form), and what the
    // journal's reader counts of it.
    std::uint64_t entryBytes = 0;
    std::uint64_t entryCost = 0;

    bool held() const { return value || encoded; }
    // The Value (held, or built from the encoded entry, which keeps it as long as it lives).
    const Value& get() const { return value ? *value : *encoded->value(); }
    std::shared_ptr<const Value> shared() const { return value ? value : encoded ? encoded->value() : nullptr; }
};
using StoredValues = std::map<std::string, StoredValue, std::less<>>;

StoredValue storedValueOf(const std::string& key, std::shared_ptr<const Value> v) {
    StoredValue e;
    if (const auto measured = journal::entryOf(key, v.get())) {
        e.decoded = measured->cost;
        e.entryBytes = measured->bytes;
        e.entryCost = measured->cost;
    } else {
        // No stored form: counted all the same, and refused when a save writes it.
        e.decoded = plist::costOf(Value(key)) + plist::costOf(*v);
    }
    e.value = std::move(v);
    return e;
}

// What the store counts of a key and its value, as storedValueOf() counts it.
std::uint64_t decodedOf(const std::string& key, const Value& v) {
    if (const auto measured = journal::entryOf(key, &v)) return measured->cost;
    return plist::costOf(Value(key)) + plist::costOf(v);
}

Value plainValues(const StoredValues& entries) {
    Value out = Value::object();
    for (const auto& [key, entry] : entries) out[key] = entry.get();
    return out;
}

// The file's bytes as the writer writes them, from the entries (key, and what valueOf() takes
// the value from) as they are held: none is copied first. Empty past the file's bounds.
template <class Entries, class ValueOf>
Data listBytesOf(const Entries& entries, std::size_t count, ValueOf valueOf) {
    using Writer = plist::BinaryListWriter;
    Writer::Extent extent{1, 12};
    for (const auto& [key, entry] : entries) extent = extent + Writer::Extent{1, 12 + key.size()} + Writer::extentOf(valueOf(entry));
    return plist::binaryWithin(extent, 0, kDefaultsBounds, [&](Writer& w) -> std::optional<Writer::Ref> {
        std::vector<std::pair<Writer::Ref, Writer::Ref>> refs;
        refs.reserve(count);
        for (const auto& [key, entry] : entries) {
            const auto k = w.text(key);
            const auto v = k ? w.value(valueOf(entry), 1) : std::nullopt;
            if (!v) return std::nullopt;
            refs.emplace_back(*k, *v);
        }
        return w.dictionary(refs);
    });
}

Data fileBytesOf(const StoredValues& values) {
    return listBytesOf(values, values.size(), [](const StoredValue& e) -> const Value& { return e.get(); });
}

// The values a save made durable (in the journal), and where the journal ended with it.
struct SavedValues {
    StoredValues values;
    std::uint64_t serial = 0;
    std::uint64_t journalEnd = 0;
};

// pread/pwrite until done; false with errno set.
bool writeAllAt(int fd, const std::uint8_t* bytes, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, bytes, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        bytes += w, n -= static_cast<std::size_t>(w), at += static_cast<std::uint64_t>(w);
    }
    return true;
}

bool copyJournalRange(int from, std::uint64_t begin, std::uint64_t end, int to, std::uint64_t at) {
    std::uint8_t buf[64 * 1024];
    while (begin < end) {
        const ssize_t r = ::pread(from, buf, std::min<std::uint64_t>(sizeof buf, end - begin), static_cast<off_t>(begin));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        if (!writeAllAt(to, buf, static_cast<std::size_t>(r), at)) return false;
        begin += static_cast<std::uint64_t>(r), at += static_cast<std::uint64_t>(r);
    }
    return true;
}

// The file as the stores' one rule opens it.
struct DefaultsFileRead {
    file::StoreState state = file::StoreState::Missing;
    std::optional<Value> values;
    std::uint64_t bytes = 0;  // as it counts against the bound
    journal::FileId id;       // of the bytes found, read or set aside
};

DefaultsFileRead readDefaultsFile(const std::string& path) {
    DefaultsFileRead out;
    out.state = file::openStore(path, "the user defaults", kDefaultsBounds.fileBytes, [&](const Data& bytes) {
        out.id = journal::fileIdOf(bytes);
        plist::ReadReport report;
        out.values = plist::parse(bytes, kDefaultsBounds.decodedBytes, false, &report);
        // Counted as it was read: no more of it was built than the store holds.
        if (!out.values && report.pastBound)
            return "holds values that cost more than the " + megabytes(kDefaultsBounds.decodedBytes) +
                   " the store holds (" + report.error + "), and the client starts without it";
        if (!out.values) return plist::notParsed(report);
        if (!out.values->is_object()) return std::string("does not read as a dictionary");
        out.bytes = bytes.size();
        plist::sayDropped("the user defaults", path, report);
        return std::string();
    });
    if (out.state != file::StoreState::Read) out.values.reset();
    return out;
}

struct DefaultsJournalRead {
    file::StoreState state = file::StoreState::Missing;
    journal::Replay replay;
    std::string aside;  // where the damaged rest went; empty when it could not be kept
};

// Keeps the bytes from `from` on of a damaged journal beside it, never over an earlier one;
// once only (a journal that could not be cut after its damage finds them kept at every start).
std::string keepDamagedRest(const std::string& path, const Data& bytes, std::size_t from) {
    const Data rest(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
    for (int n = 1; n <= 100; ++n) {
        const std::string aside =
            path + "." + std::string(file::kDamagedLabel) + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (file::exists(aside)) {
            if (file::size(aside) == rest.size() && file::read(aside) == rest) return aside;
            continue;
        }
        return file::writeAtomic(aside, rest) ? aside : std::string();
    }
    return {};
}

// The journal beside the file, read as a start replays it: each key's last change. Only a
// plain file of its own is read: anything else in its place (a link, whatever it leads to, a
// device, a folder) is set aside unread, with one line.
DefaultsJournalRead readDefaultsJournal(const std::string& path, const DefaultsFileRead& beside,
                                        const journal::Room& room = {}) {
    DefaultsJournalRead out;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (const auto aside = file::moveAside(path, file::kDamagedLabel)) {
            std::fprintf(stderr, "plat: error: the user defaults' journal %s is a link, not a file of its own; it is kept as %s\n",
                         path.c_str(), file::lastComponent(*aside).c_str());
            out.state = file::StoreState::SetAside;
        } else {
            std::fprintf(stderr, "plat: error: the user defaults' journal %s is a link and cannot be set aside (%s); it is not written through\n",
                         path.c_str(), std::strerror(errno));
            out.state = file::StoreState::Stuck;
        }
        return out;
    }
    out.state = file::openStore(path, "the user defaults' journal", journal::kMaxBytes, [&](const Data& bytes) {
        // Never replayed over a file it was not written for (one put back by hand), nor over
        // no file when it was written over one (another sandbox's, or the file removed to
        // start afresh). A damaged file set aside leaves its journal for what it saves of it.
        if (beside.state == file::StoreState::Read && !journal::belongsTo(bytes, beside.id))
            return std::string("was written for another file than the one beside it");
        if (beside.state == file::StoreState::Missing && !journal::belongsTo(bytes, journal::FileId{}))
            return std::string("was written for a file that is not beside it");
        out.replay = journal::readLast(bytes, kDefaultsBounds.decodedBytes, room);
        if (!out.replay.damage.empty()) out.aside = keepDamagedRest(path, bytes, out.replay.goodBytes);
        return std::string();  // the whole records before the damage are kept, and it in its place
    });
    return out;
}

}  // namespace

struct UserDefaults::Impl {
    // Readers and setters take `lock`, briefly: never while a file is read, written or synced.
    // Saves take `journalLock` first (it orders their appends), then `lock` where they need it.
    std::mutex lock;
    std::mutex journalLock;

    bool loaded = false;
    StoredValues values;
    std::string path, journalPath;
    // A file that could not be read, or could not be moved aside, is never written over; nor
    // is its journal, which waits to be replayed over it.
    file::StoreState opened = file::StoreState::Missing;
    // What was set while the file could not be read: laid over it once it reads.
    journal::Changes changes;
    // Keys set since the last save; keys a save was asked for that did not reach the disk; keys
    // refused, with the size said.
    std::set<std::string> dirty, unsaved;
    // Keys appended to the journal since the writer last synced it.
    std::set<std::string> unsynced;
    bool unsavedSaid = false;
    std::map<std::string, std::uint64_t> refused;

    // What the store counts: what its values cost (their dictionary included), each in place of
    // the one it replaces; the file it writes of them takes no more. A value that alone would
    // take it past its bound is refused alone, at the set. The file's bytes as last read or
    // written say when the journal has grown enough to fold.
    static constexpr std::uint64_t kEmptyCost = plist::kValueCost + plist::kHeldCost;
    std::uint64_t decoded = kEmptyCost;
    std::uint64_t fileBytes = kListBytes;

    // The last save, and which one the file holds; saves before it, for the writer to let go.
    std::shared_ptr<const SavedValues> latest;
    std::vector<std::shared_ptr<const SavedValues>> retired;
    std::uint64_t serials = 0;
    std::uint64_t fileSerial = 0;
    bool foldAsked = false;
    bool reopenAsked = false;
    // Saves that failed are tried again on the writer: at the end, and on a slow back-off
    // meanwhile (its next wait; 0 while none is waiting), so that what the disk takes once
    // it has room again is saved even when no later save comes.
    bool retryAsked = false;
    double retryWait = 0;
    double lastRetryWait = 0;
    static constexpr double kFirstRetry = 2, kLongestRetry = 64;

    // The journal (under journalLock; its end is read by the writer without it).
    int journalFd = -1;
    pid_t journalPid = 0;
    std::atomic<std::uint64_t> journalEnd{0};
    // What trims took from the journal's front: a save's end is kept as journalBase + journalEnd
    // then, so that it still names the same record after a trim moved the later ones.
    std::uint64_t journalBase = 0;
    // The journal's records as its reader counts them: where each run of them ends, what they
    // decode to and how many they are (identity records count none).
    struct Span {
        std::uint64_t end = 0, decoded = 0;
        std::size_t records = 0;
    };
    std::deque<Span> journalRecords;
    std::uint64_t journalDecoded = 0;
    std::size_t journalCount = 0;
    // The identity record at the journal's end, if the last thing appended was one: a fold
    // that failed and is tried again names the same file without another record.
    std::optional<journal::FileId> tailFollows;
    // The file the store holds as its journal (its device and inode), from the start's reading
    // or its opening: a journal removed or replaced since is noticed at the next save.
    std::optional<std::pair<dev_t, ino_t>> journalHeld;
    // A journal begun afresh: the next save writes the whole store into it, and it also names
    // no file.
    bool wholeStoreNext = false;
    bool namesNoFileToo = false;
    // A trim copying the journal's last records without the lock, and the journal a save
    // found lost meanwhile, which the trim closes.
    bool trimming = false;
    int staleFd = -1;
    // The keys the file holds, as last read or written: a journal made afresh removes those the
    // store no longer holds.
    std::shared_ptr<const std::vector<std::string>> fileKeys = std::make_shared<const std::vector<std::string>>();
    journal::RecordBytes record;  // the last record made, its buffer kept for the next
    // The journal's entries of keys set since their last record, made by their set's walk
    // (under lock): the save copies them rather than walking the values again.
    std::map<std::string, journal::EntryBytes, std::less<>> madeEntries;
    // The buffer of an entry written, for the next set to make its entry in (up to
    // kKeptEntryBytes): a long list saved again touches no fresh memory.
    journal::EntryBytes spareEntry;
    static constexpr std::size_t kKeptEntryBytes = 2u << 20;
    // The file the journal follows, which a journal names first (under journalLock once loaded).
    journal::FileId fileId;

    // The writer: a serial queue that syncs the journal and folds it into the file. A forked
    // child has none of its parent's threads and makes its own.
    std::unique_ptr<OperationQueue> writer;
    pid_t writerPid = 0;
    bool queued = false;
    std::uint64_t seamSerial = 0;

    // ---- under `lock` ----

    void load() {
        if (loaded) return;
        loaded = true;
        path = file::join(Sandbox::preferences(), Bundle::main().identifier() + ".plist");
        journalPath = path + ".journal";
        values.clear();
        changes.clear();
        dirty.clear();
        unsaved.clear();
        refused.clear();
        DefaultsFileRead read = readDefaultsFile(path);
        adopt(read);
        // What a fold killed before it put its journal in place left: the journal is whole.
        file::remove(journalPath + ".next");
        std::uint64_t end = 0;
        // A value the journal replaces goes before its replacement is built: a start holds no
        // more than the bound.
        if (file::mayWrite(opened))
            end = replay(readDefaultsJournal(journalPath, read, [this](std::string_view key, std::uint64_t cost) {
                const auto it = values.find(key);
                const std::uint64_t old = it == values.end() ? 0 : it->second.decoded;
                if (decoded - old + cost > kDefaultsBounds.decodedBytes) return false;
                if (it != values.end()) {
                    decoded -= old;
                    values.erase(it);
                }
                return true;
            }));
        latest = saved(end);
        fileSerial = journalRecords.empty() ? latest->serial : 0;  // behind only with records to fold
        // What a kill left in the journal goes into the file now, on the writer: a client that is
        // always killed does not carry it from start to start.
        if (!journalRecords.empty()) {
            foldAsked = true;
            askForSave();
        }
    }

    // The file's values become the store's.
    void adopt(DefaultsFileRead& read) {
        opened = read.state;
        values.clear();
        decoded = kEmptyCost;
        if (read.values)
            for (auto& [key, value] : read.values->items()) {
                StoredValue e = storedValueOf(key, std::make_shared<const Value>(std::move(value)));
                decoded += e.decoded;
                values[key] = std::move(e);
            }
        fileBytes = read.values ? read.bytes : kListBytes;
        fileKeys = keysOf(values);
        fileId = read.state == file::StoreState::Read ? read.id : journal::FileId{};
        // A journal read after this goes over these values.
        journalRecords.clear();
        journalDecoded = 0;
        journalCount = 0;
        tailFollows.reset();
    }

    static std::shared_ptr<const std::vector<std::string>> keysOf(const StoredValues& held) {
        auto keys = std::make_shared<std::vector<std::string>>();
        keys->reserve(held.size());
        for (const auto& [key, entry] : held) keys->push_back(key);
        return keys;
    }

    // The journal's records over the file's values: each key's last change; its end (what was
    // whole of it). A value the store cannot hold is left out alone, all of them said in one line. Damage from a record on is said once, where and how, with
    // where its bytes went, and appends go on from the last whole record.
    std::uint64_t replay(const DefaultsJournalRead& read) {
        if (read.state == file::StoreState::Unreadable || read.state == file::StoreState::Stuck) {
            opened = read.state;
            return 0;
        }
        if (read.state != file::StoreState::Read) return 0;
        // The replayed records go into the file together: they count as one.
        if (read.replay.count > 0) {
            journalRecords.push_back({read.replay.goodBytes, read.replay.decoded, read.replay.count});
            journalDecoded += read.replay.decoded;
            journalCount += read.replay.count;
        }
        std::vector<std::string> replayRefused;
        std::size_t replayRefusedCount = 0;
        for (const auto& key : read.replay.leftOut) {
            if (replayRefused.size() < 3) replayRefused.push_back(key);
            ++replayRefusedCount;
        }
        for (const auto& [key, value] : read.replay.last)
            if (!place(key, value ? storedValueOf(key, value) : StoredValue{}, false)) {
                if (replayRefused.size() < 3) replayRefused.push_back(key);
                ++replayRefusedCount;
            }
        if (replayRefusedCount > 0) {
            std::string keys;
            for (const auto& key : replayRefused) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
            std::fprintf(stderr,
                         "plat: error: the user defaults' journal %s holds %zu value%s the store cannot hold (%s%s): "
                         "they are left out, and the other keys are kept\n",
                         journalPath.c_str(), replayRefusedCount, replayRefusedCount == 1 ? "" : "s", keys.c_str(),
                         replayRefusedCount > replayRefused.size() ? ", ..." : "");
        }
        if (!read.replay.damage.empty()) {
            const std::string kept = read.aside.empty() ? std::string("could not be kept aside")
                                                         : "is kept as " + file::lastComponent(read.aside);
            std::fprintf(stderr,
                         "plat: error: the user defaults' journal %s: %s at byte %zu (%s); what came before it is "
                         "kept, the rest %s\n",
                         journalPath.c_str(), read.replay.damage.c_str(), read.replay.goodBytes,
                         read.replay.torn ? "the end was cut short" : "damaged in the middle", kept.c_str());
            // Appends go on from the last whole record.
            if (::truncate(journalPath.c_str(), static_cast<off_t>(read.replay.goodBytes)) != 0) {
            }
        }
        journalBase = 0;
        journalEnd = read.replay.goodBytes;
        // What was read is the journal this run holds, until it goes or another takes its place.
        struct stat st;
        journalHeld.reset();
        if (::lstat(journalPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) journalHeld.emplace(st.st_dev, st.st_ino);
        return read.replay.goodBytes;
    }

    std::shared_ptr<const SavedValues> saved(std::uint64_t end) {
        auto s = std::make_shared<SavedValues>();
        s->values = values;
        s->serial = ++serials;
        s->journalEnd = end;
        return s;
    }

    // A key's new value (none: removed) in the store, counted in place of the one it replaces;
    // false, said, when the store would pass a bound with it.
    bool place(const std::string& key, StoredValue entry, bool say = true) {
        if (const auto made = madeEntries.find(key); made != madeEntries.end()) madeEntries.erase(made);
        const auto it = values.find(key);
        const StoredValue* old = it == values.end() ? nullptr : &it->second;
        if (!entry.held()) {
            if (old) {
                decoded -= std::min(decoded, old->decoded);
                values.erase(it);
            }
            refused.erase(key);
            return true;
        }
        const std::uint64_t holds = decoded - (old ? old->decoded : 0) + entry.decoded;
        if (holds > kDefaultsBounds.decodedBytes) {
            const auto said = refused.find(key);
            if (say && (said == refused.end() || said->second != entry.decoded)) {
                refused[key] = entry.decoded;
                std::fprintf(stderr,
                             "plat: error: user defaults value for \"%s\" takes %s bytes; with it the store would "
                             "take %s: the value is not kept, and the other keys are saved as before\n",
                             key.c_str(), std::to_string(entry.decoded).c_str(),
                             plist::describeSizes(holds, kDefaultsBounds.decodedBytes).c_str());
            }
            return false;
        }
        refused.erase(key);
        decoded = holds;
        values[key] = std::move(entry);
        return true;
    }

    std::optional<Value> get(const std::string& key) {
        StoredValue found;
        {
            std::lock_guard g(lock);
            load();
            const auto it = values.find(key);
            if (it == values.end()) return std::nullopt;
            found = it->second;
        }
        // Built, if it was set encoded and none has asked since, without the lock.
        return found.get();
    }

    // A forked child has not its parent's writer thread: its queue is left as it is.
    void afterFork() {
        if (writer && writerPid != ::getpid()) {
            writer->cancelAll();
            (void)writer.release();
            queued = false;
        }
    }

    void askForSave() {
        afterFork();
        if (!writer) {
            writer = std::make_unique<OperationQueue>("user defaults", 1);
            writerPid = ::getpid();
            flushAtExit();
        }
        if (queued) return;
        queued = true;
        writer->add([this] { writerPass(); });
    }

    // The process's normal end (exit, the return from main) folds what was saved into the file
    // and names the settings that stay unsaved.
    static void flushAtExit() {
        static const bool registered = std::atexit([] {
            if (auto defaults = Singleton<UserDefaults>::existing()) defaults->sayUnsaved();
        }) == 0;
        (void)registered;
    }

    // Under lock, after a save failed: the writer tries the unsaved keys again once the
    // back-off's wait has passed on the main run loop, each wait twice the last (up to
    // kLongestRetry) until a save goes through.
    void retryLater() {
        if (unsaved.empty()) return;
        flushAtExit();  // the end names what stays unsaved even if no save ever reached the writer
        if (retryWait > 0) return;
        retryWait = lastRetryWait > 0 ? std::min(lastRetryWait * 2, kLongestRetry) : kFirstRetry;
        lastRetryWait = retryWait;
        // Reaches the store through the singleton: tests start from fresh services.
        RunLoop::main().performAfter(retryWait, [] {
            if (const auto defaults = Singleton<UserDefaults>::existing()) defaults->impl_->retryNow();
        });
    }

    void retryNow() {
        std::lock_guard g(lock);
        retryWait = 0;
        if (unsaved.empty()) return;
        retryAsked = true;
        reopenAsked = reopenAsked || opened == file::StoreState::Unreadable;
        askForSave();
    }

    // ---- saves ----

    // Appends one record of the changes (each as entryOf() measured it) under journalLock;
    // false, said, when it did not reach the file.
    bool append(std::span<const journal::Change> changes, std::uint64_t cost) {
        bool ok = std::all_of(changes.begin(), changes.end(), [](const journal::Change& c) { return c.bytes > 0; });
        if (!ok) file::refuseWrite("nested too deep or not UTF-8, it would not read back");
        if (ok && !file::mayWriteTo(journalPath)) ok = false;
        if (ok && !openJournal()) ok = file::noteWriteFailed(journalPath, errno);
        if (ok && journalEnd == 0 && namesNoFileToo) {
            Data names = journal::encodeFollows(fileId);
            const Data none = journal::encodeFollows({});
            names.insert(names.end(), none.begin(), none.end());
            if (!writeAllAt(journalFd, names.data(), names.size(), 0)) {
                ok = file::noteWriteFailed(journalPath, errno);
                if (::ftruncate(journalFd, 0) != 0) {
                }
            } else {
                journalEnd = names.size();
                journalRecords.push_back({journalEnd.load(), 0, 0});
                namesNoFileToo = false;
            }
        }
        const std::uint64_t end = journalEnd;
        // A journal begins with the file it follows, in the same write as its first record.
        ok = ok && journal::record(changes, end == 0 ? &fileId : nullptr, record);
        // Room stays for the identity record a fold appends, and every bound the next start
        // reads it within holds: its bytes, what it decodes to, its records.
        if (ok && (end + record.size() + kFollowsBytes > journal::kMaxBytes ||
                   journalDecoded + cost > journal::kMaxDecodedBytes || journalCount + 1 >= journal::kMaxRecords)) {
            file::refuseWrite("its journal is full until the file is written again");
            ok = false;
        }
        if (ok && !writeAllAt(journalFd, record.data(), record.size(), end)) {
            file::noteWriteFailed(journalPath, errno);
            // Nothing torn is left for the next record to follow.
            if (::ftruncate(journalFd, static_cast<off_t>(end)) != 0) {
            }
            ok = false;
        }
        if (!ok) {
            WriteFailures::note("the user defaults", false);
            return false;
        }
        journalEnd = end + record.size();
        journalRecords.push_back({journalEnd.load(), cost, 1});
        journalDecoded += cost;
        ++journalCount;
        tailFollows.reset();
        return true;
    }

    bool openJournal() {
        if (journalFd >= 0 && journalPid == ::getpid()) return true;
        if (journalFd >= 0) ::close(journalFd);  // the parent's, in a forked child
        journalFd = -1;
        if (!file::makeDirectories(file::parent(journalPath))) return false;
        int fd = ::open(journalPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A link put in its place since the start is set aside as the start sets it aside.
        if (fd < 0 && errno == ELOOP && readDefaultsJournal(journalPath, {}).state == file::StoreState::SetAside) {
            fd = ::open(journalPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            // The new journal starts empty; what the old one held goes into the file.
            journalBase += journalEnd;
            journalEnd = 0;
            journalRecords.clear();
            journalDecoded = 0;
            journalCount = 0;
            tailFollows.reset();
            journalHeld.reset();
            std::lock_guard g(lock);
            foldAsked = true;
        }
        if (fd < 0) return false;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return false;
        }
        // Another file than the journal this run holds: the next save finds it so and begins anew.
        if (journalHeld && *journalHeld != std::pair(st.st_dev, st.st_ino)) {
            ::close(fd);
            errno = ESTALE;
            return false;
        }
        // What follows the last whole record goes.
        if (static_cast<std::uint64_t>(st.st_size) != journalEnd && ::ftruncate(fd, static_cast<off_t>(journalEnd)) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        journalFd = fd;
        journalPid = ::getpid();
        journalHeld.emplace(st.st_dev, st.st_ino);
        return true;
    }

    // Under journalLock, at each save: whether the journal the store holds is still the file at
    // its path (one lstat). When it was removed or another took its place (a move over it, an
    // editor's rewrite), that is said once, what stands there is set aside, and the journal
    // starts anew: the save writes the whole store into it, under the names of the file and
    // of no file, so that it goes over whichever of the two the next start finds. False when
    // nothing changed; nullopt, kept as a failed write, when what stands there cannot be moved.
    std::optional<bool> journalLost() {
        if (!journalHeld) return false;
        struct stat st;
        const bool there = ::lstat(journalPath.c_str(), &st) == 0;
        if (there && st.st_dev == journalHeld->first && st.st_ino == journalHeld->second) return false;
        std::string kept;
        if (there) {
            const auto aside = file::moveAside(journalPath, file::kDamagedLabel);
            if (!aside) {
                file::noteWriteFailed(journalPath, errno);
                return std::nullopt;
            }
            kept = "; what stands in its place is kept as " + file::lastComponent(*aside);
        }
        std::fprintf(stderr,
                     "plat: error: the user defaults' journal %s was %s while the client ran%s; what the store holds "
                     "is written to a new one\n",
                     journalPath.c_str(), there ? "replaced" : "removed", kept.c_str());
        // A trim reading the old journal closes it once done.
        if (trimming && journalFd >= 0)
            staleFd = std::exchange(journalFd, -1);
        else
            closeJournal();
        journalHeld.reset();
        journalBase += journalEnd;
        journalEnd = 0;
        journalRecords.clear();
        journalDecoded = 0;
        journalCount = 0;
        tailFollows.reset();
        namesNoFileToo = !(fileId == journal::FileId{});
        wholeStoreNext = true;
        return true;
    }

    void closeJournal() {
        if (journalFd >= 0 && journalPid == ::getpid()) ::close(journalFd);
        journalFd = -1;
    }

    // Saves the keys set since the last save; retrying, only those of them a save was asked for.
    bool synchronize(bool retry = false) {
        bool refused = false;
        {
            std::lock_guard g(lock);
            load();
            refused = opened == file::StoreState::Unreadable && !dirty.empty();
        }
        // Read again first: once the refusal is lifted, this save is made over what they hold.
        if (refused) reopen();
        std::lock_guard j(journalLock);
        const std::optional<bool> lost = journalLost();
        const bool whole = wholeStoreNext;
        // Each changed key, its value held (null: removed) and measured by its set.
        struct Changed {
            std::string key;
            std::shared_ptr<const Value> value;
            std::uint64_t bytes = 0, cost = 0;
            std::shared_ptr<const EncodedValue> encoded;  // its entry, as its set made it
            std::size_t made = SIZE_MAX;  // its entry in `made`, if its set made one
        };
        std::vector<Changed> changed;
        std::vector<journal::EntryBytes> made;
        std::shared_ptr<const SavedValues> next;
        {
            std::lock_guard g(lock);
            load();
            if (whole && file::mayWrite(opened)) {
                // The whole store, and the removal of what the file holds that it no longer does.
                for (const auto& [key, entry] : values) dirty.insert(key);
                for (const auto& key : *fileKeys)
                    if (!values.count(key)) dirty.insert(key);
                foldAsked = true;
                if (dirty.empty()) wholeStoreNext = false;
            }
            std::set<std::string> retried;
            if (retry && !whole)
                for (const auto& key : unsaved)
                    if (dirty.count(key)) retried.insert(key);
            const std::set<std::string>& keys = retry && !whole ? retried : dirty;
            if (!lost) {
                unsaved.insert(keys.begin(), keys.end());
                WriteFailures::note("the user defaults", false);
                retryLater();
                return false;
            }
            if (keys.empty()) return true;
            if (!file::mayWrite(opened)) {
                // Said by the opener; the next save or try reads the file again, and what was
                // set meanwhile goes over what it holds.
                unsaved.insert(keys.begin(), keys.end());
                retryLater();
                return false;
            }
            changed.reserve(keys.size());
            made.reserve(keys.size());
            for (const auto& key : keys) {
                const auto it = values.find(key);
                if (it == values.end()) {
                    const auto removed = journal::entryOf(key, nullptr);
                    changed.push_back({key, nullptr, removed ? removed->bytes : 0, removed ? removed->cost : 0, nullptr});
                } else {
                    changed.push_back({key, it->second.value, it->second.entryBytes, it->second.entryCost, it->second.encoded});
                }
                // Taken whatever comes of the save: one that fails walks the values again.
                if (const auto m = madeEntries.find(key); m != madeEntries.end()) {
                    if (it != values.end() && m->second.size == it->second.entryBytes) {
                        changed.back().made = made.size();
                        made.push_back(std::move(m->second));
                    }
                    madeEntries.erase(m);
                }
            }
            if (&keys == &dirty)
                dirty.clear();
            else
                for (const auto& key : retried) dirty.erase(key);
            next = saved(0);
        }
        // The record is written straight from the values as they are held.
        std::uint64_t cost = 0;
        std::vector<journal::Change> entries;
        entries.reserve(changed.size());
        for (const auto& c : changed) {
            cost += c.cost;
            entries.push_back({c.key, c.value.get(), c.bytes,
                               c.encoded ? c.encoded->entry.bytes.get() : c.made < made.size() ? made[c.made].bytes.get() : nullptr});
        }
        bool ok = true;
        if (whole) {
            // The whole store may pass one record's bound: it goes in as many as it takes.
            for (std::size_t from = 0; ok && from < entries.size();) {
                std::size_t to = from;
                std::uint64_t bytes = 0, part = 0;
                for (; to < entries.size() && (to == from || bytes + entries[to].bytes <= journal::kMaxRecordBytes); ++to) {
                    bytes += entries[to].bytes;
                    part += changed[to].cost;
                }
                ok = append(std::span(entries).subspan(from, to - from), part);
                from = to;
            }
        } else {
            ok = append(entries, cost);
        }
        std::lock_guard g(lock);
        for (auto& e : made)
            if (e.capacity <= kKeptEntryBytes && e.capacity > spareEntry.capacity) spareEntry = std::exchange(e, {});
        if (!ok) {
            for (const auto& c : changed) {
                dirty.insert(c.key);
                unsaved.insert(c.key);
            }
            // A full journal waits for the file to take it.
            foldAsked = true;
            askForSave();
            retryLater();
            return false;
        }
        for (const auto& c : changed) {
            unsaved.erase(c.key);
            unsynced.insert(c.key);
        }
        if (whole) wholeStoreNext = false;
        if (unsaved.empty()) lastRetryWait = 0;
        std::const_pointer_cast<SavedValues>(next)->journalEnd = journalBase + journalEnd;
        // The save before may hold the last of values replaced since (a whole list): the writer
        // lets them go, not the caller.
        retired.push_back(std::exchange(latest, std::move(next)));
        askForSave();
        return true;
    }

    // On the writer: the journal to the disk, and, once it has grown (or the end asks for
    // it), the last save's values written whole into the file and the journal emptied of them.
    void writerPass() {
        bool reopen = false, retry = false;
        std::vector<std::shared_ptr<const SavedValues>> letGo;
        {
            std::lock_guard g(lock);
            queued = false;
            reopen = std::exchange(reopenAsked, false);
            retry = std::exchange(retryAsked, false);
            letGo.swap(retired);
        }
        letGo.clear();
        // A file that reads again is saved in this same pass: a pass asked meanwhile may
        // find it open and must not be the one the fold waits for.
        if (reopen) reopenFile();
        // Saves that failed, tried again as they were left (a failure asks for the next try).
        if (retry) synchronize(true);
        std::shared_ptr<const SavedValues> last;
        bool fold = false;
        std::string to;
        {
            std::lock_guard g(lock);
            last = latest;
            const bool behind = last && last->serial != fileSerial;
            fold = behind && (foldAsked || journalEnd >= std::max(kFoldAtLeast, fileBytes));
            foldAsked = false;
            to = path;
        }
        if (const auto seam = writerSeam().get(); seam && last && last->serial != seamSerial) {
            seamSerial = last->serial;
            seam(plainValues(last->values));
        }
        int fd = -1;
        std::set<std::string> syncing;
        {
            std::lock_guard j(journalLock);
            if (journalPid == ::getpid()) fd = journalFd;
            std::lock_guard g(lock);
            syncing.swap(unsynced);
        }
        // Against a power loss; a kill or a crash already finds the records. A disk that
        // cannot keep them fails their saves: said as a failed write, and tried again.
        if (fd >= 0 && !file::syncData(fd, journalPath)) {
            file::noteWriteFailed(journalPath, errno);
            WriteFailures::note("the user defaults", false);
            std::lock_guard g(lock);
            for (const auto& key : syncing) {
                dirty.insert(key);
                unsaved.insert(key);
            }
            retryLater();
            return;
        }
        if (fold) foldInto(to, last);
    }

    void foldInto(const std::string& to, const std::shared_ptr<const SavedValues>& last) {
        // A journal lost since the last save takes the whole store first: saves after the
        // values folded here were only in it.
        bool whole = false;
        {
            std::lock_guard j(journalLock);
            (void)journalLost();
            whole = wholeStoreNext;
        }
        if (whole && !synchronize()) return;
        const Data bytes = fileBytesOf(last->values);
        // What would not read back is not written: the journal keeps it, and the file the last
        // that did. The journal names the new file before it is put in place, so that it goes
        // over whichever of the two a kill leaves.
        const journal::FileId id = journal::fileIdOf(bytes);
        const bool written = !bytes.empty() && appendFollows(id) && file::writeAtomic(to, bytes);
        WriteFailures::note("the user defaults", written);
        if (written) {
            std::lock_guard j(journalLock);
            fileId = id;
        }
        auto keys = written ? keysOf(last->values) : nullptr;
        {
            std::lock_guard g(lock);
            if (written) {
                fileKeys = std::move(keys);
                fileBytes = bytes.size();
                fileSerial = last->serial;
            }
        }
        if (written) trimJournal(last->journalEnd);
    }

    // Appends the record naming the file a fold is about to write; false, kept as a failed
    // write, when it did not reach the journal.
    bool appendFollows(const journal::FileId& id) {
        std::lock_guard j(journalLock);
        if (!file::mayWriteTo(journalPath)) return false;
        if (!openJournal()) return file::noteWriteFailed(journalPath, errno);
        // A fold tried again over the same values names the same file once.
        if (tailFollows == id) return true;
        const Data follows = journal::encodeFollows(id);
        const std::uint64_t end = journalEnd;
        if (end + follows.size() > journal::kMaxBytes) {
            file::refuseWrite("its journal is full until the file is written again");
            return false;
        }
        if (!writeAllAt(journalFd, follows.data(), follows.size(), end)) {
            file::noteWriteFailed(journalPath, errno);
            if (::ftruncate(journalFd, static_cast<off_t>(end)) != 0) {
            }
            return false;
        }
        journalEnd = end + follows.size();
        journalRecords.push_back({journalEnd.load(), 0, 0});
        tailFollows = id;
        return true;
    }

    // The journal loses the records up to `through` (a save's end), which the file now holds.
    void trimJournal(std::uint64_t through) {
        std::unique_lock j(journalLock);
        if (through <= journalBase) return;
        const std::uint64_t end1 = journalEnd;
        const std::uint64_t upTo = std::min(through - journalBase, end1);
        // A journal this run only replayed is emptied too.
        if (upTo == 0 || !openJournal()) return;
        // What follows is only the record naming the file just written: nothing to keep.
        const bool onlyIdentity = std::all_of(journalRecords.begin(), journalRecords.end(),
                                              [upTo](const Span& r) { return r.end <= upTo || r.records == 0; });
        if (end1 == upTo || onlyIdentity) {
            if (::ftruncate(journalFd, 0) == 0) {
                journalBase += upTo;
                journalEnd = 0;
                journalRecords.clear();
                journalDecoded = 0;
                journalCount = 0;
                tailFollows.reset();
            }
            return;
        }
        // Saves came while the file was written: theirs move to a journal of their own, made
        // beside it and put in its place, so that either is whole at any moment.
        const int old = journalFd;  // replaced only here, or by a save that found it lost
        trimming = true;
        j.unlock();
        const auto done = [&] {
            trimming = false;
            if (staleFd >= 0) ::close(std::exchange(staleFd, -1));
        };
        const std::string next = journalPath + ".next";
        const int fd = ::open(next.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        const bool copied = fd >= 0 && copyJournalRange(old, upTo, end1, fd, 0) && ::fsync(fd) == 0;
        j.lock();
        const std::uint64_t end2 = journalEnd;
        // A save that found the journal lost meanwhile began another: this one is no longer it.
        if (!copied || journalFd != old || !copyJournalRange(old, end1, end2, fd, end1 - upTo) ||
            ::rename(next.c_str(), journalPath.c_str()) != 0) {
            if (fd >= 0) ::close(fd);
            ::unlink(next.c_str());
            done();
            return;
        }
        done();
        ::close(old);
        struct stat st;
        journalFd = fd;
        if (::fstat(fd, &st) == 0) journalHeld.emplace(st.st_dev, st.st_ino);
        journalBase += upTo;
        journalEnd = end2 - upTo;
        std::deque<Span> kept;
        journalDecoded = 0;
        journalCount = 0;
        for (const Span& r : journalRecords)
            if (r.end > upTo) {
                kept.push_back({r.end - upTo, r.decoded, r.records});
                journalDecoded += r.decoded;
                journalCount += r.records;
            }
        journalRecords = std::move(kept);
    }

    // On the writer, once per save asked while the file or its journal could not be read: both
    // are tried again, and once they read, what was set meanwhile is saved in this same pass.
    void reopenFile() {
        if (reopen()) synchronize(true);
    }

    // Reads a file or journal the system refused again (at a save, on the writer). While either
    // still cannot be, nothing changes: readers keep what was set, and the next try reads again.
    // Once both read, the journal goes over the file and what was set meanwhile over both; true
    // then, the saves of it asked for.
    bool reopen() {
        std::string at, journalAt;
        {
            std::lock_guard g(lock);
            if (opened != file::StoreState::Unreadable) return false;
            at = path;
            journalAt = journalPath;
        }
        DefaultsFileRead read = readDefaultsFile(at);
        if (read.state == file::StoreState::Unreadable) return false;
        // As at a start: a value the journal replaces goes before its replacement is built, and
        // one without room is left out unbuilt, so the read holds no more than the bound.
        std::uint64_t held = kEmptyCost;
        if (read.values)
            for (const auto& [key, value] : read.values->items()) held += decodedOf(key, value);
        const auto room = [&](std::string_view key, std::uint64_t cost) {
            auto* fileValues = read.values && read.values->is_object() ? &read.values->get_ref<Value::object_t&>() : nullptr;
            const auto it = fileValues ? fileValues->find(std::string(key)) : Value::object_t::iterator{};
            const bool found = fileValues && it != fileValues->end();
            const std::uint64_t old = found ? decodedOf(it->first, it->second) : 0;
            if (held - old + cost > kDefaultsBounds.decodedBytes) return false;
            if (found) {
                held -= old;
                fileValues->erase(it);
            }
            return true;
        };
        const DefaultsJournalRead journal =
            file::mayWrite(read.state) ? readDefaultsJournal(journalAt, read, room) : DefaultsJournalRead{};
        if (!file::mayWrite(journal.state)) return false;
        {
            std::lock_guard j(journalLock);
            std::lock_guard g(lock);
            if (opened != file::StoreState::Unreadable) return false;
            const journal::Changes meanwhile = std::exchange(changes, {});
            adopt(read);
            std::uint64_t end = 0;
            if (file::mayWrite(opened)) end = replay(journal);
            latest = saved(end);
            fileSerial = journalRecords.empty() ? latest->serial : 0;  // behind only with records to fold
            for (const auto& [key, value] : meanwhile) {
                if (place(key, value ? storedValueOf(key, value) : StoredValue{})) dirty.insert(key);
            }
            // The file reads now (or is damage kept aside, which no save writes over): the
            // save asks for no reopening, and the fold after it writes the file whole.
            foldAsked = true;
        }
        return true;
    }

    // Waits for the writer until `deadline` (Clock::monotonic()); whether it went idle.
    bool waitForWriter(OperationQueue* writer, double deadline) {
        if (!writer) return true;
        while (!writer->waitUntilIdleFor(0.05))
            if (Clock::monotonic() >= deadline) return false;
        return true;
    }

    // The end waits no longer than this for the writer, whatever the disk or the writer does:
    // what the journal holds is safe already, and the next start replays it.
    static constexpr double kEndWithin = 1.0;
    double endBy = 0;  // set once the end began (under lock)
};

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}

UserDefaults::~UserDefaults() {
    const bool idle = flushBy(impl_->endBy ? impl_->endBy : Clock::monotonic() + Impl::kEndWithin);
    std::unique_ptr<OperationQueue> writer;
    {
        std::lock_guard j(impl_->journalLock);
        std::lock_guard g(impl_->lock);
        impl_->closeJournal();
        writer = std::move(impl_->writer);
        if (impl_->writerPid != ::getpid()) (void)writer.release();
    }
    // A writer still busy (a disk that hangs) is left to the process's end, with what it uses.
    if (!idle && writer && writer->operationCount() > 0) {
        (void)writer.release();
        (void)impl_.release();
    }
}

void UserDefaults::setWriterSeam(std::function<void(const Value& values)> seam) { writerSeam().set(std::move(seam)); }

UserDefaults& UserDefaults::standard() {
    return *Singleton<UserDefaults>::instance([] { return std::shared_ptr<UserDefaults>(new UserDefaults()); });
}

bool UserDefaults::set(const std::string& key, const Value& v) { return set(key, Value(v)); }

bool UserDefaults::set(const std::string& key, Value&& v) {
    Impl& m = *impl_;
    // Made before the lock: readers never wait for a value's copy or its count.
    // One walk checks it, counts it and makes the journal's entry for it.
    StoredValue entry;
    journal::EntryBytes made;
    if (!v.is_null() && !v.is_discarded()) {
        // Room for what the key's last value took, so that a long list grows its entry in place.
        std::size_t room = 0;
        {
            std::lock_guard g(m.lock);
            const auto it = m.values.find(key);
            room = it != m.values.end() ? it->second.entryBytes : 0;
            if (room > 4096 && m.spareEntry.capacity >= room) made = std::exchange(m.spareEntry, {});
        }
        made.reserve(room);
        const auto measured = journal::entryOf(key, &v, &made);
        if (!measured) {
            // Kept, it would make the whole file unwritable or unreadable; the other keys matter more.
            std::fprintf(stderr,
                         "plat: error: user defaults value for \"%s\" cannot be stored (nested too deep or not UTF-8)\n",
                         plist::isWritable(Value(key)) ? key.c_str() : "?");
            return false;
        }
        entry.decoded = measured->cost;
        entry.entryBytes = measured->bytes;
        entry.entryCost = measured->cost;
        entry.value = std::make_shared<const Value>(std::move(v));
    }
    const std::shared_ptr<const Value> value = entry.value;
    std::lock_guard g(m.lock);
    m.load();
    if (!m.place(key, std::move(entry))) return false;
    m.dirty.insert(key);
    if (value) m.madeEntries.insert_or_assign(key, std::move(made));
    if (m.opened == file::StoreState::Unreadable) m.changes[key] = value;
    return true;
}

journal::Encoder UserDefaults::encoder(const std::string& key) const {
    std::size_t room = 0;
    {
        std::lock_guard g(impl_->lock);
        impl_->load();
        if (const auto it = impl_->values.find(key); it != impl_->values.end()) room = it->second.entryBytes;
    }
    return journal::Encoder(key, room);
}

bool UserDefaults::set(journal::Encoder&& encoded) {
    Impl& m = *impl_;
    const std::string key = encoded.key();
    auto held = std::make_shared<EncodedValue>();
    const auto measured = encoded.finish(held->entry);
    if (!measured) {
        std::fprintf(stderr,
                     "plat: error: user defaults value for \"%s\" cannot be stored (nested too deep or not UTF-8)\n",
                     plist::isWritable(Value(key)) ? key.c_str() : "?");
        return false;
    }
    StoredValue entry;
    entry.decoded = entry.entryCost = measured->cost;
    entry.entryBytes = measured->bytes;
    entry.encoded = std::move(held);
    std::lock_guard g(m.lock);
    m.load();
    // Kept while the file cannot be read, to go over what it holds once it reads (rare: built
    // here).
    const auto unreadable = m.opened == file::StoreState::Unreadable ? entry.shared() : nullptr;
    if (!m.place(key, std::move(entry))) return false;
    m.dirty.insert(key);
    if (unreadable) m.changes[key] = unreadable;
    return true;
}

bool UserDefaults::setString(const std::string& key, const std::optional<std::string>& v) {
    return set(key, v ? Value(*v) : Value());
}
bool UserDefaults::setInteger(const std::string& key, long long v) { return set(key, Value(v)); }
bool UserDefaults::setDouble(const std::string& key, double v) { return set(key, Value(v)); }
bool UserDefaults::setBool(const std::string& key, bool v) { return set(key, Value(v)); }
bool UserDefaults::setData(const std::string& key, const std::optional<Data>& v) {
    return set(key, v ? dataValue(*v) : Value());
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
    StoredValues copy;
    {
        std::lock_guard g(impl_->lock);
        impl_->load();
        copy = impl_->values;
    }
    // Called without the lock, so fn may use the defaults itself. Keys come in sorted order.
    for (const auto& [key, entry] : copy) fn(key, entry.get());
}

bool UserDefaults::synchronize() { return impl_->synchronize(); }

bool UserDefaults::flush() { return flushBy(Clock::monotonic() + Impl::kEndWithin); }

bool UserDefaults::flushBy(double deadline) {
    Impl& m = *impl_;
    OperationQueue* writer = nullptr;
    {
        std::lock_guard g(m.lock);
        if (!m.loaded) return true;
        m.afterFork();
        const bool behind = m.latest && m.latest->serial != m.fileSerial;
        if (behind || !m.unsaved.empty()) {
            m.foldAsked = m.foldAsked || behind;
            m.reopenAsked = m.reopenAsked || (m.opened == file::StoreState::Unreadable && !m.unsaved.empty());
            m.retryAsked = m.retryAsked || !m.unsaved.empty();
            m.askForSave();
        }
        writer = m.writer.get();
    }
    // The queue lives as long as this object; it is only ever replaced in a forked child.
    const bool idle = m.waitForWriter(writer, deadline);
    std::lock_guard g(m.lock);
    return idle && m.unsaved.empty() && (!m.latest || m.latest->serial == m.fileSerial);
}

void UserDefaults::sayUnsaved() {
    double deadline = 0;
    {
        std::lock_guard g(impl_->lock);
        if (!impl_->endBy) impl_->endBy = Clock::monotonic() + Impl::kEndWithin;
        deadline = impl_->endBy;
    }
    flushBy(deadline);
    std::string names;
    {
        std::lock_guard g(impl_->lock);
        if (impl_->unsavedSaid) return;
        for (const auto& key : impl_->unsaved) names += (names.empty() ? "" : ", ") + key;
        impl_->unsavedSaid = !names.empty();
    }
    if (!names.empty()) std::fprintf(stderr, "plat: these settings stayed in memory and were not saved: %s\n", names.c_str());
}

std::vector<std::string> UserDefaults::unsavedKeys() const {
    std::lock_guard g(impl_->lock);
    return {impl_->unsaved.begin(), impl_->unsaved.end()};
}

void UserDefaults::reload() {
    flush();
    Impl& m = *impl_;
    std::lock_guard j(m.journalLock);
    std::lock_guard g(m.lock);
    m.closeJournal();
    m.loaded = false;
    m.values.clear();
    m.latest.reset();
    m.retired.clear();
    m.fileSerial = 0;
    m.foldAsked = m.reopenAsked = m.retryAsked = false;
    m.retryWait = m.lastRetryWait = 0;
    m.endBy = 0;
    m.journalEnd = 0;
    m.journalBase = 0;
    m.journalRecords.clear();
    m.journalDecoded = 0;
    m.journalCount = 0;
    m.tailFollows.reset();
    m.journalHeld.reset();
    m.wholeStoreNext = m.namesNoFileToo = false;
}

}  // namespace plat
