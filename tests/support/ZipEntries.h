#pragma once
// Reads a zip archive back with minizip's reader: its entries' names and contents, in stored
// order. For tests of the log uploads.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <minizip/unzip.h>

#include "platform/foundation/File.h"

namespace tuka::test {

using ZipEntry = std::pair<std::string, std::string>;  // name, content

// nullopt when the file is no readable zip archive.
inline std::optional<std::vector<ZipEntry>> zipEntries(const std::string& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        // The reader refuses an archive without entries: the end record alone.
        const std::string empty = std::string("PK\x05\x06") + std::string(18, '\0');
        if (plat::file::readText(path) == empty) return std::vector<ZipEntry>{};
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    bool ok = true;
    for (int rc = unzGoToFirstFile(zip); ok && rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(zip) == UNZ_OK;
        if (!ok) break;
        std::string content(info.uncompressed_size, '\0');
        const int read = content.empty() ? 0 : unzReadCurrentFile(zip, content.data(), unsigned(content.size()));
        ok = read == int(content.size()) && unzCloseCurrentFile(zip) == UNZ_OK;
        entries.emplace_back(name, std::move(content));
    }
    unzClose(zip);
    if (!ok) return std::nullopt;
    return entries;
}

inline std::vector<std::string> zipEntryNames(const std::string& path) {
    std::vector<std::string> names;
    for (const ZipEntry& entry : zipEntries(path).value_or(std::vector<ZipEntry>{})) names.push_back(entry.first);
    return names;
}

}  // namespace tuka::test
