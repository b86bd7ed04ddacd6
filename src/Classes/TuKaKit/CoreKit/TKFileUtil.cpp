#include "Classes/TuKaKit/CoreKit/TKFileUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <vector>

#include "Classes/TuKaKit/CoreKit/TKDateUtil.h"
#include "Classes/TuKaKit/CoreKit/TKSharedState.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/WriteFailures.h"

namespace {

// Writers of the exception log run on the network threads and during crash capture.
std::mutex& exceptionLogLock() {
    static std::mutex lock;
    return lock;
}

bool createIfMissing(const std::string& path) {
    if (plat::file::exists(path)) return true;
    plat::file::makeDirectories(plat::file::parent(path));
    return plat::file::append(path, "");
}

// Bytes that do not form UTF-8 (as a server may send) are written as "\xNN", so the log
// stays readable text.
std::string escapeInvalidUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    auto continuation = [&](std::size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = continuation(i + 1) ? 2 : 0;
        } else if (c >= 0xE0 && c <= 0xEF) {
            const bool second = i + 1 < n && (c == 0xE0   ? p[i + 1] >= 0xA0 && p[i + 1] <= 0xBF
                                              : c == 0xED ? p[i + 1] >= 0x80 && p[i + 1] <= 0x9F
                                                          : continuation(i + 1));
            len = second && continuation(i + 2) ? 3 : 0;
        } else if (c >= 0xF0 && c <= 0xF4) {
            const bool second = i + 1 < n && (c == 0xF0   ? p[i + 1] >= 0x90 && p[i + 1] <= 0xBF
                                              : c == 0xF4 ? p[i + 1] >= 0x80 && p[i + 1] <= 0x8F
                                                          : continuation(i + 1));
            len = second && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
        }
        if (len) {
            out.append(text, i, len);
            i += len;
        } else {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
            ++i;
        }
    }
    return out;
}

// A store kept as a property list of one shape: nullopt when missing, empty, or not usable (no
// regular file, too large, no property list, not of the shape: set aside; or the system would
// not let it be read: left). writable is false when the file must not be written over.
std::optional<plat::Value> readShapedStore(const std::string& path, std::string_view what,
                                           const plat::plist::Bounds& bounds, bool array, bool& writable,
                                           bool xmlOnly = false) {
    std::optional<plat::Value> value;
    const auto state = TKFileUtil::openStore(path, what, bounds.fileBytes, [&](const plat::Data& bytes) {
        if (bytes.empty()) return std::string();
        plat::plist::ReadReport report;
        value = plat::plist::parse(bytes, bounds.decodedBytes, xmlOnly, &report);
        if (!value) return plat::plist::notParsed(report);
        if (array ? value->is_array() : value->is_object()) {
            plat::plist::sayDropped(what, path, report);
            return std::string();
        }
        value.reset();
        return std::string(array ? "is not a list" : "is not a dictionary");
    });
    writable = plat::file::mayWrite(state);
    return value;
}

// Every city of the country with its areas takes well under this.
constexpr plat::plist::Bounds kCityListBounds{8u << 20, 64u << 20};
// A history is written as XML, which names no value twice: its values cost a few times its bytes.
constexpr plat::plist::Bounds kHistoryBounds{TKFileUtil::kHistoryLimit, 32u << 20};

bool onMainThread() { return plat::RunLoop::main().isMainThread(); }

// What identifies the file's content without reading it: a change of hand shows.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The history in memory and the worker that writes it. The lock guards only the hand-over of
// list and stamp: no file work, no parsing and no freeing of a list is done while it is held,
// and the main thread never takes it.
struct HistoryStore {
    std::mutex lock;
    TKFileUtil::HistoryList list;          // null until read
    std::optional<FileStamp> stamp;        // of the file the list came from or went to
    std::atomic<int> inFlight{0};  // work queued or running on the worker
    std::atomic<std::size_t> mainThreadWork{0};
    // Last, so that it ends (waiting for a running write) before the rest goes.
    plat::OperationQueue queue{"history_queue", 1};
};

// Set on the history's worker while it runs a task: there the file is as the tasks before left it.
thread_local bool onHistoryWorkerThread = false;
// A list a task's read replaced, let go when the task has ended (after it handed its own on).
thread_local TKFileUtil::HistoryList retiredOnWorker;

