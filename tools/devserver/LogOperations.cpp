#include "Operations.h"

namespace tuka::dev {

namespace {

// The file part the client named, when it came with content.
const FilePart* filePart(const Call& call, const std::string& name) {
    for (const FilePart& file : call.request.files) {
        if (file.name == name && !file.content.empty()) return &file;
    }
    return nullptr;
}

// A zip archive begins with a local file header or, when empty, with the end record.
bool looksLikeZip(const std::string& content) {
    return content.rfind("PK\x03\x04", 0) == 0 || content.rfind("PK\x05\x06", 0) == 0;
}

}  // namespace

void addLogOperations(OperationTable& table) {
    // The push token is only noted; tests read it from the request log.
    table["device_token_collect"] = {Base::Api, Verb::Get, [](Call& call) {
        if (call.param("apptype").empty()) return envelope(err::kBadRequest, "参数错误");
        return envelope();
    }};

    table["p_activate"] = {Base::Api, Verb::Get, [](Call& call) {
        if (call.param("apptype").empty()) return envelope(err::kBadRequest, "参数错误");
        return envelope();
    }};

    // Trace logs (user type 2) and daily logs (3) arrive as one zip in "__x_log".
    table["p_gettracelog"] = {Base::Api, Verb::Post, [](Call& call) {
        const FilePart* log = filePart(call, "__x_log");
        if (!log || !looksLikeZip(log->content) || call.param("usertype").empty())
            return envelope(err::kBadRequest, "参数错误");
        return envelope();
    }};

    // The crash log comes as the file part "log", its file named "file", of type octet-stream.
    table["uploadlog"] = {Base::Api, Verb::Post, [](Call& call) {
        const FilePart* log = filePart(call, "log");
        if (!log || log->filename != "file" || log->contentType != "application/octet-stream")
            return envelope(err::kBadRequest, "参数错误");
        return envelope();
    }};

    table["p_feedback"] = {Base::Api, Verb::Post, [](Call& call) {
        if (call.param("feedback").empty()) return envelope(err::kBadRequest, "请输入反馈内容");
        return envelope();
    }};
}

}  // namespace tuka::dev
