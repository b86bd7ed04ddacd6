#include "orvan-framework/Library/OVLoger.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/WriteFailures.h"

namespace {

using plat::Clock;
using plat::Date;

// The application's life-cycle notifications (posted by plat::Application, observed by name so
// the logger stays below the user interface): a record still in memory is written when the
// application goes to the background or is about to end.
constexpr const char* kFlushNotifications[] = {
    "plat.ApplicationDidEnterBackground",
    "plat.ApplicationWillTerminate",
};

constexpr std::size_t kBatchSize = 10;

std::string dailyFileName(const plat::LocalTime& t) {
    char name[64];
    std::snprintf(name, sizeof name, "Log_%04d%02d%02d.txt", t.year, t.month, t.day);
    return name;
}

// ---- Secrets ----

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Names whose values are secrets: any token (passenger, push), SMS codes, payment keys,
// passwords and authorization headers. Only the last component counts
// ("passengerUserModel.token"), case does not, and "code" must be the whole name so that
// "errorCode=101" stays readable.
bool isSecretName(std::string_view name) {
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (endsWith(lower, "token") || endsWith(lower, "tokenstr") || endsWith(lower, "password") ||
        endsWith(lower, "passwd"))
        return true;
    static constexpr std::string_view kNames[] = {"code",       "smscode", "vcode",         "appkey",
                                                  "app_key",    "key",     "partnerkey",    "pwd",
                                                  "authorization", "proxy_authorization"};
    for (std::string_view n : kNames) {
        if (lower == n) return true;
    }
    return false;
}

bool isAuthorizationName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return endsWith(lower, "authorization");
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The character "%XX" at i stands for, or -1.
int escapedAt(std::string_view t, std::size_t i) {
    if (i + 2 >= t.size() || t[i] != '%') return -1;
    const int hi = hexDigit(t[i + 1]), lo = hexDigit(t[i + 2]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// The character at i, plain or URL-encoded, and how many bytes it takes.
int charAt(std::string_view t, std::size_t i, std::size_t& len) {
    if (i >= t.size()) return -1;
    if (const int e = escapedAt(t, i); e >= 0) {
        len = 3;
        return e;
    }
    len = 1;
    return static_cast<unsigned char>(t[i]);
}

// Skips spaces and tabs, plain or encoded ("%20", "%09"); "+" is a space in encoded text.
std::size_t skipBlanks(std::string_view t, std::size_t i, bool encoded) {
    for (;;) {
        std::size_t len = 0;
        const int c = charAt(t, i, len);
        if (c == ' ' || c == '\t' || (encoded && c == '+')) {
            i += len;
            continue;
        }
        return i;
    }
}

bool endsBareValue(int c) {
    return c < 0 || (c < 0x80 && (std::isspace(c) || std::strchr("&,;\"')]}<>", c) != nullptr));
}

// Where a bare value starting at i ends: a separator, plain or encoded.
std::size_t bareEnd(std::string_view t, std::size_t i) {
    while (i < t.size()) {
        std::size_t len = 0;
        const int c = charAt(t, i, len);
        if (len == 3 ? endsBareValue(c) : endsBareValue(static_cast<unsigned char>(t[i]))) return i;
        i += len;
    }
    return i;
}

}  // namespace

// ---- The logger ----

namespace {

// What the logger still holds goes to the file at a normal exit. Registered once, after the
// first logger is made: its constructor sets up what the flush needs, so that is torn down
// after the flush. The logger's own behaviour, not a hook another layer provides.
void flushAtExit() {
    static const bool registered = std::atexit([] {
        if (auto logger = plat::Singleton<OVLoger>::existing()) logger->flushLogs();
    }) == 0;
    (void)registered;
}

}  // namespace

std::shared_ptr<OVLoger> OVLoger::GetInstance() {
    return plat::Singleton<OVLoger>::instance([] { return std::shared_ptr<OVLoger>(new OVLoger); },
                                              [](const std::shared_ptr<OVLoger>&) { flushAtExit(); });
}

OVLoger::OVLoger() {
    // Touch what the flush at exit needs, so that it is set up before and torn down after.
    plat::file::makeDirectories(getOVLoggerPath());
    getCurTime();
    for (const char* name : kFlushNotifications) {
        observers_.push_back(plat::NotificationCenter::defaultCenter().addObserver(
            name, [this](const plat::Notification&) { flushLogs(); }));
    }
}

std::optional<std::string> OVLoger::getLogTypeString(std::int32_t type) {
    static constexpr const char* kNames[] = {"NORMAL", "DEBUG", "WARNING", "ERROR",
                                             "DEV_0",  "DEV_1", "DEV_2"};
    if (type < 0 || type > 6) return std::nullopt;
    return kNames[type];
}

std::string OVLoger::getOVLoggerPath() const { return plat::Sandbox::caches() + "/OVLogger"; }

std::optional<std::string> OVLoger::getFileNameByAddingDays(std::int32_t days) const {
    const Date dayDate = plat::calendar::addingDays(Date::now(), days);
    const std::string path = getOVLoggerPath() + "/" + dailyFileName(Clock::local(dayDate));
    if (!plat::file::exists(path)) return std::nullopt;
    return path;
}

std::vector<std::string> OVLoger::getNeedZipPaths() const {
    std::vector<std::string> paths;
    for (std::int32_t days = 0; days >= -6; --days) {
        if (auto path = getFileNameByAddingDays(days)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::string OVLoger::getZipFileName() const { return getOVLoggerPath() + "/Log.zip"; }

std::vector<std::string> OVLoger::getNeedDeletePaths() const {
    const std::string cutOff = dailyFileName(Clock::local(plat::calendar::addingDays(Date::now(), -30)));
    const std::string folder = getOVLoggerPath();
    std::vector<std::string> paths;
    for (const std::string& name : plat::file::list(folder)) {
        if (name < cutOff && name.starts_with("Log")) paths.push_back(folder + "/" + name);
    }
    return paths;
}

plat::LocalTime OVLoger::getCurTime() const { return Clock::local(Date::now()); }

std::string OVLoger::createLogFile() {
    std::lock_guard guard(lock_);
    const std::string folder = getOVLoggerPath();
    const std::string path = folder + "/" + dailyFileName(getCurTime());
    // A folder, a device or a link to one in the day's place would swallow every line: it is
    // moved aside (never opened) and the day starts a new file that says so first.
    std::string aside;
    if (plat::file::exists(path) && !plat::file::isRegular(path)) {
        const auto moved = plat::file::moveAside(path, plat::file::kDamagedLabel);
        aside = moved ? "the day's log was no regular file; it is kept as " + plat::file::lastComponent(*moved)
                      : std::string("the day's log is no regular file and cannot be set aside");
    }
    if (!plat::file::exists(path)) {
        plat::file::makeDirectories(folder);
        plat::file::append(path, "");
        if (!aside.empty()) {
            OVLogInfo note;
            note.setLogType(3);
            note.setCurSourceFileName("OVLoger.cpp");
            note.setCurFuncName(__func__);
            note.setCurSourceLineNum(__LINE__);
            note.setLogTextContent(aside);
            note.setLogTime(getCurTime());
            plat::file::append(path, lineForRecord(note));
        }
    }
    return path;
}

void OVLoger::appendLines(const std::string& path, const std::string& lines) {
    // A file that cannot be written loses these lines: the terminal is told, once a run.
    if (!lines.empty()) plat::WriteFailures::note("the day's log", plat::file::append(path, lines),
                                                     "these lines are lost, the next line tries again");
}

void OVLoger::writeOneLog(const OVLogInfo& record) {
    std::lock_guard guard(lock_);
    appendLines(createLogFile(), lineForRecord(record));
}

void OVLoger::saveLogs2File(std::vector<OVLogInfo>& records) {
    std::lock_guard guard(lock_);
    if (records.empty()) return;
    // One write per file and batch; the day is that of writing, so a batch after midnight
    // goes to the new day's file.
    std::string path;
    std::string lines;
    for (const OVLogInfo& record : records) {
        std::string today = createLogFile();
        if (today != path) {
            appendLines(path, lines);
            lines.clear();
            path = std::move(today);
        }
        lines += lineForRecord(record);
    }
    appendLines(path, lines);
    records.clear();
}

void OVLoger::flushLogs() {
    std::lock_guard guard(lock_);
    saveLogs2File(logArray_);
}

bool OVLoger::devLogFilter(std::int32_t) const { return true; }

std::optional<std::string> OVLoger::getFileName(const char* path) {
    if (!path) return std::nullopt;
    const char* slash = std::strrchr(path, '/');
    if (!slash || slash[1] == '\0') return std::nullopt;
    return std::string(slash + 1);
}

void OVLoger::addLog(const std::optional<std::string>& text, const char* sourceName,
                     const char* funcName, std::int32_t lineNum, std::int32_t logType,
                     bool isNeedSave) {
    if (!devLogFilter(logType)) return;
    // A record not marked for saving goes nowhere.
    if (!isNeedSave) return;

    OVLogInfo record;
    record.setLogType(logType);
    record.setIsNeedSaveFile(true);
    if (auto base = getFileName(sourceName)) record.setCurSourceFileName(base->c_str());
    record.setCurFuncName(funcName);
    record.setCurSourceLineNum(lineNum);
    if (text) record.setLogTextContent(maskSecrets(*text));
    record.setLogTime(getCurTime());

    std::lock_guard guard(lock_);
    logArray_.push_back(std::move(record));
    if (logArray_.size() >= kBatchSize) {
        std::vector<OVLogInfo> batch;
        batch.swap(logArray_);
        saveLogs2File(batch);
    }
}

std::string OVLoger::lineForRecord(const OVLogInfo& record) {
    const plat::LocalTime& t = record.logTime();
    const std::string type = getLogTypeString(record.logType()).value_or("(null)");
    const std::string& text = record.logTextContent() ? *record.logTextContent() : "(null)";
    char head[96];
    std::snprintf(head, sizeof head, "%d-%d-%d %d:%d:%d.%ld File:", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, long(t.millisecond));
    std::string line = head;
    line += record.curSourceFileName();
    line += ' ';
    line += record.curFuncName();
    line += " Line:" + std::to_string(record.curSourceLineNum()) + " ";
    line += type;
    line += ' ';
    line += text;
    line += '\n';
    return line;
}

// ---- Secrets ----

std::string OVLoger::maskSecret(std::string_view value) {
    if (value.empty()) return {};
    bool ascii = true;
    for (char c : value) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // A long value keeps two characters at each end, enough to tell two tokens apart.
    if (ascii && value.size() >= 12) {
        return std::string(value.substr(0, 2)) + "****" + std::string(value.substr(value.size() - 2));
    }
    return "****";
}

std::string OVLoger::maskSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    bool nameMayStart = true;
    while (i < text.size()) {
        // The two hex digits of an escape ("%26code=") are not part of a name.
        if (text[i] == '%' && escapedAt(text, i) >= 0) {
            out.append(text.substr(i, 3));
            i += 3;
            nameMayStart = true;
            continue;
        }
        if (!isNameChar(text[i]) || !nameMayStart) {
            nameMayStart = !isNameChar(text[i]);
            out += text[i++];
            continue;
        }
        nameMayStart = false;
        // A name: letters, digits, "_" and "." ("token", "passengerUserModel.token").
        std::size_t end = i;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const std::string_view name = text.substr(i, end - i);
        out.append(name);
        i = end;
        if (!isSecretName(name)) continue;

        // name=value, name = value, name\t= value, name%3Dvalue;  "name": "value"; "<hex hex>"
        std::size_t j = i, len = 0;
        int c = charAt(text, j, len);
        if (c == '"' || c == '\'') j += len;
        const bool encoded = [&] {
            for (std::size_t k = i; k < std::min(text.size(), i + 12); ++k)
                if (text[k] == '%' && escapedAt(text, k) >= 0) return true;
            return false;
        }();
        j = skipBlanks(text, j, encoded);
        c = charAt(text, j, len);
        if (c != '=' && c != ':') continue;
        j = skipBlanks(text, j + len, encoded);
        out.append(text.substr(i, j - i));
        i = j;

        c = charAt(text, i, len);
        if (c == '"' || c == '\'') {
            // Quoted: up to the same quote, written the same way (plain or encoded).
            const std::size_t quoteLen = len;
            out.append(text.substr(i, quoteLen));
            std::size_t close = i + quoteLen;
            while (close < text.size()) {
                std::size_t l = 0;
                const int d = charAt(text, close, l);
                if (d == c && l == quoteLen) break;
                close += (text[close] == '\\' && quoteLen == 1) ? 2 : l;
            }
            close = std::min(close, text.size());
            out += maskSecret(text.substr(i + quoteLen, close - i - quoteLen));
            i = close;  // the closing quote is copied by the loop
        } else if (c == '<') {
            // Data as printed: "<0a1b2c3d 4e5f6071>".
            std::size_t close = text.find('>', i);
            if (close == std::string_view::npos) close = text.size();
            out += '<';
            out += maskSecret(text.substr(i + 1, close - i - 1));
            i = close;
        } else {
            // An authorization keeps its scheme: "Bearer ****".
            if (isAuthorizationName(name)) {
                std::size_t k = i;
                while (k < text.size() && std::isalpha(static_cast<unsigned char>(text[k]))) ++k;
                const std::size_t after = skipBlanks(text, k, encoded);
                if (k > i && after > k && after < text.size()) {
                    out.append(text.substr(i, after - i));
                    i = after;
                }
            }
            const std::size_t close = bareEnd(text, i);
            out += maskSecret(text.substr(i, close - i));
            i = close;
        }
    }
    return out;
}
