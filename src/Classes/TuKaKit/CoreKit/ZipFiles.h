#pragma once
// Zip archives of log files for upload.
#include <string>
#include <vector>

// Writes a new zip archive at zipPath (an existing file there is replaced) holding each file
// deflated at the default level under its own file name, with its modification time. All or
// nothing: when the archive or any listed file cannot be written or read, no archive is left
// and the answer is false. An empty list gives an empty archive.
bool createZipFile(const std::string& zipPath, const std::vector<std::string>& paths);
