// Arbitrary text as a URL the chat app opens the client with: a response read from it keeps
// to the bounds of its fields and is valid UTF-8.
// Reaches: src/platform/sdk/ChatApp.cpp
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Setup.h"
#include "platform/foundation/Utf8.h"
#include "platform/sdk/ChatApp.h"

namespace {
constexpr const char* kAppId = "wx0123456789abcdef";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tuka::fuzz::setUp();
    plat::ChatApp::shared().registerApp(kAppId);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::ChatApp;
    const std::string url(reinterpret_cast<const char*>(data), size);
    const auto response = ChatApp::shared().responseIn(url);
    if (!response) return 0;
    if (url.size() > ChatApp::kMaxResponseUrl || response->errStr.size() > ChatApp::kMaxField ||
        !plat::isValidUtf8(response->errStr) || response->errCode < -9999 || response->errCode > 9999)
        __builtin_trap();
    return 0;
}
