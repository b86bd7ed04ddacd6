/*
 * Buffers trace-log lines in memory and appends them to the log file in batches, flushing and
 * syncing each batch to disk. didEvent stamps a line and queues it. A full batch, a forced flush,
 * the background notification or a rotation writes the pending lines through a freshly opened
 * file. Rotation first writes what is pending, then moves a non-empty log to a timestamped
 * archive. The lock is recursive because these steps call one another while holding it.
 */
#include "Classes/TuKaKit/CoreKit/TukAnalyticsInstance.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Application.h"

std::shared_ptr<TukAnalyticsInstance> TukAnalyticsInstance::sharedInstance() {
    return plat::Singleton<TukAnalyticsInstance>::instance(
        [] { return std::shared_ptr<TukAnalyticsInstance>(new TukAnalyticsInstance); });
}

TukAnalyticsInstance::TukAnalyticsInstance() {
    // Each background transition writes every pending line, whatever the batch count.
    backgroundObserver_ = plat::NotificationCenter::defaultCenter().addObserver(
        plat::ApplicationDidEnterBackgroundNotification, [this](const plat::Notification&) { didSynchronizeFile(); });
}

void TukAnalyticsInstance::didEvent(const std::string& name) {
    writeToFileHandle(nullptr, name + ":" + dateString() + "\n", false);
}

void TukAnalyticsInstance::didSynchronizeFile() {
    didSynchronizeFile(nullptr);
}

void TukAnalyticsInstance::didSynchronizeFile(const FileHandle&) {
    std::lock_guard guard(lock_);
    const FileHandle file = createLogFile();
    // The lines stay pending for the next attempt.
    if (!file) return;
    std::string lines;
    for (const std::string& line : waitWriteList_) lines += line;
    // Success needs the full write, the stdio flush and the sync to disk, in that order; any
    // failure keeps every pending line for the next attempt.
    const bool written = std::fwrite(lines.data(), 1, lines.size(), file.get()) == lines.size() &&
                         std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
    if (written) waitWriteList_.clear();
}

void TukAnalyticsInstance::writeToFileHandle(const FileHandle& handle, const std::optional<std::string>& content,
                                             bool forceFlush) {
    std::lock_guard guard(lock_);
    if (content) waitWriteList_.push_back(*content);
    // With kBatchSize 10 the tenth pending line triggers the write; earlier lines only wait.
    if (waitWriteList_.size() >= kBatchSize || forceFlush) didSynchronizeFile(handle);
}

void TukAnalyticsInstance::renameOldAndCreateNewLog() {
    std::lock_guard guard(lock_);
    didSynchronizeFile();
    // Measured without the size check of a write: a log that has just grown past 2 MiB is
    // archived, not thrown away right before its upload.
    const std::string path = getLogPath();
    // A missing or empty log is not archived, so no empty archives pile up.
    if (plat::file::size(path).value_or(0) == 0) return;
    // A failed move (an archive of this second exists) leaves the log in place.
    plat::file::moveNoReplace(path, getTraceLogDir() + "/" + dateString() + ".txt");
}

std::string TukAnalyticsInstance::dateString() {
    const plat::LocalTime t = plat::Clock::local(plat::Date::now());
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    // Second resolution, so two rotations within one second yield the same archive name.
    return text;
}

TukAnalyticsInstance::FileHandle TukAnalyticsInstance::createLogFile() {
    std::lock_guard guard(lock_);
    const std::string path = getLogPath();
    // A log above kMaxLogSize (2097152 bytes) is deleted and begun again.
    if (plat::file::size(path).value_or(0) > kMaxLogSize) plat::file::remove(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    // When fdopen fails the descriptor is closed here, since no FILE owns it yet; otherwise the
    // handle's deleter closes it.
    std::FILE* file = ::fdopen(fd, "a");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    return FileHandle(file, [](std::FILE* f) { std::fclose(f); });
}

std::string TukAnalyticsInstance::getTraceLogDir() const {
    const std::string dir = plat::Sandbox::caches() + "/tracelog";
    plat::file::makeDirectories(dir);
    return dir;
}

std::string TukAnalyticsInstance::getLogPath() const {
    return getTraceLogDir() + "/TraceLog.txt";
}

std::vector<std::string> TukAnalyticsInstance::waitWriteList() const {
    std::lock_guard guard(lock_);
    return waitWriteList_;
}

void TukAnalyticsInstance::setWaitWriteList(std::vector<std::string> list) {
    std::lock_guard guard(lock_);
    waitWriteList_ = std::move(list);
}
