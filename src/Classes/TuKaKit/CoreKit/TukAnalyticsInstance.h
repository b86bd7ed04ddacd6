#pragma once
// The own trace log of usage events: "<caches>/tracelog/TraceLog.txt", one line
// "<event>:<yyyyMMddHHmmss>\n" per event. Lines wait in memory and are written ten at a time, and
// all at once when the application goes to the background or the log is rotated. A write that
// finds the file above 2 MiB starts it over. Rotation moves the file to "<yyyyMMddHHmmss>.txt"
// for upload. One lock covers the pending lines, every write and the rotation.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

class TukAnalyticsInstance {
public:
    using FileHandle = std::shared_ptr<std::FILE>;
    static constexpr std::uint64_t kMaxLogSize = 2097152;
    static constexpr std::size_t kBatchSize = 10;

    static std::shared_ptr<TukAnalyticsInstance> sharedInstance();
    TukAnalyticsInstance(const TukAnalyticsInstance&) = delete;
    TukAnalyticsInstance& operator=(const TukAnalyticsInstance&) = delete;

    void didEvent(const std::string& name);
    void didSynchronizeFile();
    void renameOldAndCreateNewLog();
    // The handle arguments are not used: every write opens the file itself.
    void didSynchronizeFile(const FileHandle& handle);
    void writeToFileHandle(const FileHandle& handle, const std::optional<std::string>& content, bool forceFlush);
    // Now, local time, "yyyyMMddHHmmss".
    static std::string dateString();
    // "TraceLog.txt" opened for appending (created 0600 when missing, emptied first when above
    // 2 MiB); null when it cannot be opened.
    FileHandle createLogFile();
    // "<caches>/tracelog", created when missing.
    std::string getTraceLogDir() const;
    std::string getLogPath() const;

    std::vector<std::string> waitWriteList() const;
    void setWaitWriteList(std::vector<std::string> list);

private:
    TukAnalyticsInstance();

    mutable std::recursive_mutex lock_;
    std::vector<std::string> waitWriteList_;
    plat::ObserverToken backgroundObserver_;
};
