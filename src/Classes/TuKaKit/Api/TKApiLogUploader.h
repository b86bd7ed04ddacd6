#pragma once
// The server client as the log operations' uploader: one TKApiAccess whose trace-log reply or
// failure is told to a callback (TKLogUploader::Finished) instead of a delegate.
#include <memory>

#include "Classes/TuKaKit/Api/TKApiAccess.h"
#include "Classes/TuKaKit/Api/TKApiAccessDelegate.h"
#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"

class TKApiLogUploader : public TKLogUploader,
                         public TKApiAccessDelegate,
                         public std::enable_shared_from_this<TKApiLogUploader> {
    struct Key {};

public:
    static std::shared_ptr<TKApiLogUploader> create(Finished finished);
    TKApiLogUploader(Key, Finished finished);

    void uploadTraceLog(const std::optional<std::string>& zipPath, const std::vector<std::string>& filesAtPaths,
                        int userType) override;

    void tkApiAccessFailWithErrorWithType(TKApiAccess& access, const std::optional<plat::HttpError>& error,
                                          int type) override;
    void tkApiAccessGetTraceLogModelFilesAtPaths(TKApiAccess& access, Ptr<TKRequestModel> model,
                                                 const std::optional<std::vector<std::string>>& paths) override;

private:
    Finished finished_;
    std::shared_ptr<TKApiAccess> access_;
};
