#pragma once
// One upload of the trace log, run once on the shared state's serial queue: rotates the log,
// zips the archives of today and the two days before into "TraceLog.zip", deletes older
// archives and uploads the zip with user type 2. Sent archives are deleted once the server
// accepted them (errno 0).
//
// An archive is kept until its upload succeeded and goes up once: while an upload is under way
// its archives are neither zipped again nor deleted by a later operation, and the operation
// stays alive until its reply came, also when whoever made it has let it go. After a failure
// the archives are eligible again. Make operations with std::make_shared.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"

class TukZipTraceLogAndUploadOperation : public std::enable_shared_from_this<TukZipTraceLogAndUploadOperation> {
public:
    static constexpr int kUserType = 2;

    TukZipTraceLogAndUploadOperation() = default;
    TukZipTraceLogAndUploadOperation(const TukZipTraceLogAndUploadOperation&) = delete;
    TukZipTraceLogAndUploadOperation& operator=(const TukZipTraceLogAndUploadOperation&) = delete;

    std::string getZipPath() const;
    // Splits the trace-log folder's entry names ("TraceLog.txt" left out): answers those to zip
    // (the first 8 characters name today, yesterday or the day before; none: absent) and leaves
    // in names those to delete. Names shorter than 8 characters are dropped from both.
    std::optional<std::vector<std::string>> needZipInContentsOfDirectory(std::vector<std::string>& names) const;
    void main();
    // The upload got no reply: the archives stay for the next upload.
    void uploadFailed();
    // Deletes the files on a background job; absent does nothing.
    void deleFileWithFilesPaths(const std::optional<std::vector<std::string>>& paths);
    // The server's reply: accepted archives are deleted, refused ones stay.
    void uploadAnswered(bool accepted, const std::optional<std::vector<std::string>>& paths);

    std::shared_ptr<TKLogUploader> apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKLogUploader> access) { apiAccess_ = std::move(access); }

    // Archives whose upload is under way (full paths).
    static std::vector<std::string> archivesBeingSent();

private:
    void uploadFinished();

    std::shared_ptr<TKLogUploader> apiAccess_;
    std::vector<std::string> sentPaths_;
    // Itself while its upload is under way.
    std::shared_ptr<TukZipTraceLogAndUploadOperation> uploading_;
};
