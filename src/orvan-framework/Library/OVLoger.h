#pragma once
// The persistent log: records marked for saving become lines of a daily text file
// "<caches>/OVLogger/Log_yyyymmdd.txt". They are kept in memory and written ten at a time, and
// all at once on flushLogs, when the application goes to the background or ends, and when the
// process exits normally.
//
// No secret reaches the file: values of token-, code- and key-like parameters in a saved text
// are masked ("token=abc..." -> "token=ab****yz"); a bare secret is masked with maskSecret().
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvan-framework/Library/OVLogInfo.h"
#include "platform/foundation/NotificationCenter.h"

class OVLoger {
public:
    // The one logger of the process, made on first use.
    static std::shared_ptr<OVLoger> GetInstance();
    OVLoger(const OVLoger&) = delete;
    OVLoger& operator=(const OVLoger&) = delete;

    // 0 "NORMAL", 1 "DEBUG", 2 "WARNING", 3 "ERROR", 4 "DEV_0", 5 "DEV_1", 6 "DEV_2".
    static std::optional<std::string> getLogTypeString(std::int32_t type);

    // The folder: <caches>/OVLogger.
    std::string getOVLoggerPath() const;
    // The daily file of the calendar day `days` from today, when it exists.
    std::optional<std::string> getFileNameByAddingDays(std::int32_t days) const;
    // Existing daily files of today and the six days before, newest first.
    std::vector<std::string> getNeedZipPaths() const;
    std::string getZipFileName() const;
    // Entries of the folder that begin with "Log" and sort before the name of the daily file
    // of 30 days ago: older daily files and "Log.zip".
    std::vector<std::string> getNeedDeletePaths() const;

    plat::LocalTime getCurTime() const;
    // Today's file, created empty when it does not exist yet.
    std::string createLogFile();
    void writeOneLog(const OVLogInfo& record);
    // Writes the records in order into the file of the day of writing, then empties the list.
    void saveLogs2File(std::vector<OVLogInfo>& records);
    void flushLogs();
    bool devLogFilter(std::int32_t type) const;
    // The part of a path after its last "/"; nullopt without a "/" or with one at the end.
    static std::optional<std::string> getFileName(const char* path);

    // Queues one record; only records with isNeedSave reach the file.
    void addLog(const std::optional<std::string>& text, const char* sourceName,
                const char* funcName, std::int32_t lineNum, std::int32_t logType,
                bool isNeedSave);

    // The line of the daily file for a record, line feed included.
    static std::string lineForRecord(const OVLogInfo& record);

    static std::string maskSecret(std::string_view value);
    static std::string maskSecrets(std::string_view text);

private:
    OVLoger();
    void appendLines(const std::string& path, const std::string& lines);

    std::recursive_mutex lock_;  // the pending list and every file write
    std::vector<OVLogInfo> logArray_;
    std::vector<plat::ObserverToken> observers_;
};
