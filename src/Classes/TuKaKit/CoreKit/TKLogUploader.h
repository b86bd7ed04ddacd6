#pragma once
// Uploads a zip of log files to the operator's server for the log operations of this folder.
// The server client implements it and is provided at start-up; make() then answers a new one.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TKLogUploader {
public:
    // How an upload ended, on the main thread: no reply (answered false), or the server's reply,
    // accepted when it said errno 0, with the files the upload carried.
    using Finished = std::function<void(bool answered, bool accepted,
                                        const std::optional<std::vector<std::string>>& paths)>;
    using Factory = std::function<std::shared_ptr<TKLogUploader>(Finished finished)>;

    virtual ~TKLogUploader() = default;

    // Sends the zip (with its bytes as they are now) and the paths it was made of.
    virtual void uploadTraceLog(const std::optional<std::string>& zipPath, const std::vector<std::string>& filesAtPaths,
                                int userType) = 0;

    // A new uploader that reports to finished (which may be empty); none before one is provided.
    static std::shared_ptr<TKLogUploader> make(Finished finished = {});
    static void provide(Factory factory);
};
