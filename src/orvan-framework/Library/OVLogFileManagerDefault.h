#pragma once
// Where the rolling trace files live, how they are named and how many are kept.
#include <optional>
#include <string>
#include <vector>

class OVLogFileManagerDefault {
public:
    OVLogFileManagerDefault();  // the default folder
    // The given folder when it is a non-empty text, else the default one.
    explicit OVLogFileManagerDefault(const std::optional<std::string>& logsDirectory);

    // "Logs" in the user's caches folder.
    std::string defaultLogsDirectory() const;
    const std::string& logsDirectory() const { return logsDirectory_; }

    // Creates a new, empty trace file (0600) named after the current time; nothing on failure.
    std::optional<std::string> createNewLogFile() const;
    // The trace files of the folder, oldest first.
    std::vector<std::string> sortedLogFilePaths() const;
    // Deletes the oldest trace files until at most maxFiles remain.
    void deleteOldLogFiles(std::size_t maxFiles) const;

private:
    std::string logsDirectory_;
};
