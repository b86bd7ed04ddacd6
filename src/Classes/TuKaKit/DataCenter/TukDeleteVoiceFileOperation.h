#pragma once
// Prunes the order cache after a pending order became a record. Runs on the shared state's
// serial queue. Once the folder holds 20 entries, only the newest records are kept, and
// never "order.plist" nor the records named in keepNames (the running order's) are removed.
// Records set aside as damaged ("<name>.damaged") are kept out of the count and never removed.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class TukDeleteVoiceFileOperation {
public:
    static constexpr std::size_t kPruneAt = 20;
    static constexpr std::size_t kKeepNewest = 10;

    explicit TukDeleteVoiceFileOperation(std::vector<std::string> keepNames = {})
        : keepNames_(std::move(keepNames)) {}
    void main();

private:
    std::vector<std::string> keepNames_;
};
