// libFuzzer entry: bytes as the page process's answers, read as the client reads them: a layout,
// a failure's reason and a drawing's size. What reads is within its bounds and is text.
// Reaches: src/platform/ui/PageAnswer.cpp
// Links: plat_ui
#include <string>

#include "platform/foundation/Utf8.h"
#include "platform/ui/PageAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::PageAnswer;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto text = [](const std::string& s) { return plat::isValidUtf8(s) && s.find('\0') == std::string::npos; };
    if (auto layout = PageAnswer::layout(bytes)) {
        if (!text(layout->title) || !text(layout->text) || !text(layout->refusal)) __builtin_trap();
        if (layout->links.size() > PageAnswer::kMaxLinks || layout->refusal.size() > PageAnswer::kMaxReason) __builtin_trap();
        for (const auto& link : layout->links)
            if (!text(link.href) || !text(link.text)) __builtin_trap();
        for (const auto& url : layout->imageRequests)
            if (!text(url)) __builtin_trap();
    }
    if (auto why = PageAnswer::reason(bytes); why && (!text(*why) || why->empty() || why->size() > PageAnswer::kMaxReason))
        __builtin_trap();
    if (auto size = PageAnswer::drawn(bytes); size && (size->first < 1 || size->second < 1)) __builtin_trap();
    return 0;
}
