// Arbitrary bytes as the header block of a reply, handed over line by line as libcurl does,
// within the same bound of bytes: what is kept has a name, a trimmed value and no line end.
// Reaches: src/platform/net/HttpRequest.cpp
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/net/HttpRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::ReplyHeaders;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    ReplyHeaders headers;
    std::size_t taken = 0;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end == rest.npos ? rest.size() : end + 1);
        rest.remove_prefix(line.size());
        if (line.size() > ReplyHeaders::kMaxBytes - taken) break;  // the transfer ends here
        taken += line.size();
        headers.add(line);
    }
    if (!headers.statusLine.empty() && headers.statusLine.rfind("HTTP/", 0) != 0) __builtin_trap();
    for (const auto& [name, value] : headers.fields) {
        if (name.empty() || name.find(':') != name.npos) __builtin_trap();
        if (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.back() == '\n')) __builtin_trap();
    }
    (void)ReplyHeaders::joined(headers.fields, "Content-Type");
    (void)ReplyHeaders::joinedAll(headers.fields);
    return 0;
}
