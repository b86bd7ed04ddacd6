/*
 * Chooses the folder for rolling trace files, creates each new file under a unique time-stamped
 * name, lists the existing ones and deletes the oldest beyond a limit. The rolling sink in
 * OVLogTool calls createNewLogFile and then deleteOldLogFiles each time it starts a file.
 */
#include "orvan-framework/Library/OVLogFileManagerDefault.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"

namespace {
constexpr std::string_view kPrefix = "tuka ";
constexpr std::string_view kSuffix = ".log";

bool isLogFileName(const std::string& name) {
    // Only names with the prefix, the suffix and something between them count, so other files in
    // the folder are neither listed nor deleted.
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}
}  // namespace

OVLogFileManagerDefault::OVLogFileManagerDefault() : logsDirectory_(defaultLogsDirectory()) {}

OVLogFileManagerDefault::OVLogFileManagerDefault(const std::optional<std::string>& logsDirectory)
    : logsDirectory_(logsDirectory && !logsDirectory->empty() ? *logsDirectory : defaultLogsDirectory()) {}

std::string OVLogFileManagerDefault::defaultLogsDirectory() const {
    return plat::file::join(plat::Sandbox::caches(), "Logs");
}

std::optional<std::string> OVLogFileManagerDefault::createNewLogFile() const {
    if (!plat::file::makeDirectories(logsDirectory_)) return std::nullopt;
    const plat::LocalTime t = plat::Clock::local(plat::Date::now());
    // The counter keeps names unique and in creation order within one millisecond.
    for (int n = 0; n < 100; ++n) {
        // Every field is zero-padded to a fixed width (four-digit year, three-digit milliseconds,
        // two-digit counter), so comparing names as text compares creation times.
        const std::string name = fmt::format("{}{:04}-{:02}-{:02}--{:02}-{:02}-{:02}-{:03}-{:02}{}", kPrefix, t.year,
                                             t.month, t.day, t.hour, t.minute, t.second, t.millisecond, n, kSuffix);
        const std::string path = plat::file::join(logsDirectory_, name);
        // O_EXCL refuses an existing name: EEXIST moves on to the next counter, any other error
        // gives up, and once all 100 names are taken the result is absent.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> OVLogFileManagerDefault::sortedLogFilePaths() const {
    std::vector<std::string> paths;
    for (const std::string& name : plat::file::list(logsDirectory_))  // sorted: names carry the time
        if (isLogFileName(name)) paths.push_back(plat::file::join(logsDirectory_, name));
    return paths;
}

void OVLogFileManagerDefault::deleteOldLogFiles(std::size_t maxFiles) const {
    const auto paths = sortedLogFilePaths();
    // The test is written as i + maxFiles < size so that it cannot underflow: with 5 files and
    // maxFiles 3, indices 0 and 1 (the two oldest) are removed, and maxFiles 0 removes them all.
    for (std::size_t i = 0; i + maxFiles < paths.size(); ++i) plat::file::remove(paths[i]);
}