HistoryStore& historyStore() {
    return *plat::Singleton<HistoryStore>::instance([] { return std::make_shared<HistoryStore>(); });
}

void countMainThreadWork() {
    if (onMainThread()) ++historyStore().mainThreadWork;
}

// Puts list and stamp in the store; the list it replaces is let go by the caller, after the lock.
TKFileUtil::HistoryList replaceHistory(HistoryStore& store, TKFileUtil::HistoryList list,
                                       std::optional<std::optional<FileStamp>> stamp) {
    std::lock_guard guard(store.lock);
    store.list.swap(list);
    if (stamp) store.stamp = *stamp;
    return list;
}

TKFileUtil::HistoryList listOf(plat::Value entries) {
    auto list = std::make_shared<std::vector<TKFileUtil::HistoryEntry>>();
    if (entries.is_array()) {
        list->reserve(entries.size());
        for (auto& entry : entries) list->push_back(std::make_shared<const plat::Value>(std::move(entry)));
    }
    return list;
}

// Says once per kind and reason that a store could not be saved, in the log as on the terminal.
void noteSaved(const char* what, bool saved, const char* func, int line,
               std::string_view then = plat::WriteFailures::kKeptInMemory) {
    if (plat::WriteFailures::note(what, saved, then))
        OVLoger::GetInstance()->addLog(std::string(what) + " could not be saved (" + plat::file::lastWriteError() + ")",
                                       __FILE__, func, line, 3, true);
}

// No fewer than the bytes of v's XML property-list form, found without writing it: every
// character that may become an entity counted at six, and room for the tags and indentation.
std::size_t xmlSizeAtMost(const plat::Value& v) {
    auto text = [](const std::string& s) {
        std::size_t n = s.size() + 32;
        for (unsigned char c : s)
            if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || c < 0x20) n += 5;
        return n;
    };
    if (v.is_string()) return text(v.get_ref<const std::string&>());
    if (v.is_object()) {
        std::size_t n = 32;
        for (const auto& [key, item] : v.items()) n += text(key) + xmlSizeAtMost(item);
        return n;
    }
    if (v.is_array()) {
        std::size_t n = 32;
        for (const auto& item : v) n += xmlSizeAtMost(item);
        return n;
    }
    if (v.is_number() || v.is_boolean() || v.is_null()) return 64;
    return TKFileUtil::kHistoryLimit + 1;  // data: only writing it tells
}

}  // namespace

std::string TKFileUtil::cachePath() {
    return plat::Sandbox::caches();
}

std::string TKFileUtil::pathOf(const char* name) {
    return plat::file::join(cachePath(), name);
}

std::string TKFileUtil::existingPathOf(const char* name) {
    const std::string path = pathOf(name);
    createIfMissing(path);
    return path;
}

void TKFileUtil::writeLog(const std::string& text) {
    const std::string path = pathOf("tuka_log.txt");
    if (!createIfMissing(path)) return;
    plat::file::append(path, TKDateUtil::currentDate() + ":\n" + OVLoger::maskSecrets(text) + "\n\n");
}

std::string TKFileUtil::cityListPath() {
    return existingPathOf("citylist.dat");
}

void TKFileUtil::sayStoreError(const std::string& text, const char* func, int line) {
    std::fprintf(stderr, "plat: error: %s\n", text.c_str());
    OVLoger::GetInstance()->addLog(text, __FILE__, func, line, 3, true);
}

plat::file::StoreState TKFileUtil::openStore(const std::string& path, std::string_view what, std::size_t maxBytes,
                                             const std::function<std::string(const plat::Data&)>& take) {
    return plat::file::openStore(path, what, maxBytes, take,
                                 [](const std::string& line) { sayStoreError(line, "openStore", __LINE__); });
}

