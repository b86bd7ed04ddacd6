/*
 * Builds a zip archive from a list of files. createZipFile opens a fresh archive and hands each
 * path to addFile, which reads the whole file into memory and deflates it as one entry stamped
 * with its local modification time. On the first failure the archive is closed and deleted.
 */
#include "Classes/TuKaKit/CoreKit/ZipFiles.h"

#include <sys/stat.h>

#include <minizip/zip.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/File.h"

namespace {

bool addFile(zipFile zip, const std::string& path) {
    const std::optional<plat::Data> bytes = plat::file::read(path);
    if (!bytes) return false;

    zip_fileinfo info{};
    // A file whose modification time cannot be read is stamped with time 0, shown in local time.
    const plat::LocalTime t = plat::Clock::local(plat::Date{plat::file::modificationTime(path).value_or(0)});
    info.tmz_date.tm_sec = uInt(t.second);
    info.tmz_date.tm_min = uInt(t.minute);
    info.tmz_date.tm_hour = uInt(t.hour);
    info.tmz_date.tm_mday = uInt(t.day);
    info.tmz_date.tm_mon = uInt(t.month - 1);
    info.tmz_date.tm_year = uInt(t.year);

    const std::string name = plat::file::lastComponent(path);
    // Files of 0xffffffff bytes or more need zip64 fields in the entry's local header, so the flag
    // is set from the size read.
    const int large = bytes->size() >= 0xffffffffu ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, large) != ZIP_OK) {
        return false;
    }
    bool written = true;
    // The writer takes at most 4 GiB at a time.
    constexpr std::size_t kChunk = 1u << 30;
    for (std::size_t offset = 0; written && offset < bytes->size(); offset += kChunk) {
        const std::size_t length = std::min(kChunk, bytes->size() - offset);
        written = zipWriteInFileInZip(zip, bytes->data() + offset, unsigned(length)) == ZIP_OK;
    }
    // The entry is closed even after a failed write, so that the archive handle stays usable; the
    // answer is false if either step failed.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

}  // namespace

bool createZipFile(const std::string& zipPath, const std::vector<std::string>& paths) {
    plat::file::remove(zipPath);
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const std::string& path : paths) {
        ok = addFile(zip, path);
        if (!ok) break;
    }
    // The archive is closed on every path, failed or not, so its handle is released before a
    // partial file is removed.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok) {
        plat::file::remove(zipPath);
        return false;
    }
    ::chmod(zipPath.c_str(), S_IRUSR | S_IWUSR);
    return true;
}
