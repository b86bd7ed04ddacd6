// libFuzzer entry: bytes as a web page through the page process's own entry (PageServer, here
// in this process): the checks, the parser, a layout at two widths and a drawing of the part on
// screen at each, so that drawing costs are found too. A page that takes longer than
// kSlowSeconds counts as a failure, like a crash.
// Reaches: src/platform/ui/WebPage.cpp
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/PageServer.h"
#include "platform/ui/PageWire.h"

namespace {
// Generous for the sanitizers' slowdown; an unbounded layout takes minutes.
constexpr double kSlowSeconds = 5;

std::vector<std::uint32_t>& drawMemory() {
    static auto* made = new std::vector<std::uint32_t>(plat::pagewire::kDrawBytes / 4);
    return *made;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Clock::useVirtual();
    plat::RunLoop::main().adoptCurrentThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::pagewire::Kind;
    const auto start = std::chrono::steady_clock::now();
    plat::PageServer server(drawMemory().data(), plat::pagewire::kDrawBytes);
    plat::pagewire::Writer load;
    load.u64(1);
    load.str(std::string(reinterpret_cast<const char*>(data), size));
    load.str("http://127.0.0.1/web/");
    load.f32(320);
    load.f32(548);
    if (server.handle(Kind::Load, load.out).first == Kind::Answer) {
        for (float width : {320.0f, 1024.0f}) {
            plat::pagewire::Writer layout;
            layout.u64(1);
            layout.f32(width);
            layout.f32(548);
            server.handle(Kind::Layout, layout.out);
            plat::pagewire::Writer draw;
            draw.u64(1);
            for (float v : {0.0f, 0.0f, width, 548.0f, 1.0f}) draw.f32(v);
            server.handle(Kind::Draw, draw.out);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > kSlowSeconds) {
        std::fprintf(stderr, "a page of %zu bytes took %.1f s\n", size, seconds);
        std::abort();
    }
    return 0;
}