bool TKFileUtil::setAsideDamaged(const std::string& path, const std::string& why, const char* func, int line) {
    const auto aside = plat::file::moveAside(path, plat::file::kDamagedLabel);
    const std::string reason = why.empty() ? std::string("cannot be used") : why;
    if (aside) {
        sayStoreError(path + " " + reason + "; it is kept as " + plat::file::lastComponent(*aside), func, line);
    } else {
        const int error = errno;
        sayStoreError(path + " " + reason + " and cannot be set aside (" + std::strerror(error) +
                          "); it is not written over: " + plat::file::fixForUnwritable(path, error),
                      func, line);
    }
    return aside.has_value();
}

// The history as a property-list array: nullopt when missing, empty or not usable; writable is
// false when the file must not be written over (it could not be read, or set aside).
std::optional<plat::Value> TKFileUtil::readHistoryEntries(const std::string& path, bool& writable) {
    countMainThreadWork();
    return readShapedStore(path, "the address history", kHistoryBounds, true, writable, true);
}

bool TKFileUtil::writeHistoryEntries(const plat::Value& entries) {
    const std::string path = pathOf("history_addr.dat");
    bool writable = true;
    readHistoryEntries(path, writable);
    if (!writable) return false;
    const bool saved = plat::plist::writeFile(path, entries, plat::plist::Format::Xml, kHistoryBounds);
    noteSaved("the address history", saved, __func__, __LINE__);
    return saved;
}

void TKFileUtil::writeHistoryNow(plat::Value entries) {
    HistoryStore& store = historyStore();
    // After what is queued, which this list replaces: the older one never lands last.
    waitForHistoryWrites();
    const bool saved = writeHistoryEntries(entries);
    std::optional<std::optional<FileStamp>> stamp;
    if (saved) stamp = stampOf(pathOf("history_addr.dat"));
    replaceHistory(store, listOf(std::move(entries)), stamp);
}

TKFileUtil::HistoryList TKFileUtil::historyEntries() {
    const std::string path = pathOf("history_addr.dat");
    HistoryStore& store = historyStore();
    const bool writesAhead = store.inFlight > 0 && !onHistoryWorkerThread;
    // Taken before the read: a change made while it reads shows at the next call.
    const std::optional<FileStamp> now = stampOf(path);
    {
        std::lock_guard guard(store.lock);
        if (store.list && (writesAhead || store.stamp == now)) return store.list;
    }
    bool writable = true;
    std::optional<plat::Value> saved = readHistoryEntries(path, writable);
    auto list = listOf(saved ? std::move(*saved) : plat::Value::array());
    auto replaced = replaceHistory(store, list, now);
    if (onHistoryWorkerThread) retiredOnWorker = std::move(replaced);
    return list;
}

bool TKFileUtil::hasSavedHistory() { return plat::file::exists(pathOf("history_addr.dat")); }

void TKFileUtil::onHistoryWorker(std::function<void()> work) {
    HistoryStore& store = historyStore();
    ++store.inFlight;
    store.queue.add([&store, work = std::move(work)]() mutable {
        onHistoryWorkerThread = true;
        work();
        work = nullptr;  // what it holds goes here, not on the main thread
        retiredOnWorker.reset();
        onHistoryWorkerThread = false;
        --store.inFlight;
    });
}

