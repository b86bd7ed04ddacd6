// libFuzzer entry: a web reply's content type (the first line) and body (the rest) through the
// charset detection and conversion.
// Reaches: src/platform/ui/WebView.cpp
// Reaches-library: gconv/
#include <string>

#include "platform/foundation/Utf8.h"
#include "platform/ui/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto newline = bytes.find('\n');
    const std::string type = newline == std::string::npos ? bytes : bytes.substr(0, newline);
    const std::string body = newline == std::string::npos ? std::string() : bytes.substr(newline + 1);
    for (bool isHtml : {true, false})
        if (auto text = plat::WebView::textOfReply(body, type, isHtml); text && !plat::isValidUtf8(*text)) __builtin_trap();
    return 0;
}
