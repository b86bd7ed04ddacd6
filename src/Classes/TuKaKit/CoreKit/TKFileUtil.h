#pragma once
// The small files kept directly in the caches folder: the exception log "exp_log", the address
// history, the wait-order archives and a few that nothing uses any more.
//
// The exception log is uploaded with the passenger's feedback, so tokens, SMS codes and push
// tokens in an entry are masked before it is written; phone numbers stay.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/File.h"
#include "platform/foundation/Value.h"

class TKAddrRecommendListModel;

class TKFileUtil {
public:
    static std::string cachePath();

    // "tuka_log.txt": "<yyyy-MM-dd HH:mm:ss>:\n<text>\n\n".
    static void writeLog(const std::string& text);
    // "citylist.dat", created empty when missing.
    static std::string cityListPath();

    // "history_addr.dat": the entries' dictionaries (toDict) in list order, as an XML property
    // list array (and read as nothing else). An absent model leaves the file alone. The file
    // never grows past what loadHistoryAddr reads: the oldest entries that would take it past
    // kHistoryLimit leave the model's list, and so the file. Written here and now; a pick goes
    // through the history's worker instead (onHistoryWorker), so that no tap waits on the file.
    // Any list model whose list() holds entries with toDict() will do.
    template <class List = TKAddrRecommendListModel>
    static void writeHistoryAddr(const std::type_identity_t<std::shared_ptr<List>>& model) {
        if (!model) return;
        auto& items = model->list();
        std::erase(items, nullptr);
        plat::Value entries = plat::Value::array();
        for (const auto& item : items) entries.push_back(item->toDict());
        const std::size_t dropped = dropOldestHistoryPastLimit(entries);
        items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(dropped));
        writeHistoryNow(std::move(entries));
    }
    // Drops each entry that alone would take the array's XML form past kHistoryLimit bytes (with
    // a line in the log), then entries from the front until it takes at most that; answers how
    // many of the first entries went.
    static std::size_t dropOldestHistoryPastLimit(plat::Value& entries);
    // The saved array, read from the file now; absent when there is no file or it cannot be
    // read. A file that is there but is no XML property-list array (or is larger than
    // kHistoryLimit) is moved aside as "history_addr.dat.damaged", and a write never replaces
    // one that could not be moved.
    static std::optional<plat::Value> loadHistoryAddr();
    static constexpr std::uint64_t kHistoryLimit = 4u << 20;
    static void delHistoryAddr();

    // The history as the picker keeps it in memory: one immutable dictionary per entry, shared
    // with the worker that writes the file, so that handing it a list copies no entry.
    using HistoryEntry = std::shared_ptr<const plat::Value>;
    using HistoryList = std::shared_ptr<const std::vector<HistoryEntry>>;
    // The saved history, read once and then kept: the file is read again only when it is no
    // longer the one read or last written (another hand changed it), never while a write of
    // the picker's is queued. Empty when there is none.
    static HistoryList historyEntries();
    // Whether a saved history is there to read (a look at the folder, not a read).
    static bool hasSavedHistory();
    // Runs work on the history's own worker, after everything queued there before it; a
    // picker keeps its list as the file will hold it there, so that a tap hands over one entry
    // and never the list.
    static void onHistoryWorker(std::function<void()> work);
    // On the history's worker only: writes entries as the history and keeps them as the saved
    // one. The oldest entries that would take the file past kHistoryLimit leave entries too;
    // answers how many.
    static std::size_t writeHistoryOnWorker(std::vector<HistoryEntry>& entries);
    // Blocks until no history write is queued or running (tests, and deleting the history).
    static void waitForHistoryWrites();
    // How many times the history file was read or written on the main thread.
    static std::size_t historyFileWorkOnMain();

    // "city_list.dat": a dictionary as a property list.
    static void writeCityList(const plat::Value& dict);
    static std::optional<plat::Value> loadCityList();

    // The wait-order archives, created empty when missing.
    static std::string waitOrderPath();
    static std::string waitRealOrderPath();

    // Appends "\n【<phone>__<yyyy-MM-dd HH:mm:ss>=======<text>】\n" to "exp_log" and flushes it
    // to disk. Bytes that are not UTF-8 are written as "\xNN". A text longer than
    // kExceptionEntryLimit bytes is cut there (at a character's start) and ends in "…". A
    // file of kExceptionLogLimit bytes or more starts over first, so it ends at most one entry
    // past that limit; the crash records (text "reason::::...") stay, up to half the limit.
    // Safe from any thread.
    static void writeException(const std::string& text);
    // The same for a text whose outside parts the caller has masked already: the rest is
    // written as it is (a fixed "code:%d" stays readable).
    static void writeMaskedException(const std::string& maskedText);
    // The path of "exp_log" when it exists.
    static std::optional<std::string> crashLogPath();
    static void removeCrashLog();

    static constexpr std::uint64_t kExceptionLogLimit = 1048576;
    // The most "exp_log" is read as: its limit and one entry past it, with room. A larger one
    // (or one that is no regular file) is set aside as damaged and the log starts anew.
    static constexpr std::size_t kExceptionLogReadLimit = 2 * kExceptionLogLimit;
    // The crash records "exp_log" keeps when it starts over, from its text.
    static std::string crashRecordsOf(const std::string& log);
    // The bytes of "exp_log" to send; none when missing, and a damaged one is set aside.
    static std::optional<plat::Data> readCrashLog();

    // Says what became of a store's file on the terminal ("plat: error: <text>") and in the log.
    static void sayStoreError(const std::string& text, const char* func, int line);
    // Opens a store's file by the stores' one rule (plat::file::openStore), its lines said on
    // the terminal and in the log.
    static plat::file::StoreState openStore(const std::string& path, std::string_view what, std::size_t maxBytes,
                                            const std::function<std::string(const plat::Data&)>& take);
    // Moves a store file that cannot be used (a folder, a device, too large, unreadable) out of
    // the way as "<name>.damaged", by rename and never read, said in one line; false when it
    // stays where it is (and must not be written over).
    static bool setAsideDamaged(const std::string& path, const std::string& why, const char* func, int line);
    static constexpr std::size_t kExceptionEntryLimit = 16 * 1024;
    // The text cut to at most maxBytes bytes at a UTF-8 character's start, with "…" added when
    // anything was cut.
    static std::string cutText(const std::string& text, std::size_t maxBytes);

private:
    static std::string pathOf(const char* name);
    // Writes "history_addr.dat" (false: not written, said once).
    static bool writeHistoryEntries(const plat::Value& entries);
    static void writeHistoryNow(plat::Value entries);
    static std::optional<plat::Value> readHistoryEntries(const std::string& path, bool& writable);
    static std::string existingPathOf(const char* name);
};