std::size_t TKFileUtil::writeHistoryOnWorker(std::vector<HistoryEntry>& entries) {
    plat::Value array = plat::Value::array();
    for (const auto& entry : entries) array.push_back(*entry);
    const std::size_t cut = std::min(dropOldestHistoryPastLimit(array), entries.size());
    if (array.size() + cut != entries.size()) {
        // Places refused alone past the front leave the kept list too.
        entries = *listOf(array);
    } else {
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    const bool saved = writeHistoryEntries(array);
    std::optional<std::optional<FileStamp>> stamp;
    if (saved) stamp = stampOf(pathOf("history_addr.dat"));
    replaceHistory(historyStore(), std::make_shared<const std::vector<HistoryEntry>>(entries), stamp);
    return cut;
}

void TKFileUtil::waitForHistoryWrites() { historyStore().queue.waitUntilIdle(); }

std::size_t TKFileUtil::historyFileWorkOnMain() { return historyStore().mainThreadWork; }

std::size_t TKFileUtil::dropOldestHistoryPastLimit(plat::Value& entries) {
    if (!entries.is_array() || entries.empty()) return 0;
    // A pick with a large history should not pay for writing the list twice: only a list that
    // may come near the bound is written to be measured (a 3.8 MB one takes a few hundred ms).
    if (xmlSizeAtMost(entries) + 512 <= kHistoryLimit) return 0;
    // A place that alone would take the file past its bound goes alone, said once, and costs
    // the other places nothing; the count answered is of the places gone from the front.
    std::size_t front = 0;
    bool atFront = true;
    for (std::size_t i = 0; i < entries.size();) {
        const bool fits = xmlSizeAtMost(entries[i]) + 512 <= kHistoryLimit ||
                          plat::plist::serialize(plat::Value::array({entries[i]})).size() <= kHistoryLimit;
        if (fits) {
            atFront = false;
            ++i;
            continue;
        }
        const std::size_t bytes = xmlSizeAtMost(entries[i]);
        const plat::Value& name = entries[i].is_object() && entries[i].contains("name") ? entries[i]["name"] : plat::Value();
        sayStoreError("the address history " + pathOf("history_addr.dat") + ": the place \"" +
                          cutText(name.is_string() ? name.get<std::string>() : "?", 24) + "\" would take " +
                          std::to_string(bytes) + " bytes, more than the history's file may hold (" +
                          std::to_string(kHistoryLimit) + " bytes); it is not kept, the other places are",
                      __func__, __LINE__);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        if (atFront) ++front;
    }
    if (entries.empty()) return front;
    std::size_t size = plat::plist::serialize(entries).size();
    if (size <= kHistoryLimit) return front;
    // In the XML form an entry takes the same bytes wherever it stands, so the front goes by
    // the entries' own sizes; the result is checked whole.
    auto listOf = [](std::initializer_list<const plat::Value*> items) {
        plat::Value list = plat::Value::array();
        for (const auto* item : items) list.push_back(*item);
        return plat::plist::serialize(list).size();
    };
    const plat::Value& first = entries.front();
    const std::size_t frame = 2 * listOf({&first}) - listOf({&first, &first});
    std::size_t dropped = 0;
    while (dropped < entries.size() && size > kHistoryLimit) {
        size -= std::min(size, listOf({&entries[dropped]}) - frame);
        ++dropped;
    }
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(dropped));
    while (!entries.empty() && plat::plist::serialize(entries).size() > kHistoryLimit) {
        entries.erase(entries.begin());
        ++dropped;
    }
    return front + dropped;
}

std::optional<plat::Value> TKFileUtil::loadHistoryAddr() {
    const std::string path = pathOf("history_addr.dat");
    bool writable = true;
    return readHistoryEntries(path, writable);
}

void TKFileUtil::delHistoryAddr() {
    HistoryStore& store = historyStore();
    waitForHistoryWrites();
    const std::string path = pathOf("history_addr.dat");
    if (plat::file::exists(path)) plat::file::remove(path);
    replaceHistory(store, nullptr, std::optional<FileStamp>());
}

void TKFileUtil::writeCityList(const plat::Value& dict) {
    if (!dict.is_object()) return;
    const std::string path = pathOf("city_list.dat");
    bool writable = true;
    readShapedStore(path, "the city list", kCityListBounds, false, writable);
    if (!writable) return;
    noteSaved("the city list", plat::plist::writeFile(path, dict, plat::plist::Format::Xml, kCityListBounds), __func__,
              __LINE__);
}

std::optional<plat::Value> TKFileUtil::loadCityList() {
    const std::string path = pathOf("city_list.dat");
    bool writable = true;
    return readShapedStore(path, "the city list", kCityListBounds, false, writable);
}

std::string TKFileUtil::waitOrderPath() {
    return existingPathOf("wait_order.dat");
}

std::string TKFileUtil::waitRealOrderPath() {
    return existingPathOf("wait_real_order.dat");
}

void TKFileUtil::writeException(const std::string& text) {
    writeMaskedException(OVLoger::maskSecrets(text));
}

