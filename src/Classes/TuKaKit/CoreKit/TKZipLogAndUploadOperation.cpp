/*
 * Zips the logger's pending paths into its zip file and sends it through a lazily made uploader
 * that has no callback, so the reply is dropped.
 */
#include "Classes/TuKaKit/CoreKit/TKZipLogAndUploadOperation.h"

#include "Classes/TuKaKit/CoreKit/ZipFiles.h"
#include "orvan-framework/Library/OVLoger.h"
#include "platform/foundation/File.h"

void TKZipLogAndUploadOperation::main() {
    // Records still pending in the logger are not part of the zip.
    auto logger = OVLoger::GetInstance();
    const std::vector<std::string> paths = logger->getNeedZipPaths();
    const std::string zipPath = logger->getZipFileName();
    if (plat::file::exists(zipPath)) plat::file::remove(zipPath);
    // A failed zip or an empty list ends the run without an upload.
    if (!createZipFile(zipPath, paths) || paths.empty()) return;

    if (!apiAccess_) apiAccess_ = TKLogUploader::make();
    if (apiAccess_) apiAccess_->uploadTraceLog(zipPath, paths, kUserType);
}
