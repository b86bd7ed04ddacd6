/*
 * Acts as a log uploader that owns one TKApiAccess and is that access's delegate. create builds
 * the uploader first and only then the access, which holds a weak pointer back to it.
 * uploadTraceLog passes the call straight through. Of the delegate callbacks, only the failure and
 * trace-log ones are overridden, and each turns into one call of the finished callback: (false,
 * false, none) on failure, or (true, whether the model is valid, the paths) on a reply.
 */
#include "Classes/TuKaKit/Api/TKApiLogUploader.h"

#include "Classes/Model/Base/TKRequestModel.h"

std::shared_ptr<TKApiLogUploader> TKApiLogUploader::create(Finished finished) {
    auto uploader = std::make_shared<TKApiLogUploader>(Key{}, std::move(finished));
    // weak_from_this is empty inside the constructor, so the access is created only after
    // make_shared has finished.
    uploader->access_ = std::make_shared<TKApiAccess>(uploader->weak_from_this());
    return uploader;
}

TKApiLogUploader::TKApiLogUploader(Key, Finished finished) : finished_(std::move(finished)) {}

void TKApiLogUploader::uploadTraceLog(const std::optional<std::string>& zipPath,
                                      const std::vector<std::string>& filesAtPaths, int userType) {
    access_->uploadTraceLog(zipPath, filesAtPaths, userType);
}

void TKApiLogUploader::tkApiAccessFailWithErrorWithType(TKApiAccess&, const std::optional<plat::HttpError>&, int) {
    // An empty finished callback makes both outcomes a no-op.
    if (finished_) finished_(false, false, std::nullopt);
}

void TKApiLogUploader::tkApiAccessGetTraceLogModelFilesAtPaths(TKApiAccess&, Ptr<TKRequestModel> model,
                                                               const std::optional<std::vector<std::string>>& paths) {
    // A null model counts as not valid. The paths are passed on exactly as the access reported
    // them.
    if (finished_) finished_(true, model && model->isValid(), paths);
}
