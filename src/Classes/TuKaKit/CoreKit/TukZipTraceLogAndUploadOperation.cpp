/*
 * Runs one trace-log upload. It rotates the live log into an archive, deletes archives older than
 * the day before yesterday, zips the recent ones and sends the zip. A process-wide set under its
 * own lock records archives in flight, and an overlapping run neither zips nor deletes them. The
 * operation keeps itself alive through uploading_ until the uploader's weakly bound callback ends
 * the upload. Accepted archives are then deleted, and the others are released for the next run.
 */
#include "Classes/TuKaKit/CoreKit/TukZipTraceLogAndUploadOperation.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

#include "Classes/TuKaKit/CoreKit/DateHelpers.h"
#include "Classes/TuKaKit/CoreKit/TukAnalyticsInstance.h"
#include "Classes/TuKaKit/CoreKit/ZipFiles.h"
#include "platform/foundation/File.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Value.h"

namespace {

std::mutex& sendingLock() {
    static std::mutex lock;
    return lock;
}

struct Sending {
    std::set<std::string> paths;
};
std::set<std::string>& sending() {
    return plat::Singleton<Sending>::instance([] { return std::make_shared<Sending>(); })->paths;
}

bool isSending(const std::string& path) {
    std::lock_guard guard(sendingLock());
    return sending().contains(path);
}

void markSending(const std::vector<std::string>& paths, bool on) {
    std::lock_guard guard(sendingLock());
    for (const std::string& path : paths) {
        if (on) {
            sending().insert(path);
        } else {
            sending().erase(path);
        }
    }
}

std::string dayText(int daysFromToday) {
    // Calendar day in local time as "yyyyMMdd": 0 is today, -1 yesterday.
    const plat::LocalTime t = plat::Clock::local(dateByAddingDays(plat::Date::now(), daysFromToday));
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
    return text;
}

}  // namespace

std::vector<std::string> TukZipTraceLogAndUploadOperation::archivesBeingSent() {
    std::lock_guard guard(sendingLock());
    return {sending().begin(), sending().end()};
}

std::string TukZipTraceLogAndUploadOperation::getZipPath() const {
    return TukAnalyticsInstance::sharedInstance()->getTraceLogDir() + "/TraceLog.zip";
}

std::optional<std::vector<std::string>> TukZipTraceLogAndUploadOperation::needZipInContentsOfDirectory(
    std::vector<std::string>& names) const {
    const std::string days[] = {dayText(0), dayText(-1), dayText(-2)};
    std::vector<std::string> toZip;
    std::vector<std::string> toDelete;
    for (std::string& name : names) {
        // Names shorter than eight UTF-16 units are neither zipped nor deleted.
        if (plat::utf16Length(name) < 8) continue;
        const std::string prefix = plat::utf16Substr(name, 0, 8);
        // An archive "<yyyyMMddHHmmss>.txt" matches when its first eight characters are today,
        // yesterday or the day before; any other name, the old zip included, goes to the delete
        // list.
        if (std::find(std::begin(days), std::end(days), prefix) != std::end(days)) {
            toZip.push_back(std::move(name));
        } else {
            toDelete.push_back(std::move(name));
        }
    }
    // The caller's list becomes the names to delete; the return value carries the names to zip, or
    // none.
    names = std::move(toDelete);
    if (toZip.empty()) return std::nullopt;
    return toZip;
}

void TukZipTraceLogAndUploadOperation::main() {
    auto traceLog = TukAnalyticsInstance::sharedInstance();
    traceLog->renameOldAndCreateNewLog();

    const std::string dir = traceLog->getTraceLogDir();
    std::vector<std::string> names;
    for (std::string& name : plat::file::list(dir)) {
        // The live log is left out, and so is any archive another operation is still sending.
        if (name != "TraceLog.txt" && !isSending(dir + "/" + name)) names.push_back(std::move(name));
    }
    const std::optional<std::vector<std::string>> toZip = needZipInContentsOfDirectory(names);
    for (const std::string& name : names) plat::file::remove(dir + "/" + name);

    const std::string zipPath = getZipPath();
    if (plat::file::exists(zipPath)) plat::file::remove(zipPath);
    std::vector<std::string> paths;
    if (toZip) {
        for (const std::string& name : *toZip) paths.push_back(dir + "/" + name);
    }
    if (!createZipFile(zipPath, paths) || paths.empty()) return;

    if (!apiAccess_) {
        // The callback holds only a weak pointer, so the uploader in apiAccess_ does not by itself
        // keep the operation alive.
        apiAccess_ = TKLogUploader::make([weak = weak_from_this()](bool answered, bool accepted,
                                                                   const std::optional<std::vector<std::string>>& sent) {
            const auto self = weak.lock();
            if (!self) return;
            if (answered) {
                self->uploadAnswered(accepted, sent);
            } else {
                self->uploadFailed();
            }
        });
    }
    if (!apiAccess_) return;
    sentPaths_ = paths;
    markSending(sentPaths_, true);
    // weak_from_this yields a pointer only when a shared_ptr owns the operation, as startSend
    // arranges; this self-reference lasts until uploadFinished.
    uploading_ = weak_from_this().lock();
    apiAccess_->uploadTraceLog(zipPath, paths, kUserType);
}

void TukZipTraceLogAndUploadOperation::uploadFailed() {
    // The archives stay for the next upload.
    markSending(sentPaths_, false);
    uploadFinished();
}

void TukZipTraceLogAndUploadOperation::deleFileWithFilesPaths(const std::optional<std::vector<std::string>>& paths) {
    if (!paths) return;
    // Removal runs in the background on a copy of the paths; they are unmarked only after they are
    // gone.
    plat::runInBackground([paths = *paths] {
        for (const std::string& path : paths) plat::file::remove(path);
        markSending(paths, false);
    });
}

void TukZipTraceLogAndUploadOperation::uploadAnswered(bool accepted,
                                                      const std::optional<std::vector<std::string>>& paths) {
    if (accepted) {
        // Released for another upload only once they are gone.
        deleFileWithFilesPaths(paths.value_or(sentPaths_));
    } else {
        markSending(sentPaths_, false);
    }
    uploadFinished();
}

void TukZipTraceLogAndUploadOperation::uploadFinished() {
    sentPaths_.clear();
    // The caller holds its own reference while it calls, so this is not the last one.
    uploading_.reset();
}
