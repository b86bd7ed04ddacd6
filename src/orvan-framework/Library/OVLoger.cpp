#include "orvan-framework/Library/OVLoger.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"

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

// Names whose values are secrets: any token (passenger, push), SMS codes, payment keys. Only
// the last component counts ("passengerUserModel.token"), and "code" must be the whole name
// so that "errorCode=101" stays readable.
bool isSecretName(std::string_view name) {
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(dot + 1);
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (endsWith(lower, "token") || endsWith(lower, "tokenstr")) return true;
    static constexpr std::string_view kNames[] = {"code",   "smscode", "vcode",     "appkey",
                                                  "app_key", "key",     "partnerkey"};
    for (std::string_view n : kNames) {
        if (lower == n) return true;
    }
    return false;
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool endsBareValue(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || std::strchr("&,;\"')]}<>", c) != nullptr;
}

}  // namespace

// ---- The logger ----

std::shared_ptr<OVLoger> OVLoger::GetInstance() {
    // Never destroyed: queue workers may still log while the process exits.
    static const std::shared_ptr<OVLoger>& instance = *new std::shared_ptr<OVLoger>(new OVLoger);
    // Registered after the instance is made, so it runs at a normal exit while the instance
    // still lives: what is still pending goes to the file.
    static const bool flushesAtExit = std::atexit([] { instance->flushLogs(); }) == 0;
    (void)flushesAtExit;
    return instance;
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
    if (!plat::file::exists(path)) {
        plat::file::makeDirectories(folder);
        plat::file::append(path, "");
    }
    return path;
}

void OVLoger::appendLines(const std::string& path, const std::string& lines) {
    // A file that cannot be written loses these lines; nobody is told.
    if (!lines.empty()) plat::file::append(path, lines);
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
    while (i < text.size()) {
        if (!isNameChar(text[i]) || (i > 0 && isNameChar(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        // A name: letters, digits, "_" and "." ("token", "passengerUserModel.token").
        std::size_t end = i;
        while (end < text.size() && isNameChar(text[end])) ++end;
        const std::string_view name = text.substr(i, end - i);
        out.append(name);
        i = end;
        if (!isSecretName(name)) continue;

        // name=value, name = value;  "name": "value"
        std::size_t j = i;
        if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
        while (j < text.size() && text[j] == ' ') ++j;
        if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
        ++j;
        while (j < text.size() && text[j] == ' ') ++j;
        out.append(text.substr(i, j - i));
        i = j;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            const char quote = text[i];
            std::size_t close = i + 1;
            while (close < text.size() && text[close] != quote) close += text[close] == '\\' ? 2 : 1;
            close = std::min(close, text.size());
            out += quote;
            out += maskSecret(text.substr(i + 1, close - i - 1));
            i = close;  // the closing quote is copied by the loop
        } else {
            std::size_t close = i;
            while (close < text.size() && !endsBareValue(text[close])) ++close;
            out += maskSecret(text.substr(i, close - i));
            i = close;
        }
    }
    return out;
}