std::string TKFileUtil::cutText(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back to a lead byte, so no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

// An entry that cannot be written is not held anywhere.
constexpr std::string_view kEntryLost = "this entry is lost, the next entry tries again";

void TKFileUtil::writeMaskedException(const std::string& maskedText) {
    const std::optional<std::string> phone = TKSharedState::current()->phoneNumber();
    const std::string path = pathOf("exp_log");
    const std::string entry = "\n【" + phone.value_or("(null)") + "__" + TKDateUtil::currentDate() + "=======" +
                              cutText(escapeInvalidUtf8(maskedText), kExceptionEntryLimit) + "】\n";

    std::lock_guard<std::mutex> guard(exceptionLogLock());
    // Only a log that must start over is read; anything in its place that is no such log goes.
    const std::optional<std::uint64_t> size = plat::file::size(path);
    const std::string why = !size                                  ? std::string()
                            : !plat::file::isRegular(path)         ? std::string("is no regular file")
                            : *size > kExceptionLogReadLimit       ? "is larger than " + std::to_string(kExceptionLogReadLimit) + " bytes"
                                                                   : std::string();
    if (!why.empty() && !setAsideDamaged(path, why, __func__, __LINE__)) return;
    if (!createIfMissing(path)) {
        noteSaved("the exception log", false, __func__, __LINE__, kEntryLost);
        return;
    }
    // The size is tested before the append: a log just under its limit takes the entry and
    // ends a little past it, and starts over at the next entry.
    if (plat::file::size(path).value_or(0) >= kExceptionLogLimit) {
        // Starts over, but ordinary entries never push out what a crash left.
        // A log that could not be read keeps its crash records only if it stays: this entry goes.
        std::string log;
        const auto state = TKFileUtil::openStore(path, "the exception log", kExceptionLogReadLimit, [&log](const plat::Data& bytes) {
            log.assign(bytes.begin(), bytes.end());
            return std::string();
        });
        if (!plat::file::mayWrite(state)) {
            // Its own line said why and how to fix it; this one says the entry went.
            plat::file::refuseWrite("its file cannot be read, and is not written over");
            noteSaved("the exception log", false, __func__, __LINE__, kEntryLost);
            return;
        }
        const std::string kept = crashRecordsOf(log);
        // Written aside and put in place only when whole: a failed start-over keeps the log as
        // it was, and this entry goes unwritten rather than take the log past its limit.
        const bool startedOver = plat::file::writeAtomic(path, kept);
        noteSaved("the exception log", startedOver, __func__, __LINE__, kEntryLost);
        if (!startedOver) return;
    }
    noteSaved("the exception log", plat::file::append(path, entry), __func__, __LINE__, kEntryLost);
}

std::optional<plat::Data> TKFileUtil::readCrashLog() {
    const std::string path = pathOf("exp_log");
    std::lock_guard<std::mutex> guard(exceptionLogLock());
    std::optional<plat::Data> log;
    TKFileUtil::openStore(path, "the exception log", kExceptionLogReadLimit, [&log](const plat::Data& bytes) {
        log = bytes;
        return std::string();
    });
    return log;
}

std::optional<std::string> TKFileUtil::crashLogPath() {
    const std::string path = pathOf("exp_log");
    if (!plat::file::exists(path)) return std::nullopt;
    return path;
}

void TKFileUtil::removeCrashLog() {
    const std::string path = pathOf("exp_log");
    if (plat::file::exists(path)) plat::file::remove(path);
}

// The crash records of the log (entries whose text starts "reason::::"), the newest that fit
// in half the limit, in their order: a log that starts over keeps them.
std::string TKFileUtil::crashRecordsOf(const std::string& log) {
    static const std::string kStart = "\n【";
    std::vector<std::string_view> records;
    for (std::size_t pos = log.find(kStart); pos != std::string::npos;) {
        const std::size_t next = log.find(kStart, pos + kStart.size());
        const std::string_view entry(log.data() + pos, (next == std::string::npos ? log.size() : next) - pos);
        const std::size_t header = entry.find("=======");
        if (header != std::string_view::npos && header < 96 && entry.substr(header + 7, 10) == "reason::::")
            records.push_back(entry);
        pos = next;
    }
    std::size_t first = records.size(), total = 0;
    while (first > 0 && total + records[first - 1].size() <= TKFileUtil::kExceptionLogLimit / 2)
        total += records[--first].size();
    std::string kept;
    kept.reserve(total);
    for (std::size_t i = first; i < records.size(); ++i) kept += records[i];
    return kept;
}
