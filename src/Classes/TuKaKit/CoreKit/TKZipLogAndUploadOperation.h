#pragma once
// Zips the daily log files of today and the six days before into "Log.zip" and uploads it with
// user type 3, so that the logs travel with the passenger's feedback. Runs on the shared state's
// serial queue; nobody hears the reply and the daily files stay.
#include <memory>

#include "Classes/TuKaKit/CoreKit/TKLogUploader.h"

class TKZipLogAndUploadOperation {
public:
    static constexpr int kUserType = 3;

    TKZipLogAndUploadOperation() = default;
    TKZipLogAndUploadOperation(const TKZipLogAndUploadOperation&) = delete;
    TKZipLogAndUploadOperation& operator=(const TKZipLogAndUploadOperation&) = delete;

    void main();

    std::shared_ptr<TKLogUploader> apiAccess() const { return apiAccess_; }
    void setApiAccess(std::shared_ptr<TKLogUploader> access) { apiAccess_ = std::move(access); }

private:
    std::shared_ptr<TKLogUploader> apiAccess_;
};
