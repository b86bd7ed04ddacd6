// libFuzzer entry: bytes as a web page through the checks, the parser and a layout at the
// phone's width. A page that takes longer than kSlowSeconds counts as a failure, like a crash.
// Reaches: src/platform/ui/WebPage.cpp
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/WebPage.h"

namespace {
// Generous for the sanitizers' slowdown; an unbounded layout takes minutes.
constexpr double kSlowSeconds = 5;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Clock::useVirtual();
    plat::RunLoop::main().adoptCurrentThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html(reinterpret_cast<const char*>(data), size);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (auto page = plat::WebPage::create(html, "http://127.0.0.1/web/", &error)) {
        page->layout(320, 548);
        page->links();
        page->text();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > kSlowSeconds) {
        std::fprintf(stderr, "a page of %zu bytes took %.1f s\n", size, seconds);
        std::abort();
    }
    return 0;
}
